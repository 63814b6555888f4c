// Currency and exact decimals as text in the float formats.
#pragma once

#include <string_view>

#include "platform/rtl/decimal.h"
#include "platform/rtl/sysutils.h"

// FloatToStrF of a Currency: ffFixed, ffNumber and ffCurrency are made from
// its exact value (ADigits decimals, rounded half away from zero); the
// other forms from its Double.
AnsiString CurrToStrF(Currency AValue, TFloatFormat AFormat, Integer ADigits, const TFormatSettings& AFS);
// Format's text of a Currency argument: ffFixed, ffNumber and ffCurrency
// as CurrToStrF, ffExponent (at most 17 digits) and ffGeneral (at most 19)
// from its exact value too, rounded half away from zero.
AnsiString WideCurrToStrF(Currency AValue, TFloatFormat AFormat, Integer APrecision, Integer ADigits,
                          const TFormatSettings& AFS);
// The same forms (ffFixed, ffNumber, ffCurrency) of an exact decimal.
AnsiString DecimalToStrF(const decimals::TDecimal& AValue, TFloatFormat AFormat, Integer ADigits,
                         const TFormatSettings& AFS);
// FormatFloat of a Currency's exact value: the pattern's places are cut
// from its digits (half away from zero); the general form (an empty
// section) has its 15 significant digits.
AnsiString FormatFloat(std::string_view AFormat, Currency AValue, const TFormatSettings& AFS);
// FormatFloat of an exact decimal (the decimal fields' formats); the general
// form is its whole text, and no size switches to it.
AnsiString FormatDecimal(std::string_view AFormat, const decimals::TDecimal& AValue, const TFormatSettings& AFS);
