/*
 * Reads and builds zip archives that live entirely in memory. The reader lets libzip work directly
 * on its copy of the archive, lists the names once in the constructor, and inflates an entry at
 * each Read while charging its bytes to a running total. The writer collects entries and does its
 * work in Finish, which lays out headers, data and directory itself with libdeflate, or hands over
 * to libzip when the classic format may be too small. Finish empties the list of entries, so a
 * writer makes one archive from what was added.
 */
#include "platform/zip/zipmem.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>

#include "platform/rtl/dynlibs.h"
#include "platform/zip/ziplib.h"

namespace {

[[noreturn]] void RaiseZipText(const AnsiString& AText) { RaiseNew<EZipError>(AText); }

[[noreturn]] void RaiseLib(zip_error_t* AError, const AnsiString& AWhat) {
  RaiseZipText(AWhat + ": " + zip_error_strerror(AError));
}

// The shift drops the fraction: 512 << 20 bytes give "512 MiB", and one and a half MiB give "1
// MiB".
AnsiString Mib(Int64 ABytes) { return std::to_string(ABytes >> 20) + " MiB"; }

// libdeflate, which deflates a whole part several times faster than zlib
// at a like size, opened at the first archive written.
#define VP_DEFLATE_FUNCTIONS(X)         \
  X(libdeflate_alloc_compressor)        \
  X(libdeflate_deflate_compress)        \
  X(libdeflate_deflate_compress_bound)  \
  X(libdeflate_free_compressor)         \
  X(libdeflate_crc32)

struct TDeflateLib {
  VP_DEFLATE_FUNCTIONS(VP_LAZY_MEMBER)
};

const TDeflateLib& DeflateLib() {
  static constexpr vp_detail::TLazySymbol kSymbols[] = {VP_DEFLATE_FUNCTIONS(VP_LAZY_SYMBOL)};
  static const TDeflateLib functions =
      vp_detail::OpenLazyLibrary<TDeflateLib>("deflate compression (libdeflate)", {"libdeflate.so.0"}, kSymbols);
  return functions;
}

// Zip fields are little-endian, so the low byte goes first: 0x0314 is written as 14 03. Bits above
// the lowest 16 are dropped, which makes it the caller's task to keep values in range.
void PutU16(AnsiString& AOut, std::size_t AValue) {
  AOut += static_cast<char>(AValue & 0xFF);
  AOut += static_cast<char>((AValue >> 8) & 0xFF);
}
void PutU32(AnsiString& AOut, std::size_t AValue) {
  PutU16(AOut, AValue & 0xFFFF);
  PutU16(AOut, (AValue >> 16) & 0xFFFF);
}

}  // namespace

struct TZipMemoryReader::TImpl {
  // libzip reads from these bytes in place, so they must neither move nor change while Zip is
  // open. The destructor body discards Zip before the members are destroyed, which keeps that
  // order.
  AnsiString Data;
  TZipLimits Limits;
  zip_t* Zip = nullptr;
  // Inflated bytes handed out so far, counted against MaxTotalSize.
  Int64 Spent = 0;
  ~TImpl() {
    if (Zip) zip_discard(Zip);
  }
};

bool TZipMemoryReader::LooksLikeZip(std::string_view AData) {
  // Tests for the signature of a local file header. An archive without entries starts with its end
  // record instead, so it gives false here.
  return AData.size() >= 4 && AData.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

TZipMemoryReader::TZipMemoryReader(AnsiString AData, const TZipLimits& ALimits) : F(new TImpl) {
  F->Data = std::move(AData);
  F->Limits = ALimits;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(F->Data.data(), F->Data.size(), 0, &error);
  if (!source) RaiseLib(&error, "Cannot read archive");
  // On success the archive takes over the source; on failure the source is still ours and is freed
  // below. ZIP_CHECKCONS makes libzip compare the headers with the directory and refuse an archive
  // where they disagree.
  F->Zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!F->Zip) {
    zip_source_free(source);
    // The text is copied before zip_error_fini, which may release the storage it points into.
    AnsiString reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    RaiseZipText("Not a valid zip archive: " + reason);
  }
  const zip_int64_t count = zip_get_num_entries(F->Zip, 0);
  if (count > F->Limits.MaxEntries)
    RaiseZipText("The archive has " + std::to_string(count) + " entries, more than the limit of " +
                 std::to_string(F->Limits.MaxEntries));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(F->Zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    // A missing name is kept as an empty one, so that the position in FNames stays equal to the
    // archive's index, which Read relies on.
    FNames.emplace_back(name ? name : "");
  }
}

TZipMemoryReader::~TZipMemoryReader() = default;

bool TZipMemoryReader::Has(std::string_view AName) const {
  for (const AnsiString& n : FNames)
    if (n == AName) return true;
  return false;
}

AnsiString TZipMemoryReader::Read(std::string_view AName) {
  zip_int64_t index = -1;
  // With duplicate names the first entry is the one read.
  for (std::size_t i = 0; i < FNames.size(); ++i)
    if (FNames[i] == AName) {
      index = static_cast<zip_int64_t>(i);
      break;
    }
  const AnsiString name(AName);
  if (index < 0) RaiseZipText("The archive has no entry \"" + name + "\"");
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(F->Zip, static_cast<zip_uint64_t>(index), 0, &st) != 0)
    RaiseLib(zip_get_error(F->Zip), "Cannot read entry \"" + name + "\"");
  // What this entry may still take. With the default limits and 700 MiB already read, min(512,
  // 1024 - 700) leaves 324 MiB.
  const Int64 limit = std::min(F->Limits.MaxEntrySize, F->Limits.MaxTotalSize - F->Spent);
  auto tooBig = [&] {
    RaiseZipText("Entry \"" + name + "\" is bigger than the limit of " +
                 Mib(std::min(F->Limits.MaxEntrySize, F->Limits.MaxTotalSize)) +
                 (limit < F->Limits.MaxEntrySize ? " for all entries" : ""));
  };
  // A declared size over the limit is refused before anything is inflated. A declared size within
  // it proves nothing, so the loop below checks again.
  if ((st.valid & ZIP_STAT_SIZE) && static_cast<Int64>(st.size) > limit) tooBig();
  zip_file_t* file = zip_fopen_index(F->Zip, static_cast<zip_uint64_t>(index), 0);
  if (!file) RaiseLib(zip_get_error(F->Zip), "Cannot read entry \"" + name + "\"");
  struct TClose {
    zip_file_t* File;
    ~TClose() { zip_fclose(File); }
  } closer{file};
  AnsiString out;
  if (st.valid & ZIP_STAT_SIZE) out.reserve(static_cast<std::size_t>(st.size));
  char chunk[65536];
  for (;;) {
    const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
    if (n < 0) RaiseZipText("Cannot read entry \"" + name + "\": " + zip_file_strerror(file));
    if (n == 0) break;
    // Checked before the append, so the result never grows past the limit; the excess is at most
    // the one chunk on the stack.
    if (static_cast<Int64>(out.size()) + n > limit) tooBig();
    out.append(chunk, static_cast<std::size_t>(n));
  }
  // Charged after a complete read, and again each time the same entry is read.
  F->Spent += static_cast<Int64>(out.size());
  return out;
}

TZipMemoryWriter::TZipMemoryWriter() = default;
TZipMemoryWriter::~TZipMemoryWriter() = default;

void TZipMemoryWriter::Add(const AnsiString& AName, AnsiString AData, bool AStore) {
  // A name added again takes the place of the one before.
  for (TEntry& e : FEntries)
    if (e.Name == AName) {
      e.Data = std::move(AData);
      e.Store = AStore;
      return;
    }
  FEntries.push_back({AName, std::move(AData), AStore});
}

// Archives within the classic limits (parts and the whole under 4 GiB, fewer
// than 65535 parts) are written here, each part deflated whole (or stored
// when asked, or when deflating does not make it smaller); larger ones go
// through libzip, which writes ZIP64.
AnsiString TZipMemoryWriter::Finish() {
  // The sum leaves out the headers, 30 + 46 bytes per entry: about 5 MB for 65534 entries. The cap
  // of 0xF0000000 lies 256 MiB below 4 GiB to leave space for them.
  std::size_t total = 0;
  // 0xFFFF in the end record's count is the mark for ZIP64, so that count already goes to libzip.
  bool classic = FEntries.size() < 0xFFFF;
  for (const TEntry& e : FEntries) {
    total += e.Data.size() + e.Name.size();
    if (e.Name.size() > 0xFFFF) classic = false;
  }
  if (!classic || total >= 0xF0000000u) return FinishThroughLibzip();
  const TDeflateLib& lib = DeflateLib();
  struct TCompressor {
    const TDeflateLib& Lib;
    libdeflate_compressor* C;
    ~TCompressor() { Lib.libdeflate_free_compressor(C); }
  } compressor{lib, lib.libdeflate_alloc_compressor(1)};
  if (!compressor.C) RaiseZipText("Cannot write archive: no memory for the compressor");
  // The time of the parts: now, in the local time of DOS dates.
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // Hours, minutes and half seconds share 16 bits: 13:45:30 gives 26624 + 1440 + 15 = 28079. Odd
  // seconds round down.
  const std::size_t dosTime = (std::size_t(t.tm_hour) << 11) | (std::size_t(t.tm_min) << 5) | (std::size_t(t.tm_sec) / 2);
  // Years count from 1980 and tm_year from 1900, so the year 2000 gives 100 - 80 = 20. Earlier
  // years are clamped to 1980, as the field cannot be negative.
  const std::size_t dosDate =
      (std::size_t(std::max(t.tm_year - 80, 0)) << 9) | (std::size_t(t.tm_mon + 1) << 5) | std::size_t(t.tm_mday);
  AnsiString out, directory;
  for (TEntry& e : FEntries) {
    // Taken before the local header is appended, because the directory entry must point at that
    // header.
    const std::size_t offset = out.size();
    const std::size_t crc = lib.libdeflate_crc32(0, e.Data.data(), e.Data.size());
    std::unique_ptr<char[]> packed;
    std::size_t packedSize = 0;
    if (!e.Store && !e.Data.empty()) {
      const std::size_t bound = lib.libdeflate_deflate_compress_bound(compressor.C, e.Data.size());
      packed.reset(new char[bound]);
      packedSize = lib.libdeflate_deflate_compress(compressor.C, e.Data.data(), e.Data.size(), packed.get(), bound);
      // A packed form that is no smaller is dropped, and the entry is stored: 10 bytes that
      // deflate to 12 are written as they are, with method 0.
      if (packedSize == 0 || packedSize >= e.Data.size()) packed.reset();
    }
    const std::size_t method = packed ? 8 : 0;
    const std::size_t size = packed ? packedSize : e.Data.size();
    // The fields the local header and the directory entry share.
    AnsiString common;
    PutU16(common, 20);      // version needed: 2.0
    PutU16(common, 0x0800);  // UTF-8 names
    PutU16(common, method);
    PutU16(common, dosTime);
    PutU16(common, dosDate);
    PutU32(common, crc);
    PutU32(common, size);
    PutU32(common, e.Data.size());
    PutU16(common, e.Name.size());
    PutU16(common, 0);  // no extra field
    out += std::string_view("PK\x03\x04", 4);
    out += common;
    out += e.Name;
    if (packed)
      out.append(packed.get(), packedSize);
    else
      out += e.Data;
    directory += std::string_view("PK\x01\x02", 4);
    PutU16(directory, 0x0314);  // made by 2.0 on Unix
    directory += common;
    PutU16(directory, 0);  // comment
    PutU16(directory, 0);  // disk
    PutU16(directory, 0);  // internal attributes
    // The high 16 bits hold the Unix mode, here a regular file with rw-r--r--.
    PutU32(directory, std::size_t(0100644) << 16);
    PutU32(directory, offset);
    directory += e.Name;
    // Swapping with an empty string releases the memory, so inputs shrink while the output grows.
    AnsiString().swap(e.Data);
  }
  const std::size_t directoryAt = out.size();
  out += directory;
  out += std::string_view("PK\x05\x06", 4);
  PutU16(out, 0);
  PutU16(out, 0);
  PutU16(out, FEntries.size());
  PutU16(out, FEntries.size());
  PutU32(out, directory.size());
  PutU32(out, directoryAt);
  PutU16(out, 0);
  FEntries.clear();
  return out;
}

AnsiString TZipMemoryWriter::FinishThroughLibzip() {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer) RaiseLib(&error, "Cannot create archive in memory");
  // zip_close gives up the archive's reference to the buffer. This extra one keeps the bytes alive
  // for reading them back, and owner drops it.
  zip_source_keep(buffer);
  struct TBuffer {
    zip_source_t* S;
    ~TBuffer() { zip_source_free(S); }
  } owner{buffer};
  zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!zip) RaiseLib(&error, "Cannot create archive in memory");
  for (TEntry& e : FEntries) {
    // The source refers to e.Data without copying it, and libzip reads it in zip_close, so the
    // entries must stay untouched until then.
    zip_source_t* source = zip_source_buffer_create(e.Data.data(), e.Data.size(), 0, &error);
    zip_int64_t index = source ? zip_file_add(zip, e.Name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (source) zip_source_free(source);
      // The text belongs to the archive and has to be copied before zip_discard.
      AnsiString reason = zip_error_strerror(zip_get_error(zip));
      zip_discard(zip);
      RaiseZipText("Cannot add \"" + e.Name + "\": " + reason);
    }
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), e.Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 1);
  }
  if (zip_close(zip) != 0) {
    AnsiString reason = zip_error_strerror(zip_get_error(zip));
    zip_discard(zip);
    RaiseZipText("Cannot write archive: " + reason);
  }
  zip_stat_t st;
  if (zip_source_stat(buffer, &st) != 0 || zip_source_open(buffer) != 0)
    RaiseLib(zip_source_error(buffer), "Cannot read archive in memory");
  AnsiString out;
  out.reserve(static_cast<std::size_t>(st.size));
  char chunk[65536];
  for (zip_int64_t n; (n = zip_source_read(buffer, chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<std::size_t>(n));
  zip_source_close(buffer);
  FEntries.clear();
  return out;
}
