#include "platform/rtl/formatsettings.h"

TFormatSettings& FormatSettings() {
  static TFormatSettings* fs = new TFormatSettings();
  return *fs;
}

const TFormatSettings& DefaultFormatSettings() {
  static const TFormatSettings* fs = new TFormatSettings();
  return *fs;
}
