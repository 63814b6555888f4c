// The extra routine table (TUsersExtraMethods), the first routine table of
// MethodTables().  For now it holds the process and environment routines
// and the expansion-mode constants:
//   function GetProcessID: Cardinal                          (QWord)
//   function GetEnvironmentVariable(Name: String): String
//   function SetEnvironmentVariable(Name, Value: String): Boolean
//   function ExpandEnvironmentVariables(const Expression: String; emMode: Integer): String
//   function emExpandLikeWinC .. emExpandDefaults: Integer   (ShortInt 1, 2, 4, 8, 15)
#pragma once

#include "core/vpi_binding.h"

VP_ROUTINE_TABLE(TUsersExtraMethods)

// The unit's start-up and end: the one table, appended to MethodTables()
// before TMethods, and freed.
void InitUsersExtraMethodsUnit();
void DoneUsersExtraMethodsUnit();
