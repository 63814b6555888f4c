#include "platform/xml/xmlwrite.h"

#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "oracle_lines.h"
#include "platform/classes/streams.h"
#include "platform/xml/xmlread.h"

namespace {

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
  x->AppendChild(doc->CreateComment("a--b-"));
  x->AppendChild(doc->CreateProcessingInstruction("t", "d?>e"));
  x->SetAttribute("z", "a\r\nb");
  x->SetAttribute("a", "<&>\"'");
  const char* body =
      "<x a=\"&lt;&amp;&gt;&quot;'\" z=\"a&#xD;&#xA;b\"><y/>a\nb\nc\nd<![CDATA[p]]]]><![CDATA[>q]]>"
      "<!--a--b---><?t d?>e?>\n</x>\n";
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

// Characters XML does not allow: the platform's writer refuses them in text,
// attribute values and sections; ours also in comments and processing
// instructions (which it would write into a file no reader takes) and
// U+FFFE, U+FFFF and bytes that are no UTF-8.
TEST(XMLWrite, RefusesCharactersXMLDoesNotAllow) {
  const std::pair<const char*, std::function<void(TXMLDocument&, TDOMElement&)>> cases[] = {
      {"comment", [](TXMLDocument& D, TDOMElement& E) { E.AppendChild(D.CreateComment("a\x01" "b")); }},
      {"processing instruction",
       [](TXMLDocument& D, TDOMElement& E) { E.AppendChild(D.CreateProcessingInstruction("t", "a\x02" "b")); }},
      {"U+FFFE", [](TXMLDocument& D, TDOMElement& E) { E.AppendChild(D.CreateTextNode("a\xEF\xBF\xBE")); }},
      {"U+FFFF", [](TXMLDocument&, TDOMElement& E) { E.SetAttribute("x", "\xEF\xBF\xBF"); }},
      {"not UTF-8", [](TXMLDocument& D, TDOMElement& E) { E.AppendChild(D.CreateTextNode("a\xFF")); }},
      {"vertical tab", [](TXMLDocument& D, TDOMElement& E) { E.AppendChild(D.CreateCDATASection("\v")); }},
  };
  for (const auto& [name, build] : cases) {
    TOwned<TXMLDocument> doc = MakeOwned<TXMLDocument>();
    TDOMElement* root = doc->CreateElement("r");
    doc->AppendChild(root);
    build(*doc, *root);
    try {
      WriteXMLText(doc.get());
      ADD_FAILURE() << name << " was written";
    } catch (const RaisedException& e) {
      EXPECT_TRUE(e.Object()->Is<EConvertError>()) << name;
      EXPECT_EQ(e.Object()->Message(), "Illegal character") << name;
    }
  }
  // Tab, line feed, carriage return and the rest are written.
  TOwned<TXMLDocument> fine(ReadXMLText("<r a='&#9;'>&#9;\xEF\xBF\xBD &#x10FFFF;</r>"));
  EXPECT_NE(WriteXMLText(fine.get()).find("<r a=\"&#x9;\">\t\xEF\xBF\xBD \xF4\x8F\xBF\xBF</r>"), std::string::npos);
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
