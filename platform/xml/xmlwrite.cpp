#include "platform/xml/xmlwrite.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/classes/streams.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

namespace {

// What cannot be written as it is raises EConvertError naming the node: a
// file that held it could not be read back, or would read back otherwise
// (a comment's "--", a processing instruction's "?>" would end them, and
// what follows would be read as markup).

// Whether the text holds only characters XML allows (no controls but tab,
// line feed and carriage return, no U+FFFE, U+FFFF, no bytes that are no
// UTF-8).
bool AllowedChars(std::string_view AText) {
  const char* p = AText.data();
  const char* end = p + AText.size();
  while (p < end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
      ++p;
      continue;
    }
    const char* start = p;
    const char32_t cp = Utf8Decode(p, end);
    if ((cp == 0xFFFD && p - start == 1) || cp == 0xFFFE || cp == 0xFFFF) return false;
  }
  return true;
}

// Where a node without a name of its own is: " of element "x"", " of the
// document", or nothing.
AnsiString Within(const TDOMNode* ANode) {
  const TDOMNode* parent = ANode->NodeType() == ATTRIBUTE_NODE
                               ? static_cast<const TDOMAttr*>(ANode)->OwnerElement()
                               : ANode->ParentNode();
  if (!parent) return {};
  if (parent->NodeType() == ELEMENT_NODE) return " of element \"" + parent->NodeName() + '"';
  if (parent->NodeType() == DOCUMENT_NODE) return " of the document";
  return {};
}

// The node as an error names it.
AnsiString Described(const TDOMNode* ANode) {
  const AnsiString quoted = '"' + ANode->NodeName() + '"';
  switch (ANode->NodeType()) {
    case ELEMENT_NODE: return "element " + quoted;
    case ATTRIBUTE_NODE: return "attribute " + quoted + Within(ANode);
    case TEXT_NODE: return "the text" + Within(ANode);
    case CDATA_SECTION_NODE: return "a CDATA section" + Within(ANode);
    case COMMENT_NODE: return "a comment" + Within(ANode);
    case PROCESSING_INSTRUCTION_NODE: return "processing instruction " + quoted;
    case ENTITY_REFERENCE_NODE: return "entity reference " + quoted;
    case DOCUMENT_TYPE_NODE: return "document type " + quoted;
    case DOCUMENT_NODE: return "the document";
    default: return "a node";
  }
}

// ADescription with its first letter in upper case.
AnsiString UpperFirst(AnsiString ADescription) {
  if (!ADescription.empty() && ADescription[0] >= 'a' && ADescription[0] <= 'z') ADescription[0] -= 'a' - 'A';
  return ADescription;
}

[[noreturn]] void Refuse(const AnsiString& AMessage) { RaiseNew<EConvertError>(AMessage); }

void CheckChars(std::string_view AText, const TDOMNode* ANode) {
  if (!AllowedChars(AText)) Refuse(AnsiString(RtlMsg::SXMLIllegalChar) + " in " + Described(ANode));
}

void CheckName(const AnsiString& AName, const TDOMNode* ANode) {
  if (!IsXmlName(AName)) Refuse("Invalid XML name of " + Described(ANode));
}

// A version as the XML declaration writes it: "1." and digits.
bool IsVersionNum(std::string_view AVersion) {
  if (AVersion.size() < 3 || AVersion.substr(0, 2) != "1.") return false;
  return std::all_of(AVersion.begin() + 2, AVersion.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A public identifier's characters (XML 1.0, PubidChar).
bool IsPubidText(std::string_view AText) {
  return std::all_of(AText.begin(), AText.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view(" \r\n-'()+,./:=?;!*#@$_%").find(c) != std::string_view::npos;
  });
}

bool IsTextKind(const TDOMNode* ANode) {
  return ANode && (ANode->NodeType() == TEXT_NODE || ANode->NodeType() == CDATA_SECTION_NODE);
}

class TXMLWriter {
 public:
  AnsiString Out;

  void WriteDocument(const TDOMDocument* ADoc) {
    if (!IsVersionNum(ADoc->XMLVersion())) Refuse("Invalid XML version \"" + ADoc->XMLVersion() + "\" of the document");
    Out += "<?xml version=\"";
    Out += ADoc->XMLVersion();
    Out += "\" encoding=\"utf-8\"";
    if (ADoc->XMLStandalone()) Out += " standalone=\"yes\"";
    Out += "?>";
    for (const TDOMNode* child = ADoc->FirstChild(); child; child = child->NextSibling()) WriteTree(child, 0, false);
    Out += '\n';
  }

  // ATop and its subtree at ADepth; AInside: its parent's children follow
  // each other without line breaks.
  void WriteTree(const TDOMNode* ATop, int ADepth, bool AInside) {
    const TDOMNode* node = ATop;
    int depth = ADepth;
    bool inside = AInside;
    for (;;) {
      const std::size_t scope = FScope.size();
      if (const TDOMNode* first = WriteOpen(node, depth, inside)) {
        FOpen.push_back({node, depth, inside, scope});
        inside = IsTextKind(first);
        if (node->NodeType() != DOCUMENT_FRAGMENT_NODE) ++depth;
        node = first;
        continue;
      }
      for (;;) {
        if (node == ATop) return;
        if (const TDOMNode* next = node->NextSibling()) {
          node = next;
          break;
        }
        const TOpen open = FOpen.back();
        FOpen.pop_back();
        node = open.Node;
        depth = open.Depth;
        inside = open.Inside;
        FScope.resize(open.ScopeSize);
        if (node->NodeType() == ELEMENT_NODE) {
          if (!IsTextKind(node->LastChild())) Indent(depth);
          Out += "</";
          Out += node->NodeName();
          Out += '>';
        }
      }
    }
  }

 private:
  struct TOpen {
    const TDOMNode* Node;
    int Depth;
    bool Inside;
    std::size_t ScopeSize;
  };

  void Indent(int ADepth) {
    Out += '\n';
    Out.append(static_cast<std::size_t>(ADepth) * 2, ' ');
  }

  void Text(const AnsiString& AText, const TDOMNode* ANode) {
    CheckChars(AText, ANode);
    for (std::size_t i = 0; i < AText.size(); ++i) {
      const char c = AText[i];
      switch (c) {
        case '&': Out += "&amp;"; break;
        case '<': Out += "&lt;"; break;
        case '>': Out += "&gt;"; break;
        case '\r':
          Out += '\n';
          if (i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
          break;
        default: Out += c;
      }
    }
  }

  void AttrValue(const AnsiString& AText, const TDOMNode* ANode) {
    CheckChars(AText, ANode);
    for (const char c : AText) {
      switch (c) {
        case '&': Out += "&amp;"; break;
        case '<': Out += "&lt;"; break;
        case '>': Out += "&gt;"; break;
        case '"': Out += "&quot;"; break;
        case '\t': Out += "&#x9;"; break;
        case '\n': Out += "&#xA;"; break;
        case '\r': Out += "&#xD;"; break;
        default: Out += c;
      }
    }
  }

  // AAttr: the attribute written, nil for a namespace declaration the
  // writer adds (of AElement).
  void Attribute(const AnsiString& AName, const AnsiString& AValue, const TDOMNode* AAttr) {
    if (AAttr) CheckName(AName, AAttr);
    Out += ' ';
    Out += AName;
    Out += "=\"";
    AttrValue(AValue, AAttr);
    Out += '"';
  }

  const AnsiString* Bound(const AnsiString& APrefix) const {
    for (auto it = FScope.rbegin(); it != FScope.rend(); ++it)
      if (it->first == APrefix) return &it->second;
    return nullptr;
  }

  // Declares APrefix as AURI unless it is bound so already; ANode is the
  // node that needs it.
  void Declare(const AnsiString& APrefix, const AnsiString& AURI, const TDOMNode* ANode) {
    const AnsiString* bound = Bound(APrefix);
    if (bound ? *bound == AURI : AURI.empty()) return;
    FScope.emplace_back(APrefix, AURI);
    if (!AllowedChars(AURI)) Refuse(AnsiString(RtlMsg::SXMLIllegalChar) + " in the namespace of " + Described(ANode));
    // The XML namespace is bound to "xml" alone, and the xmlns namespace
    // and prefix are never declared: readers refuse such a declaration.
    if (APrefix == "xmlns" || AURI == "http://www.w3.org/2000/xmlns/" ||
        (APrefix == "xml") != (AURI == "http://www.w3.org/XML/1998/namespace"))
      Refuse(UpperFirst(Described(ANode)) + " cannot bind " +
             (APrefix.empty() ? AnsiString("the default namespace") : "prefix \"" + APrefix + '"') + " to \"" + AURI +
             "\", a reserved prefix or namespace");
    Attribute(APrefix.empty() ? AnsiString("xmlns") : "xmlns:" + APrefix, AURI, nullptr);
  }

  void StartTag(const TDOMElement* AElement) {
    CheckName(AElement->NodeName(), AElement);
    Out += '<';
    Out += AElement->NodeName();
    const std::size_t count = AElement->AttributeCount();
    // Declarations written as attributes are in scope first.
    for (std::size_t i = 0; i < count; ++i) {
      const TDOMAttr* attr = AElement->AttributeAt(i);
      const AnsiString name = attr->Name();
      if (name == "xmlns") FScope.emplace_back("", attr->Value());
      else if (name.rfind("xmlns:", 0) == 0) FScope.emplace_back(name.substr(6), attr->Value());
    }
    if (AElement->IsNamespaced()) Declare(AElement->Prefix(), AElement->NamespaceURI(), AElement);
    for (std::size_t i = 0; i < count; ++i) {
      const TDOMAttr* attr = AElement->AttributeAt(i);
      if (attr->IsNamespaced() && !attr->Prefix().empty() && attr->Prefix() != "xmlns" && attr->Prefix() != "xml")
        Declare(attr->Prefix(), attr->NamespaceURI(), attr);
    }
    for (std::size_t i = 0; i < count; ++i) {
      const TDOMAttr* attr = AElement->AttributeAt(i);
      Attribute(attr->Name(), attr->Value(), attr);
    }
  }

  // Writes the node (an element: its start tag); the first child when its
  // children come next.
  const TDOMNode* WriteOpen(const TDOMNode* ANode, int ADepth, bool AInside) {
    switch (ANode->NodeType()) {
      case ELEMENT_NODE: {
        if (!AInside) Indent(ADepth);
        const std::size_t scope = FScope.size();
        StartTag(static_cast<const TDOMElement*>(ANode));
        if (const TDOMNode* first = ANode->FirstChild()) {
          // The declarations of the start tag are the children's scope.
          Out += '>';
          return first;
        }
        FScope.resize(scope);
        Out += "/>";
        return nullptr;
      }
      case TEXT_NODE:
        Text(ANode->NodeValue(), ANode);
        return nullptr;
      case CDATA_SECTION_NODE: {
        if (!AInside) Indent(ADepth);
        const AnsiString data = ANode->NodeValue();
        CheckChars(data, ANode);
        // "]]>" ends a section: it is split over two, as the platform's
        // writer does, and reads back as the same text.
        Out += "<![CDATA[";
        for (std::size_t start = 0;;) {
          const std::size_t end = data.find("]]>", start);
          if (end == AnsiString::npos) {
            Out.append(data, start);
            break;
          }
          Out.append(data, start, end + 2 - start);
          Out += "]]><![CDATA[";
          start = end + 2;
        }
        Out += "]]>";
        return nullptr;
      }
      case COMMENT_NODE: {
        const AnsiString data = ANode->NodeValue();
        CheckChars(data, ANode);
        // XML has no escape in a comment: "--" or a last "-" would end it.
        if (data.find("--") != AnsiString::npos || (!data.empty() && data.back() == '-'))
          Refuse(UpperFirst(Described(ANode)) + " cannot hold \"--\" or end with \"-\"");
        if (!AInside) Indent(ADepth);
        Out += "<!--";
        Out += data;
        Out += "-->";
        return nullptr;
      }
      case PROCESSING_INSTRUCTION_NODE: {
        const AnsiString target = ANode->NodeName();
        CheckName(target, ANode);
        // "xml" in any case is the declaration's, and "?>" would end the
        // instruction: neither has an escape.
        if (SameText(target, "xml")) Refuse(UpperFirst(Described(ANode)) + " has a reserved target");
        const AnsiString data = ANode->NodeValue();
        CheckChars(data, ANode);
        if (data.find("?>") != AnsiString::npos) Refuse(UpperFirst(Described(ANode)) + " cannot hold \"?>\"");
        if (!AInside) Indent(ADepth);
        Out += "<?";
        Out += target;
        if (!data.empty()) {
          Out += ' ';
          Out += data;
        }
        Out += "?>";
        return nullptr;
      }
      case ENTITY_REFERENCE_NODE:
        CheckName(ANode->NodeName(), ANode);
        Out += '&';
        Out += ANode->NodeName();
        Out += ';';
        return nullptr;
      case DOCUMENT_TYPE_NODE: {
        if (!AInside) Indent(ADepth);
        const auto* type = static_cast<const TDOMDocumentType*>(ANode);
        CheckName(type->Name(), ANode);
        if (!IsPubidText(type->PublicID()))
          Refuse("Invalid character in the public identifier of " + Described(ANode));
        CheckChars(type->SystemID(), ANode);
        // A system identifier is quoted with the quote it does not hold.
        const bool apostrophes = type->SystemID().find('"') != AnsiString::npos;
        if (apostrophes && type->SystemID().find('\'') != AnsiString::npos)
          Refuse("The system identifier of " + Described(ANode) + " holds both quotes");
        const char quote = apostrophes ? '\'' : '"';
        Out += "<!DOCTYPE ";
        Out += type->Name();
        if (!type->PublicID().empty()) {
          Out += " PUBLIC \"" + type->PublicID() + "\" " + quote + type->SystemID() + quote;
        } else if (!type->SystemID().empty()) {
          Out += " SYSTEM " + AnsiString(1, quote) + type->SystemID() + quote;
        }
        if (!type->InternalSubset().empty()) Out += " [" + type->InternalSubset() + ']';
        Out += '>';
        return nullptr;
      }
      case ATTRIBUTE_NODE:
        Attribute(ANode->NodeName(), ANode->NodeValue(), ANode);
        return nullptr;
      case DOCUMENT_FRAGMENT_NODE:
        return ANode->FirstChild();
      default:
        return nullptr;
    }
  }

  std::vector<TOpen> FOpen;
  std::vector<std::pair<AnsiString, AnsiString>> FScope;
};

void SaveText(const AnsiString& AText, TStream* AStream) {
  if (!AText.empty()) AStream->WriteBuffer(AText.data(), static_cast<Int64>(AText.size()));
}

void SaveText(const AnsiString& AText, const AnsiString& AFileName) {
  TStreamOwner stream(new TFileStream(AFileName, fmCreate));
  SaveText(AText, stream.get());
}

}  // namespace

AnsiString WriteXMLText(const TDOMNode* ANode) {
  TXMLWriter writer;
  if (ANode->NodeType() == DOCUMENT_NODE)
    writer.WriteDocument(static_cast<const TDOMDocument*>(ANode));
  else
    writer.WriteTree(ANode, 0, false);
  return std::move(writer.Out);
}

void WriteXMLFile(const TDOMDocument* ADoc, const AnsiString& AFileName) { SaveText(WriteXMLText(ADoc), AFileName); }
void WriteXMLFile(const TDOMDocument* ADoc, TStream* AStream) { SaveText(WriteXMLText(ADoc), AStream); }
void WriteXML(const TDOMNode* ANode, const AnsiString& AFileName) { SaveText(WriteXMLText(ANode), AFileName); }
void WriteXML(const TDOMNode* ANode, TStream* AStream) { SaveText(WriteXMLText(ANode), AStream); }
