// The compiler of the script language and the object tree it builds.
//
// A compilation turns the main program and the units it uses into a tree of
// objects that evaluate and execute themselves: every named thing a script
// mentions and every expression node is a TIdentObject, every type a TVpType,
// every routine, unit and the main program a TVpCustomProc that owns its
// statement block (TVpCode).  TVpCompiler is the component through which the
// host enters: it runs the import phases that give scripts their host types,
// constants, variables, objects and routines, compiles the sources the host
// hands over, runs the result and reports every message through its events.
//
// Values.  Every script value is a Variant.  An object travels as its address
// in a 64-bit integer (0 is nil).  A set is the address of a TVpSetStorage (32
// bytes, element e is bit e mod 8 of byte e div 8), a host record the address
// of a TVpRecordBuffer; both are live-registry objects, and every reader goes
// through SetStorageFromAddress / RecordBufferFromAddress, which raise for an
// address that is no live storage of the right kind and size.  Addresses of
// identifier objects and procedures are read back with ObjectFromAddress.
// So a forged number in a script raises an exception; it never crashes.
//
// Ownership.  Identifier objects made while a compilation runs belong to
// TVpCompiler::IdentObjects and are freed by Clear; tables only refer to
// them.  Types belong to the type table they were added to (the compiler's
// global one or a routine's local one).
#pragma once
#pragma once

#include "core/vpCompil_values.h"     // values, shapes, checked storage
#include "core/vpCompil_types.h"      // name tables, types, identifiers
#include "core/vpCompil_nodes.h"      // value objects, expression nodes, routines and calls
#include "core/vpCompil_stmt.h"       // statements
#include "core/vpCompil_intcode.h"    // the integer form of integer functions
#include "core/vpCompil_host.h"       // the importer base, event adapters
#include "core/vpCompil_compiler.h"   // script-class data, the compiler
