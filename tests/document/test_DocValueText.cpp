// The value texts inside item texts (floats, booleans, colours, member names
// and sets), the unit conversions, the gradient angle and the font mapping.

#include "Obj.DocItem.h"
#include "Obj.nErrors.h"
#include "TestSupport.h"

#include <QColor>
#include <QFont>
#include <QTextOption>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

// Turns a UTF-8 literal into a QString for comparisons and test messages.
QString L(const char *AText) { return QString::fromUtf8(AText); }

} // namespace

// Numbers get up to 15 significant digits of the float's exact value, e.g. 0.1f is
// 0.1000000014901161… and prints as 0.100000001490116; a value that needs more than 15 digits
// before the point, or is this small, switches to E form with no plus sign or leading zeros in the
// exponent.
TEST(DocValueText, FloatToStrFifteenDigitGeneralForm) {
  struct {
    float Value;
    const char *Text;
  } cases[] = {
      {2400.0f, "2400"},
      {1.5f, "1.5"},
      {0.1f, "0.100000001490116"},
      {0.00009f, "9.00000013643876E-5"},
      {0.0001f, "9.99999974737875E-5"}, // the float lies just below 0.0001
      {0.00048828125f, "0.00048828125"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {-2.5f, "-2.5"},
      {1.0f / 3.0f, "0.333333343267441"},
      {123456.789f, "123456.7890625"},
      {1e15f, "999999986991104"},          // 15 digits before the point: still plain
      {1e16f, "1.00000002725642E16"},      // 17 digits: exponent form
      {3.4028234663852886e38f, "3.40282346638529E38"},
      {1e-45f, "1.40129846432482E-45"},
      {2.384185791015625e-07f, "2.38418579101563E-7"}, // exact tie at the 16th digit goes up
      {9.9999999e-5f, "9.99999974737875E-5"},
      {-90.0f, "-90"},
      {0.5f, "0.5"},
      {1048576.0f, "1048576"},
  };
  for (const auto &c : cases) EXPECT_EQ(TDocValueText::FloatToStr(c.Value), L(c.Text)) << c.Text;
  // NaN and infinity are written as words, with the sign kept for -INF.
  EXPECT_EQ(TDocValueText::FloatToStr(std::numeric_limits<float>::quiet_NaN()), L("NAN"));
  EXPECT_EQ(TDocValueText::FloatToStr(-std::numeric_limits<float>::infinity()), L("-INF"));
}

// The bits are compared, so -0 and 0 are told apart and 15 digits must be enough to get every
// float back exactly.
TEST(DocValueText, EveryFiniteFloatReadsBackBitForBit) {
  const auto roundTrip = [](float AValue) {
    const QString text = TDocValueText::FloatToStr(AValue);
    const float back = TDocValueText::StrToFloat(text);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(AValue)) << text.toStdString();
  };
  for (float f : {0.1f, 1.0f / 3.0f, 2400.0f, -0.0f, 0.0f, std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::lowest(), std::numeric_limits<float>::min(),
                  std::numeric_limits<float>::denorm_min(), 0.00009f, 1e15f, 1e16f})
    roundTrip(f);
  // A fixed seed makes the 40000 random values the same on every run.
  std::mt19937 rng(20240611);
  int tested = 0;
  while (tested < 40000) {
    // Random bit patterns reach subnormals and every exponent; NaN and infinity are skipped and
    // not counted, so exactly 40000 finite values are tested.
    const float f = std::bit_cast<float>(std::uint32_t(rng()));
    if (!std::isfinite(f)) continue;
    roundTrip(f);
    ++tested;
  }
}

// Accepted: a leading plus, a leading dot, surrounding spaces and any exponent whose value
// underflows, which gives 0. 3.40282346638529E38 rounds to the float maximum, but 3.5e38 and 1e39
// overflow and throw.
TEST(DocValueText, StrToFloatIsStrict) {
  struct {
    const char *Text;
    float Value;
  } good[] = {{"1.5", 1.5f}, {"-2.25", -2.25f}, {"+3", 3.0f},       {"1e3", 1000.0f},        {"2.5E-1", 0.25f},
              {" 7 ", 7.0f}, {".5", 0.5f},      {"1e-50", 0.0f},    {"1e-400", 0.0f},        {"0e999999", 0.0f},
              {"9.00000013643876E-5", 0.00009f}, {"3.40282346638529E38", std::numeric_limits<float>::max()}};
  for (const auto &c : good) EXPECT_EQ(TDocValueText::StrToFloat(L(c.Text)), c.Value) << c.Text;

  // Rejected: decimal commas, the words inf and nan, hex, embedded spaces, trailing letters, a
  // non-ASCII digit, a bare dot and an empty or blank text.
  const char *bad[] = {"",    " ",   "abc",   "1,5",  "1.2.3", "1e",   "e5",    "--1",        "1e+",
                       "inf", "nan", "0x10",  "1e39", "-1e39", "12a",  ".",     "1e400",      "3.5e38",
                       "1 2", "١",   "1e99999999999999999999", "100000000000000000000000000000000000000000"};
  for (const char *t : bad) EXPECT_THROW(TDocValueText::StrToFloat(L(t)), EConvertError) << t;
  // The error message includes the offending text.
  try {
    TDocValueText::StrToFloat(L("12,5"));
    FAIL();
  } catch (const EConvertError &e) {
    EXPECT_TRUE(e.Message().contains(L("12,5")));
  }
}

TEST(DocValueText, IntegersAndBooleans) {
  EXPECT_EQ(TDocValueText::IntToStr(-1), L("-1"));
  EXPECT_EQ(TDocValueText::StrToInt(L("42")), 42);
  // The full 32-bit range is accepted, including its minimum; 2147483648 is one past the maximum
  // and throws, and unlike StrToFloat a trailing space throws too.
  EXPECT_EQ(TDocValueText::StrToInt(L("-2147483648")), std::numeric_limits<qint32>::min());
  for (const char *t : {"", "1.5", "abc", "2147483648", "1 "})
    EXPECT_THROW(TDocValueText::StrToInt(L(t)), EConvertError) << t;

  struct {
    const char *Text;
    bool Value;
  } bools[] = {{"True", true}, {"FALSE", false}, {"true", true}, {"0", false},
               {"2", true},    {"-1.5", true},   {"0.0", false}, {"1e-400", true}};
  for (const auto &c : bools) EXPECT_EQ(TDocValueText::StrToBool(L(c.Text)), c.Value) << c.Text;
  for (const char *t : {"", "yes", "1x", "Tru"}) EXPECT_THROW(TDocValueText::StrToBool(L(t)), EConvertError) << t;
}

TEST(DocValueText, ColourNamesAreTheCssKeywords) {
  // Every SVG keyword that Qt knows reads as the same opaque colour, and a
  // colour that has a name is written with it.
  int named = 0;
  // transparent is skipped because its alpha is 0, and rebeccapurple is skipped as well; this
  // leaves 147 names.
  for (const QString &name : QColor::colorNames()) {
    if (name == L("transparent") || name == L("rebeccapurple")) continue;
    ++named;
    const TAlphaColor expected = QColor::fromString(name).rgba();
    EXPECT_EQ(TDocValueText::StrToColor(name), expected) << name.toStdString();
    const QString written = TDocValueText::ColorToStr(expected);
    // A written name has a capital first letter and lowercase for the rest, and reading it back
    // gives the same colour.
    EXPECT_EQ(written.left(1), written.left(1).toUpper());
    EXPECT_EQ(written.mid(1), written.mid(1).toLower());
    EXPECT_EQ(TDocValueText::StrToColor(written), expected);
  }
  EXPECT_EQ(named, 147);

  struct {
    TAlphaColor Color;
    const char *Text;
  } written[] = {
      {0xFFFFFFFF, "White"},         {0xFF000000, "Black"},         {0xFFC0C0C0, "Silver"},
      {0xFF00FFFF, "Aqua"},          {0xFFFF00FF, "Fuchsia"},       {0xFFA9A9A9, "Darkgray"},
      {0xFF2F4F4F, "Darkslategray"}, {0xFF696969, "Dimgray"},       {0xFF808080, "Gray"},
      {0xFFD3D3D3, "Lightgray"},     {0xFF778899, "Lightslategray"}, {0xFF708090, "Slategray"},
      {0xFFFAFAD2, "Lightgoldenrodyellow"}, {0xFF404040, "#FF404040"}, {0x00000000, "#00000000"},
      {0x80FF0000, "#80FF0000"},     {0x00FFFFFF, "#00FFFFFF"},     {0xFFFF0000, "Red"},
  };
  for (const auto &c : written) EXPECT_EQ(TDocValueText::ColorToStr(c.Color), L(c.Text)) << c.Text;
}

TEST(DocValueText, StrToColorForms) {
  struct {
    const char *Text;
    TAlphaColor Color;
  } good[] = {{"", 0},
              {"red", 0xFFFF0000},
              {"claRed", 0xFFFF0000},
              {"CLARED", 0xFFFF0000},
              {"#FFFF0000", 0xFFFF0000},
              {"xFFFF0000", 0xFFFF0000},
              {"$FFFF0000", 0xFFFF0000},
              {"4294901760", 0xFFFF0000},
              {"Cyan", 0xFF00FFFF},
              {"claMagenta", 0xFFFF00FF},
              {"DARKGREY", 0xFFA9A9A9},
              {"#80ffffff", 0x80FFFFFF},
              {"0", 0}};
  for (const auto &c : good) EXPECT_EQ(TDocValueText::StrToColor(L(c.Text)), c.Color) << c.Text;
  // Rejected: unknown names, a bare prefix, -1, 4294967296 (one past 32 bits), a trailing space
  // and a last letter that is not Latin.
  for (const char *t : {"Reddish", "#", "#GG", "-1", "4294967296", "cla", "x", "Red ", "clа"})
    EXPECT_THROW(TDocValueText::StrToColor(L(t)), EConvertError) << t;
}

TEST(DocValueText, MemberNames) {
  for (TDocItemKind k : {TDocItemKind::Undefined, TDocItemKind::Page, TDocItemKind::Rectangle, TDocItemKind::Ellipse,
                         TDocItemKind::Text, TDocItemKind::Image, TDocItemKind::Code}) {
    TDocItemKind back = TDocItemKind::Undefined;
    // Each item kind's name reads back as the same kind.
    ASSERT_TRUE(EnumFromName(EnumToName(k), back));
    EXPECT_EQ(back, k);
  }
  EXPECT_EQ(EnumToName(TDocStrokeDash::DashDotDot), L("DashDotDot"));
  EXPECT_EQ(EnumToName(TnUnits::CM), L("CM"));
  EXPECT_EQ(EnumToName(TDocCodeKind::Barcode128), L("Barcode128"));
  EXPECT_EQ(EnumToName(TDocCornerType::InnerLine), L("InnerLine"));
  EXPECT_EQ(EnumToName(TDocImageAutoRotateMode::Right), L("Right"));

  TDocItemKind k = TDocItemKind::Code;
  // Matching ignores case.
  EXPECT_TRUE(EnumFromName(L("pAGE"), k));
  EXPECT_EQ(k, TDocItemKind::Page);
  // Blank text, a trailing space, extra letters and a number all fail, and the output is left as
  // it was.
  for (const char *t : {"", "Page ", "Pages", "1"}) {
    k = TDocItemKind::Code;
    EXPECT_FALSE(EnumFromName(L(t), k)) << t;
    EXPECT_EQ(k, TDocItemKind::Code);
  }
}

TEST(DocValueText, Sets) {
  const TDocFontStyles boldItalic{TDocFontStyle::Bold, TDocFontStyle::Italic};
  struct {
    const char *Text;
    TDocFontStyles Set;
  } good[] = {{"Bold,Italic", boldItalic},
              {"[Bold, Italic]", boldItalic},
              {"bold italic", boldItalic},
              {"Italic,Bold,,italic", boldItalic},
              {"", {}},
              {"[]", {}},
              {" [ StrikeOut ] ", {TDocFontStyle::StrikeOut}},
              {"underline", {TDocFontStyle::Underline}}};
  for (const auto &c : good) EXPECT_EQ(StrToEnumSet<TDocFontStyle>(L(c.Text)), c.Set) << c.Text;
  // Unknown names, unbalanced or nested brackets and semicolons throw.
  for (const char *t : {"Heavy", "Bold,Heavy", "[Bold", "Bold]", "Bold;Italic", "[[Bold]]"})
    EXPECT_THROW(StrToEnumSet<TDocFontStyle>(L(t)), EConvertError) << t;

  // Members are written in declaration order whatever order they were given in, e.g.
  // Top,Left,Bottom,Right, and an empty set gives an empty string.
  EXPECT_EQ(EnumSetToStr(TDocFontStyles{TDocFontStyle::StrikeOut, TDocFontStyle::Bold}), L("Bold,StrikeOut"));
  EXPECT_EQ(EnumSetToStr(TDocFontStyles{}), QString());
  EXPECT_EQ(EnumSetToStr(TDocSides{TDocSide::Right, TDocSide::Top, TDocSide::Left, TDocSide::Bottom}),
            L("Top,Left,Bottom,Right"));
}

TEST(DocValueText, UnitConversions) {
  EXPECT_EQ(TnUnitConvert::UnitsToPixels(1, 300, TnUnits::Inch), 300);
  EXPECT_FLOAT_EQ(TnUnitConvert::PixelsToUnits(300, 300, TnUnits::CM), 2.54f);
  // 0.5 / 25.4 * 300 = 5.905, which rounds to 6.
  EXPECT_EQ(TnUnitConvert::UnitsToPixels(0.5f, 300, TnUnits::MM), 6); // 5.905...
  EXPECT_EQ(TnUnitConvert::UnitsToPixels(2.54f, 100, TnUnits::CM), 100);
  // 118 / 300 * 25.4 = 9.990666 mm.
  EXPECT_FLOAT_EQ(TnUnitConvert::PixelsToUnits(118, 300, TnUnits::MM), 9.990666f);
  // Pixel units ignore the resolution.
  EXPECT_EQ(TnUnitConvert::UnitsToPixels(7, 300, TnUnits::Pixel), 7);
  // Halves go to the even neighbour.
  EXPECT_EQ(TnUnitConvert::UnitsToPixels(2.5f, 1, TnUnits::Inch), 2);
  EXPECT_EQ(TnUnitConvert::UnitsToPixels(3.5f, 1, TnUnits::Inch), 4);
  EXPECT_EQ(TnUnitConvert::UnitsToPixels(-2.5f, 96, TnUnits::Pixel), -2);
  // Different resolutions on both sides: 1 inch at 300 is 2 inches at 150.
  EXPECT_FLOAT_EQ(TnUnitConvert::ConvertUnits(1, 300, 150, TnUnits::Inch, TnUnits::Inch), 2.0f);
  EXPECT_FLOAT_EQ(TnUnitConvert::ConvertUnits(10, 300, 300, TnUnits::MM, TnUnits::CM), 1.0f);
  // Degenerate input does not leave the integer range.
  EXPECT_EQ(TnUnitConvert::UnitsToPixels(1e30f, 300, TnUnits::Inch), std::numeric_limits<int>::max());
  EXPECT_EQ(TnUnitConvert::UnitsToPixels(1, 0, TnUnits::Inch), 0);
  EXPECT_TRUE(std::isinf(TnUnitConvert::PixelsToUnits(300, 0, TnUnits::Inch)));
}

TEST(DocValueText, GradientAngleToPoints) {
  struct {
    float Angle;
    TPointF Start, Stop;
  } cases[] = {
      {0, {0, 0.5f}, {1, 0.5f}},          {45, {0, 0}, {1, 1}},
      {90, {0.5f, 0}, {0.5f, 1}},         {30, {0, 0.211325f}, {1, 0.788675f}},
      {135, {1, 0}, {0, 1}},              {180, {1, 0.5f}, {0, 0.5f}},
      {-90, {0.5f, 1}, {0.5f, 0}},        {60, {0.211325f, 0}, {0.788675f, 1}},
      {40, {0, 0.0804f}, {1, 0.9196f}},
  };
  for (const auto &c : cases) {
    TDocGradient g;
    TnGradientAngle::AngleToStartStopPosition(c.Angle, g);
    EXPECT_NEAR(g.StartPosition.X, c.Start.X, 1e-4) << c.Angle;
    EXPECT_NEAR(g.StartPosition.Y, c.Start.Y, 1e-4) << c.Angle;
    EXPECT_NEAR(g.StopPosition.X, c.Stop.X, 1e-4) << c.Angle;
    EXPECT_NEAR(g.StopPosition.Y, c.Stop.Y, 1e-4) << c.Angle;
  }
  // A gradient as made runs from the top to the bottom.
  EXPECT_EQ(TnGradientAngle::AngleFromStartStopPosition(TDocGradient()), 90.0f);
}

TEST(DocValueText, GradientAngleThroughBrushText) {
  struct {
    float Written;
    float ReadBack;
  } cases[] = {{30, 30}, {135, 135}, {180, -180}, {359, -1}, {0, 0}, {-45, -45}, {200, -160}};
  for (const auto &c : cases) {
    TDocBrush brush(TDocBrushKind::Gradient, 0xFF112233);
    TnGradientAngle::AngleToStartStopPosition(c.Written, brush.Gradient);
    TnStringList entries;
    entries.SetCommaText(brush.AsStr());
    const float angle = TDocValueText::StrToFloat(entries.GetValue(L("Angle")));
    EXPECT_NEAR(angle, c.ReadBack, 1e-4) << c.Written;

    TDocBrush back;
    // The start and stop points survive the brush text to within 1e-6.
    back.SetAsStr(brush.AsStr());
    EXPECT_NEAR(back.Gradient.StartPosition.X, brush.Gradient.StartPosition.X, 1e-6) << c.Written;
    EXPECT_NEAR(back.Gradient.StartPosition.Y, brush.Gradient.StartPosition.Y, 1e-6) << c.Written;
    EXPECT_NEAR(back.Gradient.StopPosition.X, brush.Gradient.StopPosition.X, 1e-6) << c.Written;
    EXPECT_NEAR(back.Gradient.StopPosition.Y, brush.Gradient.StopPosition.Y, 1e-6) << c.Written;
    // The same direction; 180 and -180 may trade places on the next round.
    EXPECT_NEAR(std::remainder(TnGradientAngle::AngleFromStartStopPosition(back.Gradient) - c.ReadBack, 360.0f), 0,
                1e-4)
        << c.Written;
  }
}

TEST(DocValueText, TextSettingsToFont) {
  struct {
    float Size;
    float Dpi;
    int Pixels;
  } cases[] = {{24, 300, 75}, {24, 0, 24}, {10, 300, 31}, {10.5f, 96, 10}, {11.5f, 96, 12}, {0, 300, 1},
               {1e30f, 300, 32767}};
  for (const auto &c : cases) {
    TDocTextSettings ts;
    ts.Size = c.Size;
    QFont font;
    ts.AssignToFont(font, c.Dpi);
    EXPECT_EQ(font.pixelSize(), c.Pixels) << c.Size << " " << c.Dpi;
  }

  TDocTextSettings ts;
  ts.Name = L("DejaVu Sans");
  ts.Style = {TDocFontStyle::Bold, TDocFontStyle::Underline};
  QFont font;
  font.setItalic(true);
  font.setStrikeOut(true);
  // Each style flag is set or cleared from the style set, so italic and strike-out set on the font
  // beforehand are turned off.
  ts.AssignToFont(font, 300);
  EXPECT_EQ(font.family(), L("DejaVu Sans"));
  EXPECT_TRUE(font.bold());
  EXPECT_FALSE(font.italic());
  EXPECT_TRUE(font.underline());
  EXPECT_FALSE(font.strikeOut());

  ts.HorzAlign = TDocTextAlign::Trailing;
  ts.VertAlign = TDocTextAlign::Leading;
  ts.WordWrap = true;
  QTextOption option;
  ts.AssignToTextOption(option);
  // Trailing maps to right and Leading to top; Center on both axes gives AlignCenter, and WordWrap
  // chooses between word wrap and no wrap.
  EXPECT_EQ(option.alignment(), Qt::AlignRight | Qt::AlignTop);
  EXPECT_EQ(option.wrapMode(), QTextOption::WordWrap);
  ts.HorzAlign = TDocTextAlign::Center;
  ts.VertAlign = TDocTextAlign::Center;
  ts.WordWrap = false;
  ts.AssignToTextOption(option);
  EXPECT_EQ(option.alignment(), Qt::AlignCenter);
  EXPECT_EQ(option.wrapMode(), QTextOption::NoWrap);
}
