// The stored text forms: these strings are written into files and file
// names, so each case pins the exact text.

#include "Obj.nErrors.h"
#include "ToolClass.nStr.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// FloatToStrEn writes "." as the decimal point with exactly Digits decimals, from the float's
// exact binary value, rounding halves away from zero. 0.00048828125 is exactly 1/2048, so the 11th
// digit is a true tie and rounds up to ...813. A result that rounds to zero has no sign, and a
// negative digit count acts as 0. Large floats print every integer digit.
TEST(nStrStored, FloatToStrEn) {
  struct {
    float Value;
    int Digits;
    const char *Text;
  } cases[] = {
      {0.1f, 10, "0.1000000015"},
      {1.5f, 10, "1.5000000000"},
      {-2.25f, 2, "-2.25"},
      {1.5f, 0, "2"},
      {2.5f, 0, "3"},           // halves go away from zero
      {-2.5f, 0, "-3"},
      {0.00048828125f, 10, "0.0004882813"}, // exact tie at the 11th digit
      {12.5f, 10, "12.5000000000"},
      {0.0f, 3, "0.000"},
      {-0.0f, 2, "0.00"},
      {-0.001f, 2, "0.00"},     // rounds to zero: no sign
      {9.999f, 2, "10.00"},     // carry into the integer part
      {99.96f, 1, "100.0"},
      {16777216.0f, 1, "16777216.0"},
      {123456.1f, 10, "123456.1015625000"},
      {3.4028234663852886e38f, 0, "340282346638528859811704183484516925440"},
      {1e-45f, 10, "0.0000000000"},
      {7.0f, -3, "7"},
  };
  // Both the value and the digit count go into the failure message.
  for (const auto &c : cases)
    EXPECT_EQ(TnStr::FloatToStrEn(c.Value, c.Digits), QString::fromLatin1(c.Text)) << c.Value << " " << c.Digits;
  // NaN and infinity use the fixed words "NAN" and "INF", with a minus sign for negative infinity.
  EXPECT_EQ(TnStr::FloatToStrEn(std::numeric_limits<float>::quiet_NaN(), 2), QStringLiteral("NAN"));
  EXPECT_EQ(TnStr::FloatToStrEn(-std::numeric_limits<float>::infinity(), 2), QStringLiteral("-INF"));
}

// StrToFloatEn reads an optional sign, digits with an optional "." on either side, and an optional
// exponent. Surrounding blanks are allowed. Underflow gives 0, but a value beyond float range, a
// comma, hex, inf or nan throws. The Def variant returns the default instead of throwing.
TEST(nStrStored, StrToFloatEnAcceptsDecimalNotationOnly) {
  struct {
    const char *Text;
    float Value;
  } good[] = {{"1.5", 1.5f}, {"-2.25", -2.25f}, {"+3", 3.0f}, {"1e3", 1000.0f}, {"2.5E-1", 0.25f},
              {".5", 0.5f},  {"5.", 5.0f},      {" 7 ", 7.0f}, {"0.1000000015", 0.1f}, {"1e-50", 0.0f}};
  for (const auto &c : good) EXPECT_EQ(TnStr::StrToFloatEn(QString::fromLatin1(c.Text)), c.Value) << c.Text;

  const char *bad[] = {"", " ", "1,5", "1.000,5", "abc", "1.2.3", "1e", "e5", "--1", "1e+", "inf", "nan",
                       "0x10", "1e39", "12a", "."};
  for (const char *t : bad) {
    EXPECT_THROW(TnStr::StrToFloatEn(QString::fromLatin1(t)), EConvertError) << t;
    EXPECT_EQ(TnStr::StrToFloatEnDef(QString::fromLatin1(t), -7.0f), -7.0f) << t;
  }
  // The error message must quote the rejected text.
  try {
    TnStr::StrToFloatEn(QStringLiteral("12,5"));
    FAIL();
  } catch (const EConvertError &e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("12,5")));
  }
}

// Ten decimals keep each value within one millionth of its size after a round trip.
TEST(nStrStored, FloatRoundTripThroughTenDigits) {
  for (float f : {0.1f, 1.0f / 3.0f, 123.456f, -98765.4321f, 2400.0f, 0.0001f})
    EXPECT_NEAR(TnStr::StrToFloatEn(TnStr::FloatToStrEn(f, 10)), f, std::fabs(f) * 1e-6f);
}

// Passing false as the second argument writes true as "-1". When reading, true and false are
// matched in any case, "0" is false and other integers are true, and an empty text gives the
// default. In these rows, unrecognised text ("yes", "True ") also gives the default.
TEST(nStrStored, Booleans) {
  EXPECT_EQ(TnStr::BoolToStr(true), QStringLiteral("True"));
  EXPECT_EQ(TnStr::BoolToStr(false), QStringLiteral("False"));
  EXPECT_EQ(TnStr::BoolToStr(true, false), QStringLiteral("-1"));
  struct {
    const char *Text;
    bool Default;
    bool Result;
  } cases[] = {{"TRUE", false, true}, {"0", true, false},    {"yes", true, true},  {"", false, false},
               {"", true, true},      {"false", true, false}, {"-1", false, true}, {"2", false, true},
               {"tRuE", false, true}, {"True ", false, false}};
  for (const auto &c : cases) {
    EXPECT_EQ(TnStr::StrToBoolDef(QString::fromLatin1(c.Text), c.Default), c.Result) << c.Text;
    EXPECT_EQ(TnStr::StrToBool(QString::fromLatin1(c.Text), c.Default), c.Result) << c.Text;
  }
}

// AlphaColorToStr writes the given number of hex digits after the prefix, which defaults to "#";
// with six digits the alpha byte is dropped.
TEST(nStrStored, Colours) {
  EXPECT_EQ(TnStr::AlphaColorToStr(0xFFFF0000u), QStringLiteral("#FFFF0000"));
  EXPECT_EQ(TnStr::AlphaColorToStr(0xFF3B3B3Bu, 8, QStringLiteral("#")), QStringLiteral("#FF3B3B3B"));
  EXPECT_EQ(TnStr::AlphaColorToStr(0x00000001u, 8, QStringLiteral("$")), QStringLiteral("$00000001"));
  EXPECT_EQ(TnStr::AlphaColorToStr(0xAABBCCDDu, 6, QString()), QStringLiteral("BBCCDD"));

  // An empty text gives 0 whatever the default. A "#", "x" or "$" prefix means hex and no prefix
  // means decimal. Text that does not parse, or does not fit in 32 bits, gives the default, but
  // with a default of 0 the same kind of text throws.
  struct {
    const char *Text;
    TAlphaColor Default;
    TAlphaColor Result;
  } cases[] = {
      {"", 0, 0},
      {"", 0xFF000000u, 0},
      {"#FF00FF00", 0, 0xFF00FF00u},
      {"x80FFFFFF", 1, 0x80FFFFFFu},
      {"$ff00ff00", 0, 0xFF00FF00u},
      {"4278190080", 0, 0xFF000000u},
      {"notacolour", 0xFF000000u, 0xFF000000u},
      {"-1", 5, 5},
      {"4294967296", 5, 5},
      {"#1FFFFFFFF", 5, 5},
      {"#", 5, 5},
      {"#FFFFFFFFFFFFFFFFF", 5, 5},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TnStr::StrToAlphaColor(QString::fromLatin1(c.Text), c.Default), c.Result) << c.Text;
  EXPECT_THROW(TnStr::StrToAlphaColor(QStringLiteral("red"), 0), EConvertError);
  EXPECT_THROW(TnStr::StrToAlphaColor(QStringLiteral("#100000000"), 0), EConvertError);
}

// The hash is shifted by 2147483648 and written in base 36, so the empty string, whose hash is 0,
// gives "ZIK0ZK", as the BaseN table confirms.
TEST(nStrStored, HashShort32) {
  EXPECT_EQ(TnStr::HashShort32(QString()), QStringLiteral("ZIK0ZK"));
  EXPECT_EQ(TnStr::HashShort32(QStringLiteral("abc")), QStringLiteral("ZIM6G3"));
  EXPECT_NE(TnStr::HashShort32(QStringLiteral("A")), TnStr::HashShort32(QStringLiteral("a")));
  // Code units, not bytes: a character outside Latin-1 enters as one 16-bit unit.
  quint32 h = 0;
  // The loop mirrors the hash: rotate left by 5, then xor the 16-bit unit. 0xE4 becomes 0xE4; then
  // 0xE4 rotated gives 0x1C80, and xor 0x20AC gives 0x3C2C.
  for (char16_t c : {u'\u00e4', u'\u20ac'}) h = ((h << 5) | (h >> 27)) ^ c;
  EXPECT_EQ(TnStr::HashShort32(QString::fromUtf16(u"\u00e4\u20ac")),
            TnStr::IntToBaseNStr(qint64(qint32(h)) + 2147483648LL, 36));
  EXPECT_EQ(TnStr::HashCodeInt(QString()), 0);
  // A shifted 32-bit value fits in at most seven base-36 digits.
  const QString g = TnStr::HashShort32NewGuid();
  EXPECT_GE(g.size(), 1);
  EXPECT_LE(g.size(), 7);
}

// IntToBaseNStr writes uppercase digits with a leading "-", including for the qint64 minimum.
// BaseNStrToInt ignores case, honours only a leading minus, and skips characters that are not
// digits in the base. Bases such as 1 and 37 throw EArgumentError.
TEST(nStrStored, BaseN) {
  struct {
    qint64 Value;
    int Base;
    const char *Text;
  } cases[] = {{0, 36, "0"},       {-35, 36, "-Z"},          {35, 36, "Z"},  {36, 36, "10"},
               {255, 16, "FF"},    {5, 2, "101"},            {-8, 8, "-10"}, {2147483648LL, 36, "ZIK0ZK"},
               {std::numeric_limits<qint64>::min(), 16, "-8000000000000000"}};
  for (const auto &c : cases) {
    EXPECT_EQ(TnStr::IntToBaseNStr(c.Value, c.Base), QString::fromLatin1(c.Text));
    EXPECT_EQ(TnStr::BaseNStrToInt(QString::fromLatin1(c.Text), c.Base), c.Value);
  }
  EXPECT_EQ(TnStr::BaseNStrToInt(QStringLiteral("zik0zk"), 36), 2147483648LL);
  EXPECT_EQ(TnStr::BaseNStrToInt(QStringLiteral("1-2 3"), 10), 123); // only a leading "-" counts
  EXPECT_EQ(TnStr::BaseNStrToInt(QStringLiteral("19A"), 10), 19);     // digits outside the base skipped
  EXPECT_EQ(TnStr::BaseNStrToInt(QString(), 10), 0);
  EXPECT_THROW(TnStr::IntToBaseNStr(1, 37), EArgumentError);
  EXPECT_THROW(TnStr::BaseNStrToInt(QStringLiteral("1"), 1), EArgumentError);
}

// NewGUID returns 38 uppercase characters in braces, and two calls differ.
TEST(nStrStored, NewGuidForm) {
  const QString g = TnStr::NewGUID();
  ASSERT_EQ(g.size(), 38);
  EXPECT_TRUE(g.startsWith(u'{') && g.endsWith(u'}'));
  EXPECT_EQ(g, g.toUpper());
  EXPECT_NE(g, TnStr::NewGUID());
}
