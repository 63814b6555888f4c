#include "bindings/core/vpi_Classes.h"

#include "bindings/core/vpEvnthadlrs.h"
#include "bindings/core/vpi_Classes_rows.h"
#include "bindings/core/vpi_Classes_zip.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/classes/threads.h"
#include "platform/graphics/graphics.h"
#include "platform/rtl/encoding.h"
#include "platform/ui/clipbrd.h"
#include "platform/ui/controls.h"
#include "platform/ui/keys.h"

using namespace vp_classes;

namespace {

// What TClassesImporter::CreateInstance makes for the generic constructor.
template <class T>
TObject* Make(TClass) {
  return new T();
}

const TAliasRow kAliases[] = {{"TThreadID", btInt}};

const TTypeRow kTypes[] = {
    TypeRow<TShiftState>(),
    TypeRow<TMouseButton>(),
    TypeRow<TAlign>(),
    TypeRow<TAlignSet>(),
    TypeRow<TAnchorKind>(),
    TypeRow<TAnchors>(),
    TypeRow<TAlignment>(),
    TypeRow<TVerticalAlignment>(),
    TypeRow<THelpType>(),
    TypeRow<TDragState>(),
    TypeRow<TDragMode>(),
    TypeRow<TDragKind>(),
    TypeRow<TGraphicsBevelCut>(),
    TypeRow<TSeekOrigin>(),
    TypeRow<TControlChildrenLayout>(),
    TypeRow<TChildControlResizeStyle>(),
    TypeRow<TFormBorderStyle>(),
    TypeRow<TBorderStyle>(),
    TypeRow<TControlRoleForForm>(),
    TypeRow<TControlRolesForForm>(),
    TypeRow<TThreadPriority>(),
};

// The classes, in registration order.  The mouse and the clipboard come
// with the backends' pointer and clipboard services.
const TClassRow* ClassRows(std::size_t& ACount) {
  static const TClassRow rows[] = {
      ClassRow<TObject>("ТОбъект", ObjectMembers()),
      ClassRow<Exception>("Исключение", ExceptionMembers()),
      ClassRow<TPersistent>("ТПостоянный", PersistentMembers()),
      ClassRow<TStream>("ТПоток", StreamMembers()),
      ClassRow<THandleStream>("", HandleStreamMembers()),
      ClassRow<TCustomMemoryStream>("", CustomMemoryStreamMembers()),
      ClassRow<TMemoryStream>("ТПотокПамяти", MemoryStreamMembers(), &Make<TMemoryStream>),
      ClassRow<TFileStream>("ТПотокФайла", FileStreamMembers()),
      ClassRow<TStringStream>("ТПотокСтроки", StringStreamMembers()),
      ClassRow<TList>("ТСписок", ListMembers(), &Make<TList>),
      ClassRow<TEncoding>("", EncodingMembers()),
      ClassRow<TStrings>("ТСтроки", StringsMembers()),
      ClassRow<TStringList>("ТСписокСтрок", StringListMembers(), &Make<TStringList>),
      ClassRow<TCollection>("ТКоллекция", CollectionMembers()),
      ClassRow<TCollectionItem>("ТЭлементКоллекции", CollectionItemMembers()),
      ClassRow<TComponent>("ТКомпонент", ComponentMembers()),
      ClassRow<TDataModule>("ТМодульДанных", DataModuleMembers()),
      ClassRow<TControl>("ТЭлементУправления", ControlMembers()),
      ClassRow<TControlChildSizing>("", ControlChildSizingMembers()),
      ClassRow<TWinControl>("ТОконЭлементУправления", WinControlMembers()),
      ClassRow<TCustomControl>("", CustomControlMembers()),
      ClassRow<TClipboard>("", ClipboardMembers()),
      ClassRow<TZipFileEntries>("", ZipFileEntriesMembers()),
      ClassRow<TZipFileEntry>("", ZipFileEntryMembers()),
      ClassRow<TZipper>("", ZipperMembers()),
      BareClassRow<TFullZipFileEntries>(),
      ClassRow<TUnZipper>("", UnZipperMembers()),
      {.Class = &TxZipper::StaticClass, .Factory = &Make<TxZipper>, .Bare = true},
      {.Class = &TxUnZipper::StaticClass, .Factory = &Make<TxUnZipper>, .Bare = true},
      ClassRow<TMouse>("", MouseMembers()),
      ClassRow<TThread>("ТНить", ThreadMembers()),
      {.Class = &TFormatSet::StaticClass, .AltName = "ТНастройкиФормата", .Factory = &Make<TFormatSet>,
       .Bare = true},
  };
  ACount = std::size(rows);
  return rows;
}

// Message-box flags, dialog results, virtual keys and the zip format's
// host systems: 0 .. 127 are ShortInt values, 128 .. 254 Byte values.
constexpr TConstRow Key(const char* AName, Int64 AValue) {
  return IntConstRow(AName, "Integer", AValue < 128 ? varShortInt : varByte, AValue);
}

// clang-format off
#define VP_KEY_ROW(AName, ACode) Key(#AName, ACode),
const TConstRow kConsts[] = {
    Key("MB_OK", 0), Key("MB_OKCANCEL", 1), Key("MB_ABORTRETRYIGNORE", 2), Key("MB_YESNOCANCEL", 3),
    Key("MB_YESNO", 4), Key("MB_RETRYCANCEL", 5), Key("MB_ICONHAND", 16), Key("MB_ICONQUESTION", 32),
    Key("MB_ICONEXCLAMATION", 48), Key("MB_ICONWARNING", 48), Key("MB_ICONERROR", 16),
    Key("MB_ICONINFORMATION", 64), Key("MB_ICONSTOP", 16),
    Key("IDOK", 1), Key("IDCANCEL", 2), Key("IDABORT", 3), Key("IDRETRY", 4), Key("IDIGNORE", 5), Key("IDYES", 6),
    Key("IDNO", 7), Key("IDCLOSE", 8), Key("IDHELP", 9),
    VP_VIRTUAL_KEYS(VP_KEY_ROW)
    Key("OS_FAT", OS_FAT), Key("OS_UNIX", OS_UNIX),
};
#undef VP_KEY_ROW
// clang-format on

const TEventRow kEvents[] = {
    EventRow<TNotifyEvent, TMoNotifyHandler>(),
    EventRow<TKeyEvent, TMoKeyEventHandler>(),
    EventRow<TKeyPressEvent, TMoKeyPressHandler>(),
    EventRow<TUTF8KeyPressEvent, TUTF8KeyPressHandler>(),
    EventRow<TMouseEvent, TMoMouseHandler>(),
    EventRow<TMouseMoveEvent, TMoMouseMoveHandler>(),
    EventRow<TDragDropEvent, TDragDropHandler>(),
    EventRow<TDragOverEvent, TDragOverHandler>(),
    EventRow<TStartDragEvent, TStartDragHandler>(),
    EventRow<TEndDragEvent, TEndDragHandler>(),
    EventRow<TDockDropEvent, TDockDropHandler>(),
    EventRow<TDockOverEvent, TDockOverHandler>(),
    EventRow<TUnDockEvent, TUnDockHandler>(),
    EventRow<TStartDockEvent, TStartDockHandler>(),
    EventRow<TGetSiteInfoEvent, TGetSiteInfoHandler>(),
    EventRow<TCanResizeEvent, TCanResizeHandler>(),
    EventRow<TConstrainedResizeEvent, TConstrainedResizeHandler>(),
    EventRow<TMouseWheelEvent, TMouseWheelHandler>(),
    EventRow<TMouseWheelUpDownEvent, TMouseWheelUpDownHandler>(),
    EventRow<TContextPopupEvent, TContextPopupHandler>(),
    EventRow<TAlignInsertBeforeEvent, TAlignInsertBeforeHandler>(),
    EventRow<TProgressEvent, TProgressEventHandler>(),
    EventRow<TOnEndOfFileEvent, TOnEndOfFileEventHandler>(),
    EventRow<TOnStartFileEvent, TOnStartFileEventHandler>(),
    EventRow<TCustomInputStreamEvent, TCustomInputStreamEventHandler>(),
};

const TBindingTable& ClassesTable() {
  static const TBindingTable table = [] {
    std::size_t count = 0;
    const TClassRow* rows = ClassRows(count);
    return TBindingTable{.Aliases = kAliases,
                         .Types = kTypes,
                         .Classes = std::span<const TClassRow>(rows, count),
                         .Consts = kConsts,
                         .Events = kEvents,
                         .Routines = ClipboardRoutines()};
  }();
  return table;
}

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TClassesImporter, ClassesTable())

void TClassesImporter::RegisterMembers(TVpType* AType) {
  if (AType->HostClass == TCustomControl::StaticClass() && !HasTypeNamed(Compiler, "TCanvas")) return;
  inherited::RegisterMembers(AType);
}

void RegisterClassesImporter() { SetBuiltInImporter(biClasses, TClassesImporter::StaticClass()); }

void UnregisterClassesImporter() { SetBuiltInImporter(biClasses, nullptr); }
