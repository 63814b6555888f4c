#include "platform/xml/xmlread.h"

#include <expat.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/rtl/rtlconsts.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

VP_IMPLEMENT_CLASS(EXMLReadError)

// --- Decoders ------------------------------------------------------------------

namespace {

std::mutex& DecoderLock() {
  static std::mutex lock;
  return lock;
}

std::vector<TGetDecoderProc>& Decoders() {
  static std::vector<TGetDecoderProc> decoders;
  return decoders;
}

bool FindDecoder(const AnsiString& AEncoding, TDecoder& ADecoder) {
  std::lock_guard guard(DecoderLock());
  for (TGetDecoderProc proc : Decoders())
    if (proc(AEncoding, ADecoder)) return true;
  return false;
}

}  // namespace

void RegisterDecoder(TGetDecoderProc AProc) {
  std::lock_guard guard(DecoderLock());
  auto& decoders = Decoders();
  if (std::find(decoders.begin(), decoders.end(), AProc) == decoders.end()) decoders.push_back(AProc);
}

// --- Reader --------------------------------------------------------------------

namespace {

bool IsXMLBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// The Unicode character of each byte of a single-byte encoding, -1 where
// the decoder gives none.
void FillByteMap(const TDecoder& ADecoder, int (&AMap)[256]) {
  for (int b = 0; b < 256; ++b) {
    const char in = static_cast<char>(b);
    char16_t out = 0;
    LongWord inCount = 1;
    LongWord outCount = 1;
    const Integer produced = ADecoder.Decode ? ADecoder.Decode(ADecoder.Context, &in, inCount, &out, outCount) : -1;
    const bool sound = produced == 1 && inCount == 0 && outCount == 0 && out != 0 && (out < 0xD800 || out > 0xDFFF);
    AMap[b] = sound ? static_cast<int>(out) : -1;
  }
  if (ADecoder.Cleanup) ADecoder.Cleanup(ADecoder.Context);
}

// The internal entities of a document and what their references became:
// each reference is an entity-reference node holding the nodes of the
// entity's replacement text, read once per entity (a template) and copied
// for each reference.  Shared by the document's parser and the parsers of
// the replacement texts.
struct TEntities {
  // The replacement texts of internal general entities (the first
  // declaration holds), and the names of all general entities.
  std::unordered_map<AnsiString, AnsiString> Values;
  std::unordered_set<AnsiString> Declared;
  std::unordered_map<AnsiString, TOwned<TDOMElement>> Templates;
  // What copying an entity's nodes costs: its text and 64 bytes a node.
  std::unordered_map<AnsiString, Int64> Costs;
  // The entities whose replacement text is being read (a cycle).
  std::vector<AnsiString> Open;
  // What copies cost so far, and the most they may (as expat limits
  // expansion: 100 times the document, at least 8 MiB).
  Int64 Spent = 0;
  Int64 Limit = 0;
};

constexpr Int64 kNodeCost = 64;

struct TParseOutcome {
  bool Ok = true;
  AnsiString Reason;
  XML_Size Line = 0, Column = 0;
};

TParseOutcome ParseText(std::string_view AText, const TXMLReadOptions& AOptions, TDOMDocument* ADoc,
                        TDOMNode* ATarget, bool AWrapped, TEntities& AEntities, bool AEntityContent);

// Builds the tree from expat's events below a target node (the document,
// or the parent of a fragment, whose wrapping element makes no node; or an
// entity's template, wrapped too).  No C++ exception may cross expat, so
// every handler stores a failure and stops the parser.
class TTreeBuilder {
 public:
  TTreeBuilder(XML_Parser AParser, TDOMDocument* ADoc, TDOMNode* ATarget, std::string_view AText,
               const TXMLReadOptions& AOptions, bool AWrapped, TEntities& AEntities, bool AEntityContent)
      : FParser(AParser),
        FDoc(ADoc),
        FCurrent(ATarget),
        FText(AText),
        FOptions(AOptions),
        FWrapped(AWrapped),
        FEntities(AEntities),
        FEntityContent(AEntityContent) {
    XML_SetUserData(AParser, this);
    XML_SetElementHandler(AParser, &OnStart, &OnEnd);
    XML_SetCharacterDataHandler(AParser, &OnText);
    XML_SetCdataSectionHandler(AParser, &OnCdataStart, &OnCdataEnd);
    XML_SetCommentHandler(AParser, &OnComment);
    XML_SetProcessingInstructionHandler(AParser, &OnPI);
    XML_SetXmlDeclHandler(AParser, &OnXmlDecl);
    XML_SetDoctypeDeclHandler(AParser, &OnDoctype, &OnDoctypeEnd);
    XML_SetEntityDeclHandler(AParser, &OnEntityDecl);
    XML_SetNotationDeclHandler(AParser, &OnNotationDecl);
    XML_SetAttlistDeclHandler(AParser, &OnAttlistDecl);
    XML_SetExternalEntityRefHandler(AParser, &OnExternalEntity);
    XML_SetUnknownEncodingHandler(AParser, &OnUnknownEncoding, this);
    // Internal entities are not expanded by expat: their references come
    // here and become nodes.
    XML_SetDefaultHandler(AParser, &OnDefault);
    XML_SetParamEntityParsing(AParser, XML_PARAM_ENTITY_PARSING_NEVER);
  }

  // Set when a handler stopped the parser: the reason (empty for a C++
  // exception, kept in Failure).
  AnsiString StopReason;
  std::exception_ptr Failure;
  // The encoding name no decoder answered.
  AnsiString UnknownEncoding;
  TDOMNode* Current() const { return FCurrent; }

  void Finish() { FlushText(); }

 private:
  template <class F>
  void Guard(F AAction) {
    try {
      AAction();
    } catch (...) {
      Failure = std::current_exception();
      XML_StopParser(FParser, XML_FALSE);
    }
  }
  void Stop(const AnsiString& AReason) {
    // The first reason holds (a stop inside a nested reading comes back up).
    if (StopReason.empty()) StopReason = AReason;
    XML_StopParser(FParser, XML_FALSE);
  }

  void Append(TDOMNode* ANode) {
    static_cast<TDOMNode_WithChildren*>(FCurrent)->InternalAppend(ANode);
    FAfterStartTag = false;
  }

  // The raw text of the current event begins with "&": a reference.
  bool EventIsReference() const {
    int offset = 0;
    int size = 0;
    const char* context = XML_GetInputContext(FParser, &offset, &size);
    if (!context || offset < 0 || offset >= size) return false;
    if (context[offset] == '&') return true;
    // UTF-16: the "&" may be the second byte of its unit.
    return context[offset] == '\0' && offset + 1 < size && context[offset + 1] == '&';
  }

  void AddText(std::string_view AText) {
    if (FInCdata) {
      FCdata += AText;
      return;
    }
    // Text that an internal entity expands to counts as written through a
    // reference.
    const bool reference = EventIsReference();
    if (FTextAllBlank) {
      std::size_t blanks = 0;
      if (!reference)
        while (blanks < AText.size() && IsXMLBlank(AText[blanks])) ++blanks;
      FTextLeadingBlanks += blanks;
      FTextAllBlank = blanks == AText.size();
    }
    FTextBuffer += AText;
  }

  void FlushText() {
    if (FTextBuffer.empty()) return;
    if (!FTextAllBlank) {
      if (FAfterStartTag) FTextBuffer.erase(0, FTextLeadingBlanks);
      Append(FDoc->NewText(std::move(FTextBuffer)));
    }
    FTextBuffer.clear();
    FTextAllBlank = true;
    FTextLeadingBlanks = 0;
  }

  TDOMDocumentType* DocType() const { return FDoc->DocType(); }

  static TTreeBuilder* Self(void* AData) { return static_cast<TTreeBuilder*>(AData); }

  static void XMLCALL OnStart(void* AData, const XML_Char* AName, const XML_Char** AAttrs) {
    TTreeBuilder* self = Self(AData);
    self->Guard([&] {
      self->FlushText();
      if (++self->FDepth > MaxXMLDepth) return self->Stop(RtlMsg::SXMLTooDeep);
      if (self->FWrapped && self->FDepth == 1) {
        // The wrapper of a fragment: its content goes below the target.  A
        // replacement text keeps its leading blanks.
        self->FAfterStartTag = !self->FEntityContent;
        return;
      }
      TDOMElement* element = self->FDoc->NewElement(AName);
      self->Append(element);
      const auto ids = self->FIdAttributes.find(AName);
      if (AAttrs[0]) {
        // All of them, then put in order once.
        TDOMNamedNodeMap* attributes = element->Attributes();
        for (const XML_Char** a = AAttrs; a[0]; a += 2) {
          TDOMAttr* attr = self->FDoc->NewAttribute(a[0]);
          if (a[1][0]) attr->InternalAppend(self->FDoc->NewText(a[1]));
          if (ids != self->FIdAttributes.end() && ids->second.count(a[0])) attr->DataType() = dtId;
          attributes->Append(attr);
        }
        attributes->Settle();
      }
      self->FCurrent = element;
      self->FAfterStartTag = true;
    });
  }
  static void XMLCALL OnEnd(void* AData, const XML_Char*) {
    TTreeBuilder* self = Self(AData);
    self->Guard([&] {
      self->FlushText();
      if (!(self->FWrapped && self->FDepth == 1)) self->FCurrent = self->FCurrent->ParentNode();
      --self->FDepth;
      self->FAfterStartTag = false;
    });
  }
  static void XMLCALL OnText(void* AData, const XML_Char* AText, int ALen) {
    TTreeBuilder* self = Self(AData);
    self->Guard([&] { self->AddText(std::string_view(AText, static_cast<std::size_t>(ALen))); });
  }
  static void XMLCALL OnCdataStart(void* AData) {
    TTreeBuilder* self = Self(AData);
    self->Guard([&] {
      self->FlushText();
      self->FInCdata = true;
    });
  }
  static void XMLCALL OnCdataEnd(void* AData) {
    TTreeBuilder* self = Self(AData);
    self->Guard([&] {
      self->FInCdata = false;
      self->Append(self->FDoc->NewCDATASection(std::move(self->FCdata)));
      self->FCdata.clear();
    });
  }
  static void XMLCALL OnComment(void* AData, const XML_Char* AText) {
    TTreeBuilder* self = Self(AData);
    self->Guard([&] {
      if (self->FInDoctype) return;
      self->FlushText();
      self->Append(self->FDoc->NewComment(AText));
    });
  }
  static void XMLCALL OnPI(void* AData, const XML_Char* ATarget, const XML_Char* AText) {
    TTreeBuilder* self = Self(AData);
    self->Guard([&] {
      if (self->FInDoctype) return;
      self->FlushText();
      self->Append(self->FDoc->NewProcessingInstruction(ATarget, AText));
    });
  }
  static void XMLCALL OnXmlDecl(void* AData, const XML_Char* AVersion, const XML_Char* AEncoding, int AStandalone) {
    TTreeBuilder* self = Self(AData);
    self->Guard([&] {
      if (self->FWrapped) return;
      if (AVersion) self->FDoc->SetDeclaredVersion(AVersion);
      if (AEncoding) self->FDoc->SetEncodings(AEncoding, AEncoding);
      self->FDoc->SetXMLStandalone(AStandalone == 1);
    });
  }
  static void XMLCALL OnDoctype(void* AData, const XML_Char* AName, const XML_Char* ASystemID,
                                const XML_Char* APublicID, int AHasInternalSubset) {
    TTreeBuilder* self = Self(AData);
    self->Guard([&] {
      self->FInDoctype = true;
      if (self->FEntityContent) return;
      self->Append(self->FDoc->NewDocumentType(AName, APublicID ? APublicID : "", ASystemID ? ASystemID : ""));
      self->FDoctypeStart = AHasInternalSubset ? XML_GetCurrentByteIndex(self->FParser) : -1;
    });
  }
  static void XMLCALL OnDoctypeEnd(void* AData) {
    TTreeBuilder* self = Self(AData);
    self->Guard([&] {
      self->FInDoctype = false;
      if (self->FEntityContent) return;
      const XML_Index end = XML_GetCurrentByteIndex(self->FParser);
      if (self->FDoctypeStart < 0 || end < self->FDoctypeStart) return;
      const auto start = static_cast<std::size_t>(self->FDoctypeStart);
      const auto stop = std::min(self->FText.size(), static_cast<std::size_t>(end) + 1);
      if (start >= stop) return;
      const std::string_view decl = self->FText.substr(start, stop - start);
      const std::size_t open = decl.find('[');
      const std::size_t close = decl.rfind(']');
      if (open == std::string_view::npos || close == std::string_view::npos || close < open) return;
      const std::string_view subset = decl.substr(open + 1, close - open - 1);
      if (TDOMDocumentType* type = self->DocType(); type && IsValidUtf8(subset)) type->SetInternalSubset(AnsiString(subset));
    });
  }
  static void XMLCALL OnEntityDecl(void* AData, const XML_Char* AName, int AParameterEntity, const XML_Char* AValue,
                                   int AValueLength, const XML_Char*, const XML_Char* ASystemID,
                                   const XML_Char* APublicID, const XML_Char* ANotationName) {
    TTreeBuilder* self = Self(AData);
    if (self->FEntityContent) return;
    if (!self->FOptions.AllowDTD) return self->Stop(RtlMsg::SXMLEntityDeclaration);
    self->Guard([&] {
      if (AParameterEntity) return;
      self->FEntities.Declared.insert(AName);
      if (AValue && !ASystemID) self->FEntities.Values.emplace(AName, AnsiString(AValue, static_cast<std::size_t>(AValueLength)));
      TDOMDocumentType* type = self->DocType();
      if (!type) return;
      TDOMEntity* entity = type->AddEntity(AName, APublicID ? APublicID : "", ASystemID ? ASystemID : "",
                                           ANotationName ? ANotationName : "");
      if (entity && AValue && AValueLength > 0)
        entity->InternalAppend(self->FDoc->NewText(AnsiString(AValue, static_cast<std::size_t>(AValueLength))));
    });
  }
  static void XMLCALL OnNotationDecl(void* AData, const XML_Char* ANotationName, const XML_Char*,
                                     const XML_Char* ASystemID, const XML_Char* APublicID) {
    TTreeBuilder* self = Self(AData);
    if (self->FEntityContent) return;
    self->Guard([&] {
      if (TDOMDocumentType* type = self->DocType())
        type->AddNotation(ANotationName, APublicID ? APublicID : "", ASystemID ? ASystemID : "");
    });
  }
  static void XMLCALL OnAttlistDecl(void* AData, const XML_Char* AElement, const XML_Char* AAttribute,
                                    const XML_Char* AType, const XML_Char*, int) {
    TTreeBuilder* self = Self(AData);
    if (self->FEntityContent) return;
    self->Guard([&] {
      if (AType && std::string_view(AType) == "ID") self->FIdAttributes[AElement].insert(AAttribute);
    });
  }
  // A reference to an external entity: never loaded, it stays a reference.
  static int XMLCALL OnExternalEntity(XML_Parser AParser, const XML_Char* AContext, const XML_Char*,
                                      const XML_Char*, const XML_Char*) {
    // The context of a general entity's reference is the entity's name.
    TTreeBuilder* self = Self(XML_GetUserData(AParser));
    self->Guard([&] {
      if (!AContext || !IsXmlName(AContext)) return;
      self->FlushText();
      self->Append(self->FDoc->CreateEntityReference(AContext));
    });
    return XML_STATUS_OK;
  }
  // What expat passes on unhandled: among it "&name;", a reference to an
  // internal entity in content.
  static void XMLCALL OnDefault(void* AData, const XML_Char* AText, int ALen) {
    TTreeBuilder* self = Self(AData);
    self->Guard([&] {
      if (self->FInDoctype || self->FInCdata || self->FDepth == 0) return;
      const std::string_view text(AText, static_cast<std::size_t>(ALen));
      if (text.size() < 3 || text.front() != '&' || text.back() != ';' || text[1] == '#') return;
      const AnsiString name(text.substr(1, text.size() - 2));
      if (IsXmlName(name)) self->AddReference(name);
    });
  }

  // An entity-reference node with copies of the nodes of the entity's
  // replacement text (none for an entity whose text is not known).
  void AddReference(const AnsiString& AName) {
    FlushText();
    TDOMEntityReference* reference = FDoc->CreateEntityReference(AName);
    Append(reference);
    const auto value = FEntities.Values.find(AName);
    if (value == FEntities.Values.end()) return;
    const TDOMElement* entity = Template(AName, value->second);
    if (!entity) return;
    FEntities.Spent += FEntities.Costs[AName];
    if (FEntities.Spent > FEntities.Limit) return Stop(XML_ErrorString(XML_ERROR_AMPLIFICATION_LIMIT_BREACH));
    for (const TDOMNode* child = entity->FirstChild(); child; child = child->NextSibling())
      reference->InternalAppend(child->CloneNode(true, FDoc));
  }

  // The nodes of an entity's replacement text, read at its first reference;
  // nil when the parser stopped.
  const TDOMElement* Template(const AnsiString& AName, const AnsiString& AValue) {
    const auto known = FEntities.Templates.find(AName);
    if (known != FEntities.Templates.end()) return known->second.get();
    if (std::find(FEntities.Open.begin(), FEntities.Open.end(), AName) != FEntities.Open.end()) {
      Stop(XML_ErrorString(XML_ERROR_RECURSIVE_ENTITY_REF));
      return nullptr;
    }
    if (FEntities.Open.size() >= static_cast<std::size_t>(MaxXMLEntityDepth)) {
      Stop(RtlMsg::SXMLEntitiesTooDeep);
      return nullptr;
    }
    // The text is read as the content of an element, with the entities it
    // names declared (their references come to OnDefault as here).
    AnsiString text = "<!DOCTYPE entity [";
    for (std::size_t at = AValue.find('&'); at != AnsiString::npos; at = AValue.find('&', at + 1)) {
      const std::size_t end = AValue.find(';', at);
      if (end == AnsiString::npos) break;
      const AnsiString name = AValue.substr(at + 1, end - at - 1);
      if (FEntities.Declared.count(name)) text += "<!ENTITY " + name + " ''>";
    }
    text += "]><entity>" + AValue + "</entity>";
    TOwned<TDOMElement> entity(FDoc->NewElement("entity"));
    FEntities.Open.push_back(AName);
    TXMLReadOptions options;
    options.AllowDTD = true;
    const TParseOutcome outcome = ParseText(text, options, FDoc, entity.get(), true, FEntities, true);
    FEntities.Open.pop_back();
    if (!outcome.Ok) {
      Stop(outcome.Reason);
      return nullptr;
    }
    Int64 cost = 0;
    const TDOMNode* node = entity->FirstChild();
    while (node) {
      cost += kNodeCost;
      if (node->NodeType() != ELEMENT_NODE && node->NodeType() != ENTITY_REFERENCE_NODE)
        cost += static_cast<Int64>(node->NodeValue().size());
      if (const TDOMNode* child = node->FirstChild()) {
        node = child;
        continue;
      }
      while (node != entity.get() && !node->NextSibling()) node = node->ParentNode();
      node = node == entity.get() ? nullptr : node->NextSibling();
    }
    FEntities.Costs[AName] = cost;
    return (FEntities.Templates[AName] = std::move(entity)).get();
  }

  static int XMLCALL OnUnknownEncoding(void* AData, const XML_Char* AName, XML_Encoding* AInfo) {
    TTreeBuilder* self = Self(AData);
    int accepted = XML_STATUS_ERROR;
    self->Guard([&] {
      TDecoder decoder;
      if (!FindDecoder(AName, decoder)) {
        self->UnknownEncoding = AName;
        return;
      }
      FillByteMap(decoder, AInfo->map);
      AInfo->data = nullptr;
      AInfo->convert = nullptr;
      AInfo->release = nullptr;
      accepted = XML_STATUS_OK;
    });
    return accepted;
  }

  XML_Parser FParser;
  TDOMDocument* FDoc;
  TDOMNode* FCurrent;
  std::string_view FText;
  TXMLReadOptions FOptions;
  bool FWrapped;
  TEntities& FEntities;
  // Reading an entity's replacement text: its DTD only declares names.
  bool FEntityContent;
  Integer FDepth = 0;
  bool FAfterStartTag = false;
  bool FInCdata = false;
  bool FInDoctype = false;
  XML_Index FDoctypeStart = -1;
  AnsiString FCdata;
  // The text node being collected: whether it is all literal white space
  // so far, and how many literal blanks begin it.
  AnsiString FTextBuffer;
  bool FTextAllBlank = true;
  std::size_t FTextLeadingBlanks = 0;
  // The attributes a DTD declares of type ID, by element.
  std::unordered_map<AnsiString, std::unordered_set<AnsiString>> FIdAttributes;
};

// The entity name of a reference at the parser's position ("&name;").
AnsiString EntityAtError(XML_Parser AParser) {
  int offset = 0;
  int size = 0;
  const char* context = XML_GetInputContext(AParser, &offset, &size);
  if (!context || offset < 0 || offset >= size || context[offset] != '&') return {};
  std::string_view rest(context + offset + 1, static_cast<std::size_t>(size - offset - 1));
  return AnsiString(rest.substr(0, rest.find(';')));
}

struct TParserFreer {
  void operator()(XML_Parser AParser) const noexcept { XML_ParserFree(AParser); }
};

// Parses AText into ADoc below ATarget (see TTreeBuilder); the outcome, or
// the C++ exception a handler met.
TParseOutcome ParseText(std::string_view AText, const TXMLReadOptions& AOptions, TDOMDocument* ADoc,
                        TDOMNode* ATarget, bool AWrapped, TEntities& AEntities, bool AEntityContent) {
  std::unique_ptr<XML_ParserStruct, TParserFreer> parser(XML_ParserCreate(nullptr));
  if (!parser) RaiseNew<EOutOfMemory>(RtlMsg::SOutOfMemory);
  TTreeBuilder builder(parser.get(), ADoc, ATarget, AText, AOptions, AWrapped, AEntities, AEntityContent);
  // Fed in slices: expat takes an int length.
  constexpr std::size_t Slice = 1 << 30;
  XML_Status status = XML_STATUS_OK;
  std::size_t done = 0;
  do {
    const std::size_t n = std::min(Slice, AText.size() - done);
    const bool last = done + n == AText.size();
    status = XML_Parse(parser.get(), AText.data() + done, static_cast<int>(n), last);
    done += n;
  } while (status == XML_STATUS_OK && done < AText.size());
  if (builder.Failure) std::rethrow_exception(builder.Failure);
  TParseOutcome outcome;
  if (status != XML_STATUS_OK) {
    const XML_Error code = XML_GetErrorCode(parser.get());
    outcome.Ok = false;
    if (!builder.StopReason.empty())
      outcome.Reason = builder.StopReason;
    else if (code == XML_ERROR_NO_ELEMENTS)
      outcome.Reason = RtlMsg::SXMLRootMissing;
    else if (code == XML_ERROR_TAG_MISMATCH)
      outcome.Reason = Format(RtlMsg::SXMLEndTagMismatch, {builder.Current()->NodeName()});
    else if (code == XML_ERROR_UNDEFINED_ENTITY)
      outcome.Reason = Format(RtlMsg::SXMLUndefinedEntity, {EntityAtError(parser.get())});
    else if (code == XML_ERROR_JUNK_AFTER_DOC_ELEMENT)
      outcome.Reason = RtlMsg::SXMLOneTopLevelElement;
    else if (code == XML_ERROR_UNKNOWN_ENCODING && !builder.UnknownEncoding.empty())
      outcome.Reason = Format(RtlMsg::SXMLEncodingNotSupported, {builder.UnknownEncoding});
    else
      outcome.Reason = XML_ErrorString(code);
    outcome.Line = XML_GetCurrentLineNumber(parser.get());
    outcome.Column = XML_GetCurrentColumnNumber(parser.get());
    return outcome;
  }
  builder.Finish();
  return outcome;
}

// Parses a document or fragment; EXMLReadError when it is malformed.
void Parse(std::string_view AText, const AnsiString& ABaseURI, const TXMLReadOptions& AOptions, TDOMDocument* ADoc,
           TDOMNode* ATarget, bool AWrapped) {
  TEntities entities;
  entities.Limit = std::max<Int64>(Int64(8) << 20, static_cast<Int64>(AText.size()) * 100);
  const TParseOutcome outcome = ParseText(AText, AOptions, ADoc, ATarget, AWrapped, entities, false);
  if (!outcome.Ok)
    RaiseNew<EXMLReadError>(Format(RtlMsg::SXMLReadError, {ABaseURI, static_cast<Int64>(outcome.Line),
                                                           static_cast<Int64>(outcome.Column + 1), outcome.Reason}));
}

// AText with its text declaration (if any) first, then ABefore, the rest
// and AAfter.
AnsiString Wrap(std::string_view AText, std::string_view ABefore, std::string_view AAfter) {
  std::size_t bodyStart = 0;
  if (AText.starts_with("\xEF\xBB\xBF")) bodyStart = 3;
  if (AText.substr(bodyStart).starts_with("<?xml")) {
    const std::size_t end = AText.find("?>", bodyStart);
    if (end != std::string_view::npos) bodyStart = end + 2;
  }
  AnsiString result(AText.substr(0, bodyStart));
  result += ABefore;
  result += AText.substr(bodyStart);
  result += AAfter;
  return result;
}

AnsiString FileURI(const AnsiString& AFileName) { return "file://" + AFileName; }

}  // namespace

TXMLDocument* ReadXMLText(std::string_view AText, const AnsiString& ABaseURI, const TXMLReadOptions& AOptions) {
  TOwned<TXMLDocument> doc = MakeOwned<TXMLDocument>();
  doc->SetDocumentURI(ABaseURI);
  Parse(AText, ABaseURI, AOptions, doc.get(), doc.get(), false);
  return doc.release();
}

AnsiString ReadXMLSource(TStream* AStream) { return StreamRemainder(AStream); }

AnsiString ReadXMLSource(const AnsiString& AFileName) {
  TStreamOwner stream(new TFileStream(AFileName, fmOpenRead | fmShareDenyWrite));
  return ReadXMLSource(stream.get());
}

void ReadXMLFile(TXMLDocument*& ADoc, TStream* AStream, const AnsiString& ABaseURI, const TXMLReadOptions& AOptions) {
  const AnsiString text = ReadXMLSource(AStream);
  ADoc = nullptr;
  ADoc = ReadXMLText(text, ABaseURI, AOptions);
}

void ReadXMLFile(TXMLDocument*& ADoc, const AnsiString& AFileName, const TXMLReadOptions& AOptions) {
  ADoc = nullptr;
  const AnsiString text = ReadXMLSource(AFileName);
  ADoc = ReadXMLText(text, FileURI(AFileName), AOptions);
}

void ReadXMLFragmentText(TDOMNode* AParentNode, std::string_view AText, const AnsiString& ABaseURI) {
  TDOMDocument* doc = AParentNode->OwnerDocument();
  auto* parent = dynamic_cast<TDOMNode_WithChildren*>(AParentNode);
  if (!doc || !parent || AParentNode->NodeType() == ATTRIBUTE_NODE)
    RaiseNew<EDOMHierarchyRequest>("EDOMHierarchyRequest in ReadXMLFragment");
  // The fragment is read into a scratch element first, so that a malformed
  // one adds nothing.
  TOwned<TDOMElement> scratch(doc->NewElement("fragment"));
  TXMLReadOptions options;
  options.AllowDTD = true;
  Parse(Wrap(AText, "<fragment>", "</fragment>"), ABaseURI, options, doc, scratch.get(), true);
  while (TDOMNode* child = scratch->FirstChild()) parent->InternalAppend(child);
}

void ReadXMLFragment(TDOMNode* AParentNode, TStream* AStream, const AnsiString& ABaseURI) {
  ReadXMLFragmentText(AParentNode, ReadXMLSource(AStream), ABaseURI);
}

void ReadXMLFragment(TDOMNode* AParentNode, const AnsiString& AFileName) {
  ReadXMLFragmentText(AParentNode, ReadXMLSource(AFileName), FileURI(AFileName));
}

TXMLDocument* ReadDTDText(std::string_view AText, const AnsiString& ABaseURI) {
  TXMLReadOptions options;
  options.AllowDTD = true;
  TOwned<TXMLDocument> doc(ReadXMLText(Wrap(AText, "<!DOCTYPE dtd [", "]><dtd/>"), ABaseURI, options));
  if (TDOMElement* root = doc->DocumentElement()) root->Free();
  if (TDOMDocumentType* type = doc->DocType()) type->SetName({});
  return doc.release();
}

void ReadDTDFile(TXMLDocument*& ADoc, TStream* AStream, const AnsiString& ABaseURI) {
  const AnsiString text = ReadXMLSource(AStream);
  ADoc = nullptr;
  ADoc = ReadDTDText(text, ABaseURI);
}

void ReadDTDFile(TXMLDocument*& ADoc, const AnsiString& AFileName) {
  ADoc = nullptr;
  const AnsiString text = ReadXMLSource(AFileName);
  ADoc = ReadDTDText(text, FileURI(AFileName));
}
