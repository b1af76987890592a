// Numbers and colours in the exact text forms of the item text, page units and
// gradient angles.

#include "Obj.DocValues.h"

#include "Obj.DocEntries.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <span>
#include <string>
#include <type_traits>

// Keeps error messages short: text longer than 120 characters is cut to its first 120 followed by
// "...", so a 200-character entry shows as 123 characters.
QString DocEntries::Shown(const QString &AText) {
  constexpr qsizetype kMax = 120;
  return AText.size() <= kMax ? AText : AText.left(kMax) + QStringLiteral("...");
}

using DocEntries::Shown;

namespace {

// ---------------------------------------------------------------- colour names

struct TNamedColor {
  const char *Name;
  TAlphaColor Color;
};

// The 147 colour keywords, alphabetical, so that the first match of a value is
// the alphabetically first of its names ("Aqua" before "Cyan").
constexpr TNamedColor kNamedColors[] = {
    {"Aliceblue", 0xFFF0F8FF},
    {"Antiquewhite", 0xFFFAEBD7},
    {"Aqua", 0xFF00FFFF},
    {"Aquamarine", 0xFF7FFFD4},
    {"Azure", 0xFFF0FFFF},
    {"Beige", 0xFFF5F5DC},
    {"Bisque", 0xFFFFE4C4},
    {"Black", 0xFF000000},
    {"Blanchedalmond", 0xFFFFEBCD},
    {"Blue", 0xFF0000FF},
    {"Blueviolet", 0xFF8A2BE2},
    {"Brown", 0xFFA52A2A},
    {"Burlywood", 0xFFDEB887},
    {"Cadetblue", 0xFF5F9EA0},
    {"Chartreuse", 0xFF7FFF00},
    {"Chocolate", 0xFFD2691E},
    {"Coral", 0xFFFF7F50},
    {"Cornflowerblue", 0xFF6495ED},
    {"Cornsilk", 0xFFFFF8DC},
    {"Crimson", 0xFFDC143C},
    {"Cyan", 0xFF00FFFF},
    {"Darkblue", 0xFF00008B},
    {"Darkcyan", 0xFF008B8B},
    {"Darkgoldenrod", 0xFFB8860B},
    {"Darkgray", 0xFFA9A9A9},
    {"Darkgreen", 0xFF006400},
    {"Darkgrey", 0xFFA9A9A9},
    {"Darkkhaki", 0xFFBDB76B},
    {"Darkmagenta", 0xFF8B008B},
    {"Darkolivegreen", 0xFF556B2F},
    {"Darkorange", 0xFFFF8C00},
    {"Darkorchid", 0xFF9932CC},
    {"Darkred", 0xFF8B0000},
    {"Darksalmon", 0xFFE9967A},
    {"Darkseagreen", 0xFF8FBC8F},
    {"Darkslateblue", 0xFF483D8B},
    {"Darkslategray", 0xFF2F4F4F},
    {"Darkslategrey", 0xFF2F4F4F},
    {"Darkturquoise", 0xFF00CED1},
    {"Darkviolet", 0xFF9400D3},
    {"Deeppink", 0xFFFF1493},
    {"Deepskyblue", 0xFF00BFFF},
    {"Dimgray", 0xFF696969},
    {"Dimgrey", 0xFF696969},
    {"Dodgerblue", 0xFF1E90FF},
    {"Firebrick", 0xFFB22222},
    {"Floralwhite", 0xFFFFFAF0},
    {"Forestgreen", 0xFF228B22},
    {"Fuchsia", 0xFFFF00FF},
    {"Gainsboro", 0xFFDCDCDC},
    {"Ghostwhite", 0xFFF8F8FF},
    {"Gold", 0xFFFFD700},
    {"Goldenrod", 0xFFDAA520},
    {"Gray", 0xFF808080},
    {"Green", 0xFF008000},
    {"Greenyellow", 0xFFADFF2F},
    {"Grey", 0xFF808080},
    {"Honeydew", 0xFFF0FFF0},
    {"Hotpink", 0xFFFF69B4},
    {"Indianred", 0xFFCD5C5C},
    {"Indigo", 0xFF4B0082},
    {"Ivory", 0xFFFFFFF0},
    {"Khaki", 0xFFF0E68C},
    {"Lavender", 0xFFE6E6FA},
    {"Lavenderblush", 0xFFFFF0F5},
    {"Lawngreen", 0xFF7CFC00},
    {"Lemonchiffon", 0xFFFFFACD},
    {"Lightblue", 0xFFADD8E6},
    {"Lightcoral", 0xFFF08080},
    {"Lightcyan", 0xFFE0FFFF},
    {"Lightgoldenrodyellow", 0xFFFAFAD2},
    {"Lightgray", 0xFFD3D3D3},
    {"Lightgreen", 0xFF90EE90},
    {"Lightgrey", 0xFFD3D3D3},
    {"Lightpink", 0xFFFFB6C1},
    {"Lightsalmon", 0xFFFFA07A},
    {"Lightseagreen", 0xFF20B2AA},
    {"Lightskyblue", 0xFF87CEFA},
    {"Lightslategray", 0xFF778899},
    {"Lightslategrey", 0xFF778899},
    {"Lightsteelblue", 0xFFB0C4DE},
    {"Lightyellow", 0xFFFFFFE0},
    {"Lime", 0xFF00FF00},
    {"Limegreen", 0xFF32CD32},
    {"Linen", 0xFFFAF0E6},
    {"Magenta", 0xFFFF00FF},
    {"Maroon", 0xFF800000},
    {"Mediumaquamarine", 0xFF66CDAA},
    {"Mediumblue", 0xFF0000CD},
    {"Mediumorchid", 0xFFBA55D3},
    {"Mediumpurple", 0xFF9370DB},
    {"Mediumseagreen", 0xFF3CB371},
    {"Mediumslateblue", 0xFF7B68EE},
    {"Mediumspringgreen", 0xFF00FA9A},
    {"Mediumturquoise", 0xFF48D1CC},
    {"Mediumvioletred", 0xFFC71585},
    {"Midnightblue", 0xFF191970},
    {"Mintcream", 0xFFF5FFFA},
    {"Mistyrose", 0xFFFFE4E1},
    {"Moccasin", 0xFFFFE4B5},
    {"Navajowhite", 0xFFFFDEAD},
    {"Navy", 0xFF000080},
    {"Oldlace", 0xFFFDF5E6},
    {"Olive", 0xFF808000},
    {"Olivedrab", 0xFF6B8E23},
    {"Orange", 0xFFFFA500},
    {"Orangered", 0xFFFF4500},
    {"Orchid", 0xFFDA70D6},
    {"Palegoldenrod", 0xFFEEE8AA},
    {"Palegreen", 0xFF98FB98},
    {"Paleturquoise", 0xFFAFEEEE},
    {"Palevioletred", 0xFFDB7093},
    {"Papayawhip", 0xFFFFEFD5},
    {"Peachpuff", 0xFFFFDAB9},
    {"Peru", 0xFFCD853F},
    {"Pink", 0xFFFFC0CB},
    {"Plum", 0xFFDDA0DD},
    {"Powderblue", 0xFFB0E0E6},
    {"Purple", 0xFF800080},
    {"Red", 0xFFFF0000},
    {"Rosybrown", 0xFFBC8F8F},
    {"Royalblue", 0xFF4169E1},
    {"Saddlebrown", 0xFF8B4513},
    {"Salmon", 0xFFFA8072},
    {"Sandybrown", 0xFFF4A460},
    {"Seagreen", 0xFF2E8B57},
    {"Seashell", 0xFFFFF5EE},
    {"Sienna", 0xFFA0522D},
    {"Silver", 0xFFC0C0C0},
    {"Skyblue", 0xFF87CEEB},
    {"Slateblue", 0xFF6A5ACD},
    {"Slategray", 0xFF708090},
    {"Slategrey", 0xFF708090},
    {"Snow", 0xFFFFFAFA},
    {"Springgreen", 0xFF00FF7F},
    {"Steelblue", 0xFF4682B4},
    {"Tan", 0xFFD2B48C},
    {"Teal", 0xFF008080},
    {"Thistle", 0xFFD8BFD8},
    {"Tomato", 0xFFFF6347},
    {"Turquoise", 0xFF40E0D0},
    {"Violet", 0xFFEE82EE},
    {"Wheat", 0xFFF5DEB3},
    {"White", 0xFFFFFFFF},
    {"Whitesmoke", 0xFFF5F5F5},
    {"Yellow", 0xFFFFFF00},
    {"Yellowgreen", 0xFF9ACD32},
};
// Pins the table size, so adding or dropping an entry without updating the count stops the build.
static_assert(std::size(kNamedColors) == 147);

// Lowers ASCII A–Z by adding 32, then compares character by character. The terminating NUL
// compares as 0, so a prefix sorts first ("Gold" before "Goldenrod"). Equal strings give false.
constexpr bool LessIgnoringCase(const char *A, const char *B) {
  for (;; ++A, ++B) {
    const char a = (*A >= 'A' && *A <= 'Z') ? char(*A + 32) : *A;
    const char b = (*B >= 'A' && *B <= 'Z') ? char(*B + 32) : *B;
    if (a != b) return a < b;
    if (a == 0) return false;
  }
}
// The check is strict, so a duplicated name also fails the static_assert below, just like an
// out-of-order one.
constexpr bool ColorsSorted() {
  for (std::size_t i = 1; i < std::size(kNamedColors); ++i)
    if (!LessIgnoringCase(kNamedColors[i - 1].Name, kNamedColors[i].Name)) return false;
  return true;
}
static_assert(ColorsSorted(), "the first name of a shared value must be the alphabetically first");

// Linear scan that compares each name case-insensitively. On a match it returns the first entry's
// colour; otherwise AColor is left untouched and the result is false.
bool FindColorName(QStringView AName, TAlphaColor &AColor) {
  for (const TNamedColor &c : kNamedColors) {
    if (AName.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0) {
      AColor = c.Color;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- numbers

// Plain decimal notation: blanks, sign, digits with at most one ".", optional
// exponent, blanks. AOut receives the number without blanks and "+"; AOrder the
// decimal order of the first non-zero digit before the exponent, AExponent the
// exponent (saturated), AZero whether every digit is zero.
struct TDecimal {
  // The sign (only "-"), digits, at most one ".", and the exponent written with a lowercase "e".
  // This text is handed to std::from_chars.
  std::string Text;
  // For "123.4", intDigits is 3 and the first non-zero digit is at index 0, so Order is 3 - 0 - 1
  // = 2. For "0.0123", it is 1 - 2 - 1 = -2.
  long long Order = 0;
  long long Exponent = 0;
  bool Zero = true;
  bool Negative = false;
};

// Only space characters are trimmed, not tabs. "." alone and "-" alone fail for lack of digits.
// "5." and ".5" are accepted.
bool ParseDecimal(const QString &AText, TDecimal &ADec) {
  qsizetype i = 0, n = AText.size();
  while (i < n && AText[i] == u' ') ++i;
  while (n > i && AText[n - 1] == u' ') --n;
  ADec = TDecimal();
  if (i < n && (AText[i] == u'+' || AText[i] == u'-')) {
    ADec.Negative = AText[i] == u'-';
    if (ADec.Negative) ADec.Text.push_back('-');
    ++i;
  }
  long long digits = 0, intDigits = -1, firstNonZero = -1;
  for (; i < n; ++i) {
    const char16_t c = AText[i].unicode();
    if (c >= u'0' && c <= u'9') {
      if (c != u'0' && firstNonZero < 0) firstNonZero = digits;
      ++digits;
    } else if (c == u'.' && intDigits < 0) {
      intDigits = digits;
    } else {
      break;
    }
    ADec.Text.push_back(char(c));
  }
  if (digits == 0) return false;
  if (intDigits < 0) intDigits = digits;
  ADec.Zero = firstNonZero < 0;
  ADec.Order = ADec.Zero ? 0 : intDigits - firstNonZero - 1;
  if (i < n && (AText[i] == u'e' || AText[i] == u'E')) {
    ADec.Text.push_back('e');
    ++i;
    bool negExp = false;
    if (i < n && (AText[i] == u'+' || AText[i] == u'-')) {
      negExp = AText[i] == u'-';
      ADec.Text.push_back(char(AText[i++].unicode()));
    }
    int expDigits = 0;
    for (; i < n && AText[i] >= u'0' && AText[i] <= u'9'; ++i, ++expDigits) {
      ADec.Text.push_back(char(AText[i].unicode()));
      // Once the exponent reaches 1e9, further digits stop being accumulated. This keeps a very
      // long exponent from overflowing while leaving it far beyond any double's range.
      if (ADec.Exponent < 1000000000LL) ADec.Exponent = ADec.Exponent * 10 + (AText[i].unicode() - u'0');
    }
    // An "e" with no digits after it, as in "1e" or "1e+", makes the whole text invalid.
    if (expDigits == 0) return false;
    if (negExp) ADec.Exponent = -ADec.Exponent;
  }
  return i == n;
}

// Values from here on round to infinity when narrowed to single precision.
constexpr double kFloatLimit = 0x1.ffffffp127; // 2^128 - 2^103, halfway above the largest float

bool TryStrToFloat(const QString &AText, float &AValue) {
  TDecimal dec;
  if (!ParseDecimal(AText, dec)) return false;
  // Handled here so that "-0", "-0.000" or "0e999" give a correctly signed zero without calling
  // from_chars.
  if (dec.Zero) {
    AValue = dec.Negative ? -0.0f : 0.0f;
    return true;
  }
  double d = 0;
  const auto [ptr, ec] = std::from_chars(dec.Text.data(), dec.Text.data() + dec.Text.size(), d);
  // Guards against from_chars stopping early on the text built by ParseDecimal; any leftover makes
  // the text invalid.
  if (ptr != dec.Text.data() + dec.Text.size()) return false;
  if (ec == std::errc::result_out_of_range) {
    // Too small for a double reads as zero; too large is outside the range.
    if (dec.Order + dec.Exponent >= 0) return false;
    AValue = dec.Negative ? -0.0f : 0.0f;
    return true;
  }
  // The negated comparison also rejects NaN. It rejects any double that would round to infinity as
  // a float, such as 3.5e38.
  if (ec != std::errc() || !(std::fabs(d) < kFloatLimit)) return false;
  AValue = float(d);
  return true;
}

// "True"/"False" in any case are checked first. Then any decimal number is true exactly when it is
// non-zero ("0.0" is false, "2.5" is true). Finally TnStringList::TryStrToInt is tried for integer
// forms that the decimal parser rejects.
bool ParseBool(const QString &AText, bool &AValue) {
  if (AText.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
    AValue = true;
    return true;
  }
  if (AText.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
    AValue = false;
    return true;
  }
  TDecimal dec;
  if (ParseDecimal(AText, dec)) {
    AValue = !dec.Zero;
    return true;
  }
  qint32 i = 0;
  if (TnStringList::TryStrToInt(AText, i)) {
    AValue = i != 0;
    return true;
  }
  return false;
}

} // namespace

bool TDocValueText::TryStrToBool(const QString &AText, bool &AValue) { return ParseBool(AText, AValue); }

// ---------------------------------------------------------------- value texts

QString TDocValueText::FloatToStr(float AValue) {
  const double v = AValue;
  if (std::isnan(v)) return QStringLiteral("NAN");
  if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  // The sign of zero is kept so that every float reads back bit for bit.
  if (v == 0) return std::signbit(v) ? QStringLiteral("-0") : QStringLiteral("0");

  // glibc prints the exact binary value; 130 digits hold every float exactly,
  // so rounding to 15 digits below sees the true digits (halves away from zero).
  char buf[200];
  // Prints as d.ddd…e±XX. Below, the leading digit and the digits after the point are joined into
  // one digit string, and the exponent is read after the "e".
  std::snprintf(buf, sizeof buf, "%.130e", std::fabs(v));
  const std::string s(buf);
  const auto e = s.find('e');
  int exponent = std::atoi(s.c_str() + e + 1);
  std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
  constexpr std::size_t kDigits = 15;
  // The 16th digit decides the rounding. Because the printed digits are exact, a "5" there rounds
  // the 15-digit prefix up.
  const bool roundUp = digits[kDigits] >= '5';
  digits.resize(kDigits);
  if (roundUp) {
    int k = int(kDigits) - 1;
    while (k >= 0 && digits[std::size_t(k)] == '9') digits[std::size_t(k--)] = '0';
    if (k >= 0) {
      ++digits[std::size_t(k)];
    } else {
      digits.insert(digits.begin(), '1');
      digits.resize(kDigits);
      ++exponent;
    }
  }
  // Strips trailing zeros. The first digit of a non-zero value is never 0, so at least one digit
  // remains.
  digits.erase(digits.find_last_not_of('0') + 1);

  std::string out = v < 0 ? "-" : "";
  const int n = int(digits.size());
  // Scientific form is used when the exponent is 15 or more, or below -4: 1e-5 gives "1E-5" and
  // 1.5e20 gives "1.5E20". Otherwise plain form is used: digits "15" with exponent 3 give "1500",
  // with exponent 0 give "1.5", and with exponent -2 give "0.015".
  if (exponent >= int(kDigits) || exponent < -4) {
    out += digits[0];
    if (n > 1) out += '.' + digits.substr(1);
    out += 'E';
    if (exponent < 0) out += '-';
    out += std::to_string(std::abs(exponent));
  } else if (exponent >= 0) {
    const int intLen = exponent + 1;
    if (n <= intLen)
      out += digits + std::string(std::size_t(intLen - n), '0');
    else
      out += digits.substr(0, std::size_t(intLen)) + '.' + digits.substr(std::size_t(intLen));
  } else {
    out += "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
  }
  return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

float TDocValueText::StrToFloat(const QString &AText) {
  float v = 0;
  // Throws EConvertError for any text that TryStrToFloat rejects, quoting at most 120 characters
  // of the input.
  if (!TryStrToFloat(AText, v))
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(Shown(AText)));
  return v;
}

QString TDocValueText::IntToStr(qint32 AValue) { return QString::number(AValue); }

qint32 TDocValueText::StrToInt(const QString &AText) {
  qint32 v = 0;
  if (!TnStringList::TryStrToInt(AText, v))
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Shown(AText)));
  return v;
}

bool TDocValueText::StrToBool(const QString &AText) {
  bool v = false;
  if (!ParseBool(AText, v)) throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(Shown(AText)));
  return v;
}

QString TDocValueText::ColorToStr(TAlphaColor AColor) {
  // The table is alphabetical, so a colour with several names gets the first one: 0xFF00FFFF gives
  // "Aqua", never "Cyan". Colours without a name fall back to TnStr::AlphaColorToStr.
  for (const TNamedColor &c : kNamedColors)
    if (c.Color == AColor) return QString::fromLatin1(c.Name);
  return TnStr::AlphaColorToStr(AColor);
}

TAlphaColor TDocValueText::StrToColor(const QString &AText) {
  // Empty text reads as colour 0 without raising an error.
  if (AText.isEmpty()) return 0;
  TAlphaColor c = 0;
  if (FindColorName(AText, c)) return c;
  // A "cla" prefix in any case is accepted before a table name, so "claRed" and "Red" give the
  // same colour.
  if (AText.startsWith(QLatin1String("cla"), Qt::CaseInsensitive) && FindColorName(QStringView(AText).sliced(3), c))
    return c;
  try {
    return TnStr::StrToAlphaColor(AText, 0);
  } catch (const EConvertError &) {
    throw EConvertError(QStringLiteral("'%1' is not a valid colour value").arg(Shown(AText)));
  }
}

// ---------------------------------------------------------------- units

namespace {

// Uses 2.54 cm and 25.4 mm per inch. Pixel values pass through unchanged, and so does any
// enumerator not listed in the switch.
double ToPixels(double AValue, double ADpi, TnUnits AUnits) {
  switch (AUnits) {
  case TnUnits::Inch: return AValue * ADpi;
  case TnUnits::CM: return AValue / 2.54 * ADpi;
  case TnUnits::MM: return AValue / 25.4 * ADpi;
  case TnUnits::Pixel: break;
  }
  return AValue;
}

double FromPixels(double APixels, double ADpi, TnUnits AUnits) {
  switch (AUnits) {
  case TnUnits::Inch: return APixels / ADpi;
  case TnUnits::CM: return APixels * 2.54 / ADpi;
  case TnUnits::MM: return APixels * 25.4 / ADpi;
  case TnUnits::Pixel: break;
  }
  return APixels;
}

} // namespace

// Converts through pixels, at ADpiFrom on the way in and ADpiTo on the way out, using doubles
// throughout. For example, 1 inch at 96 DPI becomes 96 pixels, which is 2.54 cm at 96 DPI.
float TnUnitConvert::ConvertUnits(float AValue, float ADpiFrom, float ADpiTo, TnUnits AUnitsFrom, TnUnits AUnitsTo) {
  return float(FromPixels(ToPixels(AValue, ADpiFrom, AUnitsFrom), ADpiTo, AUnitsTo));
}

int TnUnitConvert::UnitsToPixels(float AValue, float ADpi, TnUnits AUnits) {
  const float px = ConvertUnits(AValue, ADpi, ADpi, AUnits, TnUnits::Pixel);
  if (std::isnan(px)) return 0;
  // Clamped so that no value (a zero DPI, a huge entry) converts out of range.
  constexpr double kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  // std::nearbyint rounds in the current floating-point rounding mode, which is ties-to-even by
  // default, so 2.5 pixels gives 2.
  return int(std::nearbyint(std::clamp(double(px), kMin, kMax)));
}

float TnUnitConvert::PixelsToUnits(int APixels, float ADpi, TnUnits AUnits) {
  // The Pixel step is an identity that only widens the int. With a zero ADpi, the division in
  // FromPixels yields an infinity or NaN rather than an exception.
  return float(FromPixels(ToPixels(APixels, ADpi, TnUnits::Pixel), ADpi, AUnits));
}

// ---------------------------------------------------------------- gradients

void TnGradientAngle::AngleToStartStopPosition(float AAngle, TDocGradient &AGradient) {
  // The angle is in degrees, measured from the positive X axis toward positive Y.
  const float rad = AAngle * float(std::numbers::pi / 180.0);
  const float c = std::cos(rad);
  const float s = std::sin(rad);
  // Up to the factor 1.42 the points move out to the corners of the square;
  // steeper directions keep them on its middle line.
  const auto factor = [](float AComponent) {
    if (AComponent == 0) return 1.0f;
    const float f = 1.0f / std::fabs(AComponent);
    return f <= 1.42f ? f : 1.0f;
  };
  // At 0° both factors are 1, so m is 0.5 and the points are (0, 0.5) and (1, 0.5). At 45° both
  // factors are about 1.414, so the points reach the corners (0, 0) and (1, 1). At 30°, s gives 2,
  // which is above 1.42, so its factor is 1. That leaves m ≈ 0.577, and the points are (0, 0.211)
  // and (1, 0.789), on the left and right edges.
  const float m = 0.5f * std::max(factor(c), factor(s));
  const float mc = m * c;
  const float ms = m * s;
  AGradient.StartPosition = {0.5f - mc, 0.5f - ms};
  AGradient.StopPosition = {0.5f + mc, 0.5f + ms};
}

float TnGradientAngle::AngleFromStartStopPosition(const TDocGradient &AGradient) {
  // Computed in double so that close positions keep their difference. Only the direction of the
  // start-to-stop vector matters, not its length.
  const double dx = double(AGradient.StopPosition.X) - double(AGradient.StartPosition.X);
  const double dy = double(AGradient.StopPosition.Y) - double(AGradient.StartPosition.Y);
  // std::atan2 gives degrees in the range -180 to 180. Angles produced by AngleToStartStopPosition
  // read back to within float precision, and 270° comes back as -90°.
  return float(std::atan2(dy, dx) * 180.0 / std::numbers::pi);
}
