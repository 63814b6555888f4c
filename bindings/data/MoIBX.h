// MoIBX: Firebird for scripts through the IBX components (TIBXImport, the
// seventh optional importer the host hands over, after TZEOSImport).  It
// registers the IBX type aliases and enumerations, the connection,
// transaction, statement and dataset classes, the adapters of their events,
// the routine of the error texts and the public members the classes do not
// publish; published properties and events are reached through the type
// information, and the dataset and field members of vpi_DB serve the
// datasets.
//
// Beyond forwarding:
//   - FN and FieldByName, PN and ParamByName share one stub each;
//   - AsFloat goes through single precision, AsDouble does not;
//   - OnUpdateRecord hands UpdateAction back as the low byte of the
//     script's value.
#pragma once

#include "core/vpi_binding.h"
#include "platform/ibx/ibxdataset.h"
#include "platform/ibx/ibxservices.h"

VP_TABLE_IMPORTER(TIBXImport)

// OnLogin of TIBDatabase: the database and the parameter list it connects
// with (the same object, so lines the script adds are used).
VP_EVENT_ADAPTER(TIBDatabaseLoginEventHandler, TIBDatabaseLoginEvent)
// OnLogin of the service components: the service and the parameter list
// it attaches with (the same object).
VP_EVENT_ADAPTER(TLoginEventHandler, TIBServiceLoginEvent)
// OnSQL of TIBSQLMonitor: the text and its time.
VP_EVENT_ADAPTER(TSQLEventHandler, TSQLEvent)
// OnUpdateRecord of the IBX datasets: DataSet, UpdateKind and UpdateAction
// (copied back as one byte).
class TIBUpdateRecordEventHandler : public TVpEventHandler {
  VP_CLASS(TIBUpdateRecordEventHandler, TVpEventHandler)
 public:
  TIBUpdateRecordEventHandler() = default;
  void* GetHandlerAddress() override { return reinterpret_cast<void*>(&CallHandler); }
  static void CallHandler(void* AData, TDataSet* DataSet, TUpdateKind UpdateKind, TIBUpdateAction& UpdateAction);
};
// OnUpdateError of the IBX datasets: DataSet, E, UpdateKind and
// UpdateAction (copied back as one byte).
class TIBUpdateErrorEventHandler : public TVpEventHandler {
  VP_CLASS(TIBUpdateErrorEventHandler, TVpEventHandler)
 public:
  TIBUpdateErrorEventHandler() = default;
  void* GetHandlerAddress() override { return reinterpret_cast<void*>(&CallHandler); }
  static void CallHandler(void* AData, TDataSet* DataSet, EDatabaseError* E, TUpdateKind UpdateKind,
                          TIBUpdateAction& UpdateAction);
};
