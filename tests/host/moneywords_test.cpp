#include "bindings/core/moneywords.h"

#include <gtest/gtest.h>

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/variants.h"

namespace {

struct TMoneyCase {
  Variant Value;
  const char* Long;
  const char* Short;
};

TEST(MoneyToWords, LongAndShortForms) {
  const TMoneyCase cases[] = {
      {Variant(1234.5), "одна тысяча двести тридцать четыре рубля 50 копеек",
       "одна тысяча двести тридцать четыре руб. 50 коп."},
      {Variant(21.01), "двадцать один рубль 01 копейка", "двадцать один руб. 01 коп."},
      {Variant(11.11), "одинадцать рублей 11 копеек", "одинадцать руб. 11 коп."},
      {Variant(2.22), "два рубля 22 копейки", "два руб. 22 коп."},
      {Variant(3.04), "три рубля 04 копейки", "три руб. 04 коп."},
      {Variant(5.15), "пять рублей 15 копеек", "пять руб. 15 коп."},
      {Variant(1000000), "один миллион рублей 00 копеек", "один миллион руб. 00 коп."},
      {Variant(5000), "пять тысяч рублей 00 копеек", "пять тысяч руб. 00 коп."},
      {Variant(2000), "две тысячи рублей 00 копеек", "две тысячи руб. 00 коп."},
      {Variant(0), "рублей 00 копеек", "руб. 00 коп."},
      {Variant(10), "десять рублей 00 копеек", "десять руб. 00 коп."},
      {Variant(12019), "двенадцать тысяч девятнадцать рублей 00 копеек",
       "двенадцать тысяч девятнадцать руб. 00 коп."},
      {Variant(Int64(913000111)), "девятьсот тринадцать миллионов сто одинадцать рублей 00 копеек",
       "девятьсот тринадцать миллионов сто одинадцать руб. 00 коп."},
      {Variant(Int64(2001000000)), "два миллиарда один миллион рублей 00 копеек",
       "два миллиарда один миллион руб. 00 коп."},
      {Variant(Int64(999999999999)),
       "девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов "
       "девятьсот девяносто девять тысяч девятьсот девяносто девять рублей 00 копеек",
       "девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов "
       "девятьсот девяносто девять тысяч девятьсот девяносто девять руб. 00 коп."},
      // Beyond the twelfth digit from the right nothing is read.
      {Variant(Int64(3000000000001)), "один рубль 00 копеек", "один руб. 00 коп."},
      // The sign makes no word.
      {Variant(-42), "сорок два рубля 00 копеек", "сорок два руб. 00 коп."},
      {Variant(-1000), "одна тысяча рублей 00 копеек", "одна тысяча руб. 00 коп."},
      // The kopeck digits stay as written: no rounding, no cut to two digits.
      {Variant(1.005), "один рубль 005 копеек", "один руб. 005 коп."},
      {Variant(AnsiString("7,1")), "семь рублей 10 копеек", "семь руб. 10 коп."},
      {Variant(AnsiString("7.11")), "семь рублей 11 копеек", "семь руб. 11 коп."},
      {Variant(AnsiString("7.21")), "семь рублей 21 копейка", "семь руб. 21 коп."},
      // Nothing after the separator counts as no kopecks.
      {Variant(AnsiString("5.")), "пять рублей 00 копеек", "пять руб. 00 коп."},
      // Floats are read in fixed notation, never by their exponent's digits.
      {Variant(1e20), "рублей 00 копеек", "руб. 00 коп."},
      {Variant(2e11), "двести миллиардов рублей 00 копеек", "двести миллиардов руб. 00 коп."},
      {Variant(1e-5), "рублей 00001 копейка", "руб. 00001 коп."},
      {Variant(Currency{123456}), "двенадцать рублей 3456 копеек", "двенадцать руб. 3456 коп."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MoneyToWords(c.Value, false, false), c.Long) << VarToStr(c.Value);
    EXPECT_EQ(MoneyToWords(c.Value, true, false), c.Short) << VarToStr(c.Value);
  }
}

TEST(MoneyToWords, UpperFirstCapitalisesOneLetter) {
  EXPECT_EQ(MoneyToWords(Variant(1234.5), false, true),
            "Одна тысяча двести тридцать четыре рубля 50 копеек");
  EXPECT_EQ(MoneyToWords(Variant(0), true, true), "Руб. 00 коп.");
  EXPECT_EQ(IntToWords(Variant(1234.99), true), "Одна тысяча двести тридцать четыре ");
  EXPECT_EQ(IntToWords(Variant(0), true), "");
}

TEST(MoneyToWords, ReadsTheCurrentDecimalSeparator) {
  TFormatSettings saved = FormatSettings();
  FormatSettings().DecimalSeparator = ',';
  EXPECT_EQ(MoneyToWords(Variant(3.5), false, false), "три рубля 50 копеек");
  EXPECT_EQ(MoneyToWords(Variant(1.5e-3), true, false), "руб. 0015 коп.");
  FormatSettings() = saved;
}

struct TIntCase {
  Variant Value;
  const char* Expected;
};

TEST(IntToWords, WritesTheIntegerPartAlone) {
  const TIntCase cases[] = {
      {Variant(1234.99), "одна тысяча двести тридцать четыре "},
      {Variant(0), ""},
      {Variant(1), "один "},
      {Variant(1001), "одна тысяча один "},
      {Variant(1000000), "один миллион "},
      {Variant(1011000), "один миллион одинадцать тысяч "},
      {Variant(Int64(40000000000)), "сорок миллиардов "},
      {Variant(AnsiString("abc")), ""},
      {Variant(AnsiString("1x")), ""},
      {Variant::Null(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(IntToWords(c.Value, false), c.Expected) << VarToStr(c.Value);
}

}  // namespace
