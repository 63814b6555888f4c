// A streaming XML reader (expat underneath) for documents too big for a
// DOM: the scanner calls its handler for each element's start (name and
// attributes as written), end and character data, exactly as written (no
// white-space rules).  Made for machine-written documents from untrusted
// files: a document type declaration is refused ("document type
// declarations are not allowed"), so no entity can be declared or
// expanded; elements nested deeper than MaxDepth are refused; names are
// not namespace-aware (prefixed names are plain names).  Errors raise
// EXMLReadError "In '<ABaseURI>' (line L pos P): <reason>" as the DOM
// reader's do; an exception of a handler stops the scan and passes on.
#pragma once

#include <string_view>

#include "platform/rtl/types.h"
#include "platform/xml/xmlread.h"

class TXMLScanHandler {
 public:
  virtual ~TXMLScanHandler() = default;
  // AAttrs: name, value, name, value ..., ending with nullptr.
  virtual void StartElement(std::string_view AName, const char** AAttrs) = 0;
  virtual void EndElement(std::string_view AName) = 0;
  // A piece of character data; one text may arrive in several pieces.
  virtual void Text(std::string_view AText) = 0;
};

struct TXMLScanOptions {
  Integer MaxDepth = 256;
};

// Scans AText, a whole document.
void ScanXMLText(std::string_view AText, TXMLScanHandler& AHandler, const AnsiString& ABaseURI = "stream:",
                 const TXMLScanOptions& AOptions = {});

// The value of attribute AName in a start tag's list, nullptr when absent.
const char* XMLAttr(const char** AAttrs, std::string_view AName);
