#include "bindings/core/vpi_UsersExtraMethods.h"

#include <unistd.h>

#include "platform/rtl/environment.h"

namespace {

TMethodsDef* Table = nullptr;

Variant Call_GetProcessID(TArgs&) { return ResultOf<QWord>(::getpid()); }
Variant Call_GetEnvironmentVariable(TArgs& A) { return GetEnvironmentVariable(A.Str(0)); }
Variant Call_SetEnvironmentVariable(TArgs& A) { return SetEnvironmentVariable(A.Str(0), A.Str(1)); }
Variant Call_ExpandEnvironmentVariables(TArgs& A) { return ExpandEnvironmentVariables(A.Str(0), A.Int(1)); }

// The mode constants answer the smallest integer kind.
template <Integer AMode>
Variant ModeBits(TArgs&) {
  return ResultOf<ShortInt>(AMode);
}

const TMemberRow kRoutines[] = {
    MethodRow<&Call_GetProcessID>("function GetProcessID: Cardinal", 0),
    MethodRow<&Call_GetEnvironmentVariable>("function GetEnvironmentVariable(Name: String): String", 1),
    MethodRow<&Call_SetEnvironmentVariable>("function SetEnvironmentVariable(Name, Value: String): Boolean", 2),
    MethodRow<&Call_ExpandEnvironmentVariables>(
        "function ExpandEnvironmentVariables(const Expression: String; emMode: Integer): String", 2),
    MethodRow<&ModeBits<emExpandLikeWinC>>("function emExpandLikeWinC: Integer", 0),
    MethodRow<&ModeBits<emExpandLikeWinE>>("function emExpandLikeWinE: Integer", 0),
    MethodRow<&ModeBits<emExpandLikeUnix>>("function emExpandLikeUnix: Integer", 0),
    MethodRow<&ModeBits<emExpandLikeBash>>("function emExpandLikeBash: Integer", 0),
    MethodRow<&ModeBits<emExpandDefaults>>("function emExpandDefaults: Integer", 0),
};

}  // namespace

VP_IMPLEMENT_ROUTINE_TABLE(TUsersExtraMethods, kRoutines)

void InitUsersExtraMethodsUnit() { Table = AppendMethodTable(new TUsersExtraMethods()); }

void DoneUsersExtraMethodsUnit() { ReleaseMethodTable(Table); }
