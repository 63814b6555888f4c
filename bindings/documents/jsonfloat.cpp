#include "bindings/documents/jsonfloat.h"

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TJSONFloatNum)

void TJSONFloatNum::Publish(TPublisher& P) { P.Property("Format", &TJSONFloatNum::Format, &TJSONFloatNum::SetFormat); }

TJSONFloatNum* TJSONFloatNum::Create(Double AValue) {
  auto* value = new TJSONFloatNum();
  value->SetAsFloat(AValue);
  value->FFormat = "0.0##############";
  return value;
}

AnsiString TJSONFloatNum::AsString() const {
  // A pattern reads only the separators: the defaults are copied once a
  // thread (their month names and all) and the thousands separator taken
  // fresh each time.
  thread_local TFormatSettings settings = DefaultFormatSettings();
  settings.ThousandSeparator = DefaultFormatSettings().ThousandSeparator;
  settings.DecimalSeparator = '.';
  return FormatFloat(FFormat, AsFloat(), settings);
}

void RegisterJSONFloatClass() { SetJSONFloatClass(TJSONFloatNum::StaticClass()); }
void UnregisterJSONFloatClass() { SetJSONFloatClass(nullptr); }
