// The extra routine table (TUsersExtraMethods), the first routine table of
// MethodTables().  For now it holds the process and environment routines
// and the expansion-mode constants:
//   function GetProcessID: Cardinal                          (QWord)
//   function GetEnvironmentVariable(Name: String): String
//   function SetEnvironmentVariable(Name, Value: String): Boolean
//   function ExpandEnvironmentVariables(const Expression: String; emMode: Integer): String
//   function emExpandLikeWinC .. emExpandDefaults: Integer   (ShortInt 1, 2, 4, 8, 15)
#pragma once

#include "core/vpi_mettyps.h"

class TUsersExtraMethods : public TMethodsDef {
  VP_CLASS(TUsersExtraMethods, TMethodsDef)
 public:
  TUsersExtraMethods() = default;
  void RegisterFunctions(TAddMethodProc AddMethod) override;

  Variant Call_GetProcessID(TObject* AInstance, Variant& AParams);
  Variant Call_GetEnvironmentVariable(TObject* AInstance, Variant& AParams);
  Variant Call_SetEnvironmentVariable(TObject* AInstance, Variant& AParams);
  Variant Call_ExpandEnvironmentVariables(TObject* AInstance, Variant& AParams);
  Variant Call_emExpandLikeWinC(TObject* AInstance, Variant& AParams);
  Variant Call_emExpandLikeWinE(TObject* AInstance, Variant& AParams);
  Variant Call_emExpandLikeUnix(TObject* AInstance, Variant& AParams);
  Variant Call_emExpandLikeBash(TObject* AInstance, Variant& AParams);
  Variant Call_emExpandDefaults(TObject* AInstance, Variant& AParams);

 private:
  template <auto AStub>
  TCallHostMethod Stub() {
    return TCallHostMethod::Of<AStub>(this);
  }
};

// The unit's start-up and end: the one table, appended to MethodTables()
// before TMethods, and freed.
void InitUsersExtraMethodsUnit();
void DoneUsersExtraMethodsUnit();
