#include "platform/xml/xmlwrite.h"

#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "oracle_lines.h"
#include "platform/classes/streams.h"
#include "platform/xml/xmlread.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

void Texts(const TDOMNode* ANode, std::string& AOut);

using oracle_lines::Escape;
using oracle_lines::Unescape;

TEST(XMLWrite, LaysOutDocumentsAsThePlatformsWriter) {
  const auto lines = oracle_lines::ReadLines("xml/writer.out");
  std::size_t cases = 0;
  for (std::size_t i = 0; i + 3 < lines.size(); i += 4) {
    ASSERT_EQ(lines[i].rfind("== ", 0), 0u) << lines[i];
    const std::string name = lines[i].substr(3);
    TOwned<TXMLDocument> doc(ReadXMLText(Unescape(lines[i + 1].substr(3))));
    EXPECT_EQ(">> " + Escape(WriteXMLText(doc.get())), lines[i + 2]) << name;
    EXPECT_EQ("]] " + Escape(WriteXMLText(doc->DocumentElement())), lines[i + 3]) << name;
    ++cases;
  }
  EXPECT_EQ(cases, 33u);
}

TEST(XMLWrite, BuiltDocuments) {
  TOwned<TXMLDocument> doc = MakeOwned<TXMLDocument>();
  EXPECT_EQ(WriteXMLText(doc.get()), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
  TDOMElement* x = doc->CreateElement("x");
  doc->AppendChild(x);
  x->AppendChild(doc->CreateTextNode(""));
  x->AppendChild(doc->CreateElement("y"));
  x->AppendChild(doc->CreateTextNode("a\r\nb\rc\nd"));
  x->AppendChild(doc->CreateCDATASection("p]]>q"));
  x->AppendChild(doc->CreateComment("a-b- "));
  x->AppendChild(doc->CreateProcessingInstruction("t", "d? >e"));
  x->SetAttribute("z", "a\r\nb");
  x->SetAttribute("a", "<&>\"'");
  const char* body =
      "<x a=\"&lt;&amp;&gt;&quot;'\" z=\"a&#xD;&#xA;b\"><y/>a\nb\nc\nd<![CDATA[p]]]]><![CDATA[>q]]>"
      "<!--a-b- --><?t d? >e?>\n</x>\n";
  EXPECT_EQ(WriteXMLText(doc.get()), std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + body);
  doc->SetXMLVersion("1.1");
  EXPECT_EQ(WriteXMLText(doc.get()), std::string("<?xml version=\"1.1\" encoding=\"utf-8\"?>\n") + body);

  TOwned<TXMLDocument> ns = MakeOwned<TXMLDocument>();
  TDOMElement* a = ns->CreateElementNS("urn:x", "p:a");
  ns->AppendChild(a);
  TDOMElement* b = ns->CreateElementNS("urn:x", "p:b");
  a->AppendChild(b);
  b->SetAttributeNS("urn:y", "q:c", "v");
  TDOMElement* d = ns->CreateElementNS("urn:z", "d");
  a->AppendChild(d);
  d->AppendChild(ns->CreateElement("plain"));
  EXPECT_EQ(WriteXMLText(ns.get()),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<p:a xmlns:p=\"urn:x\">\n  <p:b xmlns:q=\"urn:y\" q:c=\"v\"/>\n"
            "  <d xmlns=\"urn:z\">\n    <plain/>\n  </d>\n</p:a>\n");
}

// What XML allows in no form where it stands, for every kind of node:
// characters XML does not allow (the platform's writer refuses them in
// text, attribute values and sections; ours also in comments, processing
// instructions, namespaces and document types, and U+FFFE, U+FFFF and
// bytes that are no UTF-8), a comment's "--" or last "-", a processing
// instruction's "?>" or target "xml", names that are no XML names (the
// DOM's own makers refuse them; a reader's makers do not check), a
// document type's identifiers, a declaration binding a prefix other than
// "xml" to the XML namespace (which the DOM's makers take, as the platform's
// do).  Each raises EConvertError naming the node,
// and a file being written keeps what it held.
TEST(XMLWrite, RefusesWhatCannotBeWrittenAsItIs) {
  using TBuild = std::function<void(TXMLDocument&, TDOMElement&)>;
  const auto child = [](auto AMake) -> TBuild {
    return [AMake](TXMLDocument& D, TDOMElement& E) { E.AppendChild(AMake(D)); };
  };
  const auto doctype = [](const char* AName, const char* APublic, const char* ASystem) -> TBuild {
    return [=](TXMLDocument& D, TDOMElement& E) { D.InsertBefore(D.NewDocumentType(AName, APublic, ASystem), &E); };
  };
  const std::pair<TBuild, std::string> cases[] = {
      {child([](TXMLDocument& D) { return D.CreateComment("a--b"); }),
       "A comment of element \"r\" cannot hold \"--\" or end with \"-\""},
      {child([](TXMLDocument& D) { return D.CreateComment("x --><evil/><!-- y"); }),
       "A comment of element \"r\" cannot hold \"--\" or end with \"-\""},
      {child([](TXMLDocument& D) { return D.CreateComment("a-"); }),
       "A comment of element \"r\" cannot hold \"--\" or end with \"-\""},
      {[](TXMLDocument& D, TDOMElement& E) { D.InsertBefore(D.CreateComment("--"), &E); },
       "A comment of the document cannot hold \"--\" or end with \"-\""},
      {child([](TXMLDocument& D) { return D.CreateComment("a\x01" "b"); }),
       "Illegal character in a comment of element \"r\""},
      {child([](TXMLDocument& D) { return D.CreateProcessingInstruction("t", "a?>b"); }),
       "Processing instruction \"t\" cannot hold \"?>\""},
      {child([](TXMLDocument& D) { return D.CreateProcessingInstruction("t", "?><evil/><?t"); }),
       "Processing instruction \"t\" cannot hold \"?>\""},
      {child([](TXMLDocument& D) { return D.CreateProcessingInstruction("xml", "a"); }),
       "Processing instruction \"xml\" has a reserved target"},
      {child([](TXMLDocument& D) { return D.CreateProcessingInstruction("XmL", ""); }),
       "Processing instruction \"XmL\" has a reserved target"},
      {child([](TXMLDocument& D) { return D.NewProcessingInstruction("a b", ""); }),
       "Invalid XML name of processing instruction \"a b\""},
      {child([](TXMLDocument& D) { return D.CreateProcessingInstruction("t", "a\x02" "b"); }),
       "Illegal character in processing instruction \"t\""},
      {child([](TXMLDocument& D) { return D.NewElement("x><evil"); }), "Invalid XML name of element \"x><evil\""},
      {child([](TXMLDocument& D) { return D.NewElement(""); }), "Invalid XML name of element \"\""},
      {[](TXMLDocument& D, TDOMElement& E) { E.SetAttributeNode(D.NewAttribute("a=\"1\" b")); },
       "Invalid XML name of attribute \"a=\"1\" b\" of element \"r\""},
      {[](TXMLDocument&, TDOMElement& E) { E.SetAttribute("x", "\xEF\xBF\xBF"); },
       "Illegal character in attribute \"x\" of element \"r\""},
      {child([](TXMLDocument& D) { return D.CreateTextNode("a\xEF\xBF\xBE"); }),
       "Illegal character in the text of element \"r\""},
      {child([](TXMLDocument& D) { return D.CreateTextNode("a\xFF"); }),
       "Illegal character in the text of element \"r\""},
      {child([](TXMLDocument& D) { return D.CreateTextNode("\x1B[2J"); }),
       "Illegal character in the text of element \"r\""},
      {child([](TXMLDocument& D) { return D.CreateCDATASection("\v"); }),
       "Illegal character in a CDATA section of element \"r\""},
      {child([](TXMLDocument& D) { return D.CreateElementNS("urn:\x01", "p:a"); }),
       "Illegal character in the namespace of element \"p:a\""},
      {child([](TXMLDocument& D) { return D.CreateElementNS("http://www.w3.org/XML/1998/namespace", "q:e"); }),
       "Element \"q:e\" cannot bind prefix \"q\" to \"http://www.w3.org/XML/1998/namespace\", a reserved prefix or "
       "namespace"},
      {child([](TXMLDocument& D) { return D.CreateElementNS("http://www.w3.org/XML/1998/namespace", "e"); }),
       "Element \"e\" cannot bind the default namespace to \"http://www.w3.org/XML/1998/namespace\", a reserved "
       "prefix or namespace"},
      {[](TXMLDocument&, TDOMElement& E) { E.SetAttributeNS("http://www.w3.org/XML/1998/namespace", "q:lang", "en"); },
       "Attribute \"q:lang\" of element \"r\" cannot bind prefix \"q\" to "
       "\"http://www.w3.org/XML/1998/namespace\", a reserved prefix or namespace"},
      {doctype("a b", "", ""), "Invalid XML name of document type \"a b\""},
      {doctype("d", "-//\"><evil", "x"), "Invalid character in the public identifier of document type \"d\""},
      {doctype("d", "", "a'b\"c"), "The system identifier of document type \"d\" holds both quotes"},
      {[](TXMLDocument& D, TDOMElement&) { D.SetDeclaredVersion("1.0\"?><evil/><?x"); },
       "Invalid XML version \"1.0\"?><evil/><?x\" of the document"},
  };
  test_support::TTempDir folder;
  const std::string file = folder.File("kept.xml");
  for (const auto& [build, message] : cases) {
    TOwned<TXMLDocument> doc = MakeOwned<TXMLDocument>();
    TDOMElement* root = doc->CreateElement("r");
    doc->AppendChild(root);
    build(*doc, *root);
    try {
      WriteXMLText(doc.get());
      ADD_FAILURE() << message << ": written";
    } catch (const RaisedException& e) {
      EXPECT_TRUE(e.Object()->Is<EConvertError>()) << message;
      EXPECT_EQ(e.Object()->Message(), message);
    }
    test_support::WriteFileBytes(file, "<kept/>");
    EXPECT_THROW(WriteXMLFile(doc.get(), file), RaisedException) << message;
    EXPECT_EQ(test_support::ReadFileBytes(file), "<kept/>") << message;
  }
  // A script's version is one the platform's document takes.
  TOwned<TXMLDocument> doc = MakeOwned<TXMLDocument>();
  EXPECT_THROW(doc->SetXMLVersion("1.0\"?><evil/><?x"), RaisedException);
  EXPECT_THROW(doc->SetXMLVersion("2.0"), RaisedException);
  EXPECT_EQ(doc->XMLVersion(), "1.0");
  // Tab, line feed, carriage return and the rest are written.
  TOwned<TXMLDocument> fine(ReadXMLText("<r a='&#9;'>&#9;\xEF\xBF\xBD &#x10FFFF;</r>"));
  EXPECT_NE(WriteXMLText(fine.get()).find("<r a=\"&#x9;\">\t\xEF\xBF\xBD \xF4\x8F\xBF\xBF</r>"), std::string::npos);
}

// Texts that look like markup, where XML has a way to write them: each reads
// back (by our reader and by xmllint) as the text it was, with no element
// more.
TEST(XMLWrite, TextsLikeMarkupReadBackAsText) {
  TOwned<TXMLDocument> doc = MakeOwned<TXMLDocument>();
  TDOMElement* root = doc->CreateElement("r");
  doc->AppendChild(root);
  root->SetAttribute("a", "\"><evil a='&amp;");
  root->AppendChild(doc->CreateTextNode("</r><evil/>&amp;]]>"));
  root->AppendChild(doc->CreateCDATASection("]]><evil/>]]]]>"));
  root->AppendChild(doc->CreateComment(" - <evil/> -> "));
  root->AppendChild(doc->CreateProcessingInstruction("t", "? > <evil/>"));
  doc->InsertBefore(doc->NewDocumentType("r", "", "a\"b"), root);
  test_support::TTempDir folder;
  const std::string file = folder.File("out.xml");
  WriteXMLFile(doc.get(), file);
  TXMLDocument* read = nullptr;
  ReadXMLFile(read, file);
  TOwned<TXMLDocument> back(read);
  const TDOMElement* again = back->DocumentElement();
  EXPECT_EQ(again->GetAttribute("a"), "\"><evil a='&amp;");
  EXPECT_EQ(again->TextContent(), root->TextContent());
  std::string ours, theirs;
  Texts(root->FirstChild(), ours);
  Texts(again->FirstChild(), theirs);
  EXPECT_EQ(theirs.find("element"), std::string::npos) << theirs;
  EXPECT_NE(theirs.find("comment  - <evil/> -> "), std::string::npos) << theirs;
  EXPECT_EQ(static_cast<const TDOMDocumentType*>(back->FirstChild())->SystemID(), "a\"b");
  const auto lint = test_support::RunProcess({"/usr/bin/xmllint", "--noout", file});
  if (lint.ExitCode == 127) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(lint.ExitCode, 0) << lint.Err;
}

TEST(XMLWrite, FilesAndStreams) {
  TOwned<TXMLDocument> doc(ReadXMLText("<a>Ёж</a>"));
  const std::string path = ::testing::TempDir() + "xmlwrite_test.xml";
  WriteXMLFile(doc.get(), path);
  TXMLDocument* back = nullptr;
  ReadXMLFile(back, path);
  TOwned<TXMLDocument> backOwner(back);
  EXPECT_EQ(back->DocumentElement()->TextContent(), "Ёж");
  TStreamOwner stream(new TStringStream("pre"));
  stream->Seek(0, soEnd);
  WriteXML(doc->DocumentElement(), stream.get());
  EXPECT_EQ(static_cast<TStringStream*>(stream.get())->DataString(), "pre\n<a>Ёж</a>");
  std::remove(path.c_str());
}

}  // namespace

#include "tests/support/process.h"

namespace {

// Element names, attributes, texts, comments and sections, one per line,
// in document order (the same dump is made of our tree and by minidom).
void Texts(const TDOMNode* ANode, std::string& AOut) {
  for (; ANode; ANode = ANode->NextSibling()) {
    switch (ANode->NodeType()) {
      case ELEMENT_NODE: {
        AOut += "element " + ANode->NodeName() + "\n";
        const auto* e = static_cast<const TDOMElement*>(ANode);
        for (std::size_t i = 0; i < e->AttributeCount(); ++i)
          AOut += "attribute " + e->AttributeAt(i)->Name() + "=" + e->AttributeAt(i)->Value() + "\n";
        Texts(ANode->FirstChild(), AOut);
        break;
      }
      case TEXT_NODE: AOut += "text " + ANode->NodeValue() + "\n"; break;
      case CDATA_SECTION_NODE: AOut += "cdata " + ANode->NodeValue() + "\n"; break;
      case COMMENT_NODE: AOut += "comment " + ANode->NodeValue() + "\n"; break;
      default: break;
    }
  }
}

const char* const kMinidomDump = R"(
import sys
from xml.dom import minidom
def walk(n, out):
    while n is not None:
        if n.nodeType == n.ELEMENT_NODE:
            out.append('element ' + n.tagName)
            for name in sorted(n.attributes.keys()):
                out.append('attribute ' + name + '=' + n.getAttribute(name))
            walk(n.firstChild, out)
        elif n.nodeType == n.TEXT_NODE and n.data.strip():
            out.append('text ' + n.data.strip('\n '))
        elif n.nodeType == n.CDATA_SECTION_NODE:
            out.append('cdata ' + n.data)
        elif n.nodeType == n.COMMENT_NODE:
            out.append('comment ' + n.data)
        n = n.nextSibling
out = []
walk(minidom.parse(sys.argv[1]).firstChild, out)
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)";

TEST(XMLWrite, OtherReadersReadOurTextsTheSame) {
  TOwned<TXMLDocument> doc(ReadXMLText(
      "<Справочник Версия=\"1\" Автор=\"Иван &amp; Пётр\"><!-- Список --><Город Код=\"495\">Москва</Город>"
      "<Примечание><![CDATA[Ёлки & <палки>]]></Примечание><Текст>a &lt; b &gt; c \"кавычки\"</Текст></Справочник>"));
  doc->DocumentElement()->SetAttribute("Строка", "перевод\nстроки\tи \"кавычки\" <&>");
  test_support::TTempDir folder;
  const std::string file = folder.File("out.xml");
  WriteXMLFile(doc.get(), file);
  std::string ours;
  Texts(doc->FirstChild(), ours);

  const auto lint = test_support::RunProcess({"/usr/bin/xmllint", "--noout", file});
  if (lint.ExitCode == 127) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(lint.ExitCode, 0) << lint.Err;
  // xmllint's own copy of the document reads back to the same tree.
  const auto copy = test_support::RunProcess({"/usr/bin/xmllint", file});
  TOwned<TXMLDocument> again(ReadXMLText(copy.Out));
  std::string theirs;
  Texts(again->FirstChild(), theirs);
  EXPECT_EQ(theirs, ours);

  const std::string script = folder.Write("dump.py", kMinidomDump);
  const auto minidom = test_support::RunProcess({"/usr/bin/python3", script, file});
  EXPECT_EQ(minidom.ExitCode, 0) << minidom.Err;
  EXPECT_EQ(minidom.Out, ours);
}

}  // namespace
