// Zip archives held in memory, for document formats made of zip parts
// (spreadsheets): a reader that hands out the bytes of named entries under
// size limits, and a writer that builds an archive from byte strings.
//
// The reader trusts nothing in the archive: an entry whose size (as
// declared, or as it inflates) passes the entry limit, or whose bytes make
// the entries read so far pass the total limit, raises EZipError naming
// the entry and the limit, before more than the limit is held in memory
// (zip bombs).  A damaged archive or entry raises EZipError with libzip's
// reason.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/rtl/types.h"
#include "platform/zip/zipper.h"

struct TZipLimits {
  Int64 MaxEntrySize = Int64(512) << 20;   // bytes of one entry, inflated
  Int64 MaxTotalSize = Int64(1024) << 20;  // bytes of all entries read, inflated
  Int64 MaxEntries = 100000;
};

class TZipMemoryReader {
 public:
  // AData: the whole archive (kept by the reader).
  explicit TZipMemoryReader(AnsiString AData, const TZipLimits& ALimits = {});
  ~TZipMemoryReader();
  TZipMemoryReader(const TZipMemoryReader&) = delete;
  TZipMemoryReader& operator=(const TZipMemoryReader&) = delete;

  // The entry names as stored.
  const std::vector<AnsiString>& Names() const { return FNames; }
  bool Has(std::string_view AName) const;
  // The inflated bytes of the entry; a missing entry raises EZipError.
  AnsiString Read(std::string_view AName);

  // Whether the bytes begin as a zip archive does.
  static bool LooksLikeZip(std::string_view AData);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
  std::vector<AnsiString> FNames;
};

class TZipMemoryWriter {
 public:
  TZipMemoryWriter();
  ~TZipMemoryWriter();
  TZipMemoryWriter(const TZipMemoryWriter&) = delete;
  TZipMemoryWriter& operator=(const TZipMemoryWriter&) = delete;
  // Adds an entry (deflated at level 1, quick, unless AStore; stored when
  // deflating does not make it smaller); a name added again replaces the
  // entry before.
  void Add(const AnsiString& AName, AnsiString AData, bool AStore = false);
  // The archive's bytes; the writer is done after it.
  AnsiString Finish();

 private:
  AnsiString FinishThroughLibzip();
  struct TEntry {
    AnsiString Name;
    AnsiString Data;
    bool Store;
  };
  std::vector<TEntry> FEntries;
};
