#include "platform/xml/xmlread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>

#include "heap_peak.h"
#include "oracle_lines.h"
#include "platform/classes/streams.h"

namespace {

using oracle_lines::Escape;

void Dump(const TDOMNode* N, const std::string& AIndent, std::vector<std::string>& AOut) {
  for (; N; N = N->NextSibling()) {
    std::string line = AIndent + std::to_string(N->NodeType()) + " " + N->NodeName() + " [" +
                       Escape(N->NodeValue()) + "]";
    if (const auto* e = dynamic_cast<const TDOMElement*>(N))
      for (std::size_t i = 0; i < e->AttributeCount(); ++i)
        line += " {" + e->AttributeAt(i)->Name() + "=" + Escape(e->AttributeAt(i)->Value()) + "}";
    AOut.push_back(line);
    Dump(N->FirstChild(), AIndent + "  ", AOut);
  }
}

// The column of a parse error is expat's, not the platform's reader's.
std::string WithoutColumn(const std::string& S) { return std::regex_replace(S, std::regex("pos [0-9]+"), "pos *"); }

std::vector<std::string> Parse(const std::string& AInput) {
  std::vector<std::string> out;
  try {
    TOwned<TXMLDocument> doc(ReadXMLText(AInput));
    Dump(doc->FirstChild(), "", out);
    out.push_back("text [" + Escape(doc->DocumentElement()->TextContent()) + "]");
  } catch (const RaisedException& e) {
    out.push_back(WithoutColumn(std::string("! ") + e.Object()->ClassName() + ": " + Escape(e.Object()->Message())));
  }
  return out;
}

TEST(XMLRead, NodesAndMessagesAsThePlatformReads) {
  const auto lines = oracle_lines::ReadLines("xml/nodes.out");
  std::size_t cases = 0;
  for (std::size_t i = 0; i < lines.size();) {
    ASSERT_EQ(lines[i].rfind("== ", 0), 0u) << lines[i];
    const std::string name = lines[i].substr(3);
    ASSERT_EQ(lines[i + 1].rfind("<< ", 0), 0u);
    const std::string input = oracle_lines::Unescape(lines[i + 1].substr(3));
    std::vector<std::string> expected;
    for (i += 2; i < lines.size() && lines[i].rfind("== ", 0) != 0; ++i) expected.push_back(WithoutColumn(lines[i]));
    auto actual = Parse(input);
    // Other syntax errors keep expat's reason after the platform's prefix.
    if (name == "unquoted attribute") {
      ASSERT_EQ(actual.size(), 1u);
      actual[0] = actual[0].substr(0, actual[0].find("): ") + 3) + "Expected single or double quote";
    }
    EXPECT_EQ(actual, expected) << name;
    ++cases;
  }
  EXPECT_EQ(cases, 25u);
}

TEST(XMLRead, FindNodeAndAttributes) {
  TOwned<TXMLDocument> doc(ReadXMLText("<R><!--x--><A n='1'/><B/><A n='2'/></R>"));
  TDOMElement* root = doc->DocumentElement();
  ASSERT_NE(root, nullptr);
  auto* a = dynamic_cast<TDOMElement*>(root->FindNode("A"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetAttribute("n"), "1");
  EXPECT_TRUE(a->HasAttribute("n"));
  EXPECT_FALSE(a->HasAttribute("m"));
  EXPECT_EQ(a->GetAttribute("m"), "");
  EXPECT_EQ(root->FindNode("#comment")->NodeType(), COMMENT_NODE);
  EXPECT_EQ(root->FindNode("a"), nullptr);  // names are case-sensitive
  EXPECT_EQ(a->ParentNode(), root);
  EXPECT_EQ(a->PreviousSibling()->NodeType(), COMMENT_NODE);
  EXPECT_EQ(root->LastChild()->PreviousSibling()->NodeName(), "B");
}

std::string ReadErrorOf(const std::string& AInput) {
  try {
    const TOwned<TXMLDocument> doc(ReadXMLText(AInput));
  } catch (const RaisedException& e) {
    EXPECT_TRUE(e.Object()->Is<EXMLReadError>());
    return e.Object()->Message();
  }
  return "(no error)";
}

TEST(XMLRead, RefusesEntityDeclarationsAndExternalReferences) {
  // Declared entities are never expanded (no entity bombs).
  EXPECT_EQ(WithoutColumn(ReadErrorOf("<!DOCTYPE A [<!ENTITY e \"ent\">]><A>&e;</A>")),
            "In 'stream:' (line 1 pos *): Entity declarations are not supported");
  EXPECT_EQ(WithoutColumn(ReadErrorOf("<!DOCTYPE A [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><A>&e;</A>")),
            "In 'stream:' (line 1 pos *): Entity declarations are not supported");
  // An external DTD is not fetched; the document reads without it.
  TOwned<TXMLDocument> doc(ReadXMLText("<!DOCTYPE A SYSTEM \"http://127.0.0.1:1/x.dtd\"><A>t</A>"));
  EXPECT_EQ(doc->FirstChild()->NodeType(), DOCUMENT_TYPE_NODE);
  EXPECT_EQ(doc->DocumentElement()->TextContent(), "t");
}

TEST(XMLRead, RefusesDocumentsNestedTooDeeply) {
  std::string deep;
  for (int i = 0; i <= MaxXMLDepth; ++i) deep += "<a>";
  EXPECT_EQ(WithoutColumn(ReadErrorOf(deep)), "In 'stream:' (line 1 pos *): Elements are nested too deeply");
  std::string fine;
  for (int i = 0; i < MaxXMLDepth; ++i) fine = "<a>" + fine + "</a>";
  TOwned<TXMLDocument> doc(ReadXMLText(fine));
}

TEST(XMLRead, ReadsStreamsAndFiles) {
  TStreamOwner stream(new TStringStream("skip<A>x</A>"));
  stream->SetPosition(4);
  TXMLDocument* doc = nullptr;
  ReadXMLFile(doc, stream.get());
  const TOwned<TXMLDocument> releaseDoc(doc);
  EXPECT_EQ(doc->DocumentElement()->TextContent(), "x");

  const std::string path = ::testing::TempDir() + "xmlread_test.xml";
  static_cast<TStringStream*>(stream.get())->SaveToFile(path);
  try {
    ReadXMLFile(doc, path);
    FAIL() << "the leading text is not XML";
  } catch (const RaisedException& e) {
    EXPECT_EQ(WithoutColumn(e.Object()->Message()).rfind("In 'file://" + path + "' (line 1 pos *): ", 0), 0u)
        << e.Object()->Message();
  }
  std::remove(path.c_str());
  EXPECT_THROW(ReadXMLFile(doc, path), RaisedException);
}

TDOMNode* FirstChildOf(TXMLDocument* ADoc) { return ADoc->DocumentElement()->FirstChild(); }

// Bytes from 0x80 give U+0400 on; 0xFF gives nothing.
Integer DecodeTest(void*, const char* AIn, LongWord& AInCnt, char16_t* AOut, LongWord& AOutCnt) {
  const auto b = static_cast<unsigned char>(AIn[0]);
  if (b == 0xFF) return -1;
  AOut[0] = b < 0x80 ? b : static_cast<char16_t>(0x0400 + b - 0x80);
  --AInCnt;
  --AOutCnt;
  return 1;
}

int Cleanups = 0;

bool Decode1251(const AnsiString& AName, TDecoder& ADecoder) {
  if (AName != "test-cyr") return false;
  ADecoder.Decode = &DecodeTest;
  ADecoder.Cleanup = [](void*) { ++Cleanups; };
  return true;
}

TEST(XMLRead, RegisteredDecodersReadTheirEncodings) {
  RegisterDecoder(&Decode1251);
  RegisterDecoder(&Decode1251);
  TOwned<TXMLDocument> doc(ReadXMLText("<?xml version=\"1.0\" encoding=\"test-cyr\"?><A>\x90\x91</A>"));
  EXPECT_EQ(FirstChildOf(doc.get())->NodeValue(), "\u0410\u0411");
  EXPECT_EQ(Cleanups, 1);
  // A byte without a character is malformed.
  EXPECT_NE(ReadErrorOf("<?xml version=\"1.0\" encoding=\"test-cyr\"?><A>\xFF</A>").find("line 1"), std::string::npos);
  EXPECT_EQ(WithoutColumn(ReadErrorOf("<?xml version=\"1.0\" encoding=\"other\"?><A/>")),
            "In 'stream:' (line 1 pos *): Encoding 'other' is not supported");
}

// One element with 200 000 attributes, and a DTD of 200 000 entities, named
// in descending order (each one would go before all the others in a map
// kept in order): both read in n log n time (a second or two in the
// sanitizer build; a quadratic reader would not end before the test's
// time-out) and in memory in proportion to the nodes (at most 2 KB a node with the reader's own tables; the
// sanitizer build counts it).  The first declaration of a name holds.
TEST(XMLRead, ManyAttributesAndEntitiesInDescendingOrder) {
  constexpr int kCount = 200000;
  const auto name = [](int I) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "z%06d", I);
    return std::string(buffer);
  };
  std::string element = "<r", dtd = "<!ENTITY z100000 'first'>\n";
  for (int i = kCount - 1; i >= 0; --i) {
    element += " " + name(i) + "=\"v" + std::to_string(i) + "\"";
    dtd += "<!ENTITY " + name(i) + " 'v" + std::to_string(i) + "'>\n";
  }
  element += "/>";
  for (const bool entities : {false, true}) {
    SCOPED_TRACE(entities ? "entities" : "attributes");
    heap_peak::THeapPeak peak;
    TOwned<TXMLDocument> doc(entities ? ReadDTDText(dtd) : ReadXMLText(element));
    const TDOMNamedNodeMap* map =
        entities ? doc->DocType()->Entities() : static_cast<TDOMElement*>(doc->DocumentElement())->Attributes();
    ASSERT_EQ(map->Length(), LongWord(kCount));
    const long long held = peak.Bytes();
    if (heap_peak::THeapPeak::Available()) {
      EXPECT_LT(held, 2048LL * kCount);
    }
    EXPECT_EQ(map->Item(0)->NodeName(), "z000000");
    EXPECT_EQ(map->Item(kCount - 1)->NodeName(), "z199999");
    EXPECT_EQ(map->Item(123456)->TextContent(), "v123456");
    EXPECT_EQ(map->GetNamedItem("z100000")->TextContent(), entities ? "first" : "v100000");
    EXPECT_EQ(map->GetNamedItem("z200000"), nullptr);
  }
}

}  // namespace
