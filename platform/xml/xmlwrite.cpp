#include "platform/xml/xmlwrite.h"

#include <utility>
#include <vector>

#include "platform/classes/streams.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/unicode.h"

namespace {

// Raises EConvertError for a character XML does not allow (controls other
// than tab, line feed and carriage return, U+FFFE, U+FFFF) or bytes that
// are no UTF-8: a file with one could not be read back.
void CheckChars(std::string_view AText) {
  const char* p = AText.data();
  const char* end = p + AText.size();
  while (p < end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') RaiseNew<EConvertError>(RtlMsg::SXMLIllegalChar);
      ++p;
      continue;
    }
    const char* start = p;
    const char32_t cp = Utf8Decode(p, end);
    if ((cp == 0xFFFD && p - start == 1) || cp == 0xFFFE || cp == 0xFFFF)
      RaiseNew<EConvertError>(RtlMsg::SXMLIllegalChar);
  }
}

bool IsTextKind(const TDOMNode* ANode) {
  return ANode && (ANode->NodeType() == TEXT_NODE || ANode->NodeType() == CDATA_SECTION_NODE);
}

class TXMLWriter {
 public:
  AnsiString Out;

  void WriteDocument(const TDOMDocument* ADoc) {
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

  void Text(const AnsiString& AText) {
    CheckChars(AText);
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

  void AttrValue(const AnsiString& AText) {
    CheckChars(AText);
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

  void Attribute(const AnsiString& AName, const AnsiString& AValue) {
    Out += ' ';
    Out += AName;
    Out += "=\"";
    AttrValue(AValue);
    Out += '"';
  }

  const AnsiString* Bound(const AnsiString& APrefix) const {
    for (auto it = FScope.rbegin(); it != FScope.rend(); ++it)
      if (it->first == APrefix) return &it->second;
    return nullptr;
  }

  // Declares APrefix as AURI unless it is bound so already.
  void Declare(const AnsiString& APrefix, const AnsiString& AURI) {
    const AnsiString* bound = Bound(APrefix);
    if (bound ? *bound == AURI : AURI.empty()) return;
    FScope.emplace_back(APrefix, AURI);
    Attribute(APrefix.empty() ? AnsiString("xmlns") : "xmlns:" + APrefix, AURI);
  }

  void StartTag(const TDOMElement* AElement) {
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
    if (AElement->IsNamespaced()) Declare(AElement->Prefix(), AElement->NamespaceURI());
    for (std::size_t i = 0; i < count; ++i) {
      const TDOMAttr* attr = AElement->AttributeAt(i);
      if (attr->IsNamespaced() && !attr->Prefix().empty() && attr->Prefix() != "xmlns" && attr->Prefix() != "xml")
        Declare(attr->Prefix(), attr->NamespaceURI());
    }
    for (std::size_t i = 0; i < count; ++i) {
      const TDOMAttr* attr = AElement->AttributeAt(i);
      Attribute(attr->Name(), attr->Value());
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
        Text(ANode->NodeValue());
        return nullptr;
      case CDATA_SECTION_NODE: {
        if (!AInside) Indent(ADepth);
        const AnsiString data = ANode->NodeValue();
        CheckChars(data);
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
      case COMMENT_NODE:
        CheckChars(ANode->NodeValue());
        if (!AInside) Indent(ADepth);
        Out += "<!--";
        Out += ANode->NodeValue();
        Out += "-->";
        return nullptr;
      case PROCESSING_INSTRUCTION_NODE: {
        if (!AInside) Indent(ADepth);
        Out += "<?";
        Out += ANode->NodeName();
        const AnsiString data = ANode->NodeValue();
        CheckChars(data);
        if (!data.empty()) {
          Out += ' ';
          Out += data;
        }
        Out += "?>";
        return nullptr;
      }
      case ENTITY_REFERENCE_NODE:
        Out += '&';
        Out += ANode->NodeName();
        Out += ';';
        return nullptr;
      case DOCUMENT_TYPE_NODE: {
        if (!AInside) Indent(ADepth);
        const auto* type = static_cast<const TDOMDocumentType*>(ANode);
        Out += "<!DOCTYPE ";
        Out += type->Name();
        if (!type->PublicID().empty()) {
          Out += " PUBLIC \"" + type->PublicID() + "\" \"" + type->SystemID() + '"';
        } else if (!type->SystemID().empty()) {
          Out += " SYSTEM \"" + type->SystemID() + '"';
        }
        if (!type->InternalSubset().empty()) Out += " [" + type->InternalSubset() + ']';
        Out += '>';
        return nullptr;
      }
      case ATTRIBUTE_NODE:
        Attribute(ANode->NodeName(), ANode->NodeValue());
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
