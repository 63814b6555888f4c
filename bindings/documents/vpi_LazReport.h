// The report bindings (TLazReportImport, an optional importer the host
// hands over): the report engine's enumerations, its classes with the
// public members of the report, its views, pages and prepared pages, the
// preview and the report variables, the adapters of the report events and
// the global object "frVariables".  The unit's start-up registers the
// function library TvpFunctionLibrary (SUMPROP, INTPROPIS, CEIL) with the
// report engine.
#pragma once

#include "core/vpi_binding.h"
#include "platform/report/report.h"

// The printer's Canvas is registered only where the graphics classes are.
class TLazReportImport : public TTableImporter {
  VP_CLASS(TLazReportImport, TTableImporter)
 public:
  TLazReportImport() = default;
  const TBindingTable& Table() const override;
  void RegisterMembers(TVpType* AType) override;
};

// OnBeforePrint, OnAfterPrint: the report.
VP_EVENT_ADAPTER(TPrintReportEventHandler, TPrintReportEvent)
// OnBeginDoc, OnEndDoc: no parameters.
VP_EVENT_ADAPTER(TBeginEndDocEventHandler, TBeginDocEvent)
// OnBeginPage, OnEndPage, OnProgress: the page number or the count.
VP_EVENT_ADAPTER(TBeginEndPageEventHandler, TBeginPageEvent)
// OnEnterRect: the memo's lines and the view.
VP_EVENT_ADAPTER(TEnterRectEventHandler, TEnterRectEvent)

// OnGetValue: the name and the value, copied back from the second parameter.
class TDetailEventHandler : public TVpEventHandler {
  VP_CLASS(TDetailEventHandler, TVpEventHandler)
 public:
  TDetailEventHandler() = default;
  void* GetHandlerAddress() override { return reinterpret_cast<void*>(&CallHandler); }
  static void CallHandler(void* AData, const AnsiString& ParName, Variant& ParValue);
};

// OnUserFunction: the name, three arguments and the result, copied back
// from the fifth parameter.
class TFunctionEventHandler : public TVpEventHandler {
  VP_CLASS(TFunctionEventHandler, TVpEventHandler)
 public:
  TFunctionEventHandler() = default;
  void* GetHandlerAddress() override { return reinterpret_cast<void*>(&CallHandler); }
  static void CallHandler(void* AData, const AnsiString& AName, Variant p1, Variant p2, Variant p3, Variant& Val);
};

// SUMPROP, INTPROPIS and CEIL in every report's expressions.
class TvpFunctionLibrary : public TfrFunctionLibrary {
  VP_CLASS(TvpFunctionLibrary, TfrFunctionLibrary)
 public:
  TvpFunctionLibrary();
  void DoFunction(Integer FNo, const Variant& p1, const Variant& p2, const Variant& p3, Variant& Val) override;
  void UpdateDescriptions() override;
};

// The unit's start-up and end: the function library joins the report
// engine, and leaves it.
void InitLazReportUnit();
void DoneLazReportUnit();
