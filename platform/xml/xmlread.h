// A small XML document tree and its reader (expat underneath), with the
// platform's node kinds and its reading rules.
//
// Reading rules, as the platform's reader applies them by default:
// - a text node made only of white space (blank, tab, CR, LF written as
//   such) is dropped; a text node that directly follows a start tag loses its
//   leading white space; white space written as a character reference stays;
// - comments, processing instructions and character-data sections are nodes
//   of their own kinds;
// - only the predefined entities and character references are expanded: a
//   document that declares entities is refused, and nothing outside the
//   document (DTDs, external entities) is ever loaded.
// Besides expat's own encodings (UTF-8, UTF-16, ISO-8859-1, US-ASCII), a
// document may declare any single-byte encoding that a registered decoder
// answers (RegisterDecoder).
#pragma once

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/types.h"

class TStream;

VP_EXCEPTION(EXMLReadError, Exception)

// Node kinds (NodeType values).
inline constexpr Word ELEMENT_NODE = 1;
inline constexpr Word TEXT_NODE = 3;
inline constexpr Word CDATA_SECTION_NODE = 4;
inline constexpr Word PROCESSING_INSTRUCTION_NODE = 7;
inline constexpr Word COMMENT_NODE = 8;
inline constexpr Word DOCUMENT_NODE = 9;
inline constexpr Word DOCUMENT_TYPE_NODE = 10;

// A node owns its children and frees them with itself.
class TDOMNode : public TObject {
  VP_CLASS(TDOMNode, TObject)
 public:
  ~TDOMNode() override;

  Word NodeType() const { return FNodeType; }
  // The tag name of an element, the target of a processing instruction, the
  // name of a document type, else "#text", "#cdata-section", "#comment" or
  // "#document".
  const AnsiString& NodeName() const { return FNodeName; }
  // The text of a text, character-data, comment or processing-instruction
  // node; empty for the others.
  const AnsiString& NodeValue() const { return FNodeValue; }
  TDOMNode* ParentNode() const { return FParent; }
  TDOMNode* FirstChild() const { return FFirstChild; }
  TDOMNode* LastChild() const { return FLastChild; }
  TDOMNode* NextSibling() const { return FNextSibling; }
  TDOMNode* PreviousSibling() const { return FPreviousSibling; }
  // The text of every descendant text and character-data node, in document
  // order (for such a node, its own text).
  AnsiString TextContent() const;
  // The first child whose NodeName is AName (case-sensitive), or nil.
  TDOMNode* FindNode(std::string_view AName) const;
  // Takes ownership of AChild and makes it the last child.
  void AppendChild(TDOMNode* AChild);

 protected:
  TDOMNode(Word ANodeType, AnsiString ANodeName, AnsiString ANodeValue);

 private:
  void CollectText(AnsiString& AResult) const;

  Word FNodeType;
  AnsiString FNodeName;
  AnsiString FNodeValue;
  TDOMNode* FParent = nullptr;
  TDOMNode* FFirstChild = nullptr;
  TDOMNode* FLastChild = nullptr;
  TDOMNode* FNextSibling = nullptr;
  TDOMNode* FPreviousSibling = nullptr;
};

class TDOMElement : public TDOMNode {
  VP_CLASS(TDOMElement, TDOMNode)
 public:
  explicit TDOMElement(AnsiString ATagName) : TDOMNode(ELEMENT_NODE, std::move(ATagName), {}) {}
  const AnsiString& TagName() const { return NodeName(); }
  // The attribute's value; empty when absent.
  AnsiString GetAttribute(std::string_view AName) const;
  bool HasAttribute(std::string_view AName) const;
  void SetAttribute(const AnsiString& AName, const AnsiString& AValue);
  // Name and value pairs in document order.
  const std::vector<std::pair<AnsiString, AnsiString>>& Attributes() const { return FAttributes; }

 private:
  std::vector<std::pair<AnsiString, AnsiString>> FAttributes;
};

class TDOMText : public TDOMNode {
  VP_CLASS(TDOMText, TDOMNode)
 public:
  explicit TDOMText(AnsiString AData) : TDOMNode(TEXT_NODE, "#text", std::move(AData)) {}

 protected:
  TDOMText(Word ANodeType, AnsiString ANodeName, AnsiString AData)
      : TDOMNode(ANodeType, std::move(ANodeName), std::move(AData)) {}
};

class TDOMCDATASection : public TDOMText {
  VP_CLASS(TDOMCDATASection, TDOMText)
 public:
  explicit TDOMCDATASection(AnsiString AData)
      : TDOMText(CDATA_SECTION_NODE, "#cdata-section", std::move(AData)) {}
};

class TDOMComment : public TDOMNode {
  VP_CLASS(TDOMComment, TDOMNode)
 public:
  explicit TDOMComment(AnsiString AData) : TDOMNode(COMMENT_NODE, "#comment", std::move(AData)) {}
};

class TDOMProcessingInstruction : public TDOMNode {
  VP_CLASS(TDOMProcessingInstruction, TDOMNode)
 public:
  TDOMProcessingInstruction(AnsiString ATarget, AnsiString AData)
      : TDOMNode(PROCESSING_INSTRUCTION_NODE, std::move(ATarget), std::move(AData)) {}
};

class TDOMDocumentType : public TDOMNode {
  VP_CLASS(TDOMDocumentType, TDOMNode)
 public:
  explicit TDOMDocumentType(AnsiString AName) : TDOMNode(DOCUMENT_TYPE_NODE, std::move(AName), {}) {}
};

class TXMLDocument : public TDOMNode {
  VP_CLASS(TXMLDocument, TDOMNode)
 public:
  TXMLDocument() : TDOMNode(DOCUMENT_NODE, "#document", {}) {}
  // The root element, or nil.
  TDOMElement* DocumentElement() const;
};

// A single-byte decoder: the Unicode character of each byte, -1 for a byte
// that has none (a document holding it is malformed).
struct TDecoder {
  std::array<Integer, 256> Map{};
};
// Answers whether it decodes the encoding named AEncoding (as the document
// declares it) and fills ADecoder when it does.
using TGetDecoderProc = bool (*)(const AnsiString& AEncoding, TDecoder& ADecoder);
// Decoders are asked in the order of registration, for names that the
// reader does not know itself.  Registering the same procedure again does
// nothing.
void RegisterDecoder(TGetDecoderProc AProc);

// Documents nested deeper than this are refused.
inline constexpr Integer MaxXMLDepth = 4096;

// Parse errors raise EXMLReadError "In '<ABaseURI>' (line L pos P): <reason>".
TXMLDocument* ReadXMLText(std::string_view AText, const AnsiString& ABaseURI = "stream:");
// The rest of the stream from its position.
void ReadXMLFile(TXMLDocument*& ADoc, TStream* AStream, const AnsiString& ABaseURI = "stream:");
// A file by name (its file: address is the base URI of messages); a file that
// cannot be opened raises the stream's error.
void ReadXMLFile(TXMLDocument*& ADoc, const AnsiString& AFileName);
