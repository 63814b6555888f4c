#include "bindings/core/vpi_UsersExtraMethods.h"

#include <unistd.h>

#include "platform/rtl/environment.h"

VP_IMPLEMENT_CLASS(TUsersExtraMethods)

namespace {

TMethodsDef* Table = nullptr;

// The mode constants answer the smallest integer kind.
Variant ModeBits(Integer AMode) { return static_cast<ShortInt>(AMode); }

}  // namespace

void TUsersExtraMethods::RegisterFunctions(TAddMethodProc AddMethod) {
  AddMethod("function GetProcessID: Cardinal", Stub<&TUsersExtraMethods::Call_GetProcessID>());
  AddMethod("function GetEnvironmentVariable(Name: String): String",
            Stub<&TUsersExtraMethods::Call_GetEnvironmentVariable>());
  AddMethod("function SetEnvironmentVariable(Name, Value: String): Boolean",
            Stub<&TUsersExtraMethods::Call_SetEnvironmentVariable>());
  AddMethod("function ExpandEnvironmentVariables(const Expression: String; emMode: Integer): String",
            Stub<&TUsersExtraMethods::Call_ExpandEnvironmentVariables>());
  AddMethod("function emExpandLikeWinC: Integer", Stub<&TUsersExtraMethods::Call_emExpandLikeWinC>());
  AddMethod("function emExpandLikeWinE: Integer", Stub<&TUsersExtraMethods::Call_emExpandLikeWinE>());
  AddMethod("function emExpandLikeUnix: Integer", Stub<&TUsersExtraMethods::Call_emExpandLikeUnix>());
  AddMethod("function emExpandLikeBash: Integer", Stub<&TUsersExtraMethods::Call_emExpandLikeBash>());
  AddMethod("function emExpandDefaults: Integer", Stub<&TUsersExtraMethods::Call_emExpandDefaults>());
}

Variant TUsersExtraMethods::Call_GetProcessID(TObject*, Variant&) { return static_cast<QWord>(::getpid()); }

Variant TUsersExtraMethods::Call_GetEnvironmentVariable(TObject*, Variant& AParams) {
  return GetEnvironmentVariable(AParams.GetElement(0).AsString());
}

Variant TUsersExtraMethods::Call_SetEnvironmentVariable(TObject*, Variant& AParams) {
  return SetEnvironmentVariable(AParams.GetElement(0).AsString(), AParams.GetElement(1).AsString());
}

Variant TUsersExtraMethods::Call_ExpandEnvironmentVariables(TObject*, Variant& AParams) {
  return ExpandEnvironmentVariables(AParams.GetElement(0).AsString(), AParams.GetElement(1).AsInteger());
}

Variant TUsersExtraMethods::Call_emExpandLikeWinC(TObject*, Variant&) { return ModeBits(emExpandLikeWinC); }
Variant TUsersExtraMethods::Call_emExpandLikeWinE(TObject*, Variant&) { return ModeBits(emExpandLikeWinE); }
Variant TUsersExtraMethods::Call_emExpandLikeUnix(TObject*, Variant&) { return ModeBits(emExpandLikeUnix); }
Variant TUsersExtraMethods::Call_emExpandLikeBash(TObject*, Variant&) { return ModeBits(emExpandLikeBash); }
Variant TUsersExtraMethods::Call_emExpandDefaults(TObject*, Variant&) { return ModeBits(emExpandDefaults); }

void InitUsersExtraMethodsUnit() { Table = AppendMethodTable(new TUsersExtraMethods()); }

void DoneUsersExtraMethodsUnit() { ReleaseMethodTable(Table); }
