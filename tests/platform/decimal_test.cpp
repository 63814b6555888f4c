// The decimal module (platform/rtl/decimal.h): values made from doubles,
// Currency and texts, rounding half away from zero, arithmetic and order.
#include "platform/rtl/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/invariant.h"

namespace {

using decimals::TDecimal;

TDecimal D(const char* AText) {
  TDecimal d;
  EXPECT_TRUE(decimals::ParseDecimal(AText, '.', false, d)) << AText;
  return d;
}

TEST(Decimal, MadeFromDoublesCurrencyAndIntegers) {
  EXPECT_EQ(decimals::Text(decimals::OfShortest(0.1)), "0.1");
  EXPECT_EQ(decimals::Text(decimals::OfShortest(-2.675)), "-2.675");
  // The exact expansion of the double nearest 2.675 lies below it.
  EXPECT_EQ(decimals::Text(decimals::OfExact(2.675)), "2.67499999999999982236431605997495353221893310546875");
  EXPECT_EQ(decimals::Text(decimals::OfDouble(2.675, 17)), "2.6749999999999998");
  EXPECT_EQ(decimals::OfExact(std::numeric_limits<double>::denorm_min()).Digits.size(), 751u);
  EXPECT_EQ(decimals::Text(decimals::OfExact(-0.0)), "0");
  EXPECT_EQ(decimals::Text(decimals::OfCurrency(Currency{std::numeric_limits<Int64>::max()})), "922337203685477.5807");
  EXPECT_EQ(decimals::Text(decimals::OfCurrency(Currency{std::numeric_limits<Int64>::min()})),
            "-922337203685477.5808");
  EXPECT_EQ(decimals::Text(decimals::OfCurrency(Currency{-50})), "-0.005");
  EXPECT_EQ(decimals::Text(decimals::OfCurrency(Currency{0})), "0");
  EXPECT_EQ(decimals::Text(decimals::OfInt64(std::numeric_limits<Int64>::min())), "-9223372036854775808");
  EXPECT_EQ(decimals::Text(decimals::OfInt64(1000)), "1000");
  EXPECT_EQ(decimals::Text(D("1.5e-3"), ','), "0,0015");
}

TEST(Decimal, RoundsHalfAwayFromZero) {
  struct TCase {
    const char* Value;
    int Position;  // the weight 10^Position of the last digit kept
    const char* Rounded;
  };
  const TCase cases[] = {
      {"1.005", -2, "1.01"},   {"-1.005", -2, "-1.01"}, {"2.675", -2, "2.68"},       {"-2.675", -2, "-2.68"},
      {"0.285", -2, "0.29"},   {"-0.285", -2, "-0.29"}, {"1.0049999", -2, "1"},      {"-0.004", -2, "0"},
      {"9.995", -2, "10"},     {"-9.995", -2, "-10"},   {"0.5", 0, "1"},             {"-0.5", 0, "-1"},
      {"0.49", 0, "0"},        {"1250", 2, "1300"},     {"1249", 2, "1200"},         {"0.0004", -1, "0"},
      {"922337203685477.5807", -2, "922337203685477.58"},
      {"12345678901234567890.0123456789", -4, "12345678901234567890.0123"},
      {"99999999999999999999.5", 0, "100000000000000000000"}};
  for (const TCase& c : cases) {
    TDecimal d = D(c.Value);
    decimals::RoundAt(d, c.Position);
    EXPECT_EQ(decimals::Text(d), c.Rounded) << c.Value << " at " << c.Position;
    if (c.Position <= 0) {
      EXPECT_EQ(decimals::Round(c.Value, -c.Position), c.Rounded) << c.Value;
    }
  }
  // To a count of significant digits the count stays after a carry.
  TDecimal d = D("9.996");
  decimals::RoundSignificant(d, 3);
  EXPECT_EQ(d.Digits, "100");
  EXPECT_EQ(d.Exponent, 1);
  d = D("0.6");
  decimals::RoundSignificant(d, 0);
  EXPECT_EQ(decimals::Text(d), "1");
}

TEST(Decimal, AddsSubtractsMultipliesAndComparesExactly) {
  struct TCase {
    const char* A;
    const char* B;
    const char* Sum;
    const char* Difference;
    const char* Product;
    int Order;
  };
  const TCase cases[] = {
      {"123456789.0123456789", "99999999.1234567891", "223456788.135802468", "23456789.8888888898",
       "12345678793019357.64171467887625361999", 1},
      {"0.1", "0.2", "0.3", "-0.1", "0.02", -1},
      {"-1.005", "1.005", "0", "-2.01", "-1.010025", -1},
      {"-5", "-7.5", "-12.5", "2.5", "37.5", 1},
      {"0", "-0.001", "-0.001", "0.001", "0", 1},
      {"99999999999999999999.9999999999", "0.0000000001", "100000000000000000000", "99999999999999999999.9999999998",
       "9999999999.99999999999999999999", 1},
      {"1000", "1000.000", "2000", "0", "1000000", 0}};
  for (const TCase& c : cases) {
    const TDecimal a = D(c.A), b = D(c.B);
    EXPECT_EQ(decimals::Text(decimals::Add(a, b)), c.Sum) << c.A << " + " << c.B;
    EXPECT_EQ(decimals::Text(decimals::Subtract(a, b)), c.Difference) << c.A << " - " << c.B;
    EXPECT_EQ(decimals::Text(decimals::Multiply(a, b)), c.Product) << c.A << " * " << c.B;
    EXPECT_EQ(decimals::Compare(a, b), c.Order) << c.A << " ? " << c.B;
    EXPECT_EQ(decimals::Compare(b, a), -c.Order) << c.B << " ? " << c.A;
  }
}

TEST(Decimal, ConvertsOutWithinItsTargets) {
  Currency c;
  EXPECT_TRUE(decimals::ToCurrency(D("-922337203685477.5808"), c));
  EXPECT_EQ(c.Value, std::numeric_limits<Int64>::min());
  EXPECT_FALSE(decimals::ToCurrency(D("922337203685477.58075"), c));
  EXPECT_TRUE(decimals::ToCurrency(D("922337203685477.58074"), c));
  EXPECT_EQ(c.Value, std::numeric_limits<Int64>::max());
  Int64 i = 0;
  EXPECT_TRUE(decimals::ToInt64(D("-2.5"), i));
  EXPECT_EQ(i, -3);
  EXPECT_TRUE(decimals::ToInt64(D("2.5"), i));
  EXPECT_EQ(i, 3);
  EXPECT_FALSE(decimals::ToInt64(D("3000000000000000000000.5"), i));
  EXPECT_EQ(decimals::ToDouble(D("0.1")), 0.1);
  EXPECT_EQ(decimals::ToDouble(D("1e400")), std::numeric_limits<double>::infinity());
  EXPECT_EQ(decimals::ToDouble(D("-1e-400")), 0.0);
}

TEST(Decimal, KnowsCanonicalTexts) {
  for (const char* text : {"0", "-0.5", "10", "123.45", "-7"}) EXPECT_TRUE(decimals::IsCanonical(text)) << text;
  for (const char* text : {"", "-0", "00", "0.0", "1.50", "01", "1.", ".5", "+1", "1e3", "-", "1,5"})
    EXPECT_FALSE(decimals::IsCanonical(text)) << text;
#if defined(VARNEL_INVARIANTS)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(decimals::Compare("1.50", "2"), "a decimal text kept or handed on is canonical");
#endif
}

}  // namespace
