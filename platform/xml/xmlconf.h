// A configuration kept as XML, addressed by key paths: "grid/design/rowcount"
// is the attribute "rowcount" of the element "design" inside "grid", under
// the document's root element "CONFIG".  Values are text; integers and
// Booleans ("True", "False") are read back with a default for what is
// missing or not a value of the type.
#pragma once

#include "platform/classes/classes.h"

class TXMLDocument;
class TDOMElement;

class TXMLConfig : public TComponent {
  VP_CLASS(TXMLConfig, TComponent)
 public:
  explicit TXMLConfig(TComponent* AOwner);
  ~TXMLConfig() override;
  void BeforeDestruction() override;

  // Reads the file when it exists (EXMLReadError: not XML), else starts an
  // empty configuration kept under that name.
  const AnsiString& Filename() const { return FFilename; }
  void SetFilename(const AnsiString& AValue);
  // Writes the file when something changed.
  void Flush();
  void Clear();

  AnsiString GetValue(const AnsiString& APath, const AnsiString& ADefault) const;
  Integer GetValue(const AnsiString& APath, Integer ADefault) const;
  bool GetValue(const AnsiString& APath, bool ADefault) const;
  AnsiString GetValue(const AnsiString& APath, const char* ADefault) const {
    return GetValue(APath, AnsiString(ADefault));
  }
  void SetValue(const AnsiString& APath, const AnsiString& AValue);
  void SetValue(const AnsiString& APath, Integer AValue);
  void SetValue(const AnsiString& APath, bool AValue);
  void SetValue(const AnsiString& APath, const char* AValue) { SetValue(APath, AnsiString(AValue)); }
  bool HasValue(const AnsiString& APath) const;
  void DeleteValue(const AnsiString& APath);
  bool Modified() const { return FModified; }
  // The document as XML text.
  AnsiString AsText() const;

 private:
  // The element of the path's folders and the attribute's name; nil when
  // missing (ACreate: made).
  TDOMElement* FindElement(const AnsiString& APath, AnsiString& AName, bool ACreate) const;
  TXMLDocument* FDoc = nullptr;
  AnsiString FFilename;
  bool FModified = false;
};
