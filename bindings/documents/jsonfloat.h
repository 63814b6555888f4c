// The JSON float class of the document bindings: a float number whose text
// is its value formatted with the pattern Format (FormatFloat, decimal
// separator "."; an empty pattern gives the general form with 15
// significant digits).  The bindings' start-up makes it the class of every
// float the JSON library makes (parsed, created, cloned); those start with
// an empty pattern, and only TJSONFloatNum.Create sets "0.0##############".
#pragma once

#include "platform/json/fpjson.h"

class TJSONFloatNum : public TJSONFloatNumber {
  VP_CLASS(TJSONFloatNum, TJSONFloatNumber)
 public:
  TJSONFloatNum() = default;
  // The constructor scripts call: the default pattern.
  static TJSONFloatNum* Create(Double AValue);
  AnsiString AsString() const override;
  const AnsiString& Format() const { return FFormat; }
  void SetFormat(const AnsiString& AFormat) { FFormat = AFormat; }
  static void Publish(TPublisher& P);

 private:
  AnsiString FFormat;
};

// Makes TJSONFloatNum the float class of the JSON library (and back).
void RegisterJSONFloatClass();
void UnregisterJSONFloatClass();
