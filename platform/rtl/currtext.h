// Currency as text in the float formats.
#pragma once

#include "platform/rtl/sysutils.h"

// FloatToStrF of a Currency: ffFixed, ffNumber and ffCurrency are made from
// its exact value (ADigits decimals, rounded half away from zero); the
// other forms from its Double.  Format formats a Currency argument so.
AnsiString CurrToStrF(Currency AValue, TFloatFormat AFormat, Integer ADigits, const TFormatSettings& AFS);
