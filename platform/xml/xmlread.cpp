#include "platform/xml/xmlread.h"

#include <expat.h>

#include <algorithm>
#include <mutex>

#include "platform/rtl/rtlconsts.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(EXMLReadError)
VP_IMPLEMENT_CLASS(TDOMNode)
VP_IMPLEMENT_CLASS(TDOMElement)
VP_IMPLEMENT_CLASS(TDOMText)
VP_IMPLEMENT_CLASS(TDOMCDATASection)
VP_IMPLEMENT_CLASS(TDOMComment)
VP_IMPLEMENT_CLASS(TDOMProcessingInstruction)
VP_IMPLEMENT_CLASS(TDOMDocumentType)
VP_IMPLEMENT_CLASS(TXMLDocument)

// --- Nodes -------------------------------------------------------------------

TDOMNode::TDOMNode(Word ANodeType, AnsiString ANodeName, AnsiString ANodeValue)
    : FNodeType(ANodeType), FNodeName(std::move(ANodeName)), FNodeValue(std::move(ANodeValue)) {}

TDOMNode::~TDOMNode() {
  TDOMNode* child = FFirstChild;
  while (child) {
    TDOMNode* next = child->FNextSibling;
    child->Free();
    child = next;
  }
}

void TDOMNode::AppendChild(TDOMNode* AChild) {
  AChild->FParent = this;
  AChild->FPreviousSibling = FLastChild;
  if (FLastChild)
    FLastChild->FNextSibling = AChild;
  else
    FFirstChild = AChild;
  FLastChild = AChild;
}

void TDOMNode::CollectText(AnsiString& AResult) const {
  for (const TDOMNode* child = FFirstChild; child; child = child->FNextSibling) {
    if (child->FNodeType == TEXT_NODE || child->FNodeType == CDATA_SECTION_NODE)
      AResult += child->FNodeValue;
    else if (child->FNodeType == ELEMENT_NODE)
      child->CollectText(AResult);
  }
}

AnsiString TDOMNode::TextContent() const {
  if (FNodeType == TEXT_NODE || FNodeType == CDATA_SECTION_NODE) return FNodeValue;
  AnsiString result;
  CollectText(result);
  return result;
}

TDOMNode* TDOMNode::FindNode(std::string_view AName) const {
  for (TDOMNode* child = FFirstChild; child; child = child->FNextSibling)
    if (child->FNodeName == AName) return child;
  return nullptr;
}

AnsiString TDOMElement::GetAttribute(std::string_view AName) const {
  for (const auto& [name, value] : FAttributes)
    if (name == AName) return value;
  return {};
}

bool TDOMElement::HasAttribute(std::string_view AName) const {
  return std::any_of(FAttributes.begin(), FAttributes.end(),
                     [AName](const auto& AAttr) { return AAttr.first == AName; });
}

void TDOMElement::SetAttribute(const AnsiString& AName, const AnsiString& AValue) {
  for (auto& attr : FAttributes)
    if (attr.first == AName) {
      attr.second = AValue;
      return;
    }
  FAttributes.emplace_back(AName, AValue);
}

TDOMElement* TXMLDocument::DocumentElement() const {
  for (TDOMNode* child = FirstChild(); child; child = child->NextSibling())
    if (child->NodeType() == ELEMENT_NODE) return static_cast<TDOMElement*>(child);
  return nullptr;
}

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

// Builds the tree from expat's events.  No C++ exception may cross expat, so
// every handler stores a failure and stops the parser.
class TTreeBuilder {
 public:
  TTreeBuilder(XML_Parser AParser, TXMLDocument* ADoc) : FParser(AParser), FCurrent(ADoc) {
    XML_SetUserData(AParser, this);
    XML_SetElementHandler(AParser, &OnStart, &OnEnd);
    XML_SetCharacterDataHandler(AParser, &OnText);
    XML_SetCdataSectionHandler(AParser, &OnCdataStart, &OnCdataEnd);
    XML_SetCommentHandler(AParser, &OnComment);
    XML_SetProcessingInstructionHandler(AParser, &OnPI);
    XML_SetStartDoctypeDeclHandler(AParser, &OnDoctype);
    XML_SetEntityDeclHandler(AParser, &OnEntityDecl);
    XML_SetUnknownEncodingHandler(AParser, &OnUnknownEncoding, this);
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
  void Stop(const char* AReason) {
    StopReason = AReason;
    XML_StopParser(FParser, XML_FALSE);
  }

  void Append(TDOMNode* ANode) {
    FCurrent->AppendChild(ANode);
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
    const bool reference = EventIsReference();
    if (FTextAllBlank) {
      std::size_t blanks = 0;
      if (!reference)
        while (blanks < AText.size() && IsXMLBlank(AText[blanks])) ++blanks;
      FTextLeadingBlanks += blanks;
      FTextAllBlank = blanks == AText.size();
    }
    FText += AText;
  }

  void FlushText() {
    if (FText.empty()) return;
    if (!FTextAllBlank) {
      if (FAfterStartTag) FText.erase(0, FTextLeadingBlanks);
      Append(new TDOMText(std::move(FText)));
    }
    FText.clear();
    FTextAllBlank = true;
    FTextLeadingBlanks = 0;
  }

  static TTreeBuilder* Self(void* AData) { return static_cast<TTreeBuilder*>(AData); }

  static void XMLCALL OnStart(void* AData, const XML_Char* AName, const XML_Char** AAttrs) {
    TTreeBuilder* self = Self(AData);
    self->Guard([&] {
      self->FlushText();
      if (++self->FDepth > MaxXMLDepth) return self->Stop(RtlMsg::SXMLTooDeep);
      auto* element = new TDOMElement(AName);
      self->Append(element);
      for (const XML_Char** a = AAttrs; a[0]; a += 2) element->SetAttribute(a[0], a[1]);
      self->FCurrent = element;
      self->FAfterStartTag = true;
    });
  }
  static void XMLCALL OnEnd(void* AData, const XML_Char*) {
    TTreeBuilder* self = Self(AData);
    self->Guard([&] {
      self->FlushText();
      --self->FDepth;
      self->FCurrent = self->FCurrent->ParentNode();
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
      self->Append(new TDOMCDATASection(std::move(self->FCdata)));
      self->FCdata.clear();
    });
  }
  static void XMLCALL OnComment(void* AData, const XML_Char* AText) {
    TTreeBuilder* self = Self(AData);
    self->Guard([&] {
      self->FlushText();
      self->Append(new TDOMComment(AText));
    });
  }
  static void XMLCALL OnPI(void* AData, const XML_Char* ATarget, const XML_Char* AText) {
    TTreeBuilder* self = Self(AData);
    self->Guard([&] {
      self->FlushText();
      self->Append(new TDOMProcessingInstruction(ATarget, AText));
    });
  }
  static void XMLCALL OnDoctype(void* AData, const XML_Char* AName, const XML_Char*,
                                const XML_Char*, int) {
    TTreeBuilder* self = Self(AData);
    self->Guard([&] { self->Append(new TDOMDocumentType(AName)); });
  }
  static void XMLCALL OnEntityDecl(void* AData, const XML_Char*, int, const XML_Char*, int,
                                   const XML_Char*, const XML_Char*, const XML_Char*,
                                   const XML_Char*) {
    Self(AData)->Stop(RtlMsg::SXMLEntityDeclaration);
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
      for (int b = 0; b < 256; ++b) AInfo->map[b] = decoder.Map[static_cast<std::size_t>(b)];
      AInfo->data = nullptr;
      AInfo->convert = nullptr;
      AInfo->release = nullptr;
      accepted = XML_STATUS_OK;
    });
    return accepted;
  }

  XML_Parser FParser;
  TDOMNode* FCurrent;
  Integer FDepth = 0;
  bool FAfterStartTag = false;
  bool FInCdata = false;
  AnsiString FCdata;
  // The text node being collected: whether it is all literal white space
  // so far, and how many literal blanks begin it.
  AnsiString FText;
  bool FTextAllBlank = true;
  std::size_t FTextLeadingBlanks = 0;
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

}  // namespace

TXMLDocument* ReadXMLText(std::string_view AText, const AnsiString& ABaseURI) {
  std::unique_ptr<XML_ParserStruct, TParserFreer> parser(XML_ParserCreate(nullptr));
  if (!parser) RaiseNew<EOutOfMemory>(RtlMsg::SOutOfMemory);
  TXMLDocument* doc = new TXMLDocument();
  try {
    TTreeBuilder builder(parser.get(), doc);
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
    if (status != XML_STATUS_OK) {
      const XML_Error code = XML_GetErrorCode(parser.get());
      AnsiString reason;
      if (!builder.StopReason.empty())
        reason = builder.StopReason;
      else if (code == XML_ERROR_NO_ELEMENTS)
        reason = RtlMsg::SXMLRootMissing;
      else if (code == XML_ERROR_TAG_MISMATCH)
        reason = Format(RtlMsg::SXMLEndTagMismatch, {builder.Current()->NodeName()});
      else if (code == XML_ERROR_UNDEFINED_ENTITY)
        reason = Format(RtlMsg::SXMLUndefinedEntity, {EntityAtError(parser.get())});
      else if (code == XML_ERROR_JUNK_AFTER_DOC_ELEMENT)
        reason = RtlMsg::SXMLOneTopLevelElement;
      else if (code == XML_ERROR_UNKNOWN_ENCODING && !builder.UnknownEncoding.empty())
        reason = Format(RtlMsg::SXMLEncodingNotSupported, {builder.UnknownEncoding});
      else
        reason = XML_ErrorString(code);
      RaiseNew<EXMLReadError>(Format(
          RtlMsg::SXMLReadError,
          {ABaseURI, static_cast<Int64>(XML_GetCurrentLineNumber(parser.get())),
           static_cast<Int64>(XML_GetCurrentColumnNumber(parser.get()) + 1), reason}));
    }
    builder.Finish();
  } catch (...) {
    doc->Free();
    throw;
  }
  return doc;
}

void ReadXMLFile(TXMLDocument*& ADoc, TStream* AStream, const AnsiString& ABaseURI) {
  AnsiString text;
  const Int64 remaining = AStream->Size() - AStream->Position();
  if (remaining > 0) {
    text.resize(static_cast<std::size_t>(remaining));
    text.resize(static_cast<std::size_t>(AStream->Read(text.data(), remaining)));
  }
  ADoc = nullptr;
  ADoc = ReadXMLText(text, ABaseURI);
}

void ReadXMLFile(TXMLDocument*& ADoc, const AnsiString& AFileName) {
  ADoc = nullptr;
  TStreamOwner stream(new TFileStream(AFileName, fmOpenRead | fmShareDenyWrite));
  ReadXMLFile(ADoc, stream.get(), "file://" + AFileName);
}
