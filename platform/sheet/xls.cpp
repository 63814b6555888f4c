// Excel 97-2003 workbooks (BIFF8): the "Workbook" stream of a compound
// file, read and written through libgsf's OLE2 storage; Excel 5 workbooks
// (BIFF5, the "Book" stream: 8-bit texts in a code page, no merges or
// hyperlinks) by the same reader and writer; Excel 2 worksheets (BIFF2, a
// file of records alone, one worksheet) read and written.  Cells keep their
// values (numbers, texts, Booleans, errors), fonts, number formats, fills,
// borders, alignment and wrap; merged ranges, column widths and row heights;
// comments and hyperlinks.  Formulas keep their values and their texts as
// far as xlsformula.h knows the tokens (a formula it cannot say is written
// and read as its value).  libgsf (with the GObject library under it) is
// opened at the first XLS file, so programs that use no XLS file load
// neither.
//
// This file holds what the reader (xls_read.cpp) and the writer
// (xls_write.cpp) share (xls_internal.h) and the compound file through libgsf.
#include <dlfcn.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include "platform/rtl/dynlibs.h"
#include "platform/sheet/xls_internal.h"

namespace fpsheet_io::xls_detail {

AnsiString Utf16ToUtf8(const std::u16string& AText) {
  AnsiString out;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    LongWord c = AText[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view AText) {
  std::u16string out;
  for (std::size_t i = 0; i < AText.size();) {
    const auto b = static_cast<unsigned char>(AText[i]);
    LongWord c = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0 && i + 1 < AText.size()) {
      c = ((b & 0x1F) << 6) | (AText[i + 1] & 0x3F);
      len = 2;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < AText.size()) {
      c = ((b & 0x0F) << 12) | ((AText[i + 1] & 0x3F) << 6) | (AText[i + 2] & 0x3F);
      len = 3;
    } else if ((b & 0xF8) == 0xF0 && i + 3 < AText.size()) {
      c = ((b & 0x07) << 18) | ((AText[i + 1] & 0x3F) << 12) | ((AText[i + 2] & 0x3F) << 6) | (AText[i + 3] & 0x3F);
      len = 4;
    }
    i += len;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

Byte LineToFile(TsLineStyle AStyle) {
  switch (AStyle) {
    case lsThin: return 1;
    case lsMedium: return 2;
    case lsDashed: return 3;
    case lsDotted: return 4;
    case lsThick: return 5;
    case lsDouble: return 6;
    case lsHair: return 7;
    case lsMediumDash: return 8;
    case lsDashDot: return 9;
    case lsMediumDashDot: return 10;
    case lsDashDotDot: return 11;
    case lsMediumDashDotDot: return 12;
    case lsSlantDashDot: return 13;
  }
  return 1;
}

Byte FillToFile(TsFillStyle AStyle) {
  for (std::size_t i = 0; i < std::size(kFillOfFile); ++i)
    if (kFillOfFile[i] == AStyle) return static_cast<Byte>(i);
  return 0;
}

namespace {

// libgsf's calls, opened once; its complaints about damaged files are not
// printed (the reader's exception says what is wrong).
#define VP_GSF_FUNCTIONS(X)                            \
  X(Init, gsf_init)                                    \
  X(InputMemoryNew, gsf_input_memory_new)              \
  X(InfileMsoleNew, gsf_infile_msole_new)              \
  X(InfileChildByName, gsf_infile_child_by_name)       \
  X(InputSize, gsf_input_size)                         \
  X(InputRead, gsf_input_read)                         \
  X(OutputMemoryNew, gsf_output_memory_new)            \
  X(OutfileMsoleNew, gsf_outfile_msole_new)            \
  X(OutfileNewChild, gsf_outfile_new_child)            \
  X(OutputWrite, gsf_output_write)                     \
  X(OutputClose, gsf_output_close)                     \
  X(OutputMemoryGetBytes, gsf_output_memory_get_bytes) \
  X(OutputSize, gsf_output_size)                       \
  X(ObjectUnref, g_object_unref)

struct TGsfCalls {
  VP_GSF_FUNCTIONS(VP_LAZY_NAMED_MEMBER)
};

const TGsfCalls& Gsf() {
  static const TGsfCalls calls = [] {
    static constexpr vp_detail::TLazySymbol kSymbols[] = {VP_GSF_FUNCTIONS(VP_LAZY_NAMED_SYMBOL)};
    const TGsfCalls c =
        vp_detail::OpenLazyLibrary<TGsfCalls, EFPSpreadsheet>("Excel 97-2003 (libgsf)", {"libgsf-1.so.114"}, kSymbols);
    c.Init();
    for (const char* domain : {"libgsf", "libgsf:msole", "libgsf:utils"})
      g_log_set_handler(
          domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
          [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    return c;
  }();
  return calls;
}

}  // namespace

// The Workbook stream of a compound file, through libgsf.
AnsiString ReadWorkbookStream(const AnsiString& AData) {
  const TGsfCalls& gsf = Gsf();
  GsfInput* input = gsf.InputMemoryNew(reinterpret_cast<const guint8*>(AData.data()),
                                         static_cast<gsf_off_t>(AData.size()), FALSE);
  GError* error = nullptr;
  GsfInfile* ole = gsf.InfileMsoleNew(input, &error);
  gsf.ObjectUnref(input);
  if (!ole) {
    const AnsiString text = error && error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    ReadFail("The file is no readable compound file: " + text);
  }
  GsfInput* stream = gsf.InfileChildByName(ole, "Workbook");
  if (!stream) stream = gsf.InfileChildByName(ole, "Book");
  if (!stream) {
    gsf.ObjectUnref(ole);
    ReadFail("The compound file holds no workbook stream (\"Workbook\")");
  }
  const gsf_off_t size = gsf.InputSize(stream);
  AnsiString data;
  if (size < 0 || static_cast<std::size_t>(size) > kMaxStream) {
    gsf.ObjectUnref(stream);
    gsf.ObjectUnref(ole);
    ReadFail("The workbook stream is bigger than the limit of " + std::to_string(kMaxStream >> 20) + " MiB");
  }
  data.resize(static_cast<std::size_t>(size));
  const bool ok = size == 0 || gsf.InputRead(stream, static_cast<std::size_t>(size),
                                              reinterpret_cast<guint8*>(data.data())) != nullptr;
  gsf.ObjectUnref(stream);
  gsf.ObjectUnref(ole);
  if (!ok) ReadFail("The workbook stream of the compound file cannot be read (its sectors are damaged)");
  return data;
}

// The stream in a new compound file, through libgsf.
AnsiString CompoundFileOf(const AnsiString& AStream, const char* AName) {
  const TGsfCalls& gsf = Gsf();
  GsfOutput* memory = gsf.OutputMemoryNew();
  GsfOutfile* ole = gsf.OutfileMsoleNew(memory);
  GsfOutput* child = gsf.OutfileNewChild(ole, AName, FALSE);
  const bool ok = gsf.OutputWrite(child, AStream.size(), reinterpret_cast<const guint8*>(AStream.data()));
  gsf.OutputClose(child);
  gsf.ObjectUnref(child);
  gsf.OutputClose(reinterpret_cast<GsfOutput*>(ole));
  gsf.ObjectUnref(ole);
  AnsiString result;
  if (ok) {
    const guint8* bytes = gsf.OutputMemoryGetBytes(reinterpret_cast<GsfOutputMemory*>(memory));
    result.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(gsf.OutputSize(memory)));
  }
  // Closing the compound file closed the memory it wrote to.
  gsf.ObjectUnref(memory);
  if (!ok) RaiseNew<EFPSpreadsheet>("The compound file of the workbook could not be written");
  return result;
}

}  // namespace fpsheet_io::xls_detail

namespace fpsheet_io {

AnsiString XlsWorkbookStream(const AnsiString& AFile) { return xls_detail::ReadWorkbookStream(AFile); }

AnsiString XlsCompoundFile(const AnsiString& AStream) { return xls_detail::CompoundFileOf(AStream); }

}  // namespace fpsheet_io
