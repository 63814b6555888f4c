/*
 * Opens the platform's XML document tree, with its readers and writers, to scripts. Constant rows
 * pair a Pascal declaration with a stub. When a script calls the member, the stub takes the
 * arguments from TArgs, or the new value of a property from a Variant, calls the platform object
 * and hands the result back as a Variant. Text bound for the tree passes through DomStr or DomText
 * first, which is why many members have a hand-written stub where others bind the platform method
 * directly. The rows are grouped by class, gathered in kTable and handed to the importer at the
 * end. The only state kept between calls is the set storage in Node_Flags.
 */
#include "bindings/documents/vpi_Xml.h"

#include <cstring>

#include "platform/classes/streams.h"
#include "platform/rtl/unicode.h"
#include "platform/xml/dom.h"
#include "platform/xml/xmlread.h"
#include "platform/xml/xmlwrite.h"

namespace {

// The three routines that read a whole document share these options, so a change here reaches all
// of them. The fragment and DTD routines do not pass them on. Options other than AllowDTD keep the
// defaults of TXMLReadOptions.
TXMLReadOptions ScriptReading() {
  TXMLReadOptions options;
  options.AllowDTD = true;
  return options;
}

// Reads node arguments for the tree methods in one place, so that they share the same flag to Obj.
// The file and stream routines below call Obj with the index alone instead.
TDOMNode* NodeArg(TArgs& A, Integer AIndex) { return A.Obj<TDOMNode>(AIndex, true); }

// Texts enter the document as the platform converts them to its UTF-16
// strings: a byte that is no part of well-formed UTF-8 becomes "?".
AnsiString DomText(const Variant& AValue) { return Utf8Sanitized(VarToStr(AValue)); }
// The counterpart of DomText for call arguments: stubs that receive TArgs use this one, property
// setters that receive a bare Variant use DomText. A new stub that passes text into the tree needs
// one of the two, or it would skip the conversion the others apply.
AnsiString DomStr(TArgs& A, Integer AIndex) { return Utf8Sanitized(A.Str(AIndex)); }

// --- Routines -------------------------------------------------------------------------------

// The out document goes to argument 0 only when the reading succeeded.
Variant ReadXMLFile_(TArgs& A) {
  A.SetOut(0, ResultOf(ReadXMLText(ReadXMLSource(A.Str(1)), "file://" + A.Str(1), ScriptReading())));
  return Variant();
}
// The stream is argument 1, since argument 0 is the out document. A stream has no name to derive a
// base URI from, so the fixed text "stream:" takes its place.
Variant ReadXMLFromStream_(TArgs& A) {
  A.SetOut(0, ResultOf(ReadXMLText(ReadXMLSource(A.Obj<TStream>(1)), "stream:", ScriptReading())));
  return Variant();
}
// As ReadXMLFromStream_, but the script supplies the base URI as argument 2. It is the address
// against which relative references in the document are resolved, so a script that knows where the
// stream came from should use this form.
Variant ReadXMLFromStreamURI_(TArgs& A) {
  A.SetOut(0, ResultOf(ReadXMLText(ReadXMLSource(A.Obj<TStream>(1)), A.Str(2), ScriptReading())));
  return Variant();
}
// Unlike the document readers, this has no out argument: argument 0 is an existing node that
// receives what is read, so the script must have a document before it calls. The platform's
// overloads tell a file name from a stream by the type of the second argument.
Variant ReadXMLFragment_(TArgs& A) {
  ReadXMLFragment(A.Obj<TDOMNode>(0), A.Str(1));
  return Variant();
}
Variant ReadXMLFragmentFromStream_(TArgs& A) {
  ReadXMLFragment(A.Obj<TDOMNode>(0), A.Obj<TStream>(1));
  return Variant();
}
// Differs from the form above only in the base URI, which the script gives as argument 2.
Variant ReadXMLFragmentFromStreamURI_(TArgs& A) {
  ReadXMLFragment(A.Obj<TDOMNode>(0), A.Obj<TStream>(1), A.Str(2));
  return Variant();
}
// Reads a bare DTD, yet the script still gets a document in argument 0, as the row's declaration
// says. The base URI is built from the file name just as in ReadXMLFile_. No reading options are
// passed, so ScriptReading has no effect here.
Variant ReadDTDFile_(TArgs& A) {
  A.SetOut(0, ResultOf(ReadDTDText(ReadXMLSource(A.Str(1)), "file://" + A.Str(1))));
  return Variant();
}
// Passes no base URI and so leaves it to the default of ReadDTDText, where ReadXMLFromStream_
// names "stream:" itself.
Variant ReadDTDStream_(TArgs& A) {
  A.SetOut(0, ResultOf(ReadDTDText(ReadXMLSource(A.Obj<TStream>(1)))));
  return Variant();
}
Variant ReadDTDStreamURI_(TArgs& A) {
  A.SetOut(0, ResultOf(ReadDTDText(ReadXMLSource(A.Obj<TStream>(1)), A.Str(2))));
  return Variant();
}
// Takes a whole TXMLDocument. To write a single node with what is below it, scripts have
// WriteXMLElement, whose stub accepts any TDOMNode.
Variant WriteXMLFile_(TArgs& A) {
  WriteXMLFile(A.Obj<TXMLDocument>(0), A.Str(1));
  return Variant();
}
// Calls the same platform function as the file form; the TStream argument selects the overload.
Variant WriteXMLInStream_(TArgs& A) {
  WriteXMLFile(A.Obj<TXMLDocument>(0), A.Obj<TStream>(1));
  return Variant();
}
// Goes to WriteXML and not WriteXMLFile, since the argument may be a node inside a document and
// not the document itself.
Variant WriteXMLElement_(TArgs& A) {
  WriteXML(A.Obj<TDOMNode>(0), A.Str(1));
  return Variant();
}
// "Stram" is also the spelling in the declaration below, and that is the name scripts call.
// Correcting it in the row would break scripts that use it.
Variant WriteXMLElementStram_(TArgs& A) {
  WriteXML(A.Obj<TDOMNode>(0), A.Obj<TStream>(1));
  return Variant();
}

// The number that closes a row is the count of parameters in its declaration, and a parameter's
// position there is the index its stub reads. In ReadXMLFromStreamURI, ADoc is 0, f is 1 and
// ABaseURI is 2, which makes 3. Declaration, count and stub therefore have to change together.
const TMemberRow kRoutines[] = {
    MethodRow<&ReadXMLFile_>("procedure ReadXMLFile(out ADoc: TXMLDocument; const AFilename: String)", 2),
    MethodRow<&ReadXMLFromStream_>("procedure ReadXMLFromStream(out ADoc: TXMLDocument; f: TStream)", 2),
    MethodRow<&ReadXMLFromStreamURI_>(
        "procedure ReadXMLFromStreamURI(out ADoc: TXMLDocument; f: TStream; const ABaseURI: String)", 3),
    MethodRow<&ReadXMLFragment_>("procedure ReadXMLFragment(AParentNode: TDOMNode; const AFilename: String)", 2),
    MethodRow<&ReadXMLFragmentFromStream_>("procedure ReadXMLFragmentFromStream(AParentNode: TDOMNode; f: TStream)",
                                           2),
    MethodRow<&ReadXMLFragmentFromStreamURI_>(
        "procedure ReadXMLFragmentFromStreamURI(AParentNode: TDOMNode; f: TStream; const ABaseURI: String)", 3),
    MethodRow<&ReadDTDFile_>("procedure ReadDTDFile(out ADoc: TXMLDocument; const AFilename: String)", 2),
    MethodRow<&ReadDTDStream_>("procedure ReadDTDStream(out ADoc: TXMLDocument; f: TStream)", 2),
    MethodRow<&ReadDTDStreamURI_>(
        "procedure ReadDTDStreamURI(out ADoc: TXMLDocument; f: TStream; const ABaseURI: String)", 3),
    MethodRow<&WriteXMLFile_>("procedure WriteXMLFile(doc: TXMLDocument; const AFileName: String)", 2),
    MethodRow<&WriteXMLInStream_>("procedure WriteXMLInStream(doc: TXMLDocument; AStream: TStream)", 2),
    MethodRow<&WriteXMLElement_>("procedure WriteXMLElement(Element: TDOMNode; const AFileName: String)", 2),
    MethodRow<&WriteXMLElementStram_>("procedure WriteXMLElementStram(Element: TDOMNode; AStream: TStream)", 2),
};

// --- TDOMNode --------------------------------------------------------------------------------

Variant Node_InsertBefore(TDOMNode& Self, TArgs& A) { return ResultOf(Self.InsertBefore(NodeArg(A, 0), NodeArg(A, 1))); }
// The new child comes first and the one it replaces second, as in the DOM. Both are TDOMNode, so
// the compiler would not notice if the two were swapped.
Variant Node_ReplaceChild(TDOMNode& Self, TArgs& A) { return ResultOf(Self.ReplaceChild(NodeArg(A, 0), NodeArg(A, 1))); }
Variant Node_DetachChild(TDOMNode& Self, TArgs& A) { return ResultOf(Self.DetachChild(NodeArg(A, 0))); }
Variant Node_RemoveChild(TDOMNode& Self, TArgs& A) { return ResultOf(Self.RemoveChild(NodeArg(A, 0))); }
Variant Node_AppendChild(TDOMNode& Self, TArgs& A) { return ResultOf(Self.AppendChild(NodeArg(A, 0))); }
// The clone's owner is a document and so is read as TDOMDocument, not through NodeArg, but with
// the same flag.
Variant Node_CloneNode(TDOMNode& Self, TArgs& A) {
  return ResultOf(Self.CloneNode(A.Bool(0), A.Obj<TDOMDocument>(1, true)));
}
// Text, Boolean and Integer results turn into a Variant by themselves, so these stubs return them
// directly. Nodes and lists have to go through ResultOf, as in the stubs above.
Variant Node_IsSupported(TDOMNode& Self, TArgs& A) { return Self.IsSupported(DomStr(A, 0), DomStr(A, 1)); }
Variant Node_LookupPrefix(TDOMNode& Self, TArgs& A) { return Self.LookupPrefix(DomStr(A, 0)); }
Variant Node_LookupNamespaceURI(TDOMNode& Self, TArgs& A) { return Self.LookupNamespaceURI(DomStr(A, 0)); }
Variant Node_IsDefaultNamespace(TDOMNode& Self, TArgs& A) { return Self.IsDefaultNamespace(DomStr(A, 0)); }
// One stub serves FindNode of TDOMNode and FindElement of TDOMElement.
Variant Node_FindNode(TDOMNode& Self, TArgs& A) { return ResultOf(Self.FindNode(DomStr(A, 0))); }
Variant Node_CompareName(TDOMNode& Self, TArgs& A) { return Self.CompareName(DomStr(A, 0)); }

// Property setters receive the assigned value alone, without TArgs, and return nothing; this is
// the shape the second argument of PropertyRow expects.
void Node_SetNodeValue(TDOMNode& Self, const Variant& AValue) { Self.SetNodeValue(DomText(AValue)); }
// The cast turns the platform's node type into the plain number that the row declares as Integer,
// so scripts compare it with numbers.
Variant Node_NodeType(TDOMNode& Self) { return static_cast<Integer>(Self.NodeType()); }
void Node_SetPrefix(TDOMNode& Self, const Variant& AValue) { Self.SetPrefix(DomText(AValue)); }
void Node_SetTextContent(TDOMNode& Self, const Variant& AValue) { Self.SetTextContent(DomText(AValue)); }

// Set values travel as the address of set storage: one storage, refreshed
// at every read, holds the flags of the node read last.
Variant Node_Flags(TDOMNode& Self) {
  // Built once, on the first read of any node's flags, and kept for the rest of the run. It is
  // marked as owned elsewhere because this function goes on using it: whoever receives the address
  // must not free it.
  static TVpSetStorage* const storage = [] {
    auto* s = new TVpSetStorage();
    s->SetOwnedElsewhere(true);
    return s;
  }();
  // Needed before the copy, which writes only the first four bytes of the storage. Whatever the
  // previous node left beyond them would otherwise stay.
  storage->Clear();
  // The platform delivers the flags as a 64-bit mask, of which sizeof(DWord), four bytes, are
  // copied. On a little-endian machine these are positions 0 to 31: with flags 0 and 3 set the
  // mask is 9 and the bytes are 09 00 00 00. A flag at position 32 or above would not reach the
  // script.
  const QWord bits = Self.Flags().Bits();
  std::memcpy(storage->Bits, &bits, sizeof(DWord));
  return storage->Address();
}

// Members without text arguments, such as HasChildNodes or Normalize, can bind the platform method
// through MemberStub; those that take text need their own stub, for the conversion. A property row
// with one getter and no setter is read-only to scripts, so only NodeValue, Prefix and TextContent
// can be assigned here. GetChildNodes and ChildNodes lead to the same platform method.
const TMemberRow kNodeMembers[] = {
    MethodRow<&MemberStub<&TDOMNode::ChildNodes>>("function GetChildNodes: TDOMNodeList", 0),
    MethodRow<&Node_InsertBefore>("function InsertBefore(NewChild, RefChild: TDOMNode): TDOMNode", 2),
    MethodRow<&Node_ReplaceChild>("function ReplaceChild(NewChild, OldChild: TDOMNode): TDOMNode", 2),
    MethodRow<&Node_DetachChild>("function DetachChild(OldChild: TDOMNode): TDOMNode", 1),
    MethodRow<&Node_RemoveChild>("function RemoveChild(OldChild: TDOMNode): TDOMNode", 1),
    MethodRow<&Node_AppendChild>("function AppendChild(NewChild: TDOMNode): TDOMNode", 1),
    MethodRow<&MemberStub<&TDOMNode::HasChildNodes>>("function HasChildNodes: Boolean", 0),
    MethodRow<&Node_CloneNode>("function CloneNode(deep: Boolean; ACloneOwner: TDOMDocument): TDOMNode", 2),
    MethodRow<&Node_IsSupported>("function IsSupported(const Feature, Version: DOMString): Boolean", 2),
    MethodRow<&MemberStub<&TDOMNode::HasAttributes>>("function HasAttributes: Boolean", 0),
    MethodRow<&MemberStub<&TDOMNode::Normalize>>("procedure Normalize", 0),
    MethodRow<&Node_LookupPrefix>("function LookupPrefix(const nsURI: DOMString): DOMString", 1),
    MethodRow<&Node_LookupNamespaceURI>("function LookupNamespaceURI(const APrefix: DOMString): DOMString", 1),
    MethodRow<&Node_IsDefaultNamespace>("function IsDefaultNamespace(const nsURI: DOMString): Boolean", 1),
    MethodRow<&Node_FindNode>("function FindNode(const ANodeName: DOMString): TDOMNode", 1),
    MethodRow<&Node_CompareName>("function CompareName(const name: DOMString): Integer", 1),
    PropertyRow<&MemberGetter<&TDOMNode::NodeName>>("NodeName", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMNode::NodeValue>, &Node_SetNodeValue>("NodeValue", "DOMString"),
    PropertyRow<&Node_NodeType>("NodeType", "Integer"),
    PropertyRow<&MemberGetter<&TDOMNode::ParentNode>>("ParentNode", "TDOMNode"),
    PropertyRow<&MemberGetter<&TDOMNode::FirstChild>>("FirstChild", "TDOMNode"),
    PropertyRow<&MemberGetter<&TDOMNode::LastChild>>("LastChild", "TDOMNode"),
    PropertyRow<&MemberGetter<&TDOMNode::ChildNodes>>("ChildNodes", "TDOMNodeList"),
    PropertyRow<&MemberGetter<&TDOMNode::PreviousSibling>>("PreviousSibling", "TDOMNode"),
    PropertyRow<&MemberGetter<&TDOMNode::NextSibling>>("NextSibling", "TDOMNode"),
    PropertyRow<&MemberGetter<&TDOMNode::Attributes>>("Attributes", "TDOMNamedNodeMap"),
    PropertyRow<&MemberGetter<&TDOMNode::OwnerDocument>>("OwnerDocument", "TDOMDocument"),
    PropertyRow<&MemberGetter<&TDOMNode::NamespaceURI>>("NamespaceURI", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMNode::LocalName>>("LocalName", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMNode::Prefix>, &Node_SetPrefix>("Prefix", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMNode::TextContent>, &Node_SetTextContent>("TextContent", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMNode::BaseURI>>("baseURI", "DOMString"),
    PropertyRow<&Node_Flags>("Flags", "TNodeFlags"),
};

// The platform appends without checks; scripts get the checked append, so
// that no tree can take a node of another document or itself.
Variant WithChildren_InternalAppend(TDOMNode_WithChildren& Self, TArgs& A) {
  // AppendChild returns the node, but InternalAppend is declared as a procedure, so the result is
  // dropped and an empty Variant goes back.
  Self.AppendChild(NodeArg(A, 0));
  return Variant();
}
// InternalAppend belongs to nodes that can have children, so it is registered on their class and
// not among the members of TDOMNode.
const TMemberRow kWithChildrenMembers[] = {
    MethodRow<&WithChildren_InternalAppend>("procedure InternalAppend(NewChild: TDOMNode)", 1),
};

// Both encodings are getters only: a script can read how the document was encoded but cannot set
// it here.
const TMemberRow kTopLevelMembers[] = {
    PropertyRow<&MemberGetter<&TDOMNode_TopLevel::InputEncoding>>("InputEncoding", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMNode_TopLevel::XMLEncoding>>("XMLEncoding", "DOMString"),
};

// --- Lists and maps ------------------------------------------------------------------------------

// One reader serves Count and Length.
Variant NodeList_Count(TDOMNodeList& Self) { return ResultOf<LongWord>(Self.Count()); }
// Count and Length are two names for one value. Item is indexed from 0, as in the DOM, so a list
// with Count 3 has the items 0, 1 and 2.
const TMemberRow kNodeListMembers[] = {
    PropertyRow<&NodeList_Count>("Count", "LongWord"),
    PropertyRow<&NodeList_Count>("Length", "LongWord"),
    IndexedRow<&MemberStub<&TDOMNodeList::Item>>("Item", "TDOMNode", "LongWord"),
};

// The map stubs follow one pattern: lookups and removals take a name, while setting takes the node
// itself, because an attribute or entity node already carries its name.
Variant Map_GetNamedItem(TDOMNamedNodeMap& Self, TArgs& A) { return ResultOf(Self.GetNamedItem(DomStr(A, 0))); }
Variant Map_SetNamedItem(TDOMNamedNodeMap& Self, TArgs& A) { return ResultOf(Self.SetNamedItem(NodeArg(A, 0))); }
Variant Map_RemoveNamedItem(TDOMNamedNodeMap& Self, TArgs& A) { return ResultOf(Self.RemoveNamedItem(DomStr(A, 0))); }
// The namespace URI comes first and the local name second. Both are strings, so a swapped pair
// would still compile and simply look up something else.
Variant Map_GetNamedItemNS(TDOMNamedNodeMap& Self, TArgs& A) {
  return ResultOf(Self.GetNamedItemNS(DomStr(A, 0), DomStr(A, 1)));
}
Variant Map_SetNamedItemNS(TDOMNamedNodeMap& Self, TArgs& A) { return ResultOf(Self.SetNamedItemNS(NodeArg(A, 0))); }
Variant Map_RemoveNamedItemNS(TDOMNamedNodeMap& Self, TArgs& A) {
  return ResultOf(Self.RemoveNamedItemNS(DomStr(A, 0), DomStr(A, 1)));
}
// The explicit LongWord gives the script the unsigned type the row declares, whatever integer type
// the platform method returns.
Variant Map_Length(TDOMNamedNodeMap& Self) { return ResultOf<LongWord>(Self.Length()); }
// Item binds directly because its only argument is a number. The members that take names go
// through stubs, so that the names are converted as those in the tree were.
const TMemberRow kMapMembers[] = {
    MethodRow<&Map_GetNamedItem>("function GetNamedItem(const name: DOMString): TDOMNode", 1),
    MethodRow<&Map_SetNamedItem>("function SetNamedItem(arg: TDOMNode): TDOMNode", 1),
    MethodRow<&Map_RemoveNamedItem>("function RemoveNamedItem(const name: DOMString): TDOMNode", 1),
    MethodRow<&Map_GetNamedItemNS>("function getNamedItemNS(const namespaceURI, localName: DOMString): TDOMNode", 2),
    MethodRow<&Map_SetNamedItemNS>("function setNamedItemNS(arg: TDOMNode): TDOMNode", 1),
    MethodRow<&Map_RemoveNamedItemNS>("function removeNamedItemNS(const namespaceURI,localName: DOMString): TDOMNode",
                                      2),
    PropertyRow<&Map_Length>("Length", "LongWord"),
    IndexedRow<&MemberStub<&TDOMNamedNodeMap::Item>>("Item", "TDOMNode", "LongWord"),
};

// --- Character data ----------------------------------------------------------------------------------

Variant Chars_Length(TDOMCharacterData& Self) { return ResultOf<LongWord>(Self.Length()); }
// Data is the text of the node itself, so the whole assigned value is converted before it replaces
// the old one.
void Chars_SetData(TDOMCharacterData& Self, const Variant& AValue) { Self.SetData(DomText(AValue)); }
// Offset and count are read as LongWord. Offsets start at 0: on "abcdef", offset 2 and count 3
// give "cde".
Variant Chars_SubstringData(TDOMCharacterData& Self, TArgs& A) {
  return Self.SubstringData(A.Get<LongWord>(0), A.Get<LongWord>(1));
}
Variant Chars_AppendData(TDOMCharacterData& Self, TArgs& A) {
  Self.AppendData(DomStr(A, 0));
  return Variant();
}
// The text goes in before the character at the offset: inserting "X" at 1 into "abc" gives "aXbc".
Variant Chars_InsertData(TDOMCharacterData& Self, TArgs& A) {
  Self.InsertData(A.Get<LongWord>(0), DomStr(A, 1));
  return Variant();
}
// Removes count characters from the offset and puts the text in their place; the lengths need not
// match. On "abcdef", offset 1, count 2 and "X" give "aXdef".
Variant Chars_ReplaceData(TDOMCharacterData& Self, TArgs& A) {
  Self.ReplaceData(A.Get<LongWord>(0), A.Get<LongWord>(1), DomStr(A, 2));
  return Variant();
}
// DeleteData is the one editing method bound without a stub of its own: it takes two numbers and
// no text to convert.
const TMemberRow kCharsMembers[] = {
    PropertyRow<&Chars_Length>("Length", "LongWord"),
    PropertyRow<&MemberGetter<&TDOMCharacterData::Data>, &Chars_SetData>("Data", "DOMString"),
    MethodRow<&Chars_SubstringData>("function SubstringData(offset, count: LongWord): DOMString", 2),
    MethodRow<&Chars_AppendData>("procedure AppendData(const arg: DOMString)", 1),
    MethodRow<&Chars_InsertData>("procedure InsertData(offset: LongWord; const arg: DOMString)", 2),
    MethodRow<&MemberStub<&TDOMCharacterData::DeleteData>>("procedure DeleteData(offset, count: LongWord)", 2),
    MethodRow<&Chars_ReplaceData>("procedure ReplaceData(offset, count: LongWord; const arg: DOMString)", 3),
};

// --- Implementation and documents -------------------------------------------------------------------

Variant Impl_HasFeature(TDOMImplementation& Self, TArgs& A) { return Self.HasFeature(DomStr(A, 0), DomStr(A, 1)); }
// The order is qualified name, public ID, system ID. The result can be passed as the doctype of
// CreateDocument.
Variant Impl_CreateDocumentType(TDOMImplementation& Self, TArgs& A) {
  return ResultOf(Self.CreateDocumentType(DomStr(A, 0), DomStr(A, 1), DomStr(A, 2)));
}
// The first two arguments are converted text, the third is an object, read with the same flag as
// node arguments.
Variant Impl_CreateDocument(TDOMImplementation& Self, TArgs& A) {
  return ResultOf(Self.CreateDocument(DomStr(A, 0), DomStr(A, 1), A.Obj<TDOMDocumentType>(2, true)));
}
const TMemberRow kImplMembers[] = {
    MethodRow<&Impl_HasFeature>("function HasFeature(const feature, version: DOMString): Boolean", 2),
    MethodRow<&Impl_CreateDocumentType>(
        "function CreateDocumentType(const QualifiedName, PublicID, SystemID: DOMString): TDOMDocumentType", 3),
    MethodRow<&Impl_CreateDocument>(
        "function CreateDocument(const NamespaceURI, QualifiedName: DOMString; doctype: TDOMDocumentType): "
        "TDOMDocument",
        3),
};

// The declaration gives AddIfAbsent a default of False, but the stub always reads argument 1 and
// has no fallback of its own. The default in the declaration is therefore what a call with one
// argument depends on.
Variant Doc_IndexOfNS(TDOMDocument& Self, TArgs& A) { return Self.IndexOfNS(DomStr(A, 0), A.Bool(1)); }
// As in the DOM, the Create methods only make a node that belongs to this document; it is part of
// the tree once the script places it, for example with AppendChild.
Variant Doc_CreateElement(TDOMDocument& Self, TArgs& A) { return ResultOf(Self.CreateElement(DomStr(A, 0))); }
Variant Doc_CreateTextNode(TDOMDocument& Self, TArgs& A) { return ResultOf(Self.CreateTextNode(DomStr(A, 0))); }
Variant Doc_CreateComment(TDOMDocument& Self, TArgs& A) { return ResultOf(Self.CreateComment(DomStr(A, 0))); }
Variant Doc_CreateCDATASection(TDOMDocument& Self, TArgs& A) { return ResultOf(Self.CreateCDATASection(DomStr(A, 0))); }
Variant Doc_CreateProcessingInstruction(TDOMDocument& Self, TArgs& A) {
  return ResultOf(Self.CreateProcessingInstruction(DomStr(A, 0), DomStr(A, 1)));
}
// An attribute made here is not yet on an element; SetAttributeNode puts it there.
Variant Doc_CreateAttribute(TDOMDocument& Self, TArgs& A) { return ResultOf(Self.CreateAttribute(DomStr(A, 0))); }
Variant Doc_CreateEntityReference(TDOMDocument& Self, TArgs& A) {
  return ResultOf(Self.CreateEntityReference(DomStr(A, 0)));
}
Variant Doc_GetElementsByTagName(TDOMDocument& Self, TArgs& A) {
  return ResultOf(Self.GetElementsByTagName(DomStr(A, 0)));
}
// Makes a copy that belongs to this document and leaves the source node where it was; Deep decides
// whether its descendants come along. It is the way to bring in a node of another document, which
// the checked append refuses.
Variant Doc_ImportNode(TDOMDocument& Self, TArgs& A) { return ResultOf(Self.ImportNode(NodeArg(A, 0), A.Bool(1))); }
Variant Doc_CreateElementNS(TDOMDocument& Self, TArgs& A) {
  return ResultOf(Self.CreateElementNS(DomStr(A, 0), DomStr(A, 1)));
}
// Takes the qualified name, prefix included, such as "x:id", and not the local name that the NS
// lookups expect.
Variant Doc_CreateAttributeNS(TDOMDocument& Self, TArgs& A) {
  return ResultOf(Self.CreateAttributeNS(DomStr(A, 0), DomStr(A, 1)));
}
Variant Doc_GetElementsByTagNameNS(TDOMDocument& Self, TArgs& A) {
  return ResultOf(Self.GetElementsByTagNameNS(DomStr(A, 0), DomStr(A, 1)));
}
Variant Doc_GetElementById(TDOMDocument& Self, TArgs& A) { return ResultOf(Self.GetElementById(DomStr(A, 0))); }
// The document's text properties have setters of their own only for the sake of the conversion.
void Doc_SetDocumentURI(TDOMDocument& Self, const Variant& AValue) { Self.SetDocumentURI(DomText(AValue)); }
void Doc_SetXMLVersion(TDOMDocument& Self, const Variant& AValue) { Self.SetXMLVersion(DomText(AValue)); }

// XMLStandalone shows the other case: a Boolean needs no conversion, so its row binds the
// platform's setter directly through MemberSetter. DocType, Impl and DocumentElement have no
// setter; the root element changes through the tree methods.
const TMemberRow kDocumentMembers[] = {
    MethodRow<&Doc_IndexOfNS>("function IndexOfNS(const nsURI: DOMString; AddIfAbsent: Boolean = False): Integer", 2),
    MethodRow<&Doc_CreateElement>("function CreateElement(const tagName: DOMString): TDOMElement", 1),
    MethodRow<&MemberStub<&TDOMDocument::CreateDocumentFragment>>(
        "function CreateDocumentFragment: TDOMDocumentFragment", 0),
    MethodRow<&Doc_CreateTextNode>("function CreateTextNode(const data: DOMString): TDOMText", 1),
    MethodRow<&Doc_CreateComment>("function CreateComment(const data: DOMString): TDOMComment", 1),
    MethodRow<&Doc_CreateCDATASection>("function CreateCDATASection(const data: DOMString): TDOMCDATASection", 1),
    MethodRow<&Doc_CreateProcessingInstruction>(
        "function CreateProcessingInstruction(const target, data: DOMString): TDOMProcessingInstruction", 2),
    MethodRow<&Doc_CreateAttribute>("function CreateAttribute(const name: DOMString): TDOMAttr", 1),
    MethodRow<&Doc_CreateEntityReference>("function CreateEntityReference(const name: DOMString): TDOMEntityReference",
                                          1),
    MethodRow<&Doc_GetElementsByTagName>("function GetElementsByTagName(const tagname: DOMString): TDOMNodeList", 1),
    MethodRow<&Doc_ImportNode>("function ImportNode(ImportedNode: TDOMNode; Deep: Boolean): TDOMNode", 2),
    MethodRow<&Doc_CreateElementNS>("function CreateElementNS(const nsURI, QualifiedName: DOMString): TDOMElement", 2),
    MethodRow<&Doc_CreateAttributeNS>("function CreateAttributeNS(const nsURI, QualifiedName: DOMString): TDOMAttr", 2),
    MethodRow<&Doc_GetElementsByTagNameNS>(
        "function GetElementsByTagNameNS(const nsURI, alocalName: DOMString): TDOMNodeList", 2),
    MethodRow<&Doc_GetElementById>("function GetElementById(const ElementID: DOMString): TDOMElement", 1),
    PropertyRow<&MemberGetter<&TDOMDocument::DocType>>("DocType", "TDOMDocumentType"),
    PropertyRow<&MemberGetter<&TDOMDocument::Impl>>("Impl", "TDOMImplementation"),
    PropertyRow<&MemberGetter<&TDOMDocument::DocumentElement>>("DocumentElement", "TDOMElement"),
    PropertyRow<&MemberGetter<&TDOMDocument::DocumentURI>, &Doc_SetDocumentURI>("documentURI", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMDocument::XMLVersion>, &Doc_SetXMLVersion>("XMLVersion", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMDocument::XMLStandalone>, &MemberSetter<&TDOMDocument::SetXMLStandalone>>(
        "XMLStandalone", "Boolean"),
};

// TXMLDocument.Create makes a TXMLDocument whatever script class is being
// constructed.
Variant XMLDocument_Create(TArgs&) { return ResultOf(new TXMLDocument()); }
// Only the constructor is listed here; the members for working with a document are registered on
// TDOMDocument.
const TMemberRow kXMLDocumentMembers[] = {MethodRow<&XMLDocument_Create>("constructor Create", 0)};

// --- Attributes and elements ------------------------------------------------------------------------

void Attr_SetValue(TDOMAttr& Self, const Variant& AValue) { Self.SetValue(DomText(AValue)); }
// The variable is created first because FromScriptValue fills it by reference and picks the
// conversion from its type.
void Attr_SetDataType(TDOMAttr& Self, const Variant& AValue) {
  TAttrDataType type{};
  vp_detail::FromScriptValue(type, AValue);
  // There is no separate setter to call: DataType() gives access to the field itself, and the
  // assignment goes through it.
  Self.DataType() = type;
}
// Value and DataType can be assigned; name, owner and the two Boolean properties are read-only.
const TMemberRow kAttrMembers[] = {
    PropertyRow<&MemberGetter<&TDOMAttr::Name>>("Name", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMAttr::Specified>>("Specified", "Boolean"),
    PropertyRow<&MemberGetter<&TDOMAttr::Value>, &Attr_SetValue>("Value", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMAttr::OwnerElement>>("OwnerElement", "TDOMElement"),
    PropertyRow<&MemberGetter<&TDOMAttr::IsID>>("IsID", "Boolean"),
    PropertyRow<&MemberGetter<&TDOMAttr::DataType>, &Attr_SetDataType>("DataType", "TAttrDataType"),
};

// For a missing attribute the DOM returns an empty string, the same as for an attribute whose
// value is empty. Scripts tell the two apart with hasAttribute.
Variant Element_GetAttribute(TDOMElement& Self, TArgs& A) { return Self.GetAttribute(DomStr(A, 0)); }
Variant Element_SetAttribute(TDOMElement& Self, TArgs& A) {
  Self.SetAttribute(DomStr(A, 0), DomStr(A, 1));
  return Variant();
}
Variant Element_RemoveAttribute(TDOMElement& Self, TArgs& A) {
  Self.RemoveAttribute(DomStr(A, 0));
  return Variant();
}
Variant Element_GetAttributeNode(TDOMElement& Self, TArgs& A) { return ResultOf(Self.GetAttributeNode(DomStr(A, 0))); }
Variant Element_GetElementsByTagName(TDOMElement& Self, TArgs& A) {
  return ResultOf(Self.GetElementsByTagName(DomStr(A, 0)));
}
Variant Element_GetAttributeNS(TDOMElement& Self, TArgs& A) { return Self.GetAttributeNS(DomStr(A, 0), DomStr(A, 1)); }
// Setting takes the qualified name, while the getting, testing and removing stubs take the local
// name. An attribute set as "x:id" is read back with the same namespace URI and "id".
Variant Element_SetAttributeNS(TDOMElement& Self, TArgs& A) {
  Self.SetAttributeNS(DomStr(A, 0), DomStr(A, 1), DomStr(A, 2));
  return Variant();
}
Variant Element_RemoveAttributeNS(TDOMElement& Self, TArgs& A) {
  Self.RemoveAttributeNS(DomStr(A, 0), DomStr(A, 1));
  return Variant();
}
Variant Element_GetAttributeNodeNS(TDOMElement& Self, TArgs& A) {
  return ResultOf(Self.GetAttributeNodeNS(DomStr(A, 0), DomStr(A, 1)));
}
Variant Element_GetElementsByTagNameNS(TDOMElement& Self, TArgs& A) {
  return ResultOf(Self.GetElementsByTagNameNS(DomStr(A, 0), DomStr(A, 1)));
}
// Answers for the attribute's presence, whatever its value.
Variant Element_HasAttribute(TDOMElement& Self, TArgs& A) { return Self.HasAttribute(DomStr(A, 0)); }
Variant Element_HasAttributeNS(TDOMElement& Self, TArgs& A) { return Self.HasAttributeNS(DomStr(A, 0), DomStr(A, 1)); }
// The index of AttribStrings is the attribute's name, so reading the property does the same as
// GetAttribute.
Variant Element_AttribStrings(TDOMElement& Self, TArgs& A) { return Self.GetAttribute(DomStr(A, 0)); }
// An indexed write delivers the index as argument 0 and the new value as argument 1: assigning "7"
// to AttribStrings["id"] calls SetAttribute("id", "7").
Variant Element_SetAttribStrings(TDOMElement& Self, TArgs& A) {
  Self.SetAttribute(DomStr(A, 0), DomStr(A, 1));
  return Variant();
}

// The three attribute-node methods bound through MemberStub take objects and no text, so they need
// no stub here. FindElement can use the stub written for TDOMNode because an element is a node.
const TMemberRow kElementMembers[] = {
    MethodRow<&Element_GetAttribute>("function  GetAttribute(const name: DOMString): DOMString", 1),
    MethodRow<&Element_SetAttribute>("procedure SetAttribute(const name, value: DOMString)", 2),
    MethodRow<&Element_RemoveAttribute>("procedure RemoveAttribute(const name: DOMString)", 1),
    MethodRow<&Element_GetAttributeNode>("function  GetAttributeNode(const name: DOMString): TDOMAttr", 1),
    MethodRow<&MemberStub<&TDOMElement::SetAttributeNode, NilObjects>>(
        "function SetAttributeNode(NewAttr: TDOMAttr): TDOMAttr", 1),
    MethodRow<&MemberStub<&TDOMElement::RemoveAttributeNode, NilObjects>>(
        "function RemoveAttributeNode(OldAttr: TDOMAttr): TDOMAttr", 1),
    MethodRow<&Element_GetElementsByTagName>("function  GetElementsByTagName(const name: DOMString): TDOMNodeList", 1),
    MethodRow<&Element_GetAttributeNS>("function GetAttributeNS(const nsURI, aLocalName: DOMString): DOMString", 2),
    MethodRow<&Element_SetAttributeNS>("procedure SetAttributeNS(const nsURI, qualifiedName, value: DOMString)", 3),
    MethodRow<&Element_RemoveAttributeNS>("procedure RemoveAttributeNS(const nsURI, aLocalName: DOMString)", 2),
    MethodRow<&Element_GetAttributeNodeNS>("function GetAttributeNodeNS(const nsURI, aLocalName: DOMString): TDOMAttr",
                                           2),
    MethodRow<&MemberStub<&TDOMElement::SetAttributeNodeNS, NilObjects>>(
        "function SetAttributeNodeNS(newAttr: TDOMAttr): TDOMAttr", 1),
    MethodRow<&Element_GetElementsByTagNameNS>(
        "function GetElementsByTagNameNS(const nsURI, aLocalName: DOMString): TDOMNodeList", 2),
    MethodRow<&Element_HasAttribute>("function hasAttribute(const name: DOMString): Boolean", 1),
    MethodRow<&Element_HasAttributeNS>("function hasAttributeNS(const nsURI, aLocalName: DOMString): Boolean", 2),
    MethodRow<&Node_FindNode>("function FindElement(aName: DOMString): TDomElement", 1),
    PropertyRow<&MemberGetter<&TDOMElement::TagName>>("TagName", "DOMString"),
    IndexedRow<&Element_AttribStrings, &Element_SetAttribStrings>("AttribStrings", "DOMString", "DOMString"),
};

// --- Text, document type, declarations, processing instructions ------------------------------------

const TMemberRow kTextMembers[] = {
    MethodRow<&MemberStub<&TDOMText::SplitText>>("function SplitText(offset: LongWord): TDOMText", 1),
    MethodRow<&MemberStub<&TDOMText::IsElementContentWhitespace>>("function IsElementContentWhitespace: Boolean", 0),
};

// A document type is read-only to scripts. Its name and IDs are fixed when CreateDocumentType or
// the reader makes it.
const TMemberRow kDocTypeMembers[] = {
    PropertyRow<&MemberGetter<&TDOMDocumentType::Name>>("Name", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMDocumentType::Entities>>("Entities", "TDOMNamedNodeMap"),
    PropertyRow<&MemberGetter<&TDOMDocumentType::Notations>>("Notations", "TDOMNamedNodeMap"),
    PropertyRow<&MemberGetter<&TDOMDocumentType::PublicID>>("PublicID", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMDocumentType::SystemID>>("SystemID", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMDocumentType::InternalSubset>>("InternalSubset", "DOMString"),
};

const TMemberRow kNotationMembers[] = {
    PropertyRow<&MemberGetter<&TDOMNotation::PublicID>>("PublicID", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMNotation::SystemID>>("SystemID", "DOMString"),
};

const TMemberRow kEntityMembers[] = {
    PropertyRow<&MemberGetter<&TDOMEntity::PublicID>>("PublicID", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMEntity::SystemID>>("SystemID", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMEntity::NotationName>>("NotationName", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMEntity::XMLVersion>>("XMLVersion", "DOMString"),
};

// Both values are given to CreateProcessingInstruction, target first; these rows offer no setter
// for either.
const TMemberRow kPIMembers[] = {
    PropertyRow<&MemberGetter<&TDOMProcessingInstruction::Target>>("Target", "DOMString"),
    PropertyRow<&MemberGetter<&TDOMProcessingInstruction::Data>>("Data", "DOMString"),
};

// --- The table ----------------------------------------------------------------------------------------

const TAliasRow kAliases[] = {{"DOMString", btString}};

// The types that the property rows name, such as TNodeFlags for Flags and TAttrDataType for
// DataType, have to be listed here for those declarations to mean something to a script.
const TTypeRow kTypes[] = {TypeRow<TNodeFlagEnum>(), TypeRow<TNodeFlags>(), TypeRow<TFilterResult>(),
                           TypeRow<TAttrDataType>()};

// The DOM's class tree in the platform's order; TDOMElement comes twice
// (the second registration finds the first).
const TClassRow kClasses[] = {
    ClassRow<TDOMNode>("", kNodeMembers),
    ClassRow<TDOMNode_WithChildren>("", kWithChildrenMembers),
    ClassRow<TDOMNode_TopLevel>("", kTopLevelMembers),
    ClassRow<TDOMElement>("", kElementMembers),
    ClassRow<TDOMNodeList>("", kNodeListMembers),
    BareClassRow<TDOMElementList>(),
    ClassRow<TDOMNamedNodeMap>("", kMapMembers),
    ClassRow<TDOMCharacterData>("", kCharsMembers),
    ClassRow<TDOMDocument>("", kDocumentMembers),
    BareClassRow<TDOMDocumentFragment>(),
    ClassRow<TXMLDocument>("", kXMLDocumentMembers),
    ClassRow<TDOMAttr>("", kAttrMembers),
    BareClassRow<TDOMElement>(),
    ClassRow<TDOMText>("", kTextMembers),
    BareClassRow<TDOMCDATASection>(),
    BareClassRow<TDOMComment>(),
    ClassRow<TDOMDocumentType>("", kDocTypeMembers),
    ClassRow<TDOMNotation>("", kNotationMembers),
    ClassRow<TDOMEntity>("", kEntityMembers),
    BareClassRow<TDOMEntityReference>(),
    ClassRow<TDOMImplementation>("", kImplMembers),
    ClassRow<TDOMProcessingInstruction>("", kPIMembers),
};

// Brings the four lists together. The alias list matters to nearly all the declarations above: it
// makes DOMString another name for the script's string type. The designated initialisers must stay
// in the order in which TBindingTable declares its fields, or the code does not compile.
const TBindingTable kTable{.Aliases = kAliases, .Types = kTypes, .Classes = kClasses, .Routines = kRoutines};

}  // namespace

// Ties the importer class to the table. It stands after the unnamed namespace is closed, since the
// class has to be visible to other units while the stubs and rows stay private to this one.
VP_IMPLEMENT_TABLE_IMPORTER(TXMLImport, kTable)
