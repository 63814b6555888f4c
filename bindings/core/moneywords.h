// Amounts in Russian words, as invoices and payment documents write them.
#pragma once

#include "platform/rtl/types.h"

class Variant;

// The integer part of Value in words with the rouble word, then the kopecks
// in digits as the text form of Value writes them ("одна тысяча двести
// тридцать четыре рубля 50 копеек").  ASmallFormat uses "руб. " and "коп.";
// AUpperFirst capitalises the first letter.
AnsiString MoneyToWords(const Variant& AValue, bool ASmallFormat, bool AUpperFirst);
// The integer part of Value in words alone (each word followed by a blank;
// empty for 0).
AnsiString IntToWords(const Variant& AValue, bool AUpperFirst);
