// Zip archives (the platform's zipper unit) over libzip: TZipper writes an
// archive from files, TUnZipper lists and extracts one.
//
// Names: an entry's archive name is stored with the zip format's UTF-8 flag
// unless the entry says its name is in a code page of its own
// (SetArchiveFileName(name, false)); names read from an archive are the
// bytes as stored.  Leading slashes are not stored (the format allows no
// absolute names).
//
// Extraction stays inside OutputPath: every entry is checked before
// anything is written, and an absolute name, ".." parts that leave the
// folder, or a link whose target does, refuse the whole extraction
// (EZipError naming the entry).  No folder or file is made through a
// symbolic link, also not one that an earlier entry made.
#pragma once

#include "platform/classes/classes.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/methods.h"
#include "platform/rtl/rtti.h"

VP_EXCEPTION(EZipError, Exception)

// The host systems of the zip format.
inline constexpr Byte OS_FAT = 0;
inline constexpr Byte OS_UNIX = 3;

using TProgressEvent = TMethodPtr<void(TObject* Sender, Double Pct), struct TProgressEventTag>;
VP_METHOD_TYPE(TProgressEvent, {"Sender", "TObject", {pfAddress}}, {"Pct", "Double", {pfConst}})
using TOnEndOfFileEvent = TMethodPtr<void(TObject* Sender, Double Ratio), struct TOnEndOfFileEventTag>;
VP_METHOD_TYPE(TOnEndOfFileEvent, {"Sender", "TObject", {pfAddress}}, {"Ratio", "Double", {pfConst}})
using TOnStartFileEvent = TMethodPtr<void(TObject* Sender, const AnsiString& AFileName)>;
VP_METHOD_TYPE(TOnStartFileEvent, {"Sender", "TObject", {pfAddress}}, {"AFileName", "String", {pfConst}})
using TCustomInputStreamEvent = TMethodPtr<void(TObject* Sender, TStream*& AStream)>;
VP_METHOD_TYPE(TCustomInputStreamEvent, {"Sender", "TObject", {pfAddress}}, {"AStream", "TStream", {pfVar}})

VP_ENUM(TCompressionLevel, clnone, clfastest, cldefault, clmax)

class TZipFileEntry : public TCollectionItem {
  VP_CLASS(TZipFileEntry, TCollectionItem)
 public:
  explicit TZipFileEntry(TCollection* ACollection) : TCollectionItem(ACollection) {}
  static void Publish(TPublisher& P);

  const AnsiString& ArchiveFileName() const { return FArchiveFileName; }
  // AUTF8: the name is UTF-8 text (stored with the UTF-8 flag); false for a
  // name in a code page.
  void SetArchiveFileName(const AnsiString& AValue, bool AUTF8);
  void SetArchiveFileName(const AnsiString& AValue) { SetArchiveFileName(AValue, true); }
  bool UTF8Name() const { return FUTF8Name; }
  AnsiString DiskFileName;
  Int64 Size = 0;
  TDateTime DateTime = 0;
  Byte OS = OS_UNIX;
  LongWord Attributes = 0;
  TCompressionLevel CompressionLevel = cldefault;

  bool IsDirectory() const;
  bool IsLink() const;

 private:
  AnsiString FArchiveFileName;
  bool FUTF8Name = true;
};

// An entry read from an archive.
class TFullZipFileEntry : public TZipFileEntry {
  VP_CLASS(TFullZipFileEntry, TZipFileEntry)
 public:
  explicit TFullZipFileEntry(TCollection* ACollection) : TZipFileEntry(ACollection) {}
  Int64 CompressedSize = 0;
  LongWord CRC32 = 0;
  Word CompressMethod = 0;
};

class TZipFileEntries : public TCollection {
  VP_CLASS(TZipFileEntries, TCollection)
 public:
  TZipFileEntries() : TCollection(TZipFileEntry::StaticClass()) {}
  // An entry of a disk file; its archive name is the disk name, or the one
  // given.
  TZipFileEntry* AddFileEntry(const AnsiString& ADiskFileName);
  TZipFileEntry* AddFileEntry(const AnsiString& ADiskFileName, const AnsiString& AArchiveFileName);
  // One entry per line.
  void AddFileEntries(TStrings* AList);
  TZipFileEntry* Entries(Integer AIndex) const { return static_cast<TZipFileEntry*>(Items(AIndex)); }
  void SetEntries(Integer AIndex, TZipFileEntry* AValue) { SetItems(AIndex, AValue); }

 protected:
  explicit TZipFileEntries(TClass AItemClass) : TCollection(AItemClass) {}
};

class TFullZipFileEntries : public TZipFileEntries {
  VP_CLASS(TFullZipFileEntries, TZipFileEntries)
 public:
  TFullZipFileEntries() : TZipFileEntries(TFullZipFileEntry::StaticClass()) {}
  TFullZipFileEntry* FullEntries(Integer AIndex) const { return static_cast<TFullZipFileEntry*>(Items(AIndex)); }
};

// Settings and events the writer and the reader share.
class TZipBase : public TObject {
  VP_CLASS(TZipBase, TObject)
 public:
  void BeforeDestruction() override;

  LongWord BufferSize() const { return FBufferSize; }
  void SetBufferSize(LongWord AValue);
  // The step, in percent, between two OnProgress reports of a file.
  Integer OnPercent = 1;
  TProgressEvent OnProgress;
  TOnStartFileEvent OnStartFile;
  TOnEndOfFileEvent OnEndFile;
  const AnsiString& FileName() const { return FFileName; }
  virtual void SetFileName(const AnsiString& AValue) { FFileName = AValue; }
  AnsiString FileComment;
  // The list the archive object owns (nobody else frees it).
  TStrings* Files() const { return FFiles; }

  // Reports the progress of a file: at 0, every OnPercent percent and at
  // 100 (APosition of ASize bytes); ALastPct keeps the last one reported.
  void ReportProgress(Int64 APosition, Int64 ASize, Double& ALastPct);

 protected:
  TZipBase();

  AnsiString FFileName;
  TStringList* FFiles;

 private:
  LongWord FBufferSize = 16384;
};

class TZipper : public TZipBase {
  VP_CLASS(TZipper, TZipBase)
 public:
  TZipper();
  void BeforeDestruction() override;

  // Writes FileName from Entries, or from Files when Entries is empty.
  void ZipAllFiles();
  void SaveToFile(const AnsiString& AFileName);
  void SaveToStream(TStream* AStream);
  void ZipFiles(const AnsiString& AFileName, TStrings* AFileList);
  void ZipFiles(TStrings* AFileList);
  // Forgets the files and entries.
  void Clear();

  TZipFileEntries* Entries() const { return FEntries; }
  // Copies the entries given.
  void SetEntries(TZipFileEntries* AValue);
  Int64 InMemSize = 1000000;

 private:
  // Writes the archive to a file (AFileName) or, when it is empty, to
  // AStream.
  void Write(const AnsiString& AFileName, TStream* AStream);
  TZipFileEntries* FEntries;
};

class TUnZipper : public TZipBase {
  VP_CLASS(TUnZipper, TZipBase)
 public:
  TUnZipper();
  void BeforeDestruction() override;

  // Extracts every entry (or, when Files is not empty, those it names).
  void UnZipAllFiles();
  void UnZipAllFiles(const AnsiString& AFileName);
  void UnZipFiles(const AnsiString& AFileName, TStrings* AFileList);
  void UnZipFiles(TStrings* AFileList);
  // Fills Entries and FileComment from the archive.
  void Examine();
  void Clear();

  const AnsiString& OutputPath() const { return FOutputPath; }
  // Ends with the path separator unless empty.
  void SetOutputPath(const AnsiString& AValue);
  TFullZipFileEntries* Entries() const { return FEntries; }

  // The archive comes from the stream the handler gives (else from
  // FileName); the closing handler gets it back when the work is done.
  TCustomInputStreamEvent OnOpenInputStream;
  TCustomInputStreamEvent OnCloseInputStream;

 private:
  struct TArchive;
  AnsiString FOutputPath;
  TFullZipFileEntries* FEntries;
};
