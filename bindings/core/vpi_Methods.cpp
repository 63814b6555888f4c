#include "bindings/core/vpi_Methods.h"

#include "platform/app/application.h"

VP_IMPLEMENT_CLASS(TMethods)

namespace {
TMethodsDef* Table = nullptr;
}  // namespace

void TMethods::RegisterFunctions(TAddMethodProc AddMethod) {
  const TCallHostMethod showMessage = TCallHostMethod::Of<&TMethods::Call_ShowMessage>(this);
  const TCallHostMethod raiseException = TCallHostMethod::Of<&TMethods::Call_RaiseException>(this);
  AddMethod("procedure ShowMessage(S: String)", showMessage);
  AddMethod("procedure RaiseException(S: String)", raiseException);
  AddMethod("процедура Сообщение(Стр: строка)", showMessage);
  AddMethod("процедура СоздатьИсключение(Сообщ: строка)", raiseException);
}

Variant TMethods::Call_ShowMessage(TObject*, Variant& AParams) {
  ShowMessage(AParams.GetElement(0).AsString());
  return Variant();
}

Variant TMethods::Call_RaiseException(TObject*, Variant& AParams) {
  RaiseNew<Exception>(AParams.GetElement(0).AsString());
}

void InitMethodsUnit() { Table = AppendMethodTable(new TMethods()); }

void DoneMethodsUnit() { ReleaseMethodTable(Table); }
