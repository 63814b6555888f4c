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

const TConstRow kConsts[] = {
    Key("MB_OK", 0), Key("MB_OKCANCEL", 1), Key("MB_ABORTRETRYIGNORE", 2), Key("MB_YESNOCANCEL", 3),
    Key("MB_YESNO", 4), Key("MB_RETRYCANCEL", 5), Key("MB_ICONHAND", 16), Key("MB_ICONQUESTION", 32),
    Key("MB_ICONEXCLAMATION", 48), Key("MB_ICONWARNING", 48), Key("MB_ICONERROR", 16),
    Key("MB_ICONINFORMATION", 64), Key("MB_ICONSTOP", 16),
    Key("IDOK", 1), Key("IDCANCEL", 2), Key("IDABORT", 3), Key("IDRETRY", 4), Key("IDIGNORE", 5), Key("IDYES", 6),
    Key("IDNO", 7), Key("IDCLOSE", 8), Key("IDHELP", 9),
    Key("VK_LBUTTON", 1), Key("VK_RBUTTON", 2), Key("VK_CANCEL", 3), Key("VK_MBUTTON", 4), Key("VK_XBUTTON1", 5),
    Key("VK_XBUTTON2", 6), Key("VK_BACK", 8), Key("VK_TAB", 9), Key("VK_CLEAR", 12), Key("VK_RETURN", 13),
    Key("VK_SHIFT", 16), Key("VK_CONTROL", 17), Key("VK_MENU", 18), Key("VK_PAUSE", 19), Key("VK_CAPITAL", 20),
    Key("VK_KANA", 21), Key("VK_HANGUL", 21), Key("VK_JUNJA", 23), Key("VK_FINAL", 24), Key("VK_HANJA", 25),
    Key("VK_KANJI", 25), Key("VK_CONVERT", 28), Key("VK_NONCONVERT", 29), Key("VK_ACCEPT", 30),
    Key("VK_MODECHANGE", 31), Key("VK_ESCAPE", 27), Key("VK_SPACE", 32), Key("VK_PRIOR", 33), Key("VK_NEXT", 34),
    Key("VK_END", 35), Key("VK_HOME", 36), Key("VK_LEFT", 37), Key("VK_UP", 38), Key("VK_RIGHT", 39),
    Key("VK_DOWN", 40), Key("VK_SELECT", 41), Key("VK_PRINT", 42), Key("VK_EXECUTE", 43), Key("VK_SNAPSHOT", 44),
    Key("VK_INSERT", 45), Key("VK_DELETE", 46), Key("VK_HELP", 47), Key("VK_LWIN", 91), Key("VK_RWIN", 92),
    Key("VK_APPS", 93), Key("VK_SLEEP", 95),
    Key("VK_NUMPAD0", 96), Key("VK_NUMPAD1", 97), Key("VK_NUMPAD2", 98), Key("VK_NUMPAD3", 99),
    Key("VK_NUMPAD4", 100), Key("VK_NUMPAD5", 101), Key("VK_NUMPAD6", 102), Key("VK_NUMPAD7", 103),
    Key("VK_NUMPAD8", 104), Key("VK_NUMPAD9", 105),
    Key("VK_MULTIPLY", 106), Key("VK_ADD", 107), Key("VK_SEPARATOR", 108), Key("VK_SUBTRACT", 109),
    Key("VK_DECIMAL", 110), Key("VK_DIVIDE", 111),
    Key("VK_F1", 112), Key("VK_F2", 113), Key("VK_F3", 114), Key("VK_F4", 115), Key("VK_F5", 116),
    Key("VK_F6", 117), Key("VK_F7", 118), Key("VK_F8", 119), Key("VK_F9", 120), Key("VK_F10", 121),
    Key("VK_F11", 122), Key("VK_F12", 123), Key("VK_F13", 124), Key("VK_F14", 125), Key("VK_F15", 126),
    Key("VK_F16", 127), Key("VK_F17", 128), Key("VK_F18", 129), Key("VK_F19", 130), Key("VK_F20", 131),
    Key("VK_F21", 132), Key("VK_F22", 133), Key("VK_F23", 134), Key("VK_F24", 135),
    Key("VK_NUMLOCK", 144), Key("VK_SCROLL", 145), Key("VK_LSHIFT", 160), Key("VK_RSHIFT", 161),
    Key("VK_LCONTROL", 162), Key("VK_RCONTROL", 163), Key("VK_LMENU", 164), Key("VK_RMENU", 165),
    Key("VK_BROWSER_BACK", 166), Key("VK_BROWSER_FORWARD", 167), Key("VK_BROWSER_REFRESH", 168),
    Key("VK_BROWSER_STOP", 169), Key("VK_BROWSER_SEARCH", 170), Key("VK_BROWSER_FAVORITES", 171),
    Key("VK_BROWSER_HOME", 172), Key("VK_VOLUME_MUTE", 173), Key("VK_VOLUME_DOWN", 174), Key("VK_VOLUME_UP", 175),
    Key("VK_MEDIA_NEXT_TRACK", 176), Key("VK_MEDIA_PREV_TRACK", 177), Key("VK_MEDIA_STOP", 178),
    Key("VK_MEDIA_PLAY_PAUSE", 179), Key("VK_LAUNCH_MAIL", 180), Key("VK_LAUNCH_MEDIA_SELECT", 181),
    Key("VK_LAUNCH_APP1", 182), Key("VK_LAUNCH_APP2", 183),
    Key("VK_OEM_1", 186), Key("VK_OEM_PLUS", 187), Key("VK_OEM_COMMA", 188), Key("VK_OEM_MINUS", 189),
    Key("VK_OEM_PERIOD", 190), Key("VK_OEM_2", 191), Key("VK_OEM_3", 192), Key("VK_OEM_4", 219),
    Key("VK_OEM_5", 220), Key("VK_OEM_6", 221), Key("VK_OEM_7", 222), Key("VK_OEM_8", 223), Key("VK_OEM_102", 226),
    // The Windows table has 229; the system has always used 231.
    Key("VK_PROCESSKEY", 231),
    Key("VK_ATTN", 246), Key("VK_CRSEL", 247), Key("VK_EXSEL", 248), Key("VK_EREOF", 249), Key("VK_PLAY", 250),
    Key("VK_ZOOM", 251), Key("VK_NONAME", 252), Key("VK_PA1", 253), Key("VK_OEM_CLEAR", 254),
    Key("VK_A", 65), Key("VK_B", 66), Key("VK_C", 67), Key("VK_D", 68), Key("VK_E", 69), Key("VK_F", 70),
    Key("VK_G", 71), Key("VK_H", 72), Key("VK_I", 73), Key("VK_J", 74), Key("VK_K", 75), Key("VK_L", 76),
    Key("VK_M", 77), Key("VK_N", 78), Key("VK_O", 79), Key("VK_P", 80), Key("VK_Q", 81), Key("VK_R", 82),
    Key("VK_S", 83), Key("VK_T", 84), Key("VK_U", 85), Key("VK_V", 86), Key("VK_W", 87), Key("VK_X", 88),
    Key("VK_Y", 89), Key("VK_Z", 90),
    Key("OS_FAT", OS_FAT), Key("OS_UNIX", OS_UNIX),
};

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
