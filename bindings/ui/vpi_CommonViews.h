// The tree view and list view rows of the common-controls importer: their
// enumerations, classes with members, and event types with the adapters
// that serve them.  vpi_Common joins them to its own rows.
#pragma once

#include <span>

#include "core/vpi_binding.h"
#include "platform/ui/listview.h"
#include "platform/ui/treeview.h"

// The adapters of the tree and list events (each writes the arguments into
// the script procedure's parameters in order and copies var ones back).
VP_EVENT_ADAPTER(TObjObjVarBoolHandler, TTVChangingEvent)  // also editing and collapsing
VP_EVENT_ADAPTER(TTVExpandingHandler, TTVExpandingEvent)
VP_EVENT_ADAPTER(TTooObjectHandler, TTVChangedEvent)       // also expanded, deletion, addition
VP_EVENT_ADAPTER(TTVNodeCompareHandler, TTVCompareEvent)
VP_EVENT_ADAPTER(TSenderObjVarStrHandler, TTVEditedEvent)
VP_EVENT_ADAPTER(TLVItemHandler, TLVDeletedEvent)
VP_EVENT_ADAPTER(TLVChangeHandler, TLVChangeEvent)
VP_EVENT_ADAPTER(TLVColumnHandler, TLVColumnClickEvent)
VP_EVENT_ADAPTER(TLVColumnRClickHandler, TLVColumnRClickEvent)
VP_EVENT_ADAPTER(TTVCompareHandler, TLVCompareEvent)
VP_EVENT_ADAPTER(TSenderObjBoolHandler, TLVSelectItemEvent)
VP_EVENT_ADAPTER(TLVEditingHandler, TLVEditingEvent)
VP_EVENT_ADAPTER(TLVEditedHandler, TLVEditedEvent)

std::span<const TTypeRow> TreeListTypeRows();
std::span<const TClassRow> TreeListClassRows();
std::span<const TEventRow> TreeListEventRows();
