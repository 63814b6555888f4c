// The event adapters the bindings share: one per event signature of the
// platform's controls.  Each writes the event's arguments into the script
// procedure's parameters, runs it and copies var arguments back, by the
// conventions of TVpEventHandler; the notify adapter is the core's
// TMoNotifyHandler.  Fired on another thread, an adapter hands its call to
// the main thread and waits (script code runs there only).
//
// Where an adapter differs from the plain conventions:
//   TUTF8KeyPressHandler  UTF8Key is not copied back;
//   TCanResizeHandler     NewSize is not copied back (Accept is);
//   TMoKeyPressHandler    Key takes the first character of the text left
//                         in the parameter (#0 for an empty text).
#pragma once

#include "core/vpi_binding.h"
#include "platform/ui/controls.h"

VP_EVENT_ADAPTER(TMoKeyEventHandler, TKeyEvent)
VP_EVENT_ADAPTER(TMoKeyPressHandler, TKeyPressEvent)
VP_EVENT_ADAPTER(TMoMouseHandler, TMouseEvent)
VP_EVENT_ADAPTER(TMoMouseMoveHandler, TMouseMoveEvent)
VP_EVENT_ADAPTER(TDragDropHandler, TDragDropEvent)
VP_EVENT_ADAPTER(TDragOverHandler, TDragOverEvent)
VP_EVENT_ADAPTER(TStartDragHandler, TStartDragEvent)
VP_EVENT_ADAPTER(TEndDragHandler, TEndDragEvent)
VP_EVENT_ADAPTER(TDockDropHandler, TDockDropEvent)
VP_EVENT_ADAPTER(TDockOverHandler, TDockOverEvent)
VP_EVENT_ADAPTER(TUnDockHandler, TUnDockEvent)
VP_EVENT_ADAPTER(TStartDockHandler, TStartDockEvent)
VP_EVENT_ADAPTER(TGetSiteInfoHandler, TGetSiteInfoEvent)
VP_EVENT_ADAPTER(TConstrainedResizeHandler, TConstrainedResizeEvent)
VP_EVENT_ADAPTER(TMouseWheelHandler, TMouseWheelEvent)
VP_EVENT_ADAPTER(TMouseWheelUpDownHandler, TMouseWheelUpDownEvent)
VP_EVENT_ADAPTER(TContextPopupHandler, TContextPopupEvent)
VP_EVENT_ADAPTER(TAlignInsertBeforeHandler, TAlignInsertBeforeEvent)

// The key typed; UTF8Key goes on by value, so it is not copied back.
class TUTF8KeyPressHandler : public TVpEventHandler {
  VP_CLASS(TUTF8KeyPressHandler, TVpEventHandler)
 public:
  TUTF8KeyPressHandler() = default;
  void* GetHandlerAddress() override { return reinterpret_cast<void*>(&CallHandler); }
  static void CallHandler(void* AData, TObject* Sender, TUTF8Char& UTF8Key) {
    vp_detail::TEventThunk<TMethodPtr<void(TObject*, TUTF8Char)>>::CallHandler(AData, Sender, UTF8Key);
  }
};

// May the control take the new size: NewSize goes on by value (not copied
// back), Accept comes back.
class TCanResizeHandler : public TVpEventHandler {
  VP_CLASS(TCanResizeHandler, TVpEventHandler)
 public:
  TCanResizeHandler() = default;
  void* GetHandlerAddress() override { return reinterpret_cast<void*>(&CallHandler); }
  static void CallHandler(void* AData, TObject* Sender, LongInt& NewSize, bool& Accept) {
    vp_detail::TEventThunk<TMethodPtr<void(TObject*, LongInt, bool&)>>::CallHandler(AData, Sender, NewSize, Accept);
  }
};
