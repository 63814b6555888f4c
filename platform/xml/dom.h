// The XML document object model: the platform DOM's class tree with its
// names (TDOMNode_WithChildren, TDOMNode_TopLevel, TDOMNode_NS, attributes as
// TDOMAttr nodes in a TDOMNamedNodeMap, node lists, the document type with
// its entities and notations, TDOMImplementation).
//
// Texts are UTF-8 inside.  Lengths and offsets of character data count
// UTF-16 code units, as the DOM's 16-bit strings do, so a character outside
// the Basic Multilingual Plane counts two.
//
// Ownership: a document owns every node made for it (created, read, cloned
// or imported into it), in the tree or not, and frees them with itself;
// RemoveChild and DetachChild only take a node out of the tree.  A node freed
// on its own takes its subtree with it.  A document also owns the node lists
// it hands out (ChildNodes, GetElementsByTagName...): a list lives as long as
// its document, or until the node it lists goes.  A document type made by
// TDOMImplementation.CreateDocumentType belongs to nobody until a document
// takes it.  Every node is a TObject in the live-object registry, so a script
// that still holds a freed node's address gets an error, never a crash.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/rtti.h"
#include "platform/rtl/types.h"

// Node kinds (NodeType values).
inline constexpr Word ELEMENT_NODE = 1;
inline constexpr Word ATTRIBUTE_NODE = 2;
inline constexpr Word TEXT_NODE = 3;
inline constexpr Word CDATA_SECTION_NODE = 4;
inline constexpr Word ENTITY_REFERENCE_NODE = 5;
inline constexpr Word ENTITY_NODE = 6;
inline constexpr Word PROCESSING_INSTRUCTION_NODE = 7;
inline constexpr Word COMMENT_NODE = 8;
inline constexpr Word DOCUMENT_NODE = 9;
inline constexpr Word DOCUMENT_TYPE_NODE = 10;
inline constexpr Word DOCUMENT_FRAGMENT_NODE = 11;
inline constexpr Word NOTATION_NODE = 12;

// Errors: "<class> in <where>", as the platform words them.
VP_EXCEPTION(EDOMError, Exception)
VP_EXCEPTION(EDOMIndexSize, EDOMError)
VP_EXCEPTION(EDOMHierarchyRequest, EDOMError)
VP_EXCEPTION(EDOMWrongDocument, EDOMError)
VP_EXCEPTION(EDOMNotFound, EDOMError)
VP_EXCEPTION(EDOMNotSupported, EDOMError)
VP_EXCEPTION(EDOMInUseAttribute, EDOMError)
VP_EXCEPTION(EDOMInvalidState, EDOMError)
VP_EXCEPTION(EDOMSyntax, EDOMError)
VP_EXCEPTION(EDOMInvalidModification, EDOMError)
VP_EXCEPTION(EDOMNamespace, EDOMError)
VP_EXCEPTION(EDOMInvalidAccess, EDOMError)

VP_ENUM(TNodeFlagEnum, nfReadonly, nfRecycled, nfLevel2, nfIgnorableWS, nfSpecified, nfDestroying, nfFirstChild)
using TNodeFlags = TSet<TNodeFlagEnum>;
VP_SET_TYPE(TNodeFlags, TNodeFlagEnum)
VP_ENUM(TFilterResult, frFalse, frNorecurseFalse, frTrue, frNorecurseTrue)
VP_ENUM(TAttrDataType, dtCdata, dtId, dtIdRef, dtIdRefs, dtEntity, dtEntities, dtNmToken, dtNmTokens, dtNotation)

class TDOMDocument;
class TDOMElement;
class TDOMNodeList;
class TDOMNamedNodeMap;

class TDOMNode : public TObject {
  VP_CLASS(TDOMNode, TObject)
 public:
  void BeforeDestruction() override;

  virtual Word NodeType() const = 0;
  virtual AnsiString NodeName() const = 0;
  // The text of character data, attributes and processing instructions;
  // empty for the other kinds, where setting it does nothing.
  virtual AnsiString NodeValue() const { return {}; }
  virtual void SetNodeValue(const AnsiString& AValue) {}
  TDOMNode* ParentNode() const { return FParentNode; }
  virtual TDOMNode* FirstChild() const { return nullptr; }
  virtual TDOMNode* LastChild() const { return nullptr; }
  TDOMNode* PreviousSibling() const { return FPreviousSibling; }
  TDOMNode* NextSibling() const { return FNextSibling; }
  // The attributes of an element; nil for the other kinds.
  virtual TDOMNamedNodeMap* Attributes() { return nullptr; }
  // Nil for a document and for a document type nobody has taken yet.
  TDOMDocument* OwnerDocument() const { return FOwnerDocument; }
  virtual AnsiString NamespaceURI() const { return {}; }
  virtual AnsiString LocalName() const { return {}; }
  virtual AnsiString Prefix() const { return {}; }
  virtual void SetPrefix(const AnsiString& APrefix);
  // The text of every descendant text node in document order (comments
  // and processing instructions left out); a document has none.
  virtual AnsiString TextContent() const;
  // Replaces the children by one text node (none for an empty text).
  virtual void SetTextContent(const AnsiString& AValue);
  // The document's address (the base address it was read from).
  AnsiString BaseURI() const;
  TNodeFlags& Flags() { return FFlags; }

  // The live list of the children; the same list every time.
  TDOMNodeList* ChildNodes();
  virtual TDOMNode* InsertBefore(TDOMNode* ANewChild, TDOMNode* ARefChild);
  virtual TDOMNode* ReplaceChild(TDOMNode* ANewChild, TDOMNode* AOldChild);
  // Takes the child out of the tree; it stays its document's.
  virtual TDOMNode* DetachChild(TDOMNode* AOldChild);
  TDOMNode* RemoveChild(TDOMNode* AOldChild) { return DetachChild(AOldChild); }
  TDOMNode* AppendChild(TDOMNode* ANewChild) { return InsertBefore(ANewChild, nullptr); }
  bool HasChildNodes() const { return FirstChild() != nullptr; }
  // A copy owned by ACloneOwner (nil: this node's document).
  virtual TDOMNode* CloneNode(bool ADeep, TDOMDocument* ACloneOwner) const;
  TDOMNode* CloneNode(bool ADeep) const { return CloneNode(ADeep, nullptr); }
  bool IsSupported(const AnsiString& AFeature, const AnsiString& AVersion) const;
  virtual bool HasAttributes() const { return false; }
  // Joins adjacent text nodes and drops empty ones, in the whole subtree.
  void Normalize();
  AnsiString LookupPrefix(const AnsiString& ANamespaceURI) const;
  AnsiString LookupNamespaceURI(const AnsiString& APrefix) const;
  bool IsDefaultNamespace(const AnsiString& ANamespaceURI) const;
  // The first child whose NodeName is AName (case-sensitive), or nil.
  TDOMNode* FindNode(std::string_view AName) const;
  // AName against NodeName, in UTF-16 code units: the difference of the
  // first units that differ, else the difference of the lengths.
  Integer CompareName(const AnsiString& AName) const;

  // A copy of this node alone (no children; attributes and an attribute's
  // value included) for ADocument.
  virtual TDOMNode* CloneShallow(TDOMDocument* ADocument) const = 0;

 protected:
  explicit TDOMNode(TDOMDocument* AOwner);
  // Whether ANode may be a child of this node.
  virtual bool AcceptsChild(const TDOMNode* ANode) const { return false; }
  [[noreturn]] void RaiseError(TClass AClass, const char* AWhere) const;
  // A map of this node was freed from outside.
  virtual void MapGone(TDOMNamedNodeMap* AMap) {}

  friend class TDOMElement;
  friend class TDOMText;
  friend class TDOMNode_WithChildren;
  friend class TDOMDocument;
  friend class TDOMNamedNodeMap;
  friend class TDOMImplementation;
  friend class TDOMDocumentType;

  TDOMDocument* FOwnerDocument;
  TDOMNode* FParentNode = nullptr;
  TDOMNode* FPreviousSibling = nullptr;
  TDOMNode* FNextSibling = nullptr;
  TNodeFlags FFlags;
  // Place in the owner's list of nodes.
  std::size_t FOwnedIndex = 0;
  // The element whose attribute this node is (attributes only).
  TDOMElement* FOwnerElement = nullptr;
  // Lists were handed out for this node.
  bool FHasLists = false;
};

class TDOMNode_WithChildren : public TDOMNode {
  VP_CLASS(TDOMNode_WithChildren, TDOMNode)
 public:
  TDOMNode* FirstChild() const override { return FFirstChild; }
  TDOMNode* LastChild() const override { return FLastChild; }
  TDOMNode* InsertBefore(TDOMNode* ANewChild, TDOMNode* ARefChild) override;
  TDOMNode* ReplaceChild(TDOMNode* ANewChild, TDOMNode* AOldChild) override;
  TDOMNode* DetachChild(TDOMNode* AOldChild) override;
  // Frees the children and puts one text node in their place (none for an
  // empty text).
  void SetTextContent(const AnsiString& AValue) override;
  // Appends a node of this document without any check (readers).
  void InternalAppend(TDOMNode* ANewChild);

 protected:
  using TDOMNode::TDOMNode;
  // Copies the children of ASource below this node (a clone), without
  // recursion.
  void CloneChildrenFrom(const TDOMNode* ASource, TDOMDocument* ADocument);

  friend class TDOMNode;
  friend class TDOMDocument;
  friend class TDOMText;
  void Unlink(TDOMNode* AChild);
  void Link(TDOMNode* AChild, TDOMNode* ABefore);
  TDOMNode* FFirstChild = nullptr;
  TDOMNode* FLastChild = nullptr;
};

class TDOMNode_TopLevel : public TDOMNode_WithChildren {
  VP_CLASS(TDOMNode_TopLevel, TDOMNode_WithChildren)
 public:
  // The encoding the text was read in; the encoding its declaration named.
  const AnsiString& InputEncoding() const { return FInputEncoding; }
  const AnsiString& XMLEncoding() const { return FXMLEncoding; }
  void SetEncodings(AnsiString AInput, AnsiString ADeclared) {
    FInputEncoding = std::move(AInput);
    FXMLEncoding = std::move(ADeclared);
  }
  const AnsiString& XMLVersion() const { return FXMLVersion; }
  // "1.0" or "1.1"; any other raises EDOMNotSupported, as on the platform
  // (the writer puts the version into the XML declaration as it is).
  void SetXMLVersion(const AnsiString& AVersion);
  // The version a read text declares ("1." and digits, as the reader
  // checked it), or a copy's.
  void SetDeclaredVersion(AnsiString AVersion) { FXMLVersion = std::move(AVersion); }

 protected:
  using TDOMNode_WithChildren::TDOMNode_WithChildren;

 private:
  AnsiString FInputEncoding;
  AnsiString FXMLEncoding;
  AnsiString FXMLVersion = "1.0";
};

// A node with a namespace: its qualified name, its namespace address and
// whether it was made namespace-aware (CreateElementNS, CreateAttributeNS).
class TDOMNode_NS : public TDOMNode_WithChildren {
  VP_CLASS(TDOMNode_NS, TDOMNode_WithChildren)
 public:
  AnsiString NodeName() const override { return FName; }
  AnsiString NamespaceURI() const override { return FNamespaceURI; }
  AnsiString LocalName() const override;
  AnsiString Prefix() const override;
  void SetPrefix(const AnsiString& APrefix) override;
  bool IsNamespaced() const { return FFlags.Contains(nfLevel2); }

 protected:
  TDOMNode_NS(TDOMDocument* AOwner, AnsiString AName) : TDOMNode_WithChildren(AOwner), FName(std::move(AName)) {}
  void SetNamespace(AnsiString AURI) {
    FNamespaceURI = std::move(AURI);
    FFlags.Include(nfLevel2);
  }
  void CopyNameFrom(const TDOMNode_NS* ASource) {
    FName = ASource->FName;
    FNamespaceURI = ASource->FNamespaceURI;
    if (ASource->FFlags.Contains(nfLevel2)) FFlags.Include(nfLevel2);
  }

 private:
  AnsiString FName;
  AnsiString FNamespaceURI;
};

class TDOMAttr : public TDOMNode_NS {
  VP_CLASS(TDOMAttr, TDOMNode_NS)
 public:
  Word NodeType() const override { return ATTRIBUTE_NODE; }
  AnsiString NodeValue() const override { return TextContent(); }
  void SetNodeValue(const AnsiString& AValue) override { SetTextContent(AValue); }
  AnsiString Name() const { return NodeName(); }
  AnsiString Value() const { return TextContent(); }
  void SetValue(const AnsiString& AValue) { SetTextContent(AValue); }
  bool Specified() const { return true; }
  TDOMElement* OwnerElement() const { return FOwnerElement; }
  bool IsID() const { return FDataType == dtId; }
  TAttrDataType& DataType() { return FDataType; }

  TDOMNode* CloneShallow(TDOMDocument* ADocument) const override;

 protected:
  bool AcceptsChild(const TDOMNode* ANode) const override;

 private:
  friend class TDOMDocument;
  using TDOMNode_NS::TDOMNode_NS;
  TAttrDataType FDataType = dtCdata;
};

// A map of named nodes, kept in the order of their names: the attributes
// of an element, the entities and notations of a document type.  It lists
// nodes; their document owns them.
class TDOMNamedNodeMap : public TObject {
  VP_CLASS(TDOMNamedNodeMap, TObject)
 public:
  TDOMNamedNodeMap(TDOMNode* AOwnerNode, Word AItemType) : FOwnerNode(AOwnerNode), FItemType(AItemType) {}
  void BeforeDestruction() override;
  LongWord Length() const {
    Settle();
    return static_cast<LongWord>(FList.size());
  }
  // Nil past the end.
  TDOMNode* Item(LongWord AIndex) const {
    Settle();
    return AIndex < FList.size() ? FList[AIndex] : nullptr;
  }
  TDOMNode* GetNamedItem(const AnsiString& AName) const;
  // Adds or replaces the node of its name; the node it replaced, or nil.
  TDOMNode* SetNamedItem(TDOMNode* AArg);
  TDOMNode* RemoveNamedItem(const AnsiString& AName);
  TDOMNode* GetNamedItemNS(const AnsiString& ANamespaceURI, const AnsiString& ALocalName) const;
  TDOMNode* SetNamedItemNS(TDOMNode* AArg);
  TDOMNode* RemoveNamedItemNS(const AnsiString& ANamespaceURI, const AnsiString& ALocalName);
  TDOMNode* OwnerNode() const { return FOwnerNode; }

  // Reader side: adds a node at the end and leaves the order to Settle, so
  // that many nodes cost one sort, not an insertion each (a node of the
  // map's kind and document, in no other map).
  void Append(TDOMNode* ANode);
  // Puts appended nodes in the order of their names; of nodes of one name
  // the first appended stays.  Every read of the map settles it first.
  void Settle() const;

 private:
  friend class TDOMNode;
  friend class TDOMElement;
  friend class TDOMDocumentType;
  friend class TDOMNode_WithChildren;
  // The index of AName, or of where it would go (AFound false).
  std::size_t Find(const AnsiString& AName, bool& AFound) const;
  TDOMNode* Place(TDOMNode* AArg, const char* AWhere);
  void Take(TDOMNode* ANode);
  TDOMNode* RemoveAt(std::size_t AIndex);
  bool ReadOnly() const;
  TDOMNode* FOwnerNode;
  Word FItemType;
  mutable std::vector<TDOMNode*> FList;
  // False while appended nodes wait for Settle.
  mutable bool FSettled = true;
  // While the map waits for Settle, names are looked up here (made at the
  // first look-up, kept by Append; the first node of a name, as Settle
  // keeps): nodes added one by one in any order cost one sort in all.
  mutable std::unordered_map<AnsiString, TDOMNode*> FIndex;
  mutable bool FIndexed = false;
  // The list changed otherwise than by Append: the index is made again.
  void Unindex() const {
    FIndex.clear();
    FIndexed = false;
  }
};

class TDOMElement : public TDOMNode_NS {
  VP_CLASS(TDOMElement, TDOMNode_NS)
 public:
  Word NodeType() const override { return ELEMENT_NODE; }
  AnsiString TagName() const { return NodeName(); }
  TDOMNamedNodeMap* Attributes() override;
  bool HasAttributes() const override { return FAttributes && FAttributes->Length() > 0; }
  // The attribute's value; empty when absent.
  AnsiString GetAttribute(std::string_view AName) const;
  bool HasAttribute(std::string_view AName) const;
  void SetAttribute(const AnsiString& AName, const AnsiString& AValue);
  void RemoveAttribute(const AnsiString& AName);
  TDOMAttr* GetAttributeNode(const AnsiString& AName) const;
  TDOMAttr* SetAttributeNode(TDOMAttr* ANewAttr);
  TDOMAttr* RemoveAttributeNode(TDOMAttr* AOldAttr);
  TDOMNodeList* GetElementsByTagName(const AnsiString& AName);
  AnsiString GetAttributeNS(const AnsiString& ANamespaceURI, const AnsiString& ALocalName) const;
  void SetAttributeNS(const AnsiString& ANamespaceURI, const AnsiString& AQualifiedName, const AnsiString& AValue);
  void RemoveAttributeNS(const AnsiString& ANamespaceURI, const AnsiString& ALocalName);
  TDOMAttr* GetAttributeNodeNS(const AnsiString& ANamespaceURI, const AnsiString& ALocalName) const;
  TDOMAttr* SetAttributeNodeNS(TDOMAttr* ANewAttr);
  TDOMNodeList* GetElementsByTagNameNS(const AnsiString& ANamespaceURI, const AnsiString& ALocalName);
  bool HasAttributeNS(const AnsiString& ANamespaceURI, const AnsiString& ALocalName) const;

  // The attribute nodes in map order (none: an empty span).
  std::size_t AttributeCount() const { return FAttributes ? FAttributes->Length() : 0; }
  TDOMAttr* AttributeAt(std::size_t AIndex) const { return static_cast<TDOMAttr*>(FAttributes->Item(static_cast<LongWord>(AIndex))); }

  TDOMNode* CloneShallow(TDOMDocument* ADocument) const override;

 protected:
  bool AcceptsChild(const TDOMNode* ANode) const override;
  void MapGone(TDOMNamedNodeMap* AMap) override;

 private:
  friend class TDOMDocument;
  friend class TDOMNode;
  using TDOMNode_NS::TDOMNode_NS;
  TOwned<TDOMNamedNodeMap> FAttributes;
};

class TDOMCharacterData : public TDOMNode {
  VP_CLASS(TDOMCharacterData, TDOMNode)
 public:
  AnsiString NodeValue() const override { return FData; }
  void SetNodeValue(const AnsiString& AValue) override { FData = AValue; }
  AnsiString TextContent() const override { return FData; }
  void SetTextContent(const AnsiString& AValue) override { FData = AValue; }
  const AnsiString& Data() const { return FData; }
  void SetData(AnsiString AData) { FData = std::move(AData); }
  // In UTF-16 code units.
  LongWord Length() const;
  AnsiString SubstringData(LongWord AOffset, LongWord ACount) const;
  void AppendData(const AnsiString& AArg) { FData += AArg; }
  void InsertData(LongWord AOffset, const AnsiString& AArg);
  void DeleteData(LongWord AOffset, LongWord ACount);
  void ReplaceData(LongWord AOffset, LongWord ACount, const AnsiString& AArg);

 protected:
  TDOMCharacterData(TDOMDocument* AOwner, AnsiString AData) : TDOMNode(AOwner), FData(std::move(AData)) {}

 private:
  AnsiString FData;
};

class TDOMText : public TDOMCharacterData {
  VP_CLASS(TDOMText, TDOMCharacterData)
 public:
  Word NodeType() const override { return TEXT_NODE; }
  AnsiString NodeName() const override { return "#text"; }
  // Keeps the text up to AOffset; the rest goes into a new text node right
  // after this one.
  TDOMText* SplitText(LongWord AOffset);
  // Whether the node is white space the reader found ignorable.
  bool IsElementContentWhitespace() const { return FFlags.Contains(nfIgnorableWS); }

  TDOMNode* CloneShallow(TDOMDocument* ADocument) const override;

 protected:

 private:
  friend class TDOMDocument;
  using TDOMCharacterData::TDOMCharacterData;
};

class TDOMCDATASection : public TDOMText {
  VP_CLASS(TDOMCDATASection, TDOMText)
 public:
  Word NodeType() const override { return CDATA_SECTION_NODE; }
  AnsiString NodeName() const override { return "#cdata-section"; }

  TDOMNode* CloneShallow(TDOMDocument* ADocument) const override;

 protected:

 private:
  friend class TDOMDocument;
  using TDOMText::TDOMText;
};

class TDOMComment : public TDOMCharacterData {
  VP_CLASS(TDOMComment, TDOMCharacterData)
 public:
  Word NodeType() const override { return COMMENT_NODE; }
  AnsiString NodeName() const override { return "#comment"; }

  TDOMNode* CloneShallow(TDOMDocument* ADocument) const override;

 protected:

 private:
  friend class TDOMDocument;
  using TDOMCharacterData::TDOMCharacterData;
};

class TDOMProcessingInstruction : public TDOMNode {
  VP_CLASS(TDOMProcessingInstruction, TDOMNode)
 public:
  Word NodeType() const override { return PROCESSING_INSTRUCTION_NODE; }
  AnsiString NodeName() const override { return FTarget; }
  AnsiString NodeValue() const override { return FData; }
  void SetNodeValue(const AnsiString& AValue) override { FData = AValue; }
  AnsiString TextContent() const override { return FData; }
  const AnsiString& Target() const { return FTarget; }
  const AnsiString& Data() const { return FData; }

  TDOMNode* CloneShallow(TDOMDocument* ADocument) const override;

 protected:

 private:
  friend class TDOMDocument;
  TDOMProcessingInstruction(TDOMDocument* AOwner, AnsiString ATarget, AnsiString AData)
      : TDOMNode(AOwner), FTarget(std::move(ATarget)), FData(std::move(AData)) {}
  AnsiString FTarget;
  AnsiString FData;
};

class TDOMNotation : public TDOMNode {
  VP_CLASS(TDOMNotation, TDOMNode)
 public:
  Word NodeType() const override { return NOTATION_NODE; }
  AnsiString NodeName() const override { return FName; }
  const AnsiString& PublicID() const { return FPublicID; }
  const AnsiString& SystemID() const { return FSystemID; }

  TDOMNode* CloneShallow(TDOMDocument* ADocument) const override;

 protected:

 private:
  friend class TDOMDocument;
  friend class TDOMDocumentType;
  TDOMNotation(TDOMDocument* AOwner, AnsiString AName, AnsiString APublicID, AnsiString ASystemID)
      : TDOMNode(AOwner), FName(std::move(AName)), FPublicID(std::move(APublicID)), FSystemID(std::move(ASystemID)) {}
  AnsiString FName;
  AnsiString FPublicID;
  AnsiString FSystemID;
};

// A declared entity; an internal one holds its replacement text as a text
// child.
class TDOMEntity : public TDOMNode_TopLevel {
  VP_CLASS(TDOMEntity, TDOMNode_TopLevel)
 public:
  Word NodeType() const override { return ENTITY_NODE; }
  AnsiString NodeName() const override { return FName; }
  const AnsiString& PublicID() const { return FPublicID; }
  const AnsiString& SystemID() const { return FSystemID; }
  const AnsiString& NotationName() const { return FNotationName; }

  TDOMNode* CloneShallow(TDOMDocument* ADocument) const override;

 protected:
  bool AcceptsChild(const TDOMNode* ANode) const override;

 private:
  friend class TDOMDocument;
  friend class TDOMDocumentType;
  TDOMEntity(TDOMDocument* AOwner, AnsiString AName) : TDOMNode_TopLevel(AOwner), FName(std::move(AName)) {}
  AnsiString FName;
  AnsiString FPublicID;
  AnsiString FSystemID;
  AnsiString FNotationName;
};

class TDOMEntityReference : public TDOMNode_WithChildren {
  VP_CLASS(TDOMEntityReference, TDOMNode_WithChildren)
 public:
  Word NodeType() const override { return ENTITY_REFERENCE_NODE; }
  AnsiString NodeName() const override { return FName; }

  TDOMNode* CloneShallow(TDOMDocument* ADocument) const override;

 protected:

 private:
  friend class TDOMDocument;
  TDOMEntityReference(TDOMDocument* AOwner, AnsiString AName) : TDOMNode_WithChildren(AOwner), FName(std::move(AName)) {}
  AnsiString FName;
};

class TDOMDocumentType : public TDOMNode {
  VP_CLASS(TDOMDocumentType, TDOMNode)
 public:
  Word NodeType() const override { return DOCUMENT_TYPE_NODE; }
  AnsiString NodeName() const override { return FName; }
  AnsiString TextContent() const override { return {}; }
  const AnsiString& Name() const { return FName; }
  const AnsiString& PublicID() const { return FPublicID; }
  const AnsiString& SystemID() const { return FSystemID; }
  // The declarations between the brackets, as written.
  const AnsiString& InternalSubset() const { return FInternalSubset; }
  TDOMNamedNodeMap* Entities() { return Map(FEntities, ENTITY_NODE); }
  TDOMNamedNodeMap* Notations() { return Map(FNotations, NOTATION_NODE); }

  // Reader side: declarations as they are read (the first of a name wins),
  // in the order of their names once the maps are next read.
  TDOMEntity* AddEntity(const AnsiString& AName, const AnsiString& APublicID, const AnsiString& ASystemID,
                        const AnsiString& ANotationName);
  void AddNotation(const AnsiString& AName, const AnsiString& APublicID, const AnsiString& ASystemID);
  void SetInternalSubset(AnsiString AText) { FInternalSubset = std::move(AText); }
  void SetName(AnsiString AName) { FName = std::move(AName); }

  TDOMNode* CloneShallow(TDOMDocument* ADocument) const override;

 protected:
  void MapGone(TDOMNamedNodeMap* AMap) override;

 private:
  friend class TDOMDocument;
  friend class TDOMImplementation;
  friend class TDOMNode;
  TDOMDocumentType(TDOMDocument* AOwner, AnsiString AName, AnsiString APublicID, AnsiString ASystemID)
      : TDOMNode(AOwner), FName(std::move(AName)), FPublicID(std::move(APublicID)), FSystemID(std::move(ASystemID)) {}
  TDOMNamedNodeMap* Map(TOwned<TDOMNamedNodeMap>& AMap, Word AItemType) {
    if (!AMap) AMap.reset(new TDOMNamedNodeMap(this, AItemType));
    return AMap.get();
  }
  AnsiString FName;
  AnsiString FPublicID;
  AnsiString FSystemID;
  AnsiString FInternalSubset;
  TOwned<TDOMNamedNodeMap> FEntities;
  TOwned<TDOMNamedNodeMap> FNotations;
};

class TDOMDocumentFragment : public TDOMNode_WithChildren {
  VP_CLASS(TDOMDocumentFragment, TDOMNode_WithChildren)
 public:
  Word NodeType() const override { return DOCUMENT_FRAGMENT_NODE; }
  AnsiString NodeName() const override { return "#document-fragment"; }

  TDOMNode* CloneShallow(TDOMDocument* ADocument) const override;

 protected:
  bool AcceptsChild(const TDOMNode* ANode) const override;

 private:
  friend class TDOMDocument;
  using TDOMNode_WithChildren::TDOMNode_WithChildren;
};

// A list of nodes that follows the tree: the children of a node, or the
// elements below a node with a name (GetElementsByTagName, "*" for all).
class TDOMNodeList : public TObject {
  VP_CLASS(TDOMNodeList, TObject)
 public:
  void BeforeDestruction() override;
  LongWord Count() const;
  LongWord Length() const { return Count(); }
  // Nil past the end.
  TDOMNode* Item(LongWord AIndex) const;
  TDOMNode* Node() const { return FNode; }

 protected:
  TDOMNodeList(TDOMDocument* ADocument, TDOMNode* ANode) : FDocument(ADocument), FNode(ANode) {}
  // The listed nodes in document order (here: the children).
  virtual void Collect(std::vector<TDOMNode*>& AOut) const;

 private:
  friend class TDOMDocument;
  // The nodes as of the document's last change.
  void Refresh() const;
  TDOMDocument* FDocument;
  TDOMNode* FNode;
  mutable std::vector<TDOMNode*> FItems;
  mutable std::uint64_t FCachedRevision = 0;
  mutable bool FCached = false;
};

class TDOMElementList : public TDOMNodeList {
  VP_CLASS(TDOMElementList, TDOMNodeList)
 protected:
  void Collect(std::vector<TDOMNode*>& AOut) const override;

 private:
  friend class TDOMDocument;
  TDOMElementList(TDOMDocument* ADocument, TDOMNode* ANode, AnsiString AName, bool ANamespaced,
                  AnsiString ANamespaceURI)
      : TDOMNodeList(ADocument, ANode), FName(std::move(AName)), FNamespaced(ANamespaced), FNamespaceURI(std::move(ANamespaceURI)) {}
  AnsiString FName;
  bool FNamespaced;
  AnsiString FNamespaceURI;
};

class TDOMImplementation : public TObject {
  VP_CLASS(TDOMImplementation, TObject)
 public:
  TDOMImplementation() = default;
  void BeforeDestruction() override;
  bool HasFeature(const AnsiString& AFeature, const AnsiString& AVersion) const;
  // A document type that belongs to nobody until CreateDocument takes it.
  TDOMDocumentType* CreateDocumentType(const AnsiString& AQualifiedName, const AnsiString& APublicID,
                                       const AnsiString& ASystemID);
  // A new document, with ADocType (may be nil) and a root element when
  // AQualifiedName is not empty.
  TDOMDocument* CreateDocument(const AnsiString& ANamespaceURI, const AnsiString& AQualifiedName,
                               TDOMDocumentType* ADocType);

 private:
  friend class TDOMDocument;
  // The document whose Impl this is.
  TDOMDocument* FDocument = nullptr;
};

class TDOMDocument : public TDOMNode_TopLevel {
  VP_CLASS(TDOMDocument, TDOMNode_TopLevel)
 public:
  TDOMDocument();
  void BeforeDestruction() override;

  Word NodeType() const override { return DOCUMENT_NODE; }
  AnsiString NodeName() const override { return "#document"; }
  AnsiString TextContent() const override { return {}; }
  void SetTextContent(const AnsiString&) override {}

  TDOMDocumentType* DocType() const;
  TDOMImplementation* Impl();
  // The root element, or nil.
  TDOMElement* DocumentElement() const;
  const AnsiString& DocumentURI() const { return FURI; }
  void SetDocumentURI(const AnsiString& AURI) { FURI = AURI; }
  bool XMLStandalone() const { return FStandalone; }
  void SetXMLStandalone(bool AValue) { FStandalone = AValue; }

  // The index of a namespace address in the document's table (0: none, 1
  // and 2 the xml and xmlns namespaces); -1 when absent and not added.
  Integer IndexOfNS(const AnsiString& ANamespaceURI, bool AAddIfAbsent = false);
  TDOMElement* CreateElement(const AnsiString& ATagName);
  TDOMDocumentFragment* CreateDocumentFragment();
  TDOMText* CreateTextNode(const AnsiString& AData);
  TDOMComment* CreateComment(const AnsiString& AData);
  TDOMCDATASection* CreateCDATASection(const AnsiString& AData);
  TDOMProcessingInstruction* CreateProcessingInstruction(const AnsiString& ATarget, const AnsiString& AData);
  TDOMAttr* CreateAttribute(const AnsiString& AName);
  TDOMEntityReference* CreateEntityReference(const AnsiString& AName);
  TDOMNodeList* GetElementsByTagName(const AnsiString& ATagName) { return ElementsOf(this, ATagName, false, {}); }
  // A copy of a node of another document, owned by this one.
  TDOMNode* ImportNode(TDOMNode* AImportedNode, bool ADeep);
  TDOMElement* CreateElementNS(const AnsiString& ANamespaceURI, const AnsiString& AQualifiedName);
  TDOMAttr* CreateAttributeNS(const AnsiString& ANamespaceURI, const AnsiString& AQualifiedName);
  TDOMNodeList* GetElementsByTagNameNS(const AnsiString& ANamespaceURI, const AnsiString& ALocalName) {
    return ElementsOf(this, ALocalName, true, ANamespaceURI);
  }
  // The element with an attribute of type ID holding AElementID, or nil.
  TDOMElement* GetElementById(const AnsiString& AElementID) const;

  // Unchecked makers for readers (the names come from a parser that has
  // checked them).
  TDOMElement* NewElement(AnsiString ATagName);
  TDOMAttr* NewAttribute(AnsiString AName);
  TDOMText* NewText(AnsiString AData) { return Own(new TDOMText(this, std::move(AData))); }
  TDOMCDATASection* NewCDATASection(AnsiString AData) { return Own(new TDOMCDATASection(this, std::move(AData))); }
  TDOMComment* NewComment(AnsiString AData) { return Own(new TDOMComment(this, std::move(AData))); }
  TDOMProcessingInstruction* NewProcessingInstruction(AnsiString ATarget, AnsiString AData) {
    return Own(new TDOMProcessingInstruction(this, std::move(ATarget), std::move(AData)));
  }
  TDOMDocumentType* NewDocumentType(AnsiString AName, AnsiString APublicID, AnsiString ASystemID) {
    return Own(new TDOMDocumentType(this, std::move(AName), std::move(APublicID), std::move(ASystemID)));
  }

  // The lists of a node (the node's lists go when it goes).
  TDOMNodeList* ChildListOf(TDOMNode* ANode);
  TDOMNodeList* ElementsOf(TDOMNode* ANode, const AnsiString& AName, bool ANamespaced, const AnsiString& AURI);
  // Number of nodes the document owns (for tests).
  std::size_t OwnedNodeCount() const { return FNodes.size(); }

  TDOMNode* CloneShallow(TDOMDocument* ADocument) const override;

 protected:
  bool AcceptsChild(const TDOMNode* ANode) const override;

 private:
  friend class TDOMNode;
  friend class TDOMImplementation;
  friend class TDOMNodeList;
  friend class TDOMNode_WithChildren;
  friend class TDOMNode_NS;
  friend class TDOMNotation;
  friend class TDOMEntity;
  friend class TDOMEntityReference;
  friend class TDOMDocumentType;
  template <class T>
  T* Own(T* ANode) {
    Adopt(ANode);
    return ANode;
  }
  void Adopt(TDOMNode* ANode);
  void Release(TDOMNode* ANode);
  void DropListsOf(TDOMNode* ANode);
  void ListGone(TDOMNodeList* AList);

  TDOMImplementation* FImplementation = nullptr;
  AnsiString FURI;
  bool FStandalone = false;
  bool FDestroying = false;
  // Counts changes of the tree (node lists refresh on a change).
  std::uint64_t FRevision = 1;
  std::vector<TDOMNode*> FNodes;
  std::vector<TDOMNodeList*> FLists;
  std::unordered_map<const TDOMNode*, TDOMNodeList*> FChildLists;
  std::vector<AnsiString> FNamespaces{"", "http://www.w3.org/XML/1998/namespace", "http://www.w3.org/2000/xmlns/"};
};

class TXMLDocument : public TDOMDocument {
  VP_CLASS(TXMLDocument, TDOMDocument)
 public:
  TXMLDocument() = default;

  TDOMNode* CloneShallow(TDOMDocument* ADocument) const override;

 protected:
};

// Whether AName is an XML name (letters, digits, '_', ':', '.', '-' and the
// other name characters; not starting with a digit, '.' or '-').
bool IsXmlName(std::string_view AName);
// Whether AName is a qualified name (a name with at most one ':' that
// neither starts nor ends it).
bool IsXmlQualifiedName(std::string_view AName);
