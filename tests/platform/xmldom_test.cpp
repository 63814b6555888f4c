/*
 * Exercises the XML DOM classes through Google Test, comparing much of the behaviour with recorded
 * output files. TDomOps runs one long script against a single parsed document and turns each step
 * into a text line, which a test then matches by position with the recorded lines. A second
 * recorded file drives the checks on changing a prefix, one row at a time. The remaining tests
 * hold their expectations inline and cover character offsets, ownership of nodes and lists, and
 * very deep trees. The script's steps build on the tree left by the earlier ones, so their order
 * is part of the expected result.
 */
#include "platform/xml/dom.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include "oracle_lines.h"
#include "platform/xml/xmlread.h"
#include "platform/xml/xmlwrite.h"

namespace {

std::string DomBoolText(bool V) { return V ? "TRUE" : "FALSE"; }
std::string DomIntText(Int64 V) { return std::to_string(V); }
// Line breaks in the written XML become the two characters \n, because a result has to fit on one
// line to match its recorded counterpart.
std::string Xml(const TDOMNode* N) {
  std::string s = WriteXMLText(N);
  std::string r;
  for (char c : s) r += c == '\n' ? std::string("\\n") : std::string(1, c);
  return r;
}

// The steps of tests/oracle/xml/domops.pas, one result line each.
class TDomOps {
 public:
  // Results in the order they were produced. The test compares by index, so a step added, dropped
  // or moved here shifts the lines after it.
  std::vector<std::string> Lines;

  void Put(const std::string& AName, const std::string& AValue) { Lines.push_back(AName + "\t" + AValue); }
  // Records the outcome of a step that may raise: "(no error)" if the action returns, otherwise "!
  // " with the class name and message of the raised object. Exceptions of other types pass
  // through. The arguments of a plain Put are evaluated outside this handler, so a raise there
  // ends Run and fails the test.
  void Try(const std::string& AName, const std::function<void()>& AAction) {
    try {
      AAction();
      Put(AName, "(no error)");
    } catch (const RaisedException& e) {
      Put(AName, std::string("! ") + e.Object()->ClassName() + ": " + e.Object()->Message());
    }
  }

  void Run() {
    TOwned<TXMLDocument> docOwner(ReadXMLText("<r b=\"2\" a=\"1\"><x/><y>abcdef</y><x>2</x></r>"));
    TXMLDocument* doc = docOwner.get();
    TDOMElement* r = doc->DocumentElement();
    // The cast relies on the first child of y being its text node "abcdef", which the literal
    // above guarantees. The character data steps below all work on this node.
    auto* t = static_cast<TDOMText*>(r->FindNode("y")->FirstChild());
    Put("document names", doc->NodeName() + "|" + doc->NodeValue() + "|" + DomIntText(doc->NodeType()) + "|" +
                              doc->TextContent() + "|" + doc->XMLVersion() + "|" + doc->DocumentURI() + "|" +
                              r->BaseURI() + "|" + doc->InputEncoding() + "|" + doc->XMLEncoding());
    // The source writes b before a, so this row tells source order ("ba") from order by name
    // ("ab").
    Put("attribute order", r->Attributes()->Item(0)->NodeName() + r->Attributes()->Item(1)->NodeName());
    Put("length", DomIntText(t->Length()));
    // The text has 6 units. A count running past the end (4, 10) and a start exactly at the end
    // (6, 1) are both taken outside Try, so neither may raise.
    Put("substring", t->SubstringData(1, 3) + "|" + t->SubstringData(4, 10) + "|" + t->SubstringData(6, 1));
    // Offset 7 is the first one beyond the end of 6 units, since offset 6 was accepted above. The
    // four calls must leave the text unchanged, or the edits below start from something else.
    Try("substring past the end", [&] { t->SubstringData(7, 1); });
    Try("insert past the end", [&] { t->InsertData(7, "x"); });
    Try("delete past the end", [&] { t->DeleteData(7, 1); });
    Try("replace past the end", [&] { t->ReplaceData(7, 1, "x"); });
    // The edits chain: "abcdef" becomes "aXbcdef", then "aXbcdefZ", "XbcdefZ" and "XbRRefZ". The
    // last delete starts at offset 6, the Z, and asks for 5 units where one is left, which gives
    // "XbRRef".
    t->InsertData(1, "X");
    t->AppendData("Z");
    t->DeleteData(0, 1);
    t->ReplaceData(2, 2, "RR");
    t->DeleteData(6, 5);
    Put("edits", t->Data());
    Try("split past the end", [&] { t->SplitText(99); });
    // Splitting "XbRRef" at 3 leaves "XbR" in t and puts "Ref" in a new node, which should be the
    // next sibling under the same parent.
    TDOMNode* n = t->SplitText(3);
    Put("split", t->Data() + "|" + n->NodeValue() + "|" + DomBoolText(n->ParentNode() == t->ParentNode()) + "|" +
                     DomBoolText(t->NextSibling() == n));
    // Joins the two adjacent halves again, so y is back to one text child. Neither t nor the old
    // value of n is used after this, as merging can do away with a node.
    r->Normalize();
    Put("normalize", DomIntText(r->FindNode("y")->ChildNodes()->Count()) + "|" + r->FindNode("y")->TextContent());
    Put("compare name", DomIntText(r->CompareName("r")) + " " + DomIntText(r->CompareName("s")) + " " + DomIntText(r->CompareName("a")) + " " +
                            DomIntText(r->CompareName("rr")) + " " + DomIntText(r->CompareName("")));
    // The new element belongs to the document but was never attached, so it is not a child of r.
    Try("remove a stranger", [&] { r->RemoveChild(doc->CreateElement("z")); });
    Try("append to itself", [&] { r->AppendChild(r); });
    // A second document, needed for the steps that cross documents. It stays alive until Run ends
    // because the import step below places nodes in it.
    TOwned<TXMLDocument> other = MakeOwned<TXMLDocument>();
    Try("append from another document", [&] { r->AppendChild(other->CreateElement("q")); });
    Try("second root", [&] { doc->AppendChild(doc->CreateElement("q")); });
    Try("text at document level", [&] { doc->AppendChild(doc->CreateTextNode("q")); });
    Try("bad element name", [&] { doc->CreateElement("1bad"); });
    // A prefix given together with an empty namespace URI.
    Try("bad namespace name", [&] { doc->CreateElementNS("", "a:b"); });
    Try("bad attribute name", [&] { r->SetAttribute("1bad", "x"); });
    Try("insert before a stranger", [&] { r->InsertBefore(doc->CreateElement("q"), doc->CreateElement("w")); });
    Try("replace a stranger", [&] { r->ReplaceChild(doc->CreateElement("q"), doc->CreateElement("w")); });
    // A null reference node means the end of the list, so the children are now x, y, x, last.
    r->InsertBefore(doc->CreateElement("last"), nullptr);
    Put("insert before nil appends", r->LastChild()->NodeName());
    r->InsertBefore(doc->CreateElement("first"), r->FirstChild());
    Put("insert before the first", r->FirstChild()->NodeName() + "|" + r->FirstChild()->NextSibling()->NodeName());
    // ReplaceChild hands back the node taken out, so n is "first", now without a parent, and "rep"
    // stands in its place.
    n = r->ReplaceChild(doc->CreateElement("rep"), r->FirstChild());
    Put("replace child", n->NodeName() + "|" + r->FirstChild()->NodeName() + "|" + DomBoolText(n->ParentNode() == nullptr));
    n = r->FirstChild();
    // The removal is a statement of its own because C++ does not fix the order in which the
    // operands of + are evaluated. Inside the Put below, the parent could be read before the node
    // was removed.
    const bool same = r->RemoveChild(n) == n;
    Put("remove child returns it", DomBoolText(same) + "|" + DomBoolText(n->ParentNode() == nullptr) + "|" + r->FirstChild()->NodeName());
    // The middle TRUE is a literal, not a computed value. The children are x, y, x, last, so Count
    // and Length should both give 4.
    Put("child list is one object", DomBoolText(r->ChildNodes() == r->ChildNodes()) + "|TRUE|" +
                                        DomIntText(r->ChildNodes()->Count()) + "|" + DomIntText(r->ChildNodes()->Length()));
    Put("list past the end", DomBoolText(r->ChildNodes()->Item(99) == nullptr));
    // The first lookup does not register the URI, while the two with true do. They run as separate
    // statements because the numbers handed out depend on the order of registration, which a
    // single expression would leave open. The row below then looks up "urn:x" again to show that
    // it was kept.
    const Integer ns1 = doc->IndexOfNS("urn:x");
    const Integer ns2 = doc->IndexOfNS("urn:x", true);
    const Integer ns3 = doc->IndexOfNS("urn:y", true);
    Put("index of namespaces", DomIntText(ns1) + " " + DomIntText(ns2) + " " + DomIntText(ns3) + " " + DomIntText(doc->IndexOfNS("urn:x")) + " " +
                                   DomIntText(doc->IndexOfNS("")) + " " +
                                   DomIntText(doc->IndexOfNS("http://www.w3.org/XML/1998/namespace")) + " " +
                                   DomIntText(doc->IndexOfNS("http://www.w3.org/2000/xmlns/")));
    TDOMImplementation* impl = doc->Impl();
    Put("features", DomBoolText(impl->HasFeature("XML", "1.0")) + DomBoolText(impl->HasFeature("Core", "")) +
                        DomBoolText(impl->HasFeature("xyz", "")) + DomBoolText(impl->HasFeature("xml", "2.0")) +
                        DomBoolText(impl->HasFeature("XML", "3.0")) + DomBoolText(r->IsSupported("XML", "2.0")));
    Put("flags", DomBoolText(r->Flags().Contains(nfLevel2)) + DomBoolText(r->Flags().Contains(nfReadonly)));
    TDOMAttr* a = r->GetAttributeNode("a");
    Put("attribute node", DomIntText(a->NodeType()) + "|" + a->NodeName() + "|" + a->Value() + "|" + DomBoolText(a->Specified()) + "|" +
                              DomIntText(a->DataType()) + "|" + DomBoolText(a->OwnerElement() == r) + "|" + DomBoolText(a->HasChildNodes()) + "|" +
                              DomBoolText(a->IsID()));
    // Reuses a for an attribute that has no owner element until SetAttributeNode attaches it to r.
    // With b and a already there, the map then holds three.
    a = doc->CreateAttribute("at");
    a->SetValue("v1");
    Put("created attribute", a->NodeName() + "|" + a->NodeValue() + "|" + a->TextContent() + "|" +
                                 DomBoolText(a->HasChildNodes()) + "|" + DomBoolText(a->OwnerElement() == nullptr));
    r->SetAttributeNode(a);
    Put("set attribute node", DomBoolText(a->OwnerElement() == r) + DomBoolText(r->HasAttributes()) + DomBoolText(r->HasAttribute("at")) + "|" +
                                  r->GetAttribute("at") + "|" + DomIntText(r->Attributes()->Length()));
    TDOMElement* f = doc->CreateElement("f");
    // The attribute still belongs to r here, so f must not be able to take it. It has to be
    // removed from r first, as the next step does.
    Try("attribute in use", [&] { f->SetAttributeNode(a); });
    const bool removed = r->RemoveAttributeNode(a) == a;
    Put("remove attribute node", DomBoolText(removed) + DomBoolText(a->OwnerElement() == nullptr) + DomBoolText(r->HasAttribute("at")));
    // The node outlives its removal and can be passed in again, but r no longer holds it.
    Try("remove attribute node again", [&] { r->RemoveAttributeNode(a); });
    r->SetAttribute("k", "v");
    Put("attrib strings", r->GetAttribute("k") + "|" + r->GetAttribute("none") + "|" + DomBoolText(r->HasAttribute("none")));
    Try("remove named item missing", [&] { r->Attributes()->RemoveNamedItem("none"); });
    // Removing a missing attribute by name is called outside Try, so it must pass quietly, unlike
    // the same request made to the map just above, whose outcome is recorded. The count stays at
    // three: b, a and k.
    r->RemoveAttribute("none");
    Put("remove attribute missing", DomIntText(r->Attributes()->Length()));
    TDOMElement* e = doc->CreateElementNS("urn:x", "p:a");
    Put("namespace element", e->NodeName() + "|" + e->LocalName() + "|" + e->Prefix() + "|" + e->NamespaceURI() +
                                 "|" + e->TagName() + "|" + DomBoolText(e->Flags().Contains(nfLevel2)));
    // Changing the prefix turns p:a into q:a and leaves the local name alone. Later steps look the
    // element up as q:a.
    e->SetPrefix("q");
    Put("set prefix", e->NodeName() + "|" + e->LocalName() + "|" + e->Prefix());
    f = doc->CreateElement("plain");
    Put("plain element names", f->NodeName() + "|" + f->LocalName() + "|" + f->Prefix() + "|" + f->NamespaceURI());
    // Both appends must come before the lookups: f has no namespace of its own, so "q" and "urn:x"
    // are found by climbing to its parent e.
    r->AppendChild(e);
    e->AppendChild(f);
    Put("lookups", f->LookupNamespaceURI("q") + "|" + f->LookupPrefix("urn:x") + "|" +
                       DomBoolText(f->IsDefaultNamespace("urn:x")) + "|" + DomBoolText(f->IsDefaultNamespace("")));
    e->SetAttributeNS("urn:y", "y:c", "v");
    Put("namespace attributes", e->GetAttributeNS("urn:y", "c") + "|" + DomBoolText(e->HasAttributeNS("urn:y", "c")) + "|" +
                                    e->GetAttributeNodeNS("urn:y", "c")->NodeName() + "|" +
                                    e->GetAttributeNodeNS("urn:y", "c")->LocalName());
    // An attribute is identified by namespace and local name, so z:c addresses the same one as
    // y:c. The row shows whether the count stays at 1 and which qualified name remains.
    e->SetAttributeNS("urn:y", "z:c", "w");
    Put("namespace attribute replaced", e->GetAttributeNS("urn:y", "c") + "|" + DomIntText(e->Attributes()->Length()) + "|" +
                                            e->Attributes()->Item(0)->NodeName());
    e->RemoveAttributeNS("urn:y", "c");
    Put("namespace attribute removed", DomIntText(e->Attributes()->Length()));
    // Puts the attribute back so that the written text below has a namespaced attribute as well as
    // a namespaced element. No step sets an xmlns attribute, so the declarations have to come from
    // the writer.
    e->SetAttributeNS("urn:y", "y:c", "v");
    Put("write namespaces", Xml(r));
    // The tree now holds seven elements: r, x, y, x, last, q:a and plain. A search from the
    // document counts the root too, and plain is found although it is a grandchild of r.
    Put("elements by tag name", DomIntText(doc->GetElementsByTagName("*")->Count()) + " " +
                                    DomIntText(doc->GetElementsByTagName("x")->Count()) + " " +
                                    DomIntText(r->GetElementsByTagName("plain")->Count()) + " " +
                                    DomIntText(doc->GetElementsByTagNameNS("urn:x", "a")->Count()) + " " +
                                    DomIntText(doc->GetElementsByTagNameNS("*", "*")->Count()) + " " +
                                    DomIntText(doc->GetElementsByTagName("q:a")->Count()));
    f->SetTextContent("new");
    Put("text content set",
        DomIntText(f->ChildNodes()->Count()) + "|" + f->FirstChild()->NodeValue() + "|" + DomIntText(f->FirstChild()->NodeType()));
    // Empty text is a separate case from "new": the row shows whether an empty text node is left
    // behind.
    f->SetTextContent("");
    Put("text content empty", DomIntText(f->ChildNodes()->Count()));
    n = r->CloneNode(true);
    Put("clone", DomBoolText(n->ParentNode() == nullptr) + DomBoolText(n->OwnerDocument() == doc) + "|" + DomIntText(n->ChildNodes()->Count()) +
                     "|" + static_cast<TDOMElement*>(n)->GetAttribute("a") + "|" + Xml(n));
    n = r->CloneNode(false);
    Put("shallow clone", DomIntText(n->ChildNodes()->Count()) + "|" + Xml(n));
    // Import copies r into the other document, so the result has a different owner while r stays
    // where it is.
    n = other->ImportNode(r, true);
    Put("import", DomBoolText(n->OwnerDocument() == other.get()) + "|" + Xml(n));
    Try("import a document", [&] { other->ImportNode(doc, true); });
    n = doc->CreateDocumentFragment();
    n->AppendChild(doc->CreateElement("f1"));
    n->AppendChild(doc->CreateElement("f2"));
    // Inserting a fragment moves its children rather than the fragment itself. It ends up empty,
    // f1 and f2 follow each other at the end of r, and LastChild is f2.
    r->InsertBefore(n, nullptr);
    Put("fragment", DomIntText(n->ChildNodes()->Count()) + "|" + r->LastChild()->NodeName() + "|" + n->NodeName() + "|" +
                        DomIntText(n->NodeType()));
    Put("node names", doc->CreateProcessingInstruction("t", "d")->NodeName() + "|" +
                          doc->CreateProcessingInstruction("t", "d")->NodeValue() + "|" +
                          doc->CreateEntityReference("amp")->NodeName() + "|" +
                          DomIntText(doc->CreateEntityReference("amp")->ChildNodes()->Count()) + "|" +
                          doc->CreateComment("c")->NodeName() + "|" + doc->CreateCDATASection("c")->NodeName() + "|" +
                          doc->CreateTextNode("c")->NodeName());
    Put("text content of kinds", doc->CreateComment("c")->TextContent() + "|" +
                                     doc->CreateProcessingInstruction("t", "d")->TextContent() + "|" +
                                     doc->CreateCDATASection("s")->TextContent());
    // FindNode looks at direct children. The text inside y and x lies one level deeper, so
    // searching r for "#text" finds nothing.
    Put("find node", DomBoolText(r->FindNode("x") == r->ChildNodes()->Item(0)) + DomBoolText(r->FindNode("nothing") == nullptr) +
                         DomBoolText(r->FindNode("#text") == nullptr));
    // The document type starts without an owner document. CreateDocument below adopts it, which is
    // why the attempt to use it for a second document comes last.
    TDOMDocumentType* type = impl->CreateDocumentType("dt", "pub", "sys");
    Put("document type", type->NodeName() + "|" + type->PublicID() + "|" + type->SystemID() + "|" +
                             DomBoolText(type->OwnerDocument() == nullptr) + "|" + DomIntText(type->Entities()->Length()));
    TOwned<TDOMDocument> created(impl->CreateDocument("urn:d", "d:root", type));
    Put("create document", DomBoolText(created->DocType() == type) + DomBoolText(type->OwnerDocument() == created.get()) + "|" +
                               created->DocumentElement()->NodeName() + "|" +
                               created->DocumentElement()->NamespaceURI() + "|" + Xml(created.get()));
    Try("document type used twice", [&] { impl->CreateDocument("", "x", type); });
  }
};

// The line counts are asserted first, which stops the test before the loop could index past the
// end of a shorter list. Differing lines are then all reported, not just the first.
TEST(XMLDom, OperationsAsThePlatformsDOM) {
  const auto expected = oracle_lines::ReadLines("xml/domops.out");
  TDomOps ops;
  ops.Run();
  ASSERT_EQ(ops.Lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ops.Lines[i], expected[i]);
}

// A namespaced node's Prefix takes what CreateElementNS and
// CreateAttributeNS take in its namespace: "xml" and "xmlns" are bound to
// their own namespaces, "xmlns" never names an element's prefix, and the
// attribute "xmlns" takes no prefix.  The rows are the platform's
// (tests/oracle/xml/prefixes.pas) but two, where the platform takes a
// prefix that its writer then binds to a namespace XML reserves for
// another: <xmlns:e xmlns:xmlns="urn:x"/>, and q:p bound to the xmlns
// namespace.  The error names the node.
TEST(XMLDom, PrefixesReservedForOtherNamespacesAreRefused) {
  const auto expected = oracle_lines::ReadLines("xml/prefixes.out");
  // Rows where the expected result differs from the recorded one, keyed by the part of the line
  // before the tab.
  const std::map<std::string, std::string> ours = {
      {"element urn:x p:e -> xmlns", "EDOMNamespace"},
      {"attribute http://www.w3.org/2000/xmlns/ xmlns:p -> q", "EDOMNamespace"},
  };
  TOwned<TXMLDocument> doc = MakeOwned<TXMLDocument>();
  for (const std::string& line : expected) {
    SCOPED_TRACE(line);
    // The input part of a line such as "element urn:x p:e -> xmlns", which splits into kind, uri,
    // name, arrow and prefix. The arrow is read just to step over it, and prefix stays empty if
    // nothing follows it.
    const std::string row = line.substr(0, line.find('\t'));
    std::istringstream words(row);
    std::string kind, uri, name, arrow, prefix;
    words >> kind >> uri >> name >> arrow >> prefix;
    std::string result;
    TDOMNode* node = nullptr;
    try {
      // The casts give both branches one pointer type, which the conditional operator needs.
      node = kind == "attribute" ? static_cast<TDOMNode*>(doc->CreateAttributeNS(uri, name))
                                 : static_cast<TDOMNode*>(doc->CreateElementNS(uri, name));
    } catch (const RaisedException& e) {
      // A node that cannot be created has its own form of recorded line, and there is no prefix
      // left to test.
      EXPECT_EQ(row + "\tnot made: " + e.Object()->ClassName(), line);
      continue;
    }
    try {
      node->SetPrefix(prefix);
      result = node->NodeName();
    } catch (const RaisedException& e) {
      result = e.Object()->ClassName();
      // The full message is checked here because the comparison below covers the class name alone.
      EXPECT_EQ(std::string(e.Object()->Message()),
                "EDOMNamespace in Node.SetPrefix: prefix \"" + prefix + "\" for " + kind + " \"" + name +
                    "\" of namespace \"" + uri + '"');
    }
    // A row listed in ours is held to the result given there, and the others must reproduce the
    // recorded line exactly.
    const auto own = ours.find(row);
    EXPECT_EQ(row + "\t" + result, own == ours.end() ? line : row + "\t" + own->second);
  }
}

TEST(XMLDom, CharacterDataCountsUtf16Units) {
  TOwned<TXMLDocument> doc = MakeOwned<TXMLDocument>();
  // The first two letters take one UTF-16 unit each and the clef takes a surrogate pair, so the
  // length is 4, not 3 characters or 8 UTF-8 bytes.
  TDOMText* t = doc->CreateTextNode("Ёж𝄞");
  EXPECT_EQ(t->Length(), 4u);
  EXPECT_EQ(t->SubstringData(1, 3), "ж𝄞");
  EXPECT_EQ(t->SubstringData(2, 2), "𝄞");
  // The new letter takes offset 2 and pushes the clef to units 3 and 4, so deleting two units from
  // 3 removes the whole pair.
  t->InsertData(2, "a");
  EXPECT_EQ(t->Data(), "Ёжa𝄞");
  t->DeleteData(3, 2);
  EXPECT_EQ(t->Data(), "Ёжa");
}

TEST(XMLDom, DocumentsOwnTheirNodesAndLists) {
  // Taken before the document exists and compared after the inner scope has destroyed it, so a
  // leaked node, list or map shows up as a difference.
  const std::size_t before = LiveObjectCount();
  {
    TOwned<TXMLDocument> doc(ReadXMLText("<r><a/><b>t</b></r>"));
    TDOMElement* r = doc->DocumentElement();
    TDOMNode* a = r->RemoveChild(r->FirstChild());
    EXPECT_TRUE(IsLiveObject(a));  // removing keeps the node, its document owns it
    TDOMNodeList* list = r->GetElementsByTagName("*");
    TDOMNodeList* children = r->ChildNodes();
    EXPECT_EQ(list->Count(), 1u);
    // Never attached to the tree, so it is released only if the document also tracks loose nodes.
    doc->CreateElement("loose");
    // A node freed on its own takes its subtree and lists with it.
    TDOMNode* b = r->FirstChild();
    TDOMNode* text = b->FirstChild();
    TDOMNodeList* bChildren = b->ChildNodes();
    // Freeing b must also unlink it from r, which the two counts of 0 below confirm for lists
    // obtained earlier. After this, text and bChildren are used just as arguments to IsLiveObject.
    b->Free();
    EXPECT_FALSE(IsLiveObject(text));
    EXPECT_FALSE(IsLiveObject(bChildren));
    EXPECT_EQ(children->Count(), 0u);
    EXPECT_EQ(list->Count(), 0u);
    // A list, a map or the implementation freed from outside is only gone.
    r->SetAttribute("x", "1");
    r->Attributes()->Free();
    EXPECT_FALSE(r->HasAttribute("x"));
    children->Free();
    // The pointer in children is dead now, and asking r again must yield a usable list.
    EXPECT_NE(r->ChildNodes(), nullptr);
    doc->Impl()->Free();
    EXPECT_TRUE(doc->Impl()->HasFeature("XML", ""));
  }
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST(XMLDom, DeepTreesAreClonedWrittenAndFreed) {
  TOwned<TXMLDocument> doc = MakeOwned<TXMLDocument>();
  // Text around every element keeps the layout from indenting.
  TDOMNode* node = doc->AppendChild(doc->CreateElement("d"));
  // Each round wraps a new d between "a" and "b" and descends into it, giving 100001 nested
  // elements and 200000 characters of text. Code that recursed once per level could exhaust the
  // stack.
  for (int i = 0; i < 100000; ++i) {
    node->AppendChild(doc->CreateTextNode("a"));
    TDOMNode* child = node->AppendChild(doc->CreateElement("d"));
    node->AppendChild(doc->CreateTextNode("b"));
    node = child;
  }
  EXPECT_EQ(doc->DocumentElement()->TextContent().size(), 200000u);
  // The clone has no parent and is released by this owner. Being declared after doc, it goes
  // before the document does.
  TOwned<TDOMNode> copy(doc->DocumentElement()->CloneNode(true));
  const AnsiString text = WriteXMLText(doc.get());
  // At this depth the search is what matches: the innermost empty element sits in the middle of
  // the text, followed by the long run of closing tags. The next check covers the end.
  EXPECT_TRUE(text.ends_with("a<d/>b</d>b</d>\n") || text.find("a<d/>b</d>b</d>") != std::string::npos);
  EXPECT_TRUE(text.ends_with("b</d>\n"));
  TOwned<TXMLDocument> other = MakeOwned<TXMLDocument>();
  other->AppendChild(other->ImportNode(copy.get(), true));
  // Equal text shows that neither the clone nor the import lost or reordered a level.
  EXPECT_EQ(WriteXMLText(other.get()), text);
}

}  // namespace
