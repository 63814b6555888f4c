#include "dbf/xdbf_common.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rtl/codepages.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

VP_IMPLEMENT_CLASS(EDbfError)
VP_IMPLEMENT_CLASS(EDbfWriteError)

// --- Paths -------------------------------------------------------------------

bool IsAbsolutePath(std::string_view APath) { return !APath.empty() && APath[0] == '/'; }

AnsiString WithTrailingSlash(std::string_view APath) {
  AnsiString result(APath);
  if (result.empty() || result.back() != '/') result += '/';
  return result;
}

namespace {

AnsiString CurrentFolder() {
  std::vector<char> buf(4096);
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return "/";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

// Resolves "." and ".." parts and doubled slashes of an absolute path.
AnsiString NormalizeAbsolute(std::string_view APath) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos <= APath.size()) {
    std::size_t next = APath.find('/', pos);
    if (next == std::string_view::npos) next = APath.size();
    std::string_view part = APath.substr(pos, next - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  AnsiString result = "/";
  for (std::string_view part : parts) {
    result += part;
    result += '/';
  }
  return result;
}

}  // namespace

AnsiString ResolveFolder(std::string_view ABase, std::string_view APath) {
  AnsiString joined;
  if (IsAbsolutePath(APath))
    joined = APath;
  else if (!ABase.empty())
    joined = WithTrailingSlash(ABase) + AnsiString(APath);
  else
    joined = APath;
  if (!IsAbsolutePath(joined)) joined = WithTrailingSlash(CurrentFolder()) + joined;
  return NormalizeAbsolute(joined);
}

AnsiString ExtractFilePathPart(std::string_view AFileName) {
  std::size_t slash = AFileName.rfind('/');
  return slash == std::string_view::npos ? AnsiString() : AnsiString(AFileName.substr(0, slash + 1));
}

AnsiString ExtractFileNamePart(std::string_view AFileName) {
  std::size_t slash = AFileName.rfind('/');
  return AnsiString(slash == std::string_view::npos ? AFileName : AFileName.substr(slash + 1));
}

AnsiString ExtractFileExtPart(std::string_view AFileName) {
  AnsiString name = ExtractFileNamePart(AFileName);
  std::size_t dot = name.rfind('.');
  return dot == AnsiString::npos ? AnsiString() : name.substr(dot);
}

AnsiString ResolveFileName(std::string_view ABase, std::string_view AFileName) {
  std::size_t slash = AFileName.rfind('/');
  std::string_view name = slash == std::string_view::npos ? AFileName : AFileName.substr(slash + 1);
  return ResolveFolder(ABase, ExtractFilePathPart(AFileName)) + AnsiString(name);
}

bool FileExistsAt(const AnsiString& AFileName) {
  struct stat st;
  return stat(AFileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

Int64 FileSizeAt(const AnsiString& AFileName) {
  struct stat st;
  return stat(AFileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) ? static_cast<Int64>(st.st_size) : -1;
}

AnsiString UniqueTempName(std::string_view AFileName, Integer& ACounter) {
  std::size_t slash = AFileName.rfind('/');
  std::size_t dot = AFileName.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    dot = AFileName.size();
  std::string_view stem = AFileName.substr(0, dot);
  std::string_view ext = AFileName.substr(dot);
  AnsiString candidate;
  do {
    ++ACounter;
    candidate = AnsiString(stem) + "_" + std::to_string(ACounter) + AnsiString(ext);
  } while (FileExistsAt(candidate));
  return candidate;
}

// --- Dates -------------------------------------------------------------------

TDbfTimeStamp DateTimeToDbfTimeStamp(TDateTime AValue) {
  TDbfTimeStamp result;
  if (!std::isfinite(AValue) || std::fabs(AValue) > 3.0e6) return result;
  double whole = std::trunc(AValue);
  auto ms = static_cast<Int64>(std::llround(std::fabs(AValue - whole) * MSecsPerDay));
  auto date = static_cast<Int64>(whole) + DateDelta;
  if (ms >= MSecsPerDay) {  // a fraction that rounds up to the next midnight
    ms -= MSecsPerDay;
    date += AValue < 0 ? -1 : 1;
  }
  result.Time = static_cast<Integer>(ms);
  result.Date = static_cast<Integer>(date);
  return result;
}

TDateTime DbfTimeStampToDateTime(const TDbfTimeStamp& AStamp) {
  return ComposeDateTime(static_cast<double>(AStamp.Date) - DateDelta,
                         static_cast<double>(AStamp.Time) / MSecsPerDay);
}

double DateTimeToMilliStamp(TDateTime AValue) {
  TDbfTimeStamp ts = DateTimeToDbfTimeStamp(AValue);
  return static_cast<double>(ts.Date) * MSecsPerDay + ts.Time;
}

TDateTime MilliStampToDateTime(double AMilliseconds) {
  if (!std::isfinite(AMilliseconds) || std::fabs(AMilliseconds) > 1.0e18) return 0;
  auto ms = static_cast<Int64>(std::llround(AMilliseconds));
  Int64 date = ms / MSecsPerDay;
  Int64 time = ms % MSecsPerDay;
  if (time < 0) {
    time += MSecsPerDay;
    --date;
  }
  TDbfTimeStamp ts;
  ts.Date = static_cast<Integer>(date);
  ts.Time = static_cast<Integer>(time);
  return DbfTimeStampToDateTime(ts);
}

// --- Code pages ----------------------------------------------------------------

Integer CodePageToUtf8Buffer(Integer ACodePage, const char* ASrc, Integer ALength, char* ADest,
                             Integer ADestCapacity) {
  if (!ASrc || !ADest || ALength <= 0 || ADestCapacity <= 0) return 0;
  const vp_detail::TCodePageTable* table = nullptr;
  for (const auto& t : vp_detail::CodePageTables)
    if (t.CodePage == ACodePage) table = &t;
  Integer out = 0;
  for (Integer i = 0; i < ALength; ++i) {
    auto b = static_cast<unsigned char>(ASrc[i]);
    char enc[3] = {static_cast<char>(b)};
    int n = 1;
    if (table && b >= 0x80) {
      char16_t c = table->Upper[b - 0x80];
      if (c == vp_detail::UndefinedByte) {
        enc[0] = '?';
      } else if (c < 0x800) {
        enc[0] = static_cast<char>(0xC0 | (c >> 6));
        enc[1] = static_cast<char>(0x80 | (c & 0x3F));
        n = 2;
      } else {
        enc[0] = static_cast<char>(0xE0 | (c >> 12));
        enc[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        enc[2] = static_cast<char>(0x80 | (c & 0x3F));
        n = 3;
      }
    }
    if (out + n > ADestCapacity) break;
    std::memcpy(ADest + out, enc, n);
    out += n;
  }
  return out;
}

namespace {

bool IsTableCodePage(Integer ACodePage) { return ACodePage == 866 || ACodePage == 1251; }

// Writes AText and a terminating zero into ADest (capacity includes the
// terminator), cutting the text short when needed; returns the text length.
Integer StoreTerminated(std::string_view AText, char* ADest, Integer ADestCapacity) {
  auto n = static_cast<Integer>(std::min<std::size_t>(AText.size(), ADestCapacity - 1));
  std::memmove(ADest, AText.data(), n);
  ADest[n] = '\0';
  return static_cast<Integer>(std::strlen(ADest));
}

}  // namespace

Integer TranslateCodePage(Integer AFromCP, Integer AToCP, const char* ASrc, char* ADest,
                          Integer ALength, Integer ADestCapacity) {
  if (!ASrc || !ADest || ADestCapacity <= 0) return 0;
  if (ALength < 0) ALength = static_cast<Integer>(std::strlen(ASrc));
  if (AFromCP == AToCP) {
    Integer n = std::min(ALength, ADestCapacity);
    std::memmove(ADest, ASrc, n);
    return n;
  }
  AnsiString text = CodePageToUtf8(std::string_view(ASrc, ALength), AFromCP);
  AnsiString bytes = Utf8ToCodePage(text, AToCP);
  Integer n = std::min({static_cast<Integer>(bytes.size()), ALength, ADestCapacity});
  std::memcpy(ADest, bytes.data(), n);
  return n;
}

Integer RecodeTableText(Integer ACodePage, const char* ASrc, char* ADest, Integer ADestCapacity,
                        bool AToTable) {
  if (!ASrc) return 0;
  return RecodeTableTextLen(ACodePage, ASrc, ADest, ADestCapacity, AToTable,
                            static_cast<Integer>(std::strlen(ASrc)));
}

Integer RecodeTableTextLen(Integer ACodePage, const char* ASrc, char* ADest,
                           Integer ADestCapacity, bool AToTable, Integer ALength) {
  if (!ASrc || !ADest || ADestCapacity <= 0) return 0;
  if (ALength < 0) ALength = 0;
  std::string_view src(ASrc, ALength);
  if (!IsTableCodePage(ACodePage)) return StoreTerminated(src, ADest, ADestCapacity);
  if (AToTable) return StoreTerminated(Utf8ToCodePage(src, ACodePage), ADest, ADestCapacity);
  if (ADest < ASrc + ALength && ASrc < ADest + ADestCapacity) {  // converting in place
    AnsiString copy(src);
    return RecodeTableTextLen(ACodePage, copy.data(), ADest, ADestCapacity, false, ALength);
  }
  Integer n = CodePageToUtf8Buffer(ACodePage, ASrc, ALength, ADest, ADestCapacity - 1);
  ADest[n] = '\0';
  return static_cast<Integer>(std::strlen(ADest));
}

const Byte* FindByte(const void* ABuffer, Byte AValue, Integer ALength) {
  if (!ABuffer || ALength <= 0) return nullptr;
  return static_cast<const Byte*>(std::memchr(ABuffer, AValue, ALength));
}

AnsiString CompanionName(std::string_view ATable, std::string_view AExt, bool AExisting) {
  std::size_t slash = ATable.rfind('/');
  std::size_t dot = ATable.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) dot = ATable.size();
  AnsiString stem(ATable.substr(0, dot));
  bool upper = ATable.size() - dot > 1 &&
               std::none_of(ATable.begin() + dot, ATable.end(), [](char C) { return C >= 'a' && C <= 'z'; });
  AnsiString preferred = stem + (upper ? UpperCase(AExt) : LowerCase(AExt));
  if (!AExisting || FileExistsAt(preferred)) return preferred;
  AnsiString other = stem + (upper ? LowerCase(AExt) : UpperCase(AExt));
  return FileExistsAt(other) ? other : preferred;
}

const TFormatSettings& DotSettings() {
  static const TFormatSettings fs = [] {
    TFormatSettings s = DefaultFormatSettings();
    s.DecimalSeparator = '.';
    return s;
  }();
  return fs;
}
