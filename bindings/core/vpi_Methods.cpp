#include "bindings/core/vpi_Methods.h"

#include "platform/app/application.h"

namespace {

TMethodsDef* Table = nullptr;

Variant Call_ShowMessage(TArgs& A) {
  ShowMessage(A.Str(0));
  return Variant();
}

Variant Call_RaiseException(TArgs& A) { RaiseNew<Exception>(A.Str(0)); }

// The Russian aliases follow the English names, on the same stubs.
const TMemberRow kRoutines[] = {
    MethodRow<&Call_ShowMessage>("procedure ShowMessage(S: String)", 1),
    MethodRow<&Call_RaiseException>("procedure RaiseException(S: String)", 1),
    MethodRow<&Call_ShowMessage>("процедура Сообщение(Стр: строка)", 1),
    MethodRow<&Call_RaiseException>("процедура СоздатьИсключение(Сообщ: строка)", 1),
};

}  // namespace

VP_IMPLEMENT_ROUTINE_TABLE(TMethods, kRoutines)

void InitMethodsUnit() { Table = AppendMethodTable(new TMethods()); }

void DoneMethodsUnit() { ReleaseMethodTable(Table); }
