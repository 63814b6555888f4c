#include "platform/xml/xmlscan.h"

#include <expat.h>

#include <algorithm>
#include <exception>
#include <string>
#include <memory>

#include "platform/rtl/exceptions.h"

namespace {

struct TScan {
  XML_Parser Parser = nullptr;
  TXMLScanHandler* Handler = nullptr;
  Integer Depth = 0;
  Integer MaxDepth = 0;
  AnsiString Failure;  // our own reason to stop
  std::exception_ptr Pending;

  void Stop(const char* AReason) {
    if (Failure.empty() && !Pending) Failure = AReason;
    XML_StopParser(Parser, XML_FALSE);
  }
  template <class F>
  void Guard(F&& AWork) {
    if (!Failure.empty() || Pending) return;
    try {
      AWork();
    } catch (...) {
      Pending = std::current_exception();
      XML_StopParser(Parser, XML_FALSE);
    }
  }

  static void XMLCALL OnStart(void* AData, const XML_Char* AName, const XML_Char** AAttrs) {
    auto* self = static_cast<TScan*>(AData);
    if (++self->Depth > self->MaxDepth) return self->Stop("elements nested too deeply");
    self->Guard([&] { self->Handler->StartElement(AName, AAttrs); });
  }
  static void XMLCALL OnEnd(void* AData, const XML_Char* AName) {
    auto* self = static_cast<TScan*>(AData);
    --self->Depth;
    self->Guard([&] { self->Handler->EndElement(AName); });
  }
  static void XMLCALL OnText(void* AData, const XML_Char* AText, int ALen) {
    auto* self = static_cast<TScan*>(AData);
    self->Guard([&] { self->Handler->Text(std::string_view(AText, static_cast<std::size_t>(ALen))); });
  }
  static void XMLCALL OnDoctype(void* AData, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<TScan*>(AData)->Stop("document type declarations are not allowed");
  }
  static void XMLCALL OnEntityDecl(void* AData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                   const XML_Char*, const XML_Char*, const XML_Char*) {
    static_cast<TScan*>(AData)->Stop("document type declarations are not allowed");
  }
};

}  // namespace

void ScanXMLText(std::string_view AText, TXMLScanHandler& AHandler, const AnsiString& ABaseURI,
                 const TXMLScanOptions& AOptions) {
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr), &XML_ParserFree);
  if (!parser) RaiseNew<EOutOfMemory>("Out of memory");
  TScan scan;
  scan.Parser = parser.get();
  scan.Handler = &AHandler;
  scan.MaxDepth = AOptions.MaxDepth;
  XML_SetUserData(scan.Parser, &scan);
  XML_SetElementHandler(scan.Parser, &TScan::OnStart, &TScan::OnEnd);
  XML_SetCharacterDataHandler(scan.Parser, &TScan::OnText);
  XML_SetStartDoctypeDeclHandler(scan.Parser, &TScan::OnDoctype);
  XML_SetEntityDeclHandler(scan.Parser, &TScan::OnEntityDecl);
  XML_SetParamEntityParsing(scan.Parser, XML_PARAM_ENTITY_PARSING_NEVER);
  // Feed in pieces so that a stop takes effect early in a big document.
  constexpr std::size_t kPiece = 1 << 20;
  std::size_t at = 0;
  XML_Status status = XML_STATUS_OK;
  do {
    const std::size_t n = std::min(kPiece, AText.size() - at);
    const bool last = at + n == AText.size();
    status = XML_Parse(scan.Parser, AText.data() + at, static_cast<int>(n), last ? XML_TRUE : XML_FALSE);
    at += n;
    if (status != XML_STATUS_OK || last) break;
  } while (true);
  if (scan.Pending) std::rethrow_exception(scan.Pending);
  if (status != XML_STATUS_OK || !scan.Failure.empty()) {
    const AnsiString reason =
        scan.Failure.empty() ? AnsiString(XML_ErrorString(XML_GetErrorCode(scan.Parser))) : scan.Failure;
    RaiseNew<EXMLReadError>("In '" + ABaseURI + "' (line " +
                            std::to_string(XML_GetCurrentLineNumber(scan.Parser)) + " pos " +
                            std::to_string(XML_GetCurrentColumnNumber(scan.Parser) + 1) + "): " + reason);
  }
}

const char* XMLAttr(const char** AAttrs, std::string_view AName) {
  for (const char** a = AAttrs; a && a[0]; a += 2)
    if (AName == a[0]) return a[1];
  return nullptr;
}
