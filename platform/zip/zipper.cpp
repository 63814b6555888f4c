/*
 * Packs files from disk into zip archives and extracts them again, with libzip doing the format
 * work. TZipper registers a callback source per file, and the files are read, and the events
 * fired, while zip_close writes the archive to a file or to a memory buffer that is then copied to
 * a stream. TUnZipper opens its input through TArchive, loads the entry list, works out the
 * destination of each chosen entry, and starts writing when all of them have passed. Extraction
 * walks folder descriptors rather than path strings, so that links on the way are not followed.
 */
#include "platform/zip/zipper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/zip/ziplib.h"
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <vector>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(EZipError)
VP_IMPLEMENT_CLASS_PUBLISHED(TZipFileEntry)
VP_IMPLEMENT_CLASS(TFullZipFileEntry)
VP_IMPLEMENT_CLASS(TZipFileEntries)
VP_IMPLEMENT_CLASS(TFullZipFileEntries)
VP_IMPLEMENT_CLASS(TZipBase)
VP_IMPLEMENT_CLASS(TZipper)
VP_IMPLEMENT_CLASS(TUnZipper)

namespace {

// The deflate level of each compression level (libzip's and our count).
int DeflateLevel(TCompressionLevel ALevel) {
  // Both libzip's setting and the counter in TEntrySource take their level from here; if they
  // differed, the end ratio would not match the archive.
  switch (ALevel) {
    case clnone:
      return 0;
    case clfastest:
      return 1;
    case clmax:
      return 9;
    default:
      return 6;
  }
}

[[noreturn]] void RaiseZip(const AnsiString& AText) { RaiseNew<EZipError>(AText); }

[[noreturn]] void RaiseLibzip(zip_error_t* AError, const AnsiString& AWhat) {
  RaiseZip(AWhat + ": " + zip_error_strerror(AError));
}

// Local time of a date-time value and back (the zip format keeps local
// times).
time_t ToUnixTime(TDateTime AValue) {
  Word y, mo, d, h, mi, s, ms;
  DecodeDate(AValue, y, mo, d);
  DecodeTime(AValue, h, mi, s, ms);
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // Leaves it to mktime to find out whether daylight saving time applies on that day.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TDateTime FromUnixTime(time_t AValue) {
  std::tm t{};
  localtime_r(&AValue, &t);
  // Date and time of day are encoded apart and added. The milliseconds are 0 because time_t holds
  // whole seconds.
  return EncodeDate(static_cast<Word>(t.tm_year + 1900), static_cast<Word>(t.tm_mon + 1), static_cast<Word>(t.tm_mday)) +
         EncodeTime(static_cast<Word>(t.tm_hour), static_cast<Word>(t.tm_min), static_cast<Word>(t.tm_sec), 0);
}

// The archive name as stored: no leading slashes, "/" at the end of a
// folder.
AnsiString StoredName(const AnsiString& AName, bool ADirectory) {
  AnsiString name = AName;
  // "//tmp/a" becomes "tmp/a", and a folder "docs" becomes "docs/". A name made of slashes alone
  // ends up empty, which Write refuses.
  std::size_t skip = 0;
  while (skip < name.size() && name[skip] == '/') ++skip;
  name.erase(0, skip);
  if (ADirectory && !name.empty() && name.back() != '/') name += '/';
  return name;
}

// The percentage a compressed size saves of a size (the platform's end
// ratio); 0 for an empty file.
Double SavedRatio(Int64 ACompressed, Int64 ASize) {
  // 250 bytes left of 1000 give 75. Data that grew gives a negative value: 1100 of 1000 gives -10.
  return ASize > 0 ? 100.0 * (1.0 - static_cast<Double>(ACompressed) / static_cast<Double>(ASize)) : 0.0;
}

}  // namespace

// --- Entries --------------------------------------------------------------------------------

void TZipFileEntry::Publish(TPublisher& P) {
  P.UnitName("Zipper");
  // The cast picks the one-argument setter, since SetArchiveFileName is overloaded and its bare
  // address would be ambiguous.
  P.Property("ArchiveFileName", &TZipFileEntry::ArchiveFileName,
             static_cast<void (TZipFileEntry::*)(const AnsiString&)>(&TZipFileEntry::SetArchiveFileName));
  P.Field("DiskFileName", &TZipFileEntry::DiskFileName);
  P.Field("Size", &TZipFileEntry::Size);
  P.Field("DateTime", &TZipFileEntry::DateTime).Type(&TypeInfoTDateTime);
  P.Field("OS", &TZipFileEntry::OS);
  P.Field("Attributes", &TZipFileEntry::Attributes);
  P.Field("CompressionLevel", &TZipFileEntry::CompressionLevel).Default(cldefault);
}

// The flag travels with the name because Write tells libzip from it whether the bytes are UTF-8 or
// code page 437. The bytes themselves are not converted.
void TZipFileEntry::SetArchiveFileName(const AnsiString& AValue, bool AUTF8) {
  FArchiveFileName = AValue;
  FUTF8Name = AUTF8;
}

// A trailing slash settles it whatever the attributes say. Otherwise the attributes are read by
// system: Unix entries keep their mode in the high 16 bits, and others are tested for the DOS
// directory bit.
bool TZipFileEntry::IsDirectory() const {
  if (!FArchiveFileName.empty() && FArchiveFileName.back() == '/') return true;
  if (OS == OS_UNIX) return S_ISDIR(Attributes >> 16);
  return (Attributes & 0x10) != 0;
}

bool TZipFileEntry::IsLink() const { return OS == OS_UNIX && S_ISLNK(Attributes >> 16); }

TZipFileEntry* TZipFileEntries::AddFileEntry(const AnsiString& ADiskFileName) {
  return AddFileEntry(ADiskFileName, ADiskFileName);
}

TZipFileEntry* TZipFileEntries::AddFileEntry(const AnsiString& ADiskFileName, const AnsiString& AArchiveFileName) {
  auto* entry = static_cast<TZipFileEntry*>(Add());
  entry->DiskFileName = ADiskFileName;
  // The name is kept as given, leading slashes included; Write strips them through StoredName.
  entry->SetArchiveFileName(AArchiveFileName);
  return entry;
}

void TZipFileEntries::AddFileEntries(TStrings* AList) {
  if (!AList) return;
  // Appends to the entries already there.
  for (Integer i = 0; i < AList->Count(); ++i) AddFileEntry(AList->Strings(i));
}

// --- Shared settings ------------------------------------------------------------------------

TZipBase::TZipBase() : FFiles(new TStringList()) { FFiles->SetOwnedElsewhere(true); }

// Frees what this class owns and then lets the base go on. TZipper and TUnZipper free their
// entries first and then come here.
void TZipBase::BeforeDestruction() {
  FreeAndNil(FFiles);
  TObject::BeforeDestruction();
}

// A buffer of size 0 would make the extraction loop ask for no bytes, take the answer 0 for the
// end and leave files empty, hence a lower bound.
void TZipBase::SetBufferSize(LongWord AValue) { FBufferSize = AValue < 16 ? 16 : AValue; }

// The caller keeps ALastPct for one file and starts it at -1, which lets the first report through.
void TZipBase::ReportProgress(Int64 APosition, Int64 ASize, Double& ALastPct) {
  if (!OnProgress) return;
  // An empty file counts as complete, so its first report is already 100.
  const Double pct = ASize > 0 ? 100.0 * static_cast<Double>(APosition) / static_cast<Double>(ASize) : 100.0;
  const Double step = OnPercent > 0 ? OnPercent : 1;
  // With a step of 10 and 20 last reported, 27.5 is held back and 30 goes out. 100 is exempt from
  // the step.
  if (ALastPct >= 0 && pct < 100.0 && pct - ALastPct < step) return;
  // Once 100 has been reported, the closing calls made for every file add no second one.
  if (ALastPct >= 100.0) return;
  ALastPct = pct;
  OnProgress(this, pct);
}

// --- Writing ---------------------------------------------------------------------------------

namespace {

// One entry's data for libzip: the disk file, read when libzip writes the
// archive; the events fire as it is read.  Its compressed size is counted
// with the same deflate settings as libzip's, for the end ratio.
struct TEntrySource {
  TZipBase* Owner;
  TZipFileEntry* Entry;
  // Points at the exception slot in Write, which the sources of one archive share.
  std::exception_ptr* Error;
  Int64 Size = 0;
  time_t ModifiedTime = 0;
  int Fd = -1;
  Int64 Position = 0;
  // Progress state for ReportProgress; -1 means nothing reported yet.
  Double LastPct = -1;
  bool Counting = false;
  z_stream Counter{};
  Int64 Compressed = 0;
  zip_error_t ZipError{};

  void StartCount() {
    // Negative window bits give raw deflate data without the zlib header and trailer, which is the
    // form a zip entry holds.
    Counting = deflateInit2(&Counter, DeflateLevel(Entry->CompressionLevel), Z_DEFLATED, -MAX_WBITS, 8,
                            Z_DEFAULT_STRATEGY) == Z_OK;
  }
  // Runs the data through deflate, throws the output away and adds up its length. AFinish also
  // flushes what deflate still holds back.
  void Count(const void* AData, std::size_t ASize, bool AFinish) {
    if (!Counting) return;
    Byte out[16384];
    Counter.next_in = static_cast<Bytef*>(const_cast<void*>(AData));
    Counter.avail_in = static_cast<uInt>(ASize);
    int r;
    do {
      // A completely filled output buffer may mean more is waiting, so the loop goes round again;
      // when finishing it also continues until deflate reports the end of the stream.
      Counter.next_out = out;
      Counter.avail_out = sizeof out;
      r = deflate(&Counter, AFinish ? Z_FINISH : Z_NO_FLUSH);
      Compressed += static_cast<Int64>(sizeof out - Counter.avail_out);
    } while (Counter.avail_out == 0 || (AFinish && r == Z_OK));
  }
  void EndCount() {
    if (Counting) deflateEnd(&Counter);
    Counting = false;
  }
  // Clears Fd and Counting as it goes, so the close command and the later free command can both
  // call it.
  void Close() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
    EndCount();
  }
};

// libzip drives this during zip_close. A return of -1 means failure, after which libzip fetches
// the reason with ZIP_SOURCE_ERROR, so each failing branch fills ZipError first.
zip_int64_t EntryCallback(void* AState, void* AData, zip_uint64_t ALength, zip_source_cmd_t ACommand) {
  auto* s = static_cast<TEntrySource*>(AState);
  // No exception crosses into libzip: it is kept and raised when libzip
  // gives up.
  try {
    switch (ACommand) {
      case ZIP_SOURCE_OPEN:
        // The file is opened when libzip gets to it rather than when it is added, so a long list
        // of files does not hold a descriptor for each.
        s->Fd = ::open(s->Entry->DiskFileName.c_str(), O_RDONLY | O_CLOEXEC);
        if (s->Fd < 0) {
          zip_error_set(&s->ZipError, ZIP_ER_OPEN, errno);
          return -1;
        }
        // Position, progress and count start afresh with every opening.
        s->Position = 0;
        s->LastPct = -1;
        s->Compressed = 0;
        s->StartCount();
        if (s->Owner->OnStartFile) s->Owner->OnStartFile(s->Owner, s->Entry->ArchiveFileName());
        s->Owner->ReportProgress(0, s->Size, s->LastPct);
        return 0;
      case ZIP_SOURCE_READ: {
        const ssize_t n = ::read(s->Fd, AData, ALength);
        if (n < 0) {
          zip_error_set(&s->ZipError, ZIP_ER_READ, errno);
          return -1;
        }
        s->Position += n;
        // A read of 0 bytes is the end of the file and finishes the count.
        s->Count(AData, static_cast<std::size_t>(n), n == 0);
        s->Owner->ReportProgress(s->Position, s->Size, s->LastPct);
        return n;
      }
      case ZIP_SOURCE_CLOSE: {
        // Completes the count in case libzip stopped before it saw a read of 0; after a finished
        // stream this adds nothing. It has to precede Close, which ends the deflate state.
        s->Count(nullptr, 0, true);
        const Int64 compressed = s->Compressed;
        s->Close();
        s->Owner->ReportProgress(s->Size, s->Size, s->LastPct);
        // The ratio uses the bytes really read, which can differ from Size if the file changed
        // after Write looked at it.
        if (s->Owner->OnEndFile) s->Owner->OnEndFile(s->Owner, SavedRatio(compressed, s->Position));
        return 0;
      }
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(AData);
        zip_stat_init(st);
        // Size and time come from the stat call in Write, so libzip can ask for them while the
        // file is closed.
        st->size = static_cast<zip_uint64_t>(s->Size);
        st->mtime = s->ModifiedTime;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->ZipError, AData, ALength);
      case ZIP_SOURCE_FREE:
        s->Close();
        zip_error_fini(&s->ZipError);
        // The free command is the last one, and the state ends here; nothing may use s afterwards.
        delete s;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        // Names the commands handled above, with -1 closing the list. A new case has to be added
        // here too.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
      default:
        zip_error_set(&s->ZipError, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  } catch (...) {
    // The first exception is kept and later ones are dropped. Failing with ZIP_ER_CANCELLED makes
    // zip_close give up, and Write then raises the kept one.
    if (!*s->Error) *s->Error = std::current_exception();
    zip_error_set(&s->ZipError, ZIP_ER_CANCELLED, 0);
    return -1;
  }
}

// Owns a libzip archive until it is closed.
struct TZipHandle {
  zip_t* Zip = nullptr;
  ~TZipHandle() {
    // Discarding drops the changes not yet written, so leaving Write through an exception produces
    // no archive from this handle.
    if (Zip) zip_discard(Zip);
  }
};

}  // namespace

TZipper::TZipper() : FEntries(new TZipFileEntries()) { FEntries->SetOwnedElsewhere(true); }

void TZipper::BeforeDestruction() {
  FreeAndNil(FEntries);
  TZipBase::BeforeDestruction();
}

void TZipper::SetEntries(TZipFileEntries* AValue) {
  // Assigns into the existing list and does not keep the caller's pointer. Assigning the list to
  // itself is skipped.
  if (AValue != FEntries) FEntries->Assign(AValue);
}

// Both lists go, because Write turns to Files when Entries is empty and would otherwise pack the
// old names again.
void TZipper::Clear() {
  FEntries->Clear();
  FFiles->Clear();
}

void TZipper::ZipAllFiles() { Write(FFileName, nullptr); }

void TZipper::SaveToFile(const AnsiString& AFileName) {
  SetFileName(AFileName);
  ZipAllFiles();
}

void TZipper::SaveToStream(TStream* AStream) {
  // Refused here because Write takes a null stream to mean a file on disk.
  if (!AStream) RaiseNew<EAccessViolation>("Access violation");
  Write(AnsiString(), AStream);
}

void TZipper::ZipFiles(const AnsiString& AFileName, TStrings* AFileList) {
  SetFileName(AFileName);
  ZipFiles(AFileList);
}

void TZipper::ZipFiles(TStrings* AFileList) {
  // A null list leaves Files as it was. Files counts only while Entries is empty.
  if (AFileList) FFiles->Assign(AFileList);
  ZipAllFiles();
}

void TZipper::Write(const AnsiString& AFileName, TStream* AStream) {
  if (!AStream && AFileName.empty()) RaiseZip("No archive file name given");
  // Entries, or one entry per file of Files.
  TOwned<TZipFileEntries> fromFiles;
  TZipFileEntries* entries = FEntries;
  if (entries->Count() == 0) {
    // Made for this call, so FEntries stays empty. It is declared before the archive and thus
    // outlives it, which matters because the callback sources hold pointers to these entries.
    fromFiles.reset(new TZipFileEntries());
    fromFiles->AddFileEntries(FFiles);
    entries = fromFiles.get();
  }
  zip_error_t error;
  zip_error_init(&error);
  TZipHandle archive;
  zip_source_t* buffer = nullptr;
  if (AStream) {
    buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) RaiseLibzip(&error, "Cannot create archive in memory");
    // The archive drops its reference to the buffer in zip_close; this one keeps the finished
    // bytes readable and is released by bufferOwner.
    zip_source_keep(buffer);
    archive.Zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  } else {
    int code = 0;
    archive.Zip = zip_open(AFileName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // zip_open reports a plain number; turning it into a zip_error_t lets both ways of opening
    // share the raise below.
    if (!archive.Zip) zip_error_init_with_code(&error, code);
  }
  struct TBuffer {
    zip_source_t* S;
    ~TBuffer() {
      if (S) zip_source_free(S);
    }
  } bufferOwner{buffer};
  if (!archive.Zip) RaiseLibzip(&error, "Cannot create archive \"" + AFileName + "\"");
  std::exception_ptr failure;
  for (Integer i = 0; i < entries->Count(); ++i) {
    TZipFileEntry* entry = entries->Entries(i);
    struct stat st{};
    // stat follows symbolic links, so a link is packed as the file or folder it points to. A
    // missing file raises before zip_close, when nothing has been written.
    if (::stat(entry->DiskFileName.c_str(), &st) != 0)
      RaiseNew<EFOpenError>("Unable to open file \"" + entry->DiskFileName + "\": " + std::strerror(errno));
    const bool directory = S_ISDIR(st.st_mode);
    // An entry without an archive name takes its disk name: the folder "/tmp/docs" is stored as
    // "tmp/docs/".
    const AnsiString name = StoredName(entry->ArchiveFileName().empty() ? entry->DiskFileName : entry->ArchiveFileName(),
                                       directory);
    if (name.empty()) RaiseZip("Entry \"" + entry->DiskFileName + "\" has no archive name");
    // ZIP_FL_OVERWRITE lets a later entry replace an earlier one of the same name.
    const zip_flags_t nameFlags = ZIP_FL_OVERWRITE | (entry->UTF8Name() ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437);
    zip_int64_t index;
    if (directory) {
      index = zip_dir_add(archive.Zip, name.c_str(), nameFlags);
    } else {
      auto* state = new TEntrySource{this, entry, &failure};
      state->Size = st.st_size;
      state->ModifiedTime = st.st_mtime;
      zip_error_init(&state->ZipError);
      zip_source_t* source = zip_source_function(archive.Zip, &EntryCallback, state);
      if (!source) {
        // Until a source exists nothing else owns the state, so it is deleted by hand. After that
        // the callback's free command does it.
        delete state;
        RaiseLibzip(zip_get_error(archive.Zip), "Cannot add \"" + name + "\"");
      }
      index = zip_file_add(archive.Zip, name.c_str(), source, nameFlags);
      // A failed add leaves the source with us. Freeing it runs the free command, which deletes
      // the state too.
      if (index < 0) zip_source_free(source);
    }
    if (index < 0) RaiseLibzip(zip_get_error(archive.Zip), "Cannot add \"" + name + "\"");
    const auto at = static_cast<zip_uint64_t>(index);
    if (!directory)
      zip_set_file_compression(archive.Zip, at, entry->CompressionLevel == clnone ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                               static_cast<zip_uint32_t>(DeflateLevel(entry->CompressionLevel)));
    // The mode goes into the high 16 bits, where IsDirectory and IsLink look for it.
    zip_file_set_external_attributes(archive.Zip, at, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(st.st_mode) << 16);
    zip_file_set_mtime(archive.Zip, at, st.st_mtime, 0);
    // The entry takes over what was found on disk, so its properties describe the packed file.
    entry->Size = directory ? 0 : st.st_size;
    entry->OS = OS_UNIX;
    entry->Attributes = static_cast<LongWord>(st.st_mode) << 16;
    entry->DateTime = FromUnixTime(st.st_mtime);
  }
  if (!FileComment.empty())
    zip_set_archive_comment(archive.Zip, FileComment.c_str(), static_cast<zip_uint16_t>(FileComment.size()));
  // The files are read here, with the event handlers running inside this call. An exception kept
  // from a handler takes precedence over libzip's own cancelled error.
  if (zip_close(archive.Zip) != 0) {
    if (failure) std::rethrow_exception(failure);
    RaiseLibzip(zip_get_error(archive.Zip), "Cannot write archive \"" + AFileName + "\"");
  }
  // zip_close has freed the archive, so the handle must forget it or its destructor would free it
  // a second time.
  archive.Zip = nullptr;
  // A stream receives its first byte after the whole archive has been built, so a failure up to
  // here leaves it untouched.
  if (!AStream) return;
  // The archive made in memory goes to the stream.
  zip_stat_t st;
  if (zip_source_stat(buffer, &st) != 0 || zip_source_open(buffer) != 0)
    RaiseLibzip(zip_source_error(buffer), "Cannot read archive in memory");
  std::vector<char> chunk(64 * 1024);
  for (zip_int64_t n; (n = zip_source_read(buffer, chunk.data(), chunk.size())) > 0;) AStream->WriteBuffer(chunk.data(), n);
  zip_source_close(buffer);
}

// --- Reading ---------------------------------------------------------------------------------

// The archive being read: from the file, or from the stream the open
// handler gives (read whole into memory).
struct TUnZipper::TArchive {
  TUnZipper* Owner;
  zip_t* Zip = nullptr;
  TStream* Stream = nullptr;
  // libzip reads from this buffer in place. The destructor discards Zip in its body, before this
  // member goes away.
  std::vector<char> Data;

  explicit TArchive(TUnZipper* AOwner) : Owner(AOwner) {
    zip_error_t error;
    zip_error_init(&error);
    // A handler that leaves Stream null, or no handler at all, means the archive is opened by file
    // name.
    if (Owner->OnOpenInputStream) Owner->OnOpenInputStream(Owner, Stream);
    if (Stream) {
      // Reads from the start, wherever the handler left the position.
      Stream->SetPosition(0);
      Data.resize(static_cast<std::size_t>(Stream->Size()));
      if (!Data.empty()) Stream->ReadBuffer(Data.data(), static_cast<Int64>(Data.size()));
      zip_source_t* source = zip_source_buffer_create(Data.data(), Data.size(), 0, &error);
      if (source) {
        Zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!Zip) zip_source_free(source);
      }
    } else {
      int code = 0;
      Zip = zip_open(Owner->FFileName.c_str(), ZIP_RDONLY, &code);
      if (!Zip) zip_error_init_with_code(&error, code);
    }
    if (!Zip) {
      // The destructor does not run for an object whose constructor raises, so the stream is given
      // back here.
      CloseInput();
      RaiseLibzip(&error, "Cannot open archive \"" + Owner->FFileName + "\"");
    }
  }
  ~TArchive() {
    if (Zip) zip_discard(Zip);
    try {
      CloseInput();
    } catch (...) {
      // An exception must not leave a destructor, so one from the close handler is reported
      // instead.
      HandleApplicationException();
    }
  }
  void CloseInput() {
    if (!Stream) return;
    TStream* stream = Stream;
    // Cleared before the handler runs, so the stream is handed back once even if the handler
    // raises.
    Stream = nullptr;
    if (Owner->OnCloseInputStream) Owner->OnCloseInputStream(Owner, stream);
  }
};

TUnZipper::TUnZipper() : FEntries(new TFullZipFileEntries()) { FEntries->SetOwnedElsewhere(true); }

void TUnZipper::BeforeDestruction() {
  FreeAndNil(FEntries);
  TZipBase::BeforeDestruction();
}

void TUnZipper::SetOutputPath(const AnsiString& AValue) {
  FOutputPath = AValue;
  // The slash lets a name be appended directly. An empty path stays empty and stands for the
  // current folder.
  if (!FOutputPath.empty() && FOutputPath.back() != '/') FOutputPath += '/';
}

void TUnZipper::Clear() {
  FEntries->Clear();
  FFiles->Clear();
}

namespace {

void ReadEntries(zip_t* AZip, TFullZipFileEntries* AEntries) {
  AEntries->Clear();
  const zip_int64_t count = zip_get_num_entries(AZip, 0);
  // Entries are added in archive order with none skipped, so an entry's position in the list is
  // its index in the archive. UnZipAllFiles opens entries by that index.
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto at = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    if (zip_stat_index(AZip, at, ZIP_FL_ENC_RAW, &st) != 0) RaiseLibzip(zip_get_error(AZip), "Cannot read archive");
    auto* entry = static_cast<TFullZipFileEntry*>(AEntries->Add());
    const char* name = zip_get_name(AZip, at, ZIP_FL_ENC_RAW);
    entry->SetArchiveFileName(name ? name : "");
    entry->DiskFileName = entry->ArchiveFileName();
    entry->Size = static_cast<Int64>(st.size);
    entry->CompressedSize = static_cast<Int64>(st.comp_size);
    entry->CRC32 = st.crc;
    entry->CompressMethod = st.comp_method;
    if (st.valid & ZIP_STAT_MTIME) entry->DateTime = FromUnixTime(st.mtime);
    zip_uint8_t os = ZIP_OPSYS_DOS;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(AZip, at, 0, &os, &attributes);
    entry->OS = os;
    entry->Attributes = attributes;
  }
}

// The parts of a path inside the output folder; false when the path is
// absolute or its ".." parts would leave the folder.  ABase: the parts of
// the folder the path is relative to.
bool InsideParts(const AnsiString& APath, std::vector<AnsiString> ABase, std::vector<AnsiString>& AParts) {
  if (APath.empty() || APath[0] == '/') return false;
  AParts = std::move(ABase);
  std::size_t at = 0;
  // Splits at slashes and resolves as it goes: "a/./b//../c" gives a, c. A trailing slash yields
  // one more empty part, which is ignored.
  while (at <= APath.size()) {
    std::size_t end = APath.find('/', at);
    if (end == AnsiString::npos) end = APath.size();
    const AnsiString part = APath.substr(at, end - at);
    if (part == "..") {
      // With nothing left to remove, ".." would step out: "a/../b" passes and "a/../../b" does
      // not.
      if (AParts.empty()) return false;
      AParts.pop_back();
    } else if (!part.empty() && part != ".") {
      AParts.push_back(part);
    }
    at = end + 1;
  }
  return true;
}

// A link's target, read from the archive.
AnsiString ReadWhole(zip_t* AZip, zip_uint64_t AIndex) {
  zip_file_t* file = zip_fopen_index(AZip, AIndex, 0);
  if (!file) RaiseLibzip(zip_get_error(AZip), "Cannot read archive");
  AnsiString data;
  char buffer[4096];
  zip_int64_t n;
  while ((n = zip_fread(file, buffer, sizeof buffer)) > 0 && data.size() < 65536) data.append(buffer, n);
  zip_fclose(file);
  // n still holds the last result, so a failed read is told from the end of the data after the
  // file is closed.
  if (n < 0) RaiseZip("Cannot read archive");
  return data;
}

// Opens the folder of the given parts below ARoot, making what is missing;
// never through a symbolic link.
int OpenFolder(int ARoot, const std::vector<AnsiString>& AParts, std::size_t ACount, const AnsiString& AEntry) {
  // Works on a duplicate because each step closes the descriptor it came from, and ARoot must stay
  // open for the next entry. With ACount 0 the duplicate itself is returned; the caller closes the
  // result.
  int fd = ::dup(ARoot);
  for (std::size_t i = 0; i < ACount; ++i) {
    // An existing name is accepted for now; the openat below finds out whether it really is a
    // folder.
    if (::mkdirat(fd, AParts[i].c_str(), 0777) != 0 && errno != EEXIST) {
      const int e = errno;
      ::close(fd);
      RaiseNew<EFCreateError>("Unable to create folder for \"" + AEntry + "\": " + std::strerror(e));
    }
    // O_NOFOLLOW makes a symbolic link fail here, including one made by an entry extracted
    // earlier.
    const int next = ::openat(fd, AParts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Saved at once, since close may change errno.
    const int e = errno;
    ::close(fd);
    if (next < 0)
      RaiseNew<EFCreateError>("Unable to create folder for \"" + AEntry + "\": " +
                              (e == ELOOP || e == ENOTDIR ? AnsiString("a symbolic link or file is in the way")
                                                          : AnsiString(std::strerror(e))));
    fd = next;
  }
  return fd;
}

struct TFd {
  int Fd;
  // Closes on every way out, exceptions included; a negative value means there is nothing to
  // close. A copy would close the same descriptor twice.
  ~TFd() {
    if (Fd >= 0) ::close(Fd);
  }
};

}  // namespace

void TUnZipper::Examine() {
  TArchive archive(this);
  ReadEntries(archive.Zip, FEntries);
  int length = 0;
  const char* comment = zip_get_archive_comment(archive.Zip, &length, ZIP_FL_ENC_RAW);
  // The length is passed along because a comment may contain zero bytes.
  FileComment = comment ? AnsiString(comment, static_cast<std::size_t>(length)) : AnsiString();
}

void TUnZipper::UnZipAllFiles() {
  TArchive archive(this);
  ReadEntries(archive.Zip, FEntries);
  // Which entries: those Files names, or all.
  std::vector<Integer> chosen;
  for (Integer i = 0; i < FEntries->Count(); ++i)
    if (FFiles->Count() == 0 || FFiles->IndexOf(FEntries->Entries(i)->ArchiveFileName()) >= 0) chosen.push_back(i);
  // Every chosen entry stays inside the folder, or nothing is written.
  struct TPlan {
    TFullZipFileEntry* Entry;
    // The path with "." and ".." resolved; extraction goes by these parts, not by the stored name.
    std::vector<AnsiString> Parts;
    AnsiString LinkTarget;
  };
  std::vector<TPlan> plans;
  for (Integer i : chosen) {
    TPlan plan{FEntries->FullEntries(i), {}, {}};
    const AnsiString& name = plan.Entry->ArchiveFileName();
    if (!InsideParts(name, {}, plan.Parts))
      RaiseZip("Entry \"" + name + "\" would be extracted outside of the output folder");
    if (plan.Entry->IsLink()) {
      plan.LinkTarget = ReadWhole(archive.Zip, static_cast<zip_uint64_t>(i));
      // A link's target is relative to the folder holding the link. For "a/b/l" the base is a, b,
      // so the target "../c" resolves to a, c and is accepted.
      std::vector<AnsiString> base(plan.Parts.begin(), plan.Parts.empty() ? plan.Parts.end() : plan.Parts.end() - 1);
      std::vector<AnsiString> target;
      if (plan.Parts.empty() || !InsideParts(plan.LinkTarget, base, target))
        RaiseZip("Entry \"" + name + "\" links outside of the output folder");
    }
    plans.push_back(std::move(plan));
  }
  const AnsiString root = FOutputPath.empty() ? AnsiString(".") : FOutputPath;
  // The result is ignored: an existing folder is fine, and any other failure shows when the folder
  // is opened next. Missing parent folders are not made.
  if (!FOutputPath.empty()) ::mkdir(FOutputPath.c_str(), 0777);
  TFd rootFd{::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (rootFd.Fd < 0) RaiseNew<EFCreateError>("Unable to open output folder \"" + root + "\": " + std::strerror(errno));
  std::vector<char> buffer(BufferSize());
  for (const TPlan& plan : plans) {
    TFullZipFileEntry* entry = plan.Entry;
    const AnsiString& name = entry->ArchiveFileName();
    // Names such as "." or "a/.." resolve to the output folder itself and need no work.
    if (plan.Parts.empty()) continue;
    const bool directory = entry->IsDirectory();
    // A folder entry is made along its whole path; for anything else the last part is the file or
    // link to create.
    TFd folder{OpenFolder(rootFd.Fd, plan.Parts, directory ? plan.Parts.size() : plan.Parts.size() - 1, name)};
    if (directory) continue;
    const AnsiString& leaf = plan.Parts.back();
    // Used for events and messages; the file itself is opened by its leaf name below the folder
    // descriptor.
    const AnsiString outName = FOutputPath + name;
    // An older file or link of that name is removed first, because symlinkat refuses an existing
    // name. If the removal fails, symlinkat reports it. Links fire no events.
    if (entry->IsLink()) {
      ::unlinkat(folder.Fd, leaf.c_str(), 0);
      if (::symlinkat(plan.LinkTarget.c_str(), folder.Fd, leaf.c_str()) != 0)
        RaiseNew<EFCreateError>("Unable to create link \"" + outName + "\": " + std::strerror(errno));
      continue;
    }
    if (OnStartFile) OnStartFile(this, outName);
    mode_t mode = 0666;
    // Keeps the nine permission bits, so 0100755 gives 0755, and special bits are dropped. An
    // entry without permissions gets 0666. The process's umask still applies.
    if (entry->OS == OS_UNIX && (entry->Attributes >> 16) & 0777) mode = (entry->Attributes >> 16) & 0777;
    // O_NOFOLLOW makes the open fail on a link already standing there instead of writing to its
    // target.
    TFd out{::openat(folder.Fd, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode)};
    if (out.Fd < 0) RaiseNew<EFCreateError>("Unable to create file \"" + outName + "\": " + std::strerror(errno));
    zip_file_t* file = zip_fopen_index(archive.Zip, static_cast<zip_uint64_t>(entry->Index()), 0);
    if (!file) RaiseLibzip(zip_get_error(archive.Zip), "Cannot read \"" + name + "\"");
    struct TClose {
      zip_file_t* F;
      ~TClose() { zip_fclose(F); }
    } closeFile{file};
    Int64 done = 0;
    Double lastPct = -1;
    ReportProgress(0, entry->Size, lastPct);
    for (zip_int64_t n; (n = zip_fread(file, buffer.data(), buffer.size())) != 0;) {
      if (n < 0) RaiseZip("Cannot read \"" + name + "\": " + zip_file_strerror(file));
      // write may take fewer bytes than offered, so the rest is offered again until the chunk is
      // out.
      for (zip_int64_t written = 0; written < n;) {
        const ssize_t w = ::write(out.Fd, buffer.data() + written, static_cast<std::size_t>(n - written));
        if (w < 0) RaiseNew<EWriteError>("Unable to write file \"" + outName + "\": " + std::strerror(errno));
        written += w;
      }
      done += n;
      ReportProgress(done, entry->Size, lastPct);
    }
    // Brings the report to 100 when the bytes read fell short of the declared size; otherwise it
    // was already sent and is dropped.
    ReportProgress(entry->Size, entry->Size, lastPct);
    if (entry->DateTime != 0) {
      // Leaves the access time alone and sets the modification time. This comes after the last
      // write, which would have changed it again.
      const timespec times[2] = {{0, UTIME_OMIT}, {ToUnixTime(entry->DateTime), 0}};
      ::futimens(out.Fd, times);
    }
    if (OnEndFile) OnEndFile(this, SavedRatio(entry->CompressedSize, entry->Size));
  }
}

void TUnZipper::UnZipAllFiles(const AnsiString& AFileName) {
  SetFileName(AFileName);
  UnZipAllFiles();
}

void TUnZipper::UnZipFiles(const AnsiString& AFileName, TStrings* AFileList) {
  SetFileName(AFileName);
  UnZipFiles(AFileList);
}

void TUnZipper::UnZipFiles(TStrings* AFileList) {
  // A null list keeps the current Files. An empty Files selects every entry.
  if (AFileList) FFiles->Assign(AFileList);
  UnZipAllFiles();
}
