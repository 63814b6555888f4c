// The XML reader over names in descending order, the worst order for a
// map kept in order of its names:
//   xmlbench attributes COUNT  one element with COUNT attributes
//   xmlbench entities COUNT    a DTD of COUNT entity declarations
//   xmlbench set COUNT         SetAttribute of COUNT names on one element,
//                              then the attributes read in order
// Prints the milliseconds of reading (bench/xml/shapes.py makes the same
// texts for Python's minidom; bench/xml/run.sh runs both).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/xml/xmlread.h"

namespace {

std::string Name(int I) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "z%06d", I);
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "attributes") != 0 && std::strcmp(argv[1], "entities") != 0 &&
                    std::strcmp(argv[1], "set") != 0)) {
    std::fprintf(stderr, "usage: xmlbench attributes|entities|set COUNT\n");
    return 2;
  }
  const bool entities = argv[1][0] == 'e';
  const int count = std::atoi(argv[2]);
  if (argv[1][0] == 's') {
    TOwned<TXMLDocument> doc(new TXMLDocument());
    TDOMElement* root = doc->CreateElement("r");
    doc->AppendChild(root);
    const auto start = std::chrono::steady_clock::now();
    for (int i = count - 1; i >= 0; --i) root->SetAttribute(Name(i), "v");
    const bool inOrder = root->Attributes()->Item(0)->NodeName() == Name(0);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (!inOrder || root->Attributes()->Length() != LongWord(count)) return 1;
    std::printf("%lld\n", static_cast<long long>(ms.count()));
    return 0;
  }
  std::string text = entities ? "" : "<r";
  for (int i = count - 1; i >= 0; --i)
    text += entities ? "<!ENTITY " + Name(i) + " 'v'>\n" : " " + Name(i) + "=\"v\"";
  if (!entities) text += "/>";
  const auto start = std::chrono::steady_clock::now();
  TOwned<TXMLDocument> doc(entities ? ReadDTDText(text) : ReadXMLText(text));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const LongWord read = entities ? doc->DocType()->Entities()->Length()
                                 : static_cast<TDOMElement*>(doc->DocumentElement())->Attributes()->Length();
  if (read != LongWord(count)) {
    std::fprintf(stderr, "read %u of %d\n", read, count);
    return 1;
  }
  std::printf("%lld\n", static_cast<long long>(ms.count()));
  return 0;
}
