// The XML configuration of key paths.
#include "platform/xml/xmlconf.h"

#include "platform/rtl/fileutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/xml/dom.h"
#include "platform/xml/xmlread.h"
#include "platform/xml/xmlwrite.h"

VP_IMPLEMENT_CLASS(TXMLConfig)

namespace {

TXMLDocument* NewConfigDocument() {
  auto* doc = new TXMLDocument();
  doc->AppendChild(doc->CreateElement("CONFIG"));
  return doc;
}

}  // namespace

TXMLConfig::TXMLConfig(TComponent* AOwner) : TComponent(AOwner), FDoc(NewConfigDocument()) {}

TXMLConfig::~TXMLConfig() = default;

void TXMLConfig::BeforeDestruction() {
  FreeObject(std::exchange(FDoc, nullptr));
  inherited::BeforeDestruction();
}

void TXMLConfig::SetFilename(const AnsiString& AValue) {
  TXMLDocument* doc = nullptr;
  if (FileExists(AValue)) {
    ReadXMLFile(doc, AValue);
    if (!doc->DocumentElement()) {
      doc->Free();
      doc = NewConfigDocument();
    }
  } else {
    doc = NewConfigDocument();
  }
  FreeObject(FDoc);
  FDoc = doc;
  FFilename = AValue;
  FModified = false;
}

void TXMLConfig::Flush() {
  if (!FModified || FFilename.empty()) return;
  WriteXMLFile(FDoc, FFilename);
  FModified = false;
}

void TXMLConfig::Clear() {
  FreeObject(FDoc);
  FDoc = NewConfigDocument();
  FModified = true;
}

AnsiString TXMLConfig::AsText() const { return WriteXMLText(FDoc); }

TDOMElement* TXMLConfig::FindElement(const AnsiString& APath, AnsiString& AName, bool ACreate) const {
  TDOMElement* node = FDoc->DocumentElement();
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = APath.find('/', start);
    if (slash == AnsiString::npos) {
      AName = APath.substr(start);
      return AName.empty() ? nullptr : node;
    }
    const AnsiString part = APath.substr(start, slash - start);
    start = slash + 1;
    if (part.empty()) continue;
    TDOMElement* child = nullptr;
    for (TDOMNode* n = node->FirstChild(); n; n = n->NextSibling())
      if (n->NodeType() == ELEMENT_NODE && n->NodeName() == part) {
        child = static_cast<TDOMElement*>(n);
        break;
      }
    if (!child) {
      if (!ACreate) return nullptr;
      child = FDoc->CreateElement(part);
      node->AppendChild(child);
    }
    node = child;
  }
}

bool TXMLConfig::HasValue(const AnsiString& APath) const {
  AnsiString name;
  TDOMElement* e = FindElement(APath, name, false);
  return e && e->HasAttribute(name);
}

AnsiString TXMLConfig::GetValue(const AnsiString& APath, const AnsiString& ADefault) const {
  AnsiString name;
  TDOMElement* e = FindElement(APath, name, false);
  return e && e->HasAttribute(name) ? e->GetAttribute(name) : ADefault;
}

Integer TXMLConfig::GetValue(const AnsiString& APath, Integer ADefault) const {
  if (!HasValue(APath)) return ADefault;
  return StrToIntDef(GetValue(APath, AnsiString()), ADefault);
}

bool TXMLConfig::GetValue(const AnsiString& APath, bool ADefault) const {
  if (!HasValue(APath)) return ADefault;
  const AnsiString text = GetValue(APath, AnsiString());
  if (SameText(text, "True")) return true;
  if (SameText(text, "False")) return false;
  return ADefault;
}

void TXMLConfig::SetValue(const AnsiString& APath, const AnsiString& AValue) {
  AnsiString name;
  TDOMElement* e = FindElement(APath, name, true);
  if (!e) return;
  if (e->HasAttribute(name) && e->GetAttribute(name) == AValue) return;
  e->SetAttribute(name, AValue);
  FModified = true;
}

void TXMLConfig::SetValue(const AnsiString& APath, Integer AValue) { SetValue(APath, IntToStr(AValue)); }
void TXMLConfig::SetValue(const AnsiString& APath, bool AValue) { SetValue(APath, AnsiString(AValue ? "True" : "False")); }

void TXMLConfig::DeleteValue(const AnsiString& APath) {
  AnsiString name;
  if (TDOMElement* e = FindElement(APath, name, false); e && e->HasAttribute(name)) {
    e->RemoveAttribute(name);
    FModified = true;
  }
}
