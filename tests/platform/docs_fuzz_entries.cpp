// Entry functions for fuzzing the readers of outside input: XML documents,
// JSON texts and regular-expression patterns.  Each takes any bytes, runs
// the reader and what usually follows it, and returns 0; the platform's
// exceptions are the expected answers to bad input, anything else (a
// crash, a sanitizer report, a hang) is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/json/fpjson.h"
#include "platform/regexpr/regexpr.h"
#include "platform/xml/xmlread.h"
#include "platform/xml/xmlwrite.h"

namespace {

std::string_view Bytes(const uint8_t* AData, size_t ASize) {
  return {reinterpret_cast<const char*>(AData), ASize};
}

template <class F>
void Expecting(F AAction) {
  try {
    AAction();
  } catch (const RaisedException&) {
  }
}

}  // namespace

int FuzzXMLRead(const uint8_t* AData, size_t ASize) {
  const std::string_view text = Bytes(AData, ASize);
  Expecting([&] {
    TXMLReadOptions options;
    options.AllowDTD = true;
    TOwned<TXMLDocument> doc(ReadXMLText(text, "stream:", options));
    const AnsiString written = WriteXMLText(doc.get());
    TOwned<TXMLDocument> again(ReadXMLText(written, "stream:", options));
    TOwned<TDOMNode> copy(doc->CloneNode(false));
    if (TDOMElement* root = doc->DocumentElement()) {
      TOwned<TDOMNode> deep(root->CloneNode(true));
      root->Normalize();
      (void)root->TextContent();
    }
  });
  Expecting([&] {
    TOwned<TXMLDocument> doc = MakeOwned<TXMLDocument>();
    TDOMElement* root = doc->CreateElement("root");
    doc->AppendChild(root);
    ReadXMLFragmentText(root, text);
  });
  Expecting([&] { TOwned<TXMLDocument> doc(ReadDTDText(text)); });
  return 0;
}

int FuzzJSON(const uint8_t* AData, size_t ASize) {
  Expecting([&] {
    TOwned<TJSONData> data(GetJSON(Bytes(AData, ASize)));
    (void)data->FormatJSON({foSingleLineObject}, 2);
    TOwned<TJSONData> copy(data->Clone());
    (void)data->FindPath("a[0].b");
    for (Integer i = 0; i < data->Count() && i < 16; ++i) (void)data->Items(i)->AsJSON();
    TOwned<TJSONData> again(GetJSON(data->AsJSON()));
  });
  return 0;
}

// The first byte chooses the modifiers, the pattern runs to the first line
// feed, the rest is the input.
int FuzzRegExpr(const uint8_t* AData, size_t ASize) {
  if (ASize == 0) return 0;
  const std::string_view rest = Bytes(AData + 1, ASize - 1);
  const std::size_t split = rest.find('\n');
  const AnsiString pattern(rest.substr(0, split));
  const AnsiString input(split == std::string_view::npos ? std::string_view() : rest.substr(split + 1));
  Expecting([&] {
    TOwned<TRegExpr> r = MakeOwned<TRegExpr>();
    r->SetModifierI(AData[0] & 1);
    r->SetModifierM(AData[0] & 2);
    r->SetModifierS(AData[0] & 4);
    r->SetModifierG(AData[0] & 8);
    r->SetModifierX(AData[0] & 16);
    r->SetModifierR(AData[0] & 32);
    r->SetExpression(pattern);
    int matches = 0;
    for (bool found = r->Exec(input); found && matches < 100; found = r->ExecNext(), ++matches)
      (void)r->Substitute("$1${2}\\n");
    (void)r->Replace(input, "<$0>", true);
  });
  return 0;
}
