// The XML document bindings (TXMLImport, an optional importer the host
// hands over): the DOM classes with their members, DOMString, four of the
// DOM's types, and the routines that read documents, fragments and DTDs and
// write documents and nodes.  Texts are UTF-8 on both sides.
//
// The reading routines accept an internal DTD (its entities and notations
// appear in DocType, internal entities are expanded); nothing outside the
// document is loaded.  A reading routine that fails leaves the script's
// document variable as it was.
#pragma once

#include "core/vpi_binding.h"

VP_TABLE_IMPORTER(TXMLImport)
