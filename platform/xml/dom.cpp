#include "platform/xml/dom.h"

#include <algorithm>
#include <unordered_map>

#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

VP_IMPLEMENT_CLASS(EDOMError)
VP_IMPLEMENT_CLASS(EDOMIndexSize)
VP_IMPLEMENT_CLASS(EDOMHierarchyRequest)
VP_IMPLEMENT_CLASS(EDOMWrongDocument)
VP_IMPLEMENT_CLASS(EDOMNotFound)
VP_IMPLEMENT_CLASS(EDOMNotSupported)
VP_IMPLEMENT_CLASS(EDOMInUseAttribute)
VP_IMPLEMENT_CLASS(EDOMInvalidState)
VP_IMPLEMENT_CLASS(EDOMSyntax)
VP_IMPLEMENT_CLASS(EDOMInvalidModification)
VP_IMPLEMENT_CLASS(EDOMNamespace)
VP_IMPLEMENT_CLASS(EDOMInvalidAccess)
VP_IMPLEMENT_CLASS(TDOMNode)
VP_IMPLEMENT_CLASS(TDOMNode_WithChildren)
VP_IMPLEMENT_CLASS(TDOMNode_TopLevel)
VP_IMPLEMENT_CLASS(TDOMNode_NS)
VP_IMPLEMENT_CLASS(TDOMAttr)
VP_IMPLEMENT_CLASS(TDOMNamedNodeMap)
VP_IMPLEMENT_CLASS(TDOMElement)
VP_IMPLEMENT_CLASS(TDOMCharacterData)
VP_IMPLEMENT_CLASS(TDOMText)
VP_IMPLEMENT_CLASS(TDOMCDATASection)
VP_IMPLEMENT_CLASS(TDOMComment)
VP_IMPLEMENT_CLASS(TDOMProcessingInstruction)
VP_IMPLEMENT_CLASS(TDOMNotation)
VP_IMPLEMENT_CLASS(TDOMEntity)
VP_IMPLEMENT_CLASS(TDOMEntityReference)
VP_IMPLEMENT_CLASS(TDOMDocumentType)
VP_IMPLEMENT_CLASS(TDOMDocumentFragment)
VP_IMPLEMENT_CLASS(TDOMNodeList)
VP_IMPLEMENT_CLASS(TDOMElementList)
VP_IMPLEMENT_CLASS(TDOMImplementation)
VP_IMPLEMENT_CLASS(TDOMDocument)
VP_IMPLEMENT_CLASS(TXMLDocument)

namespace {

[[noreturn]] void RaiseDOM(TClass AClass, const char* AWhere) {
  auto* error = static_cast<Exception*>(AClass->NewInstance());
  error->SetMessage(AnsiString(AClass->ClassName) + " in " + AWhere);
  Raise(error);
}

// Whether a qualified name may be in namespace AURI: a prefix needs a
// namespace, "xml" is bound to the XML namespace alone, and "xmlns" (the
// attribute, or the prefix) to the xmlns namespace alone, which holds no
// element.
bool NamespaceAllows(const AnsiString& AURI, const AnsiString& AName, bool AAttribute) {
  const std::size_t colon = AName.find(':');
  const AnsiString prefix = colon == AnsiString::npos ? AnsiString() : AName.substr(0, colon);
  const bool xmlnsName = AName == "xmlns" || prefix == "xmlns";
  return !((!prefix.empty() && AURI.empty()) || (prefix == "xml" && AURI != "http://www.w3.org/XML/1998/namespace") ||
           (AAttribute && xmlnsName != (AURI == "http://www.w3.org/2000/xmlns/")) ||
           (!AAttribute && (prefix == "xmlns" || AURI == "http://www.w3.org/2000/xmlns/")));
}

// The next node of a walk over the subtree below ARoot, in document order
// (nil after the last); AChildren false skips the children of ANode.
TDOMNode* NextInSubtree(const TDOMNode* ARoot, TDOMNode* ANode, bool AChildren = true) {
  if (AChildren)
    if (TDOMNode* child = ANode->FirstChild()) return child;
  while (ANode != ARoot) {
    if (TDOMNode* next = ANode->NextSibling()) return next;
    ANode = ANode->ParentNode();
  }
  return nullptr;
}

// The offsets of a text in UTF-16 code units.
UnicodeString Units(const AnsiString& AText) { return Utf8ToUtf16(AText); }

bool IsNameStart(char32_t C) {
  return C == ':' || C == '_' || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= 0xC0 && C <= 0xD6) ||
         (C >= 0xD8 && C <= 0xF6) || (C >= 0xF8 && C <= 0x2FF) || (C >= 0x370 && C <= 0x37D) ||
         (C >= 0x37F && C <= 0x1FFF) || (C >= 0x200C && C <= 0x200D) || (C >= 0x2070 && C <= 0x218F) ||
         (C >= 0x2C00 && C <= 0x2FEF) || (C >= 0x3001 && C <= 0xD7FF) || (C >= 0xF900 && C <= 0xFDCF) ||
         (C >= 0xFDF0 && C <= 0xFFFD) || (C >= 0x10000 && C <= 0xEFFFF);
}

bool IsNameChar(char32_t C) {
  return IsNameStart(C) || C == '-' || C == '.' || (C >= '0' && C <= '9') || C == 0xB7 ||
         (C >= 0x300 && C <= 0x36F) || (C >= 0x203F && C <= 0x2040);
}

AnsiString NamespaceOfPrefix(const TDOMNode* ANode, const AnsiString& APrefix);

}  // namespace

bool IsXmlName(std::string_view AName) {
  if (AName.empty()) return false;
  const char* p = AName.data();
  const char* end = p + AName.size();
  bool first = true;
  while (p < end) {
    const char* start = p;
    const char32_t c = Utf8Decode(p, end);
    if (c == 0xFFFD && p - start == 1) return false;
    if (first ? !IsNameStart(c) : !IsNameChar(c)) return false;
    first = false;
  }
  return true;
}

bool IsXmlQualifiedName(std::string_view AName) {
  if (!IsXmlName(AName)) return false;
  const std::size_t colon = AName.find(':');
  if (colon == std::string_view::npos) return true;
  return colon > 0 && colon + 1 < AName.size() && AName.find(':', colon + 1) == std::string_view::npos &&
         IsXmlName(AName.substr(colon + 1));
}

// --- TDOMNode ------------------------------------------------------------------------

void TDOMNode_TopLevel::SetXMLVersion(const AnsiString& AVersion) {
  if (AVersion != "1.0" && AVersion != "1.1") RaiseDOM(EDOMNotSupported::StaticClass(), "XMLDocument.SetXMLVersion");
  FXMLVersion = AVersion;
}

TDOMNode::TDOMNode(TDOMDocument* AOwner) : FOwnerDocument(AOwner) {}

void TDOMNode::RaiseError(TClass AClass, const char* AWhere) const { RaiseDOM(AClass, AWhere); }

namespace vp_detail {
// The document whose lists and nodes a node uses: its owner, or itself.
TDOMDocument* DocumentOf(TDOMNode* ANode) {
  if (ANode->OwnerDocument()) return ANode->OwnerDocument();
  return ANode->Is<TDOMDocument>() ? static_cast<TDOMDocument*>(ANode) : nullptr;
}
}  // namespace vp_detail

using vp_detail::DocumentOf;

void TDOMNode::BeforeDestruction() {
  TDOMDocument* doc = FOwnerDocument;
  if (doc && doc->FDestroying) return;  // the document frees every node
  if (!FFlags.Contains(nfDestroying)) {
    // Freed on its own: out of the tree, with its whole subtree.
    if (FOwnerElement && FOwnerElement->FAttributes) {
      auto& list = FOwnerElement->FAttributes->FList;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
      FOwnerElement->FAttributes->Unindex();
      FOwnerElement = nullptr;
    }
    if (FParentNode) static_cast<TDOMNode_WithChildren*>(FParentNode)->Unlink(this);
    std::vector<TDOMNode*> below;
    std::vector<TDOMNode*> pending{this};
    while (!pending.empty()) {
      TDOMNode* node = pending.back();
      pending.pop_back();
      for (TDOMNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        below.push_back(child);
        pending.push_back(child);
      }
      if (auto* element = dynamic_cast<TDOMElement*>(node); element && element->FAttributes)
        for (TDOMNode* attr : element->FAttributes->FList) {
          below.push_back(attr);
          pending.push_back(attr);
        }
      if (auto* type = dynamic_cast<TDOMDocumentType*>(node))
        for (TDOMNamedNodeMap* map : {type->Entities(), type->Notations()})
          for (TDOMNode* item : map->FList) {
            below.push_back(item);
            pending.push_back(item);
          }
    }
    for (TDOMNode* node : below) node->FFlags.Include(nfDestroying);
    for (auto it = below.rbegin(); it != below.rend(); ++it) (*it)->Free();
  }
  if (doc) {
    doc->Release(this);
    if (FHasLists) doc->DropListsOf(this);
    ++doc->FRevision;
  }
}

void TDOMNode::SetPrefix(const AnsiString&) {}

AnsiString TDOMNode::TextContent() const {
  AnsiString result;
  for (TDOMNode* node = FirstChild(); node; node = NextInSubtree(this, node)) {
    const Word kind = node->NodeType();
    if (kind == TEXT_NODE || kind == CDATA_SECTION_NODE) result += node->NodeValue();
  }
  return result;
}

void TDOMNode::SetTextContent(const AnsiString& AValue) {}

AnsiString TDOMNode::BaseURI() const {
  const TDOMDocument* doc = DocumentOf(const_cast<TDOMNode*>(this));
  return doc ? doc->DocumentURI() : AnsiString();
}

TDOMNodeList* TDOMNode::ChildNodes() {
  TDOMDocument* doc = DocumentOf(this);
  return doc ? doc->ChildListOf(this) : nullptr;
}

TDOMNode* TDOMNode::InsertBefore(TDOMNode*, TDOMNode*) { RaiseDOM(EDOMHierarchyRequest::StaticClass(), "Node.InsertBefore"); }
TDOMNode* TDOMNode::ReplaceChild(TDOMNode*, TDOMNode*) { RaiseDOM(EDOMHierarchyRequest::StaticClass(), "Node.ReplaceChild"); }
TDOMNode* TDOMNode::DetachChild(TDOMNode*) { RaiseDOM(EDOMHierarchyRequest::StaticClass(), "Node.RemoveChild"); }

TDOMNode* TDOMNode::CloneNode(bool ADeep, TDOMDocument* ACloneOwner) const {
  if (NodeType() == DOCUMENT_NODE || (ACloneOwner && NodeType() == DOCUMENT_TYPE_NODE))
    RaiseNew<EDOMNotSupported>(Format("EDOMNotSupported in Cloning/importing of %s is not supported", {ClassName()}));
  TDOMDocument* target = ACloneOwner ? ACloneOwner : DocumentOf(const_cast<TDOMNode*>(this));
  TDOMNode* copy = CloneShallow(target);
  if (copy->Is<TDOMDocument>()) target = static_cast<TDOMDocument*>(copy);
  if (ADeep)
    if (auto* parent = dynamic_cast<TDOMNode_WithChildren*>(copy)) {
      TFreeGuard copyGuard(copy);
      parent->CloneChildrenFrom(this, target);
      copyGuard.Release();
    }
  return copy;
}

bool TDOMNode::IsSupported(const AnsiString& AFeature, const AnsiString& AVersion) const {
  return TDOMImplementation().HasFeature(AFeature, AVersion);
}

void TDOMNode::Normalize() {
  std::vector<TDOMNode*> gone;
  for (TDOMNode* node = FirstChild(); node;) {
    if (node->NodeType() == TEXT_NODE) {
      auto* text = static_cast<TDOMText*>(node);
      TDOMNode* next = node->NextSibling();
      while (next && next->NodeType() == TEXT_NODE) {
        text->AppendData(static_cast<TDOMText*>(next)->Data());
        gone.push_back(next);
        next = next->NextSibling();
      }
      if (text->Data().empty()) gone.push_back(text);
      node = next ? next : NextInSubtree(this, node, false);
      continue;
    }
    node = NextInSubtree(this, node);
  }
  for (TDOMNode* node : gone) node->Free();
}

namespace {

AnsiString NamespaceOfPrefix(const TDOMNode* ANode, const AnsiString& APrefix) {
  for (const TDOMNode* node = ANode; node; node = node->ParentNode()) {
    if (node->NodeType() == DOCUMENT_NODE) {
      // A document answers for its root; the walk up ends there.
      if (node != ANode) return {};
      node = static_cast<const TDOMDocument*>(node)->DocumentElement();
      if (!node) return {};
    }
    if (node->NodeType() != ELEMENT_NODE) continue;
    auto* element = static_cast<const TDOMElement*>(node);
    if (element->IsNamespaced() && element->Prefix() == APrefix) return element->NamespaceURI();
    const AnsiString attr = APrefix.empty() ? AnsiString("xmlns") : "xmlns:" + APrefix;
    if (element->HasAttribute(attr)) return element->GetAttribute(attr);
  }
  return {};
}

}  // namespace

AnsiString TDOMNode::LookupPrefix(const AnsiString& ANamespaceURI) const {
  if (ANamespaceURI.empty()) return {};
  for (const TDOMNode* node = this; node; node = node->ParentNode()) {
    if (node->NodeType() == DOCUMENT_NODE) {
      // A document answers for its root; the walk up ends there.
      if (node != this) return {};
      node = static_cast<const TDOMDocument*>(node)->DocumentElement();
      if (!node) return {};
    }
    if (node->NodeType() != ELEMENT_NODE) continue;
    auto* element = static_cast<const TDOMElement*>(node);
    if (element->IsNamespaced() && element->NamespaceURI() == ANamespaceURI && !element->Prefix().empty())
      return element->Prefix();
    for (std::size_t i = 0; i < element->AttributeCount(); ++i) {
      const TDOMAttr* attr = element->AttributeAt(i);
      const AnsiString name = attr->Name();
      if (name.rfind("xmlns:", 0) == 0 && attr->Value() == ANamespaceURI) return name.substr(6);
    }
  }
  return {};
}

AnsiString TDOMNode::LookupNamespaceURI(const AnsiString& APrefix) const { return NamespaceOfPrefix(this, APrefix); }

bool TDOMNode::IsDefaultNamespace(const AnsiString& ANamespaceURI) const {
  return NamespaceOfPrefix(this, "") == ANamespaceURI;
}

TDOMNode* TDOMNode::FindNode(std::string_view AName) const {
  for (TDOMNode* child = FirstChild(); child; child = child->NextSibling())
    if (child->NodeName() == AName) return child;
  return nullptr;
}

Integer TDOMNode::CompareName(const AnsiString& AName) const {
  const UnicodeString a = Units(AName);
  const UnicodeString b = Units(NodeName());
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<Integer>(a[i]) - static_cast<Integer>(b[i]);
  return static_cast<Integer>(a.size()) - static_cast<Integer>(b.size());
}

// --- TDOMNode_WithChildren -----------------------------------------------------------

void TDOMNode_WithChildren::Unlink(TDOMNode* AChild) {
  if (AChild->FPreviousSibling)
    AChild->FPreviousSibling->FNextSibling = AChild->FNextSibling;
  else
    FFirstChild = AChild->FNextSibling;
  if (AChild->FNextSibling)
    AChild->FNextSibling->FPreviousSibling = AChild->FPreviousSibling;
  else
    FLastChild = AChild->FPreviousSibling;
  AChild->FParentNode = AChild->FPreviousSibling = AChild->FNextSibling = nullptr;
  if (TDOMDocument* doc = DocumentOf(this)) ++doc->FRevision;
}

void TDOMNode_WithChildren::Link(TDOMNode* AChild, TDOMNode* ABefore) {
  AChild->FParentNode = this;
  AChild->FNextSibling = ABefore;
  AChild->FPreviousSibling = ABefore ? ABefore->FPreviousSibling : FLastChild;
  if (AChild->FPreviousSibling)
    AChild->FPreviousSibling->FNextSibling = AChild;
  else
    FFirstChild = AChild;
  if (ABefore)
    ABefore->FPreviousSibling = AChild;
  else
    FLastChild = AChild;
  if (TDOMDocument* doc = DocumentOf(this)) ++doc->FRevision;
}

void TDOMNode_WithChildren::InternalAppend(TDOMNode* ANewChild) {
  if (ANewChild->FParentNode) static_cast<TDOMNode_WithChildren*>(ANewChild->FParentNode)->Unlink(ANewChild);
  Link(ANewChild, nullptr);
}

TDOMNode* TDOMNode_WithChildren::InsertBefore(TDOMNode* ANewChild, TDOMNode* ARefChild) {
  const bool isDocument = NodeType() == DOCUMENT_NODE;
  const char* where = "NodeWC.InsertBefore";
  if (!ANewChild) RaiseDOM(EDOMHierarchyRequest::StaticClass(), where);
  TDOMDocument* doc = DocumentOf(this);
  const bool adopting = ANewChild->NodeType() == DOCUMENT_TYPE_NODE && !ANewChild->FOwnerDocument && isDocument;
  if (!adopting && ANewChild->FOwnerDocument != doc) RaiseDOM(EDOMWrongDocument::StaticClass(), where);
  if (ARefChild && ARefChild->FParentNode != this) RaiseDOM(EDOMNotFound::StaticClass(), where);
  if (ANewChild->NodeType() == DOCUMENT_FRAGMENT_NODE) {
    for (TDOMNode* child = ANewChild->FirstChild(); child; child = child->NextSibling())
      if (!AcceptsChild(child)) RaiseDOM(EDOMHierarchyRequest::StaticClass(), where);
    while (TDOMNode* child = ANewChild->FirstChild()) {
      static_cast<TDOMNode_WithChildren*>(ANewChild)->Unlink(child);
      Link(child, ARefChild);
    }
    return ANewChild;
  }
  // Only a node with children can be an ancestor.
  if (ANewChild == this || ANewChild->FirstChild())
    for (TDOMNode* up = this; up; up = up->FParentNode)
      if (up == ANewChild) RaiseDOM(EDOMHierarchyRequest::StaticClass(), "NodeWC.InsertBefore (cycle in tree)");
  if (!AcceptsChild(ANewChild))
    RaiseDOM(EDOMHierarchyRequest::StaticClass(),
             isDocument && (ANewChild->NodeType() == ELEMENT_NODE || ANewChild->NodeType() == DOCUMENT_TYPE_NODE)
                 ? "Document.InsertBefore"
                 : where);
  if (ANewChild == ARefChild) return ANewChild;
  if (adopting) {
    ANewChild->FOwnerDocument = doc;
    doc->Adopt(ANewChild);
    for (TDOMNamedNodeMap* map : {static_cast<TDOMDocumentType*>(ANewChild)->Entities(),
                                  static_cast<TDOMDocumentType*>(ANewChild)->Notations()})
      for (TDOMNode* item : map->FList) {
        item->FOwnerDocument = doc;
        doc->Adopt(item);
      }
  }
  if (ANewChild->FParentNode) static_cast<TDOMNode_WithChildren*>(ANewChild->FParentNode)->Unlink(ANewChild);
  Link(ANewChild, ARefChild);
  return ANewChild;
}

TDOMNode* TDOMNode_WithChildren::ReplaceChild(TDOMNode* ANewChild, TDOMNode* AOldChild) {
  if (!AOldChild || AOldChild->FParentNode != this) RaiseDOM(EDOMNotFound::StaticClass(), "NodeWC.InsertBefore");
  if (ANewChild == AOldChild) return AOldChild;
  InsertBefore(ANewChild, AOldChild);
  Unlink(AOldChild);
  return AOldChild;
}

TDOMNode* TDOMNode_WithChildren::DetachChild(TDOMNode* AOldChild) {
  if (!AOldChild || AOldChild->FParentNode != this) RaiseDOM(EDOMNotFound::StaticClass(), "NodeWC.RemoveChild");
  Unlink(AOldChild);
  return AOldChild;
}

void TDOMNode_WithChildren::SetTextContent(const AnsiString& AValue) {
  while (TDOMNode* child = FFirstChild) child->Free();
  if (!AValue.empty() && FOwnerDocument) Link(FOwnerDocument->NewText(AValue), nullptr);
}

void TDOMNode_WithChildren::CloneChildrenFrom(const TDOMNode* ASource, TDOMDocument* ADocument) {
  std::vector<std::pair<const TDOMNode*, TDOMNode_WithChildren*>> pending{{ASource, this}};
  while (!pending.empty()) {
    auto [source, copy] = pending.back();
    pending.pop_back();
    for (TDOMNode* child = source->FirstChild(); child; child = child->NextSibling()) {
      TDOMNode* childCopy = child->CloneShallow(ADocument);
      copy->Link(childCopy, nullptr);
      if (child->FirstChild()) pending.emplace_back(child, static_cast<TDOMNode_WithChildren*>(childCopy));
    }
  }
}

// --- Names -----------------------------------------------------------------------------

AnsiString TDOMNode_NS::LocalName() const {
  if (!IsNamespaced()) return {};
  const std::size_t colon = FName.find(':');
  return colon == AnsiString::npos ? FName : FName.substr(colon + 1);
}

AnsiString TDOMNode_NS::Prefix() const {
  if (!IsNamespaced()) return {};
  const std::size_t colon = FName.find(':');
  return colon == AnsiString::npos ? AnsiString() : FName.substr(0, colon);
}

void TDOMNode_NS::SetPrefix(const AnsiString& APrefix) {
  if (!IsNamespaced()) return;
  if (!APrefix.empty() && (!IsXmlName(APrefix) || APrefix.find(':') != AnsiString::npos))
    RaiseDOM(EDOMError::StaticClass(), "Node.SetPrefix");
  if (!APrefix.empty() && FNamespaceURI.empty()) RaiseDOM(EDOMNamespace::StaticClass(), "Node.SetPrefix");
  const AnsiString local = LocalName();
  // The new name must be one CreateElementNS or CreateAttributeNS takes in
  // this namespace (the attribute "xmlns" takes no prefix at all), or the
  // document would be written with a reserved prefix bound to another
  // namespace.
  const bool attribute = NodeType() == ATTRIBUTE_NODE;
  if (!APrefix.empty() &&
      ((attribute && FName == "xmlns") || !NamespaceAllows(FNamespaceURI, APrefix + ":" + local, attribute))) {
    auto* error = static_cast<Exception*>(EDOMNamespace::StaticClass()->NewInstance());
    error->SetMessage("EDOMNamespace in Node.SetPrefix: prefix \"" + APrefix + "\" for " +
                      (attribute ? "attribute \"" : "element \"") + FName + "\" of namespace \"" + FNamespaceURI + '"');
    Raise(error);
  }
  FName = APrefix.empty() ? local : APrefix + ":" + local;
  if (TDOMDocument* doc = DocumentOf(this)) ++doc->FRevision;
}

// --- Attributes --------------------------------------------------------------------------

bool TDOMAttr::AcceptsChild(const TDOMNode* ANode) const {
  return ANode->NodeType() == TEXT_NODE || ANode->NodeType() == ENTITY_REFERENCE_NODE;
}

TDOMNode* TDOMAttr::CloneShallow(TDOMDocument* ADocument) const {
  TDOMAttr* copy = ADocument->NewAttribute(NodeName());
  copy->CopyNameFrom(this);
  copy->FDataType = FDataType;
  // An attribute's value is always copied.
  copy->CloneChildrenFrom(this, ADocument);
  return copy;
}

void TDOMNamedNodeMap::Append(TDOMNode* ANode) {
  if (!FList.empty() && !(FList.back()->NodeName() < ANode->NodeName())) FSettled = false;
  FList.push_back(ANode);
  if (FIndexed) FIndex.emplace(ANode->NodeName(), ANode);
  Take(ANode);
}

void TDOMNamedNodeMap::Settle() const {
  if (FSettled) return;
  FSettled = true;
  Unindex();
  // Names are taken once each, not at every comparison.
  std::vector<std::pair<AnsiString, TDOMNode*>> named;
  named.reserve(FList.size());
  for (TDOMNode* node : FList) named.emplace_back(node->NodeName(), node);
  std::stable_sort(named.begin(), named.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  FList.clear();
  for (std::size_t i = 0; i < named.size(); ++i) {
    if (i > 0 && named[i].first == named[i - 1].first) {
      named[i].second->FOwnerElement = nullptr;
      continue;
    }
    FList.push_back(named[i].second);
  }
}

std::size_t TDOMNamedNodeMap::Find(const AnsiString& AName, bool& AFound) const {
  Settle();
  auto it = std::lower_bound(FList.begin(), FList.end(), AName,
                             [](const TDOMNode* ANode, const AnsiString& AKey) { return ANode->NodeName() < AKey; });
  AFound = it != FList.end() && (*it)->NodeName() == AName;
  return static_cast<std::size_t>(it - FList.begin());
}

void TDOMNamedNodeMap::BeforeDestruction() {
  if (FOwnerNode && !FOwnerNode->Destroying()) FOwnerNode->MapGone(this);
}

TDOMNode* TDOMNamedNodeMap::GetNamedItem(const AnsiString& AName) const {
  if (!FSettled) {
    if (!FIndexed) {
      FIndex.reserve(FList.size());
      for (TDOMNode* node : FList) FIndex.emplace(node->NodeName(), node);
      FIndexed = true;
    }
    const auto known = FIndex.find(AName);
    return known == FIndex.end() ? nullptr : known->second;
  }
  bool found = false;
  const std::size_t i = Find(AName, found);
  return found ? FList[i] : nullptr;
}

bool TDOMNamedNodeMap::ReadOnly() const { return FItemType != ATTRIBUTE_NODE; }

void TDOMNamedNodeMap::Take(TDOMNode* ANode) {
  if (FItemType == ATTRIBUTE_NODE) ANode->FOwnerElement = static_cast<TDOMElement*>(FOwnerNode);
}

TDOMNode* TDOMNamedNodeMap::Place(TDOMNode* AArg, const char* AWhere) {
  if (ReadOnly()) RaiseDOM(EDOMError::StaticClass(), AWhere);
  if (!AArg || AArg->NodeType() != FItemType) RaiseDOM(EDOMHierarchyRequest::StaticClass(), AWhere);
  if (AArg->FOwnerDocument != FOwnerNode->FOwnerDocument) RaiseDOM(EDOMWrongDocument::StaticClass(), AWhere);
  if (AArg->FOwnerElement) {
    if (AArg->FOwnerElement == FOwnerNode) return AArg;
    RaiseDOM(EDOMError::StaticClass(), AWhere);
  }
  bool found = false;
  const std::size_t i = Find(AArg->NodeName(), found);
  TDOMNode* replaced = nullptr;
  if (found) {
    replaced = FList[i];
    replaced->FOwnerElement = nullptr;
    FList[i] = AArg;
  } else {
    FList.insert(FList.begin() + static_cast<std::ptrdiff_t>(i), AArg);
  }
  Take(AArg);
  return replaced;
}

TDOMNode* TDOMNamedNodeMap::SetNamedItem(TDOMNode* AArg) { return Place(AArg, "NamedNodeMap.SetNamedItem"); }
TDOMNode* TDOMNamedNodeMap::SetNamedItemNS(TDOMNode* AArg) {
  if (AArg && AArg->FOwnerDocument == FOwnerNode->FOwnerDocument && AArg->NodeType() == FItemType &&
      !AArg->FOwnerElement)
    if (TDOMNode* same = GetNamedItemNS(AArg->NamespaceURI(), AArg->LocalName());
        same && same->NodeName() != AArg->NodeName()) {
      RemoveAt(static_cast<std::size_t>(std::find(FList.begin(), FList.end(), same) - FList.begin()));
      Place(AArg, "NamedNodeMap.SetNamedItemNS");
      return same;
    }
  return Place(AArg, "NamedNodeMap.SetNamedItemNS");
}

TDOMNode* TDOMNamedNodeMap::RemoveAt(std::size_t AIndex) {
  Unindex();
  TDOMNode* node = FList[AIndex];
  FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(AIndex));
  node->FOwnerElement = nullptr;
  return node;
}

TDOMNode* TDOMNamedNodeMap::RemoveNamedItem(const AnsiString& AName) {
  if (ReadOnly()) RaiseDOM(EDOMError::StaticClass(), "NamedNodeMap.RemoveNamedItem");
  bool found = false;
  const std::size_t i = Find(AName, found);
  if (!found) RaiseDOM(EDOMNotFound::StaticClass(), "NamedNodeMap.RemoveNamedItem");
  return RemoveAt(i);
}

TDOMNode* TDOMNamedNodeMap::GetNamedItemNS(const AnsiString& ANamespaceURI, const AnsiString& ALocalName) const {
  Settle();
  for (TDOMNode* node : FList) {
    auto* ns = dynamic_cast<TDOMNode_NS*>(node);
    if (ns && ns->IsNamespaced() && ns->NamespaceURI() == ANamespaceURI && ns->LocalName() == ALocalName) return node;
  }
  return nullptr;
}

TDOMNode* TDOMNamedNodeMap::RemoveNamedItemNS(const AnsiString& ANamespaceURI, const AnsiString& ALocalName) {
  if (ReadOnly()) RaiseDOM(EDOMError::StaticClass(), "NamedNodeMap.RemoveNamedItemNS");
  TDOMNode* node = GetNamedItemNS(ANamespaceURI, ALocalName);
  if (!node) RaiseDOM(EDOMNotFound::StaticClass(), "NamedNodeMap.RemoveNamedItemNS");
  return RemoveAt(static_cast<std::size_t>(std::find(FList.begin(), FList.end(), node) - FList.begin()));
}

// --- Elements ------------------------------------------------------------------------------

namespace {
// The kinds of nodes an element's content holds.
bool IsContentNode(const TDOMNode* ANode) {
  switch (ANode->NodeType()) {
    case ELEMENT_NODE:
    case TEXT_NODE:
    case CDATA_SECTION_NODE:
    case COMMENT_NODE:
    case PROCESSING_INSTRUCTION_NODE:
    case ENTITY_REFERENCE_NODE:
      return true;
    default:
      return false;
  }
}
}  // namespace

bool TDOMElement::AcceptsChild(const TDOMNode* ANode) const { return IsContentNode(ANode); }

void TDOMElement::MapGone(TDOMNamedNodeMap* AMap) {
  if (FAttributes.get() != AMap) return;
  for (TDOMNode* attr : AMap->FList) attr->FOwnerElement = nullptr;
  (void)FAttributes.release();
}

TDOMNamedNodeMap* TDOMElement::Attributes() {
  if (!FAttributes) FAttributes.reset(new TDOMNamedNodeMap(this, ATTRIBUTE_NODE));
  return FAttributes.get();
}

TDOMAttr* TDOMElement::GetAttributeNode(const AnsiString& AName) const {
  return FAttributes ? static_cast<TDOMAttr*>(FAttributes->GetNamedItem(AName)) : nullptr;
}

AnsiString TDOMElement::GetAttribute(std::string_view AName) const {
  const TDOMAttr* attr = GetAttributeNode(AnsiString(AName));
  return attr ? attr->Value() : AnsiString();
}

bool TDOMElement::HasAttribute(std::string_view AName) const { return GetAttributeNode(AnsiString(AName)) != nullptr; }

void TDOMElement::SetAttribute(const AnsiString& AName, const AnsiString& AValue) {
  if (TDOMAttr* attr = GetAttributeNode(AName)) {
    attr->SetValue(AValue);
    return;
  }
  TDOMAttr* attr = FOwnerDocument->CreateAttribute(AName);
  attr->SetValue(AValue);
  // The name is new: it goes to the end, to its place at the next read in
  // order (a script setting many names in any order costs one sort).
  Attributes()->Append(attr);
}

void TDOMElement::RemoveAttribute(const AnsiString& AName) {
  if (!FAttributes) return;
  bool found = false;
  const std::size_t i = FAttributes->Find(AName, found);
  if (found) FAttributes->RemoveAt(i);
}

TDOMAttr* TDOMElement::SetAttributeNode(TDOMAttr* ANewAttr) {
  return static_cast<TDOMAttr*>(Attributes()->Place(ANewAttr, "NamedNodeMap.SetNamedItem"));
}

TDOMAttr* TDOMElement::RemoveAttributeNode(TDOMAttr* AOldAttr) {
  if (!AOldAttr || AOldAttr->FOwnerElement != this || !FAttributes)
    RaiseDOM(EDOMNotFound::StaticClass(), "Element.RemoveAttributeNode");
  auto& list = FAttributes->FList;
  return static_cast<TDOMAttr*>(
      FAttributes->RemoveAt(static_cast<std::size_t>(std::find(list.begin(), list.end(), AOldAttr) - list.begin())));
}

TDOMNodeList* TDOMElement::GetElementsByTagName(const AnsiString& AName) {
  return FOwnerDocument->ElementsOf(this, AName, false, {});
}

TDOMAttr* TDOMElement::GetAttributeNodeNS(const AnsiString& ANamespaceURI, const AnsiString& ALocalName) const {
  return FAttributes ? static_cast<TDOMAttr*>(FAttributes->GetNamedItemNS(ANamespaceURI, ALocalName)) : nullptr;
}

AnsiString TDOMElement::GetAttributeNS(const AnsiString& ANamespaceURI, const AnsiString& ALocalName) const {
  const TDOMAttr* attr = GetAttributeNodeNS(ANamespaceURI, ALocalName);
  return attr ? attr->Value() : AnsiString();
}

bool TDOMElement::HasAttributeNS(const AnsiString& ANamespaceURI, const AnsiString& ALocalName) const {
  return GetAttributeNodeNS(ANamespaceURI, ALocalName) != nullptr;
}

void TDOMElement::SetAttributeNS(const AnsiString& ANamespaceURI, const AnsiString& AQualifiedName,
                                 const AnsiString& AValue) {
  TDOMAttr* attr = FOwnerDocument->CreateAttributeNS(ANamespaceURI, AQualifiedName);
  if (TDOMAttr* existing = GetAttributeNodeNS(ANamespaceURI, attr->LocalName())) {
    attr->Free();
    existing->SetValue(AValue);
    if (existing->NodeName() != AQualifiedName) existing->SetPrefix(AQualifiedName.substr(0, AQualifiedName.find(':')));
    return;
  }
  attr->SetValue(AValue);
  Attributes()->Place(attr, "NamedNodeMap.SetNamedItemNS");
}

void TDOMElement::RemoveAttributeNS(const AnsiString& ANamespaceURI, const AnsiString& ALocalName) {
  if (TDOMAttr* attr = GetAttributeNodeNS(ANamespaceURI, ALocalName)) RemoveAttributeNode(attr);
}

TDOMAttr* TDOMElement::SetAttributeNodeNS(TDOMAttr* ANewAttr) {
  return static_cast<TDOMAttr*>(Attributes()->SetNamedItemNS(ANewAttr));
}

TDOMNodeList* TDOMElement::GetElementsByTagNameNS(const AnsiString& ANamespaceURI, const AnsiString& ALocalName) {
  return FOwnerDocument->ElementsOf(this, ALocalName, true, ANamespaceURI);
}

TDOMNode* TDOMElement::CloneShallow(TDOMDocument* ADocument) const {
  TDOMElement* copy = ADocument->NewElement(NodeName());
  copy->CopyNameFrom(this);
  for (std::size_t i = 0; i < AttributeCount(); ++i) {
    auto* attr = static_cast<TDOMAttr*>(AttributeAt(i)->CloneShallow(ADocument));
    copy->Attributes()->FList.push_back(attr);
    attr->FOwnerElement = copy;
  }
  return copy;
}

// --- Character data ----------------------------------------------------------------------

LongWord TDOMCharacterData::Length() const { return static_cast<LongWord>(Units(FData).size()); }

AnsiString TDOMCharacterData::SubstringData(LongWord AOffset, LongWord ACount) const {
  const UnicodeString units = Units(FData);
  if (AOffset > units.size()) RaiseDOM(EDOMIndexSize::StaticClass(), "CharacterData.SubstringData");
  return Utf16ToUtf8(std::u16string_view(units).substr(AOffset, ACount));
}

void TDOMCharacterData::InsertData(LongWord AOffset, const AnsiString& AArg) {
  UnicodeString units = Units(FData);
  if (AOffset > units.size()) RaiseDOM(EDOMIndexSize::StaticClass(), "CharacterData.InsertData");
  units.insert(AOffset, Units(AArg));
  FData = Utf16ToUtf8(units);
}

void TDOMCharacterData::DeleteData(LongWord AOffset, LongWord ACount) {
  UnicodeString units = Units(FData);
  if (AOffset > units.size()) RaiseDOM(EDOMIndexSize::StaticClass(), "CharacterData.DeleteData");
  units.erase(AOffset, ACount);
  FData = Utf16ToUtf8(units);
}

void TDOMCharacterData::ReplaceData(LongWord AOffset, LongWord ACount, const AnsiString& AArg) {
  UnicodeString units = Units(FData);
  if (AOffset > units.size()) // The platform names the deletion here.
    RaiseDOM(EDOMIndexSize::StaticClass(), "CharacterData.DeleteData");
  units.replace(AOffset, ACount, Units(AArg));
  FData = Utf16ToUtf8(units);
}

TDOMText* TDOMText::SplitText(LongWord AOffset) {
  const UnicodeString units = Units(Data());
  if (AOffset > units.size()) RaiseDOM(EDOMIndexSize::StaticClass(), "Text.SplitText");
  TDOMText* rest = static_cast<TDOMText*>(CloneShallow(FOwnerDocument));
  rest->SetData(Utf16ToUtf8(std::u16string_view(units).substr(AOffset)));
  SetData(Utf16ToUtf8(std::u16string_view(units).substr(0, AOffset)));
  if (ParentNode()) static_cast<TDOMNode_WithChildren*>(ParentNode())->Link(rest, NextSibling());
  return rest;
}

TDOMNode* TDOMText::CloneShallow(TDOMDocument* ADocument) const { return ADocument->NewText(Data()); }
TDOMNode* TDOMCDATASection::CloneShallow(TDOMDocument* ADocument) const { return ADocument->NewCDATASection(Data()); }
TDOMNode* TDOMComment::CloneShallow(TDOMDocument* ADocument) const { return ADocument->NewComment(Data()); }
TDOMNode* TDOMProcessingInstruction::CloneShallow(TDOMDocument* ADocument) const {
  return ADocument->NewProcessingInstruction(FTarget, FData);
}

// --- Document type and its declarations ----------------------------------------------------

TDOMNode* TDOMNotation::CloneShallow(TDOMDocument* ADocument) const {
  return ADocument->Own(new TDOMNotation(ADocument, FName, FPublicID, FSystemID));
}

bool TDOMEntity::AcceptsChild(const TDOMNode* ANode) const { return ANode->NodeType() != ATTRIBUTE_NODE; }

TDOMNode* TDOMEntity::CloneShallow(TDOMDocument* ADocument) const {
  auto* copy = ADocument->Own(new TDOMEntity(ADocument, FName));
  copy->FPublicID = FPublicID;
  copy->FSystemID = FSystemID;
  copy->FNotationName = FNotationName;
  return copy;
}

TDOMNode* TDOMEntityReference::CloneShallow(TDOMDocument* ADocument) const {
  return ADocument->Own(new TDOMEntityReference(ADocument, FName));
}

TDOMEntity* TDOMDocumentType::AddEntity(const AnsiString& AName, const AnsiString& APublicID,
                                        const AnsiString& ASystemID, const AnsiString& ANotationName) {
  auto* entity = new TDOMEntity(FOwnerDocument, AName);
  if (FOwnerDocument) FOwnerDocument->Adopt(entity);
  entity->FPublicID = APublicID;
  entity->FSystemID = ASystemID;
  entity->FNotationName = ANotationName;
  Entities()->Append(entity);
  return entity;
}

void TDOMDocumentType::AddNotation(const AnsiString& AName, const AnsiString& APublicID, const AnsiString& ASystemID) {
  auto* notation = new TDOMNotation(FOwnerDocument, AName, APublicID, ASystemID);
  if (FOwnerDocument) FOwnerDocument->Adopt(notation);
  Notations()->Append(notation);
}

void TDOMDocumentType::MapGone(TDOMNamedNodeMap* AMap) {
  if (FEntities.get() == AMap) (void)FEntities.release();
  if (FNotations.get() == AMap) (void)FNotations.release();
}

TDOMNode* TDOMDocumentType::CloneShallow(TDOMDocument* ADocument) const {
  auto* copy = ADocument->NewDocumentType(FName, FPublicID, FSystemID);
  copy->FInternalSubset = FInternalSubset;
  for (const TOwned<TDOMNamedNodeMap>* map : {&FEntities, &FNotations}) {
    if (!*map) continue;
    TDOMNamedNodeMap* target = map == &FEntities ? copy->Entities() : copy->Notations();
    (*map)->Settle();
    for (TDOMNode* item : (*map)->FList) target->FList.push_back(item->CloneNode(true, ADocument));
  }
  return copy;
}

TDOMNode* TDOMDocumentFragment::CloneShallow(TDOMDocument* ADocument) const {
  return ADocument->CreateDocumentFragment();
}

bool TDOMDocumentFragment::AcceptsChild(const TDOMNode* ANode) const { return IsContentNode(ANode); }

// --- Node lists --------------------------------------------------------------------------------

void TDOMNodeList::BeforeDestruction() {
  if (FDocument && !FDocument->FDestroying) FDocument->ListGone(this);
}

void TDOMNodeList::Refresh() const {
  if (FCachedRevision == FDocument->FRevision && FCached) return;
  FItems.clear();
  Collect(FItems);
  FCachedRevision = FDocument->FRevision;
  FCached = true;
}

LongWord TDOMNodeList::Count() const {
  if (!FNode) return 0;
  Refresh();
  return static_cast<LongWord>(FItems.size());
}

TDOMNode* TDOMNodeList::Item(LongWord AIndex) const {
  if (!FNode) return nullptr;
  Refresh();
  return AIndex < FItems.size() ? FItems[AIndex] : nullptr;
}

void TDOMNodeList::Collect(std::vector<TDOMNode*>& AOut) const {
  for (TDOMNode* child = FNode->FirstChild(); child; child = child->NextSibling()) AOut.push_back(child);
}

void TDOMElementList::Collect(std::vector<TDOMNode*>& AOut) const {
  const TDOMNode* root = Node();
  const bool anyName = FName == "*";
  const bool anyURI = FNamespaceURI == "*";
  for (TDOMNode* node = root->FirstChild(); node; node = NextInSubtree(root, node)) {
    if (node->NodeType() != ELEMENT_NODE) continue;
    if (FNamespaced) {
      if ((anyURI || node->NamespaceURI() == FNamespaceURI) && (anyName || node->LocalName() == FName))
        AOut.push_back(node);
    } else if (anyName || node->NodeName() == FName) {
      AOut.push_back(node);
    }
  }
}

// --- Implementation ----------------------------------------------------------------------------

void TDOMImplementation::BeforeDestruction() {
  if (FDocument && !FDocument->FDestroying && FDocument->FImplementation == this) FDocument->FImplementation = nullptr;
}

bool TDOMImplementation::HasFeature(const AnsiString& AFeature, const AnsiString& AVersion) const {
  return (SameText(AFeature, "XML") || SameText(AFeature, "Core")) &&
         (AVersion.empty() || AVersion == "1.0" || AVersion == "2.0");
}

TDOMDocumentType* TDOMImplementation::CreateDocumentType(const AnsiString& AQualifiedName, const AnsiString& APublicID,
                                                         const AnsiString& ASystemID) {
  if (!IsXmlName(AQualifiedName)) RaiseDOM(EDOMError::StaticClass(), "Implementation.CreateDocumentType");
  if (!IsXmlQualifiedName(AQualifiedName)) RaiseDOM(EDOMNamespace::StaticClass(), "Implementation.CreateDocumentType");
  return new TDOMDocumentType(nullptr, AQualifiedName, APublicID, ASystemID);
}

TDOMDocument* TDOMImplementation::CreateDocument(const AnsiString& ANamespaceURI, const AnsiString& AQualifiedName,
                                                 TDOMDocumentType* ADocType) {
  if (ADocType && ADocType->FOwnerDocument) RaiseDOM(EDOMWrongDocument::StaticClass(), "Implementation.CreateDocument");
  TOwned<TXMLDocument> doc = MakeOwned<TXMLDocument>();
  if (ADocType) doc->AppendChild(ADocType);
  if (!AQualifiedName.empty()) doc->AppendChild(doc->CreateElementNS(ANamespaceURI, AQualifiedName));
  return doc.release();
}

// --- Documents ---------------------------------------------------------------------------------

TDOMDocument::TDOMDocument() : TDOMNode_TopLevel(nullptr) {}

void TDOMDocument::BeforeDestruction() {
  FDestroying = true;
  for (TDOMNodeList* list : FLists) list->Free();
  FLists.clear();
  FChildLists.clear();
  for (TDOMNode* node : FNodes) node->Free();
  FNodes.clear();
  if (FImplementation) FImplementation->Free();
}

void TDOMDocument::Adopt(TDOMNode* ANode) {
  ANode->FOwnedIndex = FNodes.size();
  FNodes.push_back(ANode);
}

void TDOMDocument::Release(TDOMNode* ANode) {
  const std::size_t i = ANode->FOwnedIndex;
  if (i >= FNodes.size() || FNodes[i] != ANode) return;
  FNodes[i] = FNodes.back();
  FNodes[i]->FOwnedIndex = i;
  FNodes.pop_back();
}

TDOMImplementation* TDOMDocument::Impl() {
  if (!FImplementation) {
    FImplementation = new TDOMImplementation();
    FImplementation->FDocument = this;
  }
  return FImplementation;
}

TDOMNodeList* TDOMDocument::ChildListOf(TDOMNode* ANode) {
  auto it = FChildLists.find(ANode);
  if (it != FChildLists.end()) return it->second;
  auto* list = new TDOMNodeList(this, ANode);
  FChildLists.emplace(ANode, list);
  FLists.push_back(list);
  ANode->FHasLists = true;
  return list;
}

TDOMNodeList* TDOMDocument::ElementsOf(TDOMNode* ANode, const AnsiString& AName, bool ANamespaced,
                                       const AnsiString& AURI) {
  auto* list = new TDOMElementList(this, ANode, AName, ANamespaced, AURI);
  FLists.push_back(list);
  ANode->FHasLists = true;
  return list;
}

void TDOMDocument::ListGone(TDOMNodeList* AList) {
  FLists.erase(std::remove(FLists.begin(), FLists.end(), AList), FLists.end());
  auto it = FChildLists.find(AList->FNode);
  if (it != FChildLists.end() && it->second == AList) FChildLists.erase(it);
}

void TDOMDocument::DropListsOf(TDOMNode* ANode) {
  std::vector<TDOMNodeList*> gone;
  for (TDOMNodeList* list : FLists)
    if (list->FNode == ANode) gone.push_back(list);
  for (TDOMNodeList* list : gone) list->Free();
}

TDOMDocumentType* TDOMDocument::DocType() const {
  for (TDOMNode* child = FirstChild(); child; child = child->NextSibling())
    if (child->NodeType() == DOCUMENT_TYPE_NODE) return static_cast<TDOMDocumentType*>(child);
  return nullptr;
}

TDOMElement* TDOMDocument::DocumentElement() const {
  for (TDOMNode* child = FirstChild(); child; child = child->NextSibling())
    if (child->NodeType() == ELEMENT_NODE) return static_cast<TDOMElement*>(child);
  return nullptr;
}

bool TDOMDocument::AcceptsChild(const TDOMNode* ANode) const {
  switch (ANode->NodeType()) {
    case ELEMENT_NODE: {
      const TDOMElement* root = DocumentElement();
      return !root || root == ANode;
    }
    case DOCUMENT_TYPE_NODE: {
      const TDOMDocumentType* type = DocType();
      return !type || type == ANode;
    }
    case COMMENT_NODE:
    case PROCESSING_INSTRUCTION_NODE:
      return true;
    default:
      return false;
  }
}

Integer TDOMDocument::IndexOfNS(const AnsiString& ANamespaceURI, bool AAddIfAbsent) {
  for (std::size_t i = 0; i < FNamespaces.size(); ++i)
    if (FNamespaces[i] == ANamespaceURI) return static_cast<Integer>(i);
  if (!AAddIfAbsent) return -1;
  FNamespaces.push_back(ANamespaceURI);
  return static_cast<Integer>(FNamespaces.size() - 1);
}

TDOMElement* TDOMDocument::NewElement(AnsiString ATagName) {
  return Own(new TDOMElement(this, std::move(ATagName)));
}

TDOMAttr* TDOMDocument::NewAttribute(AnsiString AName) { return Own(new TDOMAttr(this, std::move(AName))); }

TDOMElement* TDOMDocument::CreateElement(const AnsiString& ATagName) {
  if (!IsXmlName(ATagName)) RaiseDOM(EDOMError::StaticClass(), "DOMDocument.CreateElement");
  return NewElement(ATagName);
}

TDOMDocumentFragment* TDOMDocument::CreateDocumentFragment() { return Own(new TDOMDocumentFragment(this)); }
TDOMText* TDOMDocument::CreateTextNode(const AnsiString& AData) { return NewText(AData); }
TDOMComment* TDOMDocument::CreateComment(const AnsiString& AData) { return NewComment(AData); }
TDOMCDATASection* TDOMDocument::CreateCDATASection(const AnsiString& AData) { return NewCDATASection(AData); }

TDOMProcessingInstruction* TDOMDocument::CreateProcessingInstruction(const AnsiString& ATarget,
                                                                     const AnsiString& AData) {
  if (!IsXmlName(ATarget)) RaiseDOM(EDOMError::StaticClass(), "DOMDocument.CreateProcessingInstruction");
  return NewProcessingInstruction(ATarget, AData);
}

TDOMAttr* TDOMDocument::CreateAttribute(const AnsiString& AName) {
  if (!IsXmlName(AName)) RaiseDOM(EDOMError::StaticClass(), "DOMDocument.CreateAttribute");
  return NewAttribute(AName);
}

TDOMEntityReference* TDOMDocument::CreateEntityReference(const AnsiString& AName) {
  if (!IsXmlName(AName)) RaiseDOM(EDOMError::StaticClass(), "DOMDocument.CreateEntityReference");
  return Own(new TDOMEntityReference(this, AName));
}

namespace {

// Checks a qualified name against its namespace as the DOM requires.
void CheckNamespace(const AnsiString& AURI, const AnsiString& AName, bool AAttribute, const char* AWhere) {
  if (!IsXmlQualifiedName(AName) || !NamespaceAllows(AURI, AName, AAttribute))
    RaiseDOM(EDOMError::StaticClass(), AWhere);
}

}  // namespace

TDOMElement* TDOMDocument::CreateElementNS(const AnsiString& ANamespaceURI, const AnsiString& AQualifiedName) {
  CheckNamespace(ANamespaceURI, AQualifiedName, false, "Document.CreateElementNS");
  TDOMElement* element = NewElement(AQualifiedName);
  element->SetNamespace(ANamespaceURI);
  IndexOfNS(ANamespaceURI, true);
  return element;
}

TDOMAttr* TDOMDocument::CreateAttributeNS(const AnsiString& ANamespaceURI, const AnsiString& AQualifiedName) {
  CheckNamespace(ANamespaceURI, AQualifiedName, true, "Document.CreateAttributeNS");
  TDOMAttr* attr = NewAttribute(AQualifiedName);
  attr->SetNamespace(ANamespaceURI);
  IndexOfNS(ANamespaceURI, true);
  return attr;
}

TDOMNode* TDOMDocument::ImportNode(TDOMNode* AImportedNode, bool ADeep) {
  if (!AImportedNode) RaiseDOM(EDOMNotSupported::StaticClass(), "Document.ImportNode");
  return AImportedNode->CloneNode(ADeep, this);
}

TDOMElement* TDOMDocument::GetElementById(const AnsiString& AElementID) const {
  for (TDOMNode* node = FirstChild(); node; node = NextInSubtree(this, node)) {
    if (node->NodeType() != ELEMENT_NODE) continue;
    auto* element = static_cast<TDOMElement*>(node);
    for (std::size_t i = 0; i < element->AttributeCount(); ++i) {
      TDOMAttr* attr = element->AttributeAt(i);
      if (attr->IsID() && attr->Value() == AElementID) return element;
    }
  }
  return nullptr;
}

TDOMNode* TDOMDocument::CloneShallow(TDOMDocument*) const {
  auto* copy = new TXMLDocument();
  copy->SetDeclaredVersion(XMLVersion());
  copy->FURI = FURI;
  copy->FStandalone = FStandalone;
  return copy;
}

TDOMNode* TXMLDocument::CloneShallow(TDOMDocument* ADocument) const { return TDOMDocument::CloneShallow(ADocument); }
