// The built-in routine library of the script language (TMethods), the
// second routine table of MethodTables().  For now it holds the message and
// exception routines that let a program report what it computed and fail on
// purpose:
//   procedure ShowMessage(S: String)       the platform's message dialog
//   procedure RaiseException(S: String)    raises Exception with the text
// and their Russian aliases Сообщение and СоздатьИсключение.
#pragma once

#include "core/vpi_binding.h"

VP_ROUTINE_TABLE(TMethods)

// The unit's start-up and end: the one table, appended to MethodTables()
// after TUsersExtraMethods, and freed.
void InitMethodsUnit();
void DoneMethodsUnit();
