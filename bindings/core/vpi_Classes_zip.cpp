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

using TZipFilesWithName = void (TZipper::*)(const AnsiString&, TStrings*);
using TZipFiles = void (TZipper::*)(TStrings*);
using TUnZipFilesWithName = void (TUnZipper::*)(const AnsiString&, TStrings*);
using TUnZipFiles = void (TUnZipper::*)(TStrings*);
using TUnZipAll = void (TUnZipper::*)();
using TUnZipAllWithName = void (TUnZipper::*)(const AnsiString&);

Variant Zip_FileCommentGet(TZipBase& Self) { return Self.FileComment; }
void Zip_FileCommentSet(TZipBase& Self, const Variant& AValue) { Self.FileComment = VarToStr(AValue); }

const TMemberRow kZipperMembers[] = {
    MethodRow<&MemberStub<&TZipper::ZipAllFiles>>("procedure ZipAllFiles", 0),
    MethodRow<&MemberStub<&TZipper::SaveToFile>>("procedure SaveToFile(AFileName: string", 1),
    MethodRow<&MemberStub<&TZipper::SaveToStream>>("procedure SaveToStream(AStream: TStream)", 1),
    MethodRow<&MemberStub<static_cast<TZipFilesWithName>(&TZipper::ZipFiles)>>(
        "procedure ZipFilesWithName(AFileName : String; FileList : TStrings)", 2),
    MethodRow<&MemberStub<static_cast<TZipFiles>(&TZipper::ZipFiles)>>("procedure ZipFiles(FileList : TStrings)", 1),
    MethodRow<&MemberStub<&TZipper::Clear>>("procedure Clear", 0),
    PropertyRow<&MemberGetter<&TZipBase::FileName>, &MemberSetter<&TZipBase::SetFileName>>("FileName", "string"),
    PropertyRow<&Zip_FileCommentGet, &Zip_FileCommentSet>("FileComment", "string"),
};

const TMemberRow kUnZipperMembers[] = {
    MethodRow<&MemberStub<static_cast<TUnZipAll>(&TUnZipper::UnZipAllFiles)>>("procedure UnZipAllFiles", 0),
    MethodRow<&MemberStub<static_cast<TUnZipFilesWithName>(&TUnZipper::UnZipFiles)>>(
        "procedure UnZipFilesWithName(AFileName: String; FileList : TStrings)", 2),
    MethodRow<&MemberStub<static_cast<TUnZipFiles>(&TUnZipper::UnZipFiles)>>(
        "procedure UnZipFiles(FileList: TStrings)", 1),
    MethodRow<&MemberStub<static_cast<TUnZipAllWithName>(&TUnZipper::UnZipAllFiles)>>(
        "procedure UnZipAllFilesWithName(AFileName: String)", 1),
    MethodRow<&MemberStub<&TUnZipper::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TUnZipper::Examine>>("procedure Examine", 0),
    PropertyRow<&MemberGetter<&TUnZipper::OutputPath>, &MemberSetter<&TUnZipper::SetOutputPath>>("OutputPath",
                                                                                                "string"),
    PropertyRow<&MemberGetter<&TZipBase::FileName>, &MemberSetter<&TZipBase::SetFileName>>("FileName", "string"),
    PropertyRow<&Zip_FileCommentGet>("FileComment", "string"),
};

// --- Entries ------------------------------------------------------------------------------

// The two-name form with an archive name, else the one-name form.
Variant Entries_AddFileEntry(TZipFileEntries& Self, TArgs& A) {
  const AnsiString archiveName = A.Str(1);
  return ResultOf(archiveName.empty() ? Self.AddFileEntry(A.Str(0)) : Self.AddFileEntry(A.Str(0), archiveName));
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

const TMemberRow kZipFileEntriesMembers[] = {
    MethodRow<&Entries_AddFileEntry>(
        "function AddFileEntry(Const ADiskFileName: String; AArchiveFileName: String = ''): TZipFileEntry", 2),
    MethodRow<&MemberStub<&TZipFileEntries::AddFileEntries, NilObjects>>(
        "procedure AddFileEntries(Const List : TStrings)", 1),
    MethodRow<&Entries_ConvertNames<&ConvertUTF8ToAnsi>>("procedure UTF8NamesToCP1251", 0),
    MethodRow<&Entries_ConvertNames<&ConvertUTF8ToDOS>>("procedure UTF8NamesToCP866", 0),
    IndexedRow<&MemberStub<&TZipFileEntries::Entries>, &MemberStub<&TZipFileEntries::SetEntries>>(
        "Entries", "TZipFileEntry", "Integer"),
};

const TMemberRow kZipFileEntryMembers[] = {
    MethodRow<&MemberStub<&TZipFileEntry::IsDirectory>>("function IsDirectory: Boolean", 0),
    MethodRow<&MemberStub<&TZipFileEntry::IsLink>>("function IsLink: Boolean", 0),
};

}  // namespace

namespace vp_classes {
std::span<const TMemberRow> ZipperMembers() { return kZipperMembers; }
std::span<const TMemberRow> UnZipperMembers() { return kUnZipperMembers; }
std::span<const TMemberRow> ZipFileEntriesMembers() { return kZipFileEntriesMembers; }
std::span<const TMemberRow> ZipFileEntryMembers() { return kZipFileEntryMembers; }
}  // namespace vp_classes
