// MoZEOSImport: SQL databases for scripts (TZEOSImport, the sixth optional
// importer the host hands over).  It registers TZUpdateMode and
// TZWhereMode, the SQL connection, dataset, update, sequence, monitor,
// metadata, script and event-alerter classes, the three adapters of their
// events and the public members the classes do not publish; published
// properties and events are reached through the type information, and the
// dataset and field members of vpi_DB serve the datasets.
//
// Beyond forwarding:
//   - OnUpdateRecord runs only a procedure of exactly three parameters;
//     the third comes back as the low 32 bits of the script's value, so a
//     handler that sets uaApplied has applied the row itself, and one that
//     leaves uaFail lets the dataset apply it;
//   - the alerters' events arrive on the main thread.
#pragma once

#include "core/vpi_binding.h"
#include "platform/sql/zdataset.h"

VP_TABLE_IMPORTER(TZEOSImport)

// OnUpdateRecord of the SQL datasets (see above).
class TUpdateRecordHandler : public TVpEventHandler {
  VP_CLASS(TUpdateRecordHandler, TVpEventHandler)
 public:
  TUpdateRecordHandler() = default;
  void* GetHandlerAddress() override { return reinterpret_cast<void*>(&CallHandler); }
  static void CallHandler(void* AData, TDataSet* DataSet, TUpdateKind UpdateKind, TUpdateAction& UpdateAction);
};
// OnEventAlert of TZIBEventAlerter: Sender, EventName, EventCount and
// CancelAlerts (copied back as a Boolean).
VP_EVENT_ADAPTER(TEventAlertHandler, TEventAlert)
// OnNotify of TZPgEventAlerter: Sender, Event, ProcessID and Payload.
VP_EVENT_ADAPTER(TZPgNotifyEventHandler, TZPgNotifyEvent)

// The unit's start-up and end: the hour glass of connections with
// SQLHourGlass set shows on the screen's cursor.
void InitZeosUnit();
void DoneZeosUnit();
