// The zip classes scripts make (they publish the settings and events of
// the platform's writer and reader) and the adapters of the zip events.
#pragma once

#include "core/vpi_binding.h"
#include "platform/zip/zipper.h"

class TxZipper : public TZipper {
  VP_CLASS(TxZipper, TZipper)
 public:
  TxZipper() = default;
  static void Publish(TPublisher& P);
};

class TxUnZipper : public TUnZipper {
  VP_CLASS(TxUnZipper, TUnZipper)
 public:
  TxUnZipper() = default;
  static void Publish(TPublisher& P);
};

// Pct and Ratio go in as Doubles; AStream comes back as the object whose
// address the parameter holds.
VP_EVENT_ADAPTER(TProgressEventHandler, TProgressEvent)
VP_EVENT_ADAPTER(TOnEndOfFileEventHandler, TOnEndOfFileEvent)
VP_EVENT_ADAPTER(TOnStartFileEventHandler, TOnStartFileEvent)
VP_EVENT_ADAPTER(TCustomInputStreamEventHandler, TCustomInputStreamEvent)
