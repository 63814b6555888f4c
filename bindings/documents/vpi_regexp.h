// The regular-expression bindings (TRegExprImport, an optional importer the
// host hands over): the class TRegExpr with its members and the routines
// ExecRegExpr, SplitRegExpr, ReplaceRegExpr and RegExprSubExpressions.
// TRegExpr.Create reaches the generic constructor, which asks this importer
// for the object, so it starts with the engine's defaults.
#pragma once

#include "core/vpi_binding.h"

VP_TABLE_IMPORTER(TRegExprImport)
