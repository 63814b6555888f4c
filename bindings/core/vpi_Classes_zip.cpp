// The zip classes: TZipper, TUnZipper, their entries, and the script's own
// TxZipper and TxUnZipper, which publish the settings and events.
#include "bindings/core/vpi_Classes.h"
#include "bindings/core/vpi_Classes_rows.h"
#include "bindings/core/vpi_Classes_zip.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TxZipper)
VP_IMPLEMENT_CLASS_PUBLISHED(TxUnZipper)
VP_IMPLEMENT_CLASS(TProgressEventHandler)
VP_IMPLEMENT_CLASS(TOnEndOfFileEventHandler)
VP_IMPLEMENT_CLASS(TOnStartFileEventHandler)
VP_IMPLEMENT_CLASS(TCustomInputStreamEventHandler)

void TxZipper::Publish(TPublisher& P) {
  P.Property("BufferSize", &TZipBase::BufferSize, &TZipBase::SetBufferSize).Default(16384);
  P.Field("OnPercent", &TZipBase::OnPercent).Default(1);
  P.Field("OnProgress", &TZipBase::OnProgress);
  P.Field("OnStartFile", &TZipBase::OnStartFile);
  P.Field("OnEndFile", &TZipBase::OnEndFile);
  P.Property("Files", &TZipBase::Files, nullptr);
  P.Field("InMemSize", &TZipper::InMemSize);
  P.Property("Entries", &TZipper::Entries, &TZipper::SetEntries);
}

void TxUnZipper::Publish(TPublisher& P) {
  P.Property("BufferSize", &TZipBase::BufferSize, &TZipBase::SetBufferSize).Default(16384);
  P.Field("OnOpenInputStream", &TUnZipper::OnOpenInputStream);
  P.Field("OnCloseInputStream", &TUnZipper::OnCloseInputStream);
  P.Field("OnPercent", &TZipBase::OnPercent).Default(1);
  P.Field("OnProgress", &TZipBase::OnProgress);
  P.Field("OnStartFile", &TZipBase::OnStartFile);
  P.Field("OnEndFile", &TZipBase::OnEndFile);
  P.Property("Files", &TZipBase::Files, nullptr);
  P.Property("Entries", &TUnZipper::Entries, nullptr);
}

namespace {

// --- TZipper and TUnZipper ----------------------------------------------------------------

Variant Zipper_ZipAllFiles(TZipper& Self, TArgs&) {
  Self.ZipAllFiles();
  return Variant();
}
Variant Zipper_SaveToFile(TZipper& Self, TArgs& A) {
  Self.SaveToFile(A.Str(0));
  return Variant();
}
Variant Zipper_SaveToStream(TZipper& Self, TArgs& A) {
  Self.SaveToStream(A.Obj<TStream>(0));
  return Variant();
}
Variant Zipper_ZipFilesWithName(TZipper& Self, TArgs& A) {
  Self.ZipFiles(A.Str(0), A.Obj<TStrings>(1));
  return Variant();
}
Variant Zipper_ZipFiles(TZipper& Self, TArgs& A) {
  Self.ZipFiles(A.Obj<TStrings>(0));
  return Variant();
}
Variant Zipper_Clear(TZipper& Self, TArgs&) {
  Self.Clear();
  return Variant();
}
Variant Zip_FileNameGet(TZipBase& Self) { return Self.FileName(); }
void Zip_FileNameSet(TZipBase& Self, const Variant& AValue) { Self.SetFileName(VarToStr(AValue)); }
Variant Zip_FileCommentGet(TZipBase& Self) { return Self.FileComment; }
void Zip_FileCommentSet(TZipBase& Self, const Variant& AValue) { Self.FileComment = VarToStr(AValue); }

const TMemberRow kZipperMembers[] = {
    MethodRow<&Zipper_ZipAllFiles>("procedure ZipAllFiles", 0),
    MethodRow<&Zipper_SaveToFile>("procedure SaveToFile(AFileName: string", 1),
    MethodRow<&Zipper_SaveToStream>("procedure SaveToStream(AStream: TStream)", 1),
    MethodRow<&Zipper_ZipFilesWithName>("procedure ZipFilesWithName(AFileName : String; FileList : TStrings)", 2),
    MethodRow<&Zipper_ZipFiles>("procedure ZipFiles(FileList : TStrings)", 1),
    MethodRow<&Zipper_Clear>("procedure Clear", 0),
    PropertyRow<&Zip_FileNameGet, &Zip_FileNameSet>("FileName", "string"),
    PropertyRow<&Zip_FileCommentGet, &Zip_FileCommentSet>("FileComment", "string"),
};

Variant UnZipper_UnZipAllFiles(TUnZipper& Self, TArgs&) {
  Self.UnZipAllFiles();
  return Variant();
}
Variant UnZipper_UnZipFilesWithName(TUnZipper& Self, TArgs& A) {
  Self.UnZipFiles(A.Str(0), A.Obj<TStrings>(1));
  return Variant();
}
Variant UnZipper_UnZipFiles(TUnZipper& Self, TArgs& A) {
  Self.UnZipFiles(A.Obj<TStrings>(0));
  return Variant();
}
Variant UnZipper_UnZipAllFilesWithName(TUnZipper& Self, TArgs& A) {
  Self.UnZipAllFiles(A.Str(0));
  return Variant();
}
Variant UnZipper_Clear(TUnZipper& Self, TArgs&) {
  Self.Clear();
  return Variant();
}
Variant UnZipper_Examine(TUnZipper& Self, TArgs&) {
  Self.Examine();
  return Variant();
}
Variant UnZipper_OutputPathGet(TUnZipper& Self) { return Self.OutputPath(); }
void UnZipper_OutputPathSet(TUnZipper& Self, const Variant& AValue) { Self.SetOutputPath(VarToStr(AValue)); }
Variant UnZipper_FileNameGet(TUnZipper& Self) { return Self.FileName(); }
void UnZipper_FileNameSet(TUnZipper& Self, const Variant& AValue) { Self.SetFileName(VarToStr(AValue)); }
Variant UnZipper_FileComment(TUnZipper& Self) { return Self.FileComment; }

const TMemberRow kUnZipperMembers[] = {
    MethodRow<&UnZipper_UnZipAllFiles>("procedure UnZipAllFiles", 0),
    MethodRow<&UnZipper_UnZipFilesWithName>("procedure UnZipFilesWithName(AFileName: String; FileList : TStrings)", 2),
    MethodRow<&UnZipper_UnZipFiles>("procedure UnZipFiles(FileList: TStrings)", 1),
    MethodRow<&UnZipper_UnZipAllFilesWithName>("procedure UnZipAllFilesWithName(AFileName: String)", 1),
    MethodRow<&UnZipper_Clear>("procedure Clear", 0),
    MethodRow<&UnZipper_Examine>("procedure Examine", 0),
    PropertyRow<&UnZipper_OutputPathGet, &UnZipper_OutputPathSet>("OutputPath", "string"),
    PropertyRow<&UnZipper_FileNameGet, &UnZipper_FileNameSet>("FileName", "string"),
    PropertyRow<&UnZipper_FileComment>("FileComment", "string"),
};

// --- Entries ------------------------------------------------------------------------------

// The two-name form with an archive name, else the one-name form.
Variant Entries_AddFileEntry(TZipFileEntries& Self, TArgs& A) {
  const AnsiString archiveName = A.Str(1);
  return ResultOf(archiveName.empty() ? Self.AddFileEntry(A.Str(0)) : Self.AddFileEntry(A.Str(0), archiveName));
}
Variant Entries_AddFileEntries(TZipFileEntries& Self, TArgs& A) {
  Self.AddFileEntries(A.Obj<TStrings>(0, true));
  return Variant();
}
// Every archive name through the conversion; the names are then in a code
// page of their own and are stored without the UTF-8 flag.
template <AnsiString (*Convert)(std::string_view)>
Variant Entries_ConvertNames(TZipFileEntries& Self, TArgs&) {
  for (Integer i = 0; i < Self.Count(); ++i) {
    TZipFileEntry* entry = Self.Entries(i);
    entry->SetArchiveFileName(Convert(entry->ArchiveFileName()), false);
  }
  return Variant();
}
Variant Entries_EntriesGet(TZipFileEntries& Self, TArgs& A) { return ResultOf(Self.Entries(A.Int(0))); }
Variant Entries_EntriesSet(TZipFileEntries& Self, TArgs& A) {
  Self.SetEntries(A.Int(0), A.Obj<TZipFileEntry>(1, true));
  return Variant();
}

const TMemberRow kZipFileEntriesMembers[] = {
    MethodRow<&Entries_AddFileEntry>(
        "function AddFileEntry(Const ADiskFileName: String; AArchiveFileName: String = ''): TZipFileEntry", 2),
    MethodRow<&Entries_AddFileEntries>("procedure AddFileEntries(Const List : TStrings)", 1),
    MethodRow<&Entries_ConvertNames<&ConvertUTF8ToAnsi>>("procedure UTF8NamesToCP1251", 0),
    MethodRow<&Entries_ConvertNames<&ConvertUTF8ToDOS>>("procedure UTF8NamesToCP866", 0),
    IndexedRow<&Entries_EntriesGet, &Entries_EntriesSet>("Entries", "TZipFileEntry", "Integer"),
};

Variant Entry_IsDirectory(TZipFileEntry& Self, TArgs&) { return Self.IsDirectory(); }
Variant Entry_IsLink(TZipFileEntry& Self, TArgs&) { return Self.IsLink(); }

const TMemberRow kZipFileEntryMembers[] = {
    MethodRow<&Entry_IsDirectory>("function IsDirectory: Boolean", 0),
    MethodRow<&Entry_IsLink>("function IsLink: Boolean", 0),
};

}  // namespace

namespace vp_classes {
std::span<const TMemberRow> ZipperMembers() { return kZipperMembers; }
std::span<const TMemberRow> UnZipperMembers() { return kUnZipperMembers; }
std::span<const TMemberRow> ZipFileEntriesMembers() { return kZipFileEntriesMembers; }
std::span<const TMemberRow> ZipFileEntryMembers() { return kZipFileEntryMembers; }
}  // namespace vp_classes
