/*
 * Adapts image lists, tab controls, status panels, tool buttons and a popup notifier to script
 * calls and publishes the result as three arrays of rows. Stubs unpack TArgs or a Variant, call
 * the control and wrap what comes back; member arrays bind them to Pascal declarations, and
 * kClasses ties those arrays to classes. Nothing is registered here: the three accessors at the
 * end only hand out views of the arrays.
 */
#include "bindings/ui/vpi_CommonBars.h"

#include "platform/ui/barstabs.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/imglist.h"

// These four pairs of handler and event type must agree with the rows of kEvents below.
VP_EVENT_ADAPTER(TObjVarBoolHandler, TTabChangingEvent)
VP_EVENT_ADAPTER(TDrawTabHandler, TDrawTabEvent)
VP_EVENT_ADAPTER(TTabGetImageHandler, TTabGetImageEvent)
VP_EVENT_ADAPTER(TDrawPanelHandler, TDrawPanelEvent)
VP_IMPLEMENT_CLASS(TObjVarBoolHandler)
VP_IMPLEMENT_CLASS(TDrawTabHandler)
VP_IMPLEMENT_CLASS(TTabGetImageHandler)
VP_IMPLEMENT_CLASS(TDrawPanelHandler)

namespace {

// --- Image lists ---------------------------------------------------------------------------------

Variant ImageList_Draw(TCustomImageList& Self, TArgs& A) {
  Self.Draw(A.Obj<TCanvas>(0), A.Int(1), A.Int(2), A.Int(3), A.Bool(4));
  return Variant();
}
Variant ImageList_DrawEffect(TCustomImageList& Self, TArgs& A) {
  // Calls the same overloaded Draw as ImageList_Draw. The type of the fifth argument picks the
  // overload, Boolean there and TGraphicsDrawEffect here, so scripts need two names.
  Self.Draw(A.Obj<TCanvas>(0), A.Int(1), A.Int(2), A.Int(3), A.Get<TGraphicsDrawEffect>(4));
  return Variant();
}
// Answers false whether the copy succeeded or not.
Variant ImageList_GetBitmap(TCustomImageList& Self, TArgs& A) {
  // The picture comes back in the TBitmap passed as argument 1, so the script has to supply that
  // object itself.
  Self.GetBitmap(A.Int(0), A.Obj<TBitmap>(1));
  return false;
}

// X, Y and Index share one type but count singly, which makes 5 parameters for Draw, with Enabled
// at position 4.
const TMemberRow kImageListMembers[] = {
    PropertyRow<&MemberGetter<&TCustomImageList::Count>>("Count", "Integer"),
    MethodRow<&ImageList_Draw>("procedure Draw(Canvas: TCanvas; X, Y, Index: Integer; Enabled: Boolean = True)", 5),
    MethodRow<&ImageList_DrawEffect>(
        "procedure DrawEffect(ACanvas: TCanvas; AX, AY, AIndex: Integer; ADrawEffect: TGraphicsDrawEffect)", 5),
    MethodRow<&ImageList_GetBitmap>("function GetBitmap(Index: Integer; Image: TBitmap): Boolean", 2),
};

// --- Tool button, tab sheet, status panels, popup notifier ------------------------------------------

const TMemberRow kToolButtonMembers[] = {
    MethodRow<&MemberStub<&TToolButton::Click>>("procedure Click", 0),
};

void Sheet_SetPageControl(TTabSheet& Self, const Variant& AValue) {
  TPageControl* pages = nullptr;
  vp_detail::FromScriptValue(pages, AValue);
  Self.SetPageControl(pages);
}

// TabIndex has no setter; of these two, only PageControl can be written, which hands the sheet to
// another page control.
const TMemberRow kTabSheetMembers[] = {
    PropertyRow<&MemberGetter<&TTabSheet::PageControl>, &Sheet_SetPageControl>("PageControl", "TPageControl"),
    PropertyRow<&MemberGetter<&TTabSheet::TabIndex>>("TabIndex", "Integer"),
};

Variant Panels_SetItem(TStatusPanels& Self, TArgs& A) {
  Self.SetItems(A.Int(0), A.Obj<TStatusPanel>(1));
  return Variant();
}

const TMemberRow kStatusPanelsMembers[] = {
    IndexedRow<&MemberStub<&TStatusPanels::Items>, &Panels_SetItem>("Items", "TStatusPanel", "Integer"),
};

const TMemberRow kPopupNotifierMembers[] = {
    MethodRow<&MemberStub<&TPopupNotifier::Hide>>("procedure Hide", 0),
    MethodRow<&MemberStub<&TPopupNotifier::Show>>("procedure Show", 0),
    MethodRow<&MemberStub<&TPopupNotifier::ShowAtPos>>("procedure ShowAtPos(x: Integer; y: Integer)", 2),
};

// --- Tab control ----------------------------------------------------------------------------------------

// A Smallint property: set from the low 16 bits of the value, read as a
// 16-bit signed value.
SmallInt LowWord(const Variant& AValue) {
  // A wide value is cut, not clamped. 70000 is 0x11170, and its low word 0x1170 gives 4464. 40000
  // is 0x9C40, whose top bit is set, so it becomes -25536. A value that fits, such as -1, comes
  // through unchanged.
  Integer value = 0;
  vp_detail::FromScriptValue(value, AValue);
  return static_cast<SmallInt>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFF));
}

Variant Tab_GetPageIndex(TCustomTabControl& Self) {
  // A page control answers with its active page, any other tab control with its tab index. The
  // test looks at the object's run-time type, so it also works when the script holds the control
  // as the base class.
  if (auto* pages = dynamic_cast<TPageControl*>(&Self)) return pages->ActivePageIndex();
  return Self.TabIndex();
}
void Tab_SetPageIndex(TCustomTabControl& Self, const Variant& AValue) {
  Integer value = 0;
  vp_detail::FromScriptValue(value, AValue);
  // Makes the same distinction as the getter, so that a written index is read back from the same
  // place.
  if (auto* pages = dynamic_cast<TPageControl*>(&Self))
    pages->SetActivePageIndex(value);
  else
    Self.SetTabIndex(value);
}
// Narrowed to SmallInt so that reading gives the same 16-bit range that LowWord leaves on writing.
Variant Tab_GetTabHeight(TCustomTabControl& Self) { return ResultOf<SmallInt>(Self.TabHeight()); }
void Tab_SetTabHeight(TCustomTabControl& Self, const Variant& AValue) { Self.SetTabHeight(LowWord(AValue)); }
Variant Tab_GetTabWidth(TCustomTabControl& Self) { return ResultOf<SmallInt>(Self.TabWidth()); }
void Tab_SetTabWidth(TCustomTabControl& Self, const Variant& AValue) { Self.SetTabWidth(LowWord(AValue)); }
void Tab_SetTabPosition(TCustomTabControl& Self, const Variant& AValue) {
  // The type of the local steers the conversion; tpTop is merely a defined starting value.
  TTabPosition value = tpTop;
  vp_detail::FromScriptValue(value, AValue);
  Self.SetTabPosition(value);
}

// The accessors take the base class, and TPageControl and TTabControl have bare rows, so the tab
// members are listed once. PageCount and Page have no setters.
const TMemberRow kTabControlMembers[] = {
    PropertyRow<&MemberGetter<&TCustomTabControl::MultiLine>, &MemberSetter<&TCustomTabControl::SetMultiLine>>(
        "MultiLine", "Boolean"),
    PropertyRow<&MemberGetter<&TCustomTabControl::PageCount>>("PageCount", "integer"),
    PropertyRow<&Tab_GetPageIndex, &Tab_SetPageIndex>("PageIndex", "Integer"),
    PropertyRow<&Tab_GetTabHeight, &Tab_SetTabHeight>("TabHeight", "Smallint"),
    PropertyRow<&Tab_GetTabWidth, &Tab_SetTabWidth>("TabWidth", "Smallint"),
    PropertyRow<&MemberGetter<&TCustomTabControl::TabPosition>, &Tab_SetTabPosition>("TabPosition", "TTabPosition"),
    IndexedRow<&MemberStub<&TCustomTabControl::Page>>("Page", "TCustomPage", "Integer"),
};

// --- The table ------------------------------------------------------------------------------------------

const TTypeRow kTypes[] = {
    TypeRow<TTabStyle>(),         TypeRow<TTabPosition>(),      TypeRow<TStatusPanelStyle>(),
    TypeRow<TStatusPanelBevel>(), TypeRow<TToolButtonStyle>(),  TypeRow<TDrawingStyle>(),
    TypeRow<TImageType>(),        TypeRow<TProgressBarOrientation>(), TypeRow<TProgressBarStyle>(),
};

const TClassRow kClasses[] = {
    ClassRow<TCustomImageList>("", kImageListMembers),
    BareClassRow<TImageList>(),
    BareClassRow<TProgressBar>(),
    BareClassRow<TStatusBar>(),
    ClassRow<TStatusPanels>("", kStatusPanelsMembers),
    BareClassRow<TStatusPanel>(),
    BareClassRow<TToolBar>(),
    ClassRow<TToolButton>("", kToolButtonMembers),
    ClassRow<TTabSheet>("", kTabSheetMembers),
    ClassRow<TCustomTabControl>("", kTabControlMembers),
    BareClassRow<TPageControl>(),
    BareClassRow<TTabControl>(),
    ClassRow<TPopupNotifier>("", kPopupNotifierMembers),
};

const TEventRow kEvents[] = {
    EventRow<TTabChangingEvent, TObjVarBoolHandler>(),
    EventRow<TDrawTabEvent, TDrawTabHandler>(),
    EventRow<TTabGetImageEvent, TTabGetImageHandler>(),
    EventRow<TDrawPanelEvent, TDrawPanelHandler>(),
};

}  // namespace

// The arrays have static storage, so the spans stay valid after the call and no rows are copied.
std::span<const TTypeRow> BarsTypeRows() { return kTypes; }
std::span<const TClassRow> BarsClassRows() { return kClasses; }
std::span<const TEventRow> BarsEventRows() { return kEvents; }
