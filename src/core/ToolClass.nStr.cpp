// Stored value forms. These texts end up in job, template and CSV files and
// in every output file name, so they must come out bit for bit the same on
// every machine and in every locale.

#include "ToolClass.nStr.h"

#include "Obj.nErrors.h"

#include <QLocale>
#include <QUuid>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Digit characters indexed by digit value; IntToBaseNStr reads only the first base entries, so
// base 16 uses "0" to "F" and base 36 uses the whole table.
const char kBase36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Every code unit up to 32 counts as blank, so leading tabs and line breaks are skipped before a
// colour number as well as spaces.
bool IsBlankOrControl(QChar c) { return c.unicode() <= 32; }

// Validates plain decimal notation: blanks, sign, digits with at most one ".",
// optional exponent, blanks. Returns the number part without blanks and "+".
bool ExtractDecimal(const QString &AText, std::string &AOut) {
  // Only spaces are trimmed here, not tabs. Moving n back means trailing blanks are never parsed,
  // so " +1.5e3 " yields "1.5e3".
  qsizetype i = 0, n = AText.size();
  while (i < n && AText[i] == u' ') ++i;
  while (n > i && AText[n - 1] == u' ') --n;
  AOut.clear();
  if (i < n && (AText[i] == u'+' || AText[i] == u'-')) {
    if (AText[i] == u'-') AOut.push_back('-');
    ++i;
  }
  int digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    const char16_t c = AText[i].unicode();
    if (c >= u'0' && c <= u'9') {
      ++digits;
    } else if (c == u'.' && !point) {
      point = true;
    } else {
      break;
    }
    AOut.push_back(char(c));
  }
  // A sign or "." without any digit is refused, so "-" and "." fail while ".5" and "5." are
  // accepted.
  if (digits == 0) return false;
  if (i < n && (AText[i] == u'e' || AText[i] == u'E')) {
    AOut.push_back('e');
    ++i;
    if (i < n && (AText[i] == u'+' || AText[i] == u'-')) AOut.push_back(char(AText[i++].unicode()));
    int expDigits = 0;
    for (; i < n && AText[i] >= u'0' && AText[i] <= u'9'; ++i, ++expDigits) AOut.push_back(char(AText[i].unicode()));
    // An exponent mark needs at least one digit, so "1e" and "1e+" are refused.
    if (expDigits == 0) return false;
  }
  // Leftover text makes the whole text invalid instead of reading a prefix, so "1.2.3" and "12abc"
  // fail.
  return i == n;
}

bool TryStrToFloatEn(const QString &AString, float &AValue) {
  std::string num;
  if (!ExtractDecimal(AString, num)) return false;
  double d = 0;
  // from_chars always reads "." as the decimal mark, so the result does not change with the system
  // locale.
  const auto [ptr, ec] = std::from_chars(num.data(), num.data() + num.size(), d);
  if (ptr != num.data() + num.size()) return false;
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is not a value a float can hold.
    const bool negative = num[0] == '-';
    const auto e = num.find('e');
    // Only a negative exponent is taken as underflow to a signed zero. "1e400" fails here, and so
    // does a range error without an exponent.
    if (e == std::string::npos || num[e + 1] != '-') return false;
    AValue = negative ? -0.0f : 0.0f;
    return true;
  }
  if (ec != std::errc()) return false;
  // A value that fits a double but not a float, such as "1e39", is refused rather than stored as
  // infinity.
  if (std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
  AValue = float(d);
  return true;
}

// Reads an integer as the colour parser accepts it: "$" hexadecimal or signed
// decimal, 64 bits at most.
bool TryParseInt64(const QString &AText, qint64 &AValue) {
  qsizetype i = 0;
  const qsizetype n = AText.size();
  while (i < n && IsBlankOrControl(AText[i])) ++i;
  if (i >= n) return false;
  // "$" hexadecimal keeps the raw 64 bits, so "$FFFFFFFFFFFFFFFF" yields -1.
  if (AText[i] == u'$') {
    ++i;
    if (i >= n) return false;
    quint64 v = 0;
    int count = 0;
    for (; i < n; ++i) {
      const char16_t c = AText[i].unicode();
      const int d = (c >= u'0' && c <= u'9')   ? c - u'0'
                    : (c >= u'A' && c <= u'F') ? c - u'A' + 10
                    : (c >= u'a' && c <= u'f') ? c - u'a' + 10
                                               : -1;
      // The digit count is checked before the shift, so a 17th digit fails instead of pushing high
      // bits out.
      if (d < 0 || ++count > 16) return false;
      v = (v << 4) | quint64(d);
    }
    AValue = qint64(v);
    return true;
  }
  bool negative = false;
  if (AText[i] == u'+' || AText[i] == u'-') {
    negative = AText[i] == u'-';
    ++i;
  }
  if (i >= n) return false;
  quint64 v = 0;
  // The negative side allows one more than qint64 max, so "-9223372036854775808" parses while
  // "9223372036854775808" fails.
  const quint64 limit =
      negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
  for (; i < n; ++i) {
    const char16_t c = AText[i].unicode();
    if (c < u'0' || c > u'9') return false;
    const quint64 d = c - u'0';
    // This tests v*10+d <= limit rearranged so that nothing can overflow. The integer division
    // makes the test exact for whole v.
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  // The negation is done in unsigned arithmetic, so the most negative value comes out without
  // signed overflow.
  AValue = negative ? qint64(0 - v) : qint64(v);
  return true;
}

} // namespace

// Rounds the decimal text itself instead of relying on printf rounding. Example: 0.125f with 2
// digits prints "0.125000…", the first dropped digit is '5', and the result is "0.13".
QString TnStr::FloatToStrEn(float AFloat, int ADecimalDigitCount) {
  const double value = AFloat;
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  // A negative digit count is treated as 0, which rounds to a whole number.
  const int digits = qMax(0, ADecimalDigitCount);

  // glibc prints the exact binary value; 160 fraction digits hold every float
  // exactly, so the rounding below sees the true digits.
  char buf[400];
  // The magnitude is printed and the sign is added at the end, so rounding always works away from
  // zero.
  std::snprintf(buf, sizeof buf, "%.160f", std::fabs(value));
  std::string s(buf);
  const auto point = s.find('.');
  std::string intPart = s.substr(0, point);
  std::string frac = s.substr(point + 1);
  const bool roundUp = frac[size_t(digits)] >= '5'; // halves go away from zero
  frac.resize(size_t(digits));
  std::string all = intPart + frac;
  // Carry runs through trailing nines. Example: 9.996f with 2 digits gives "999", which becomes
  // "000", then "1000", and with intLen 2 the result is "10.00".
  if (roundUp) {
    int k = int(all.size()) - 1;
    while (k >= 0 && all[size_t(k)] == '9') all[size_t(k--)] = '0';
    if (k >= 0)
      ++all[size_t(k)];
    else
      all.insert(all.begin(), '1');
  }
  const size_t intLen = all.size() - size_t(digits);
  std::string out = all.substr(0, intLen);
  if (digits > 0) out += '.' + all.substr(intLen);
  // A negative value that rounds to all zeros, such as -0.001 with 2 digits, prints "0.00" without
  // a minus sign.
  const bool allZero = all.find_first_not_of('0') == std::string::npos;
  if (value < 0 && !allZero) out.insert(out.begin(), '-');
  return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

float TnStr::StrToFloatEn(const QString &AString) {
  float v = 0;
  if (!TryStrToFloatEn(AString, v))
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(AString));
  return v;
}

float TnStr::StrToFloatEnDef(const QString &AString, float ADefault) {
  float v = 0;
  return TryStrToFloatEn(AString, v) ? v : ADefault;
}

QString TnStr::BoolToStr(bool B, bool UseBoolStrs) {
  if (UseBoolStrs) return B ? QStringLiteral("True") : QStringLiteral("False");
  // The numeric form writes true as "-1". StrToBoolDef reads any non-zero number back as true.
  return B ? QStringLiteral("-1") : QStringLiteral("0");
}

bool TnStr::StrToBool(const QString &S, bool ADefault) { return StrToBoolDef(S, ADefault); }

bool TnStr::StrToBoolDef(const QString &S, bool Default) {
  bool ok = false;
  // Numbers are read first with the system locale, so "2" and "-1" give true and "0" gives false.
  // A text such as "0,5" is read as a number only where that locale uses a decimal comma.
  const double d = QLocale::system().toDouble(S, &ok);
  if (ok) return d != 0;
  if (S.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (S.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  return Default;
}

QString TnStr::AlphaColorToStr(TAlphaColor AColor, int ADigits, const QString &APrefix) {
  // Padding to 8 digits before taking the right part means ADigits 6 drops the alpha byte:
  // 0xFF102030 gives "#102030".
  QString hex = QString::number(AColor, 16).toUpper().rightJustified(8, u'0');
  const int digits = qBound(0, ADigits, 8);
  return APrefix + hex.right(digits);
}

TAlphaColor TnStr::StrToAlphaColor(const QString &AString, TAlphaColor ADefaultColor) {
  // Empty text parses as 0. Because 0 is in range, it is returned rather than ADefaultColor.
  QString s = AString.isEmpty() ? QStringLiteral("$0") : AString;
  // Only the first character is mapped, so "#FF0000FF" and "xFF0000FF" are read as "$"
  // hexadecimal.
  if (s[0] == u'#' || s[0] == u'x') s[0] = u'$';
  qint64 v = 0;
  // Negative values are refused here, and that includes a 16-digit hex value whose top bit is set.
  if (TryParseInt64(s, v) && v >= 0 && v <= qint64(0xFFFFFFFFu)) return TAlphaColor(v);
  // A default of 0 cannot be returned. The caller gets EConvertError instead.
  if (ADefaultColor != 0) return ADefaultColor;
  throw EConvertError(QStringLiteral("'%1' is not a valid colour value").arg(AString));
}

qint32 TnStr::HashCodeInt(const QString &AString) {
  quint32 h = 0;
  // Rotates the 32-bit value left by 5 and XORs each UTF-16 unit. Example: "A" gives 0x41, and
  // "AB" gives (0x41 rotated = 0x820) ^ 0x42 = 0x862.
  for (QChar c : AString) h = ((h << 5) | (h >> 27)) ^ c.unicode();
  return qint32(h);
}

QString TnStr::HashShort32(const QString &AString) {
  // Adding 2^31 moves the signed hash to 0..4294967295, so the text never has a sign and takes at
  // most seven base-36 digits. The hash -2^31 gives "0".
  return IntToBaseNStr(qint64(HashCodeInt(AString)) + 2147483648LL, 36);
}

QString TnStr::HashShort32NewGuid() { return HashShort32(NewGUID()); }

QString TnStr::NewGUID() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

QString TnStr::IntToBaseNStr(qint64 Value, int base) {
  if (base < 2 || base > 36) throw EArgumentError(QStringLiteral("Base %1 is outside 2..36").arg(base));
  if (Value == 0) return QStringLiteral("0");
  // Negating in unsigned arithmetic handles the most negative qint64.
  quint64 magnitude = Value < 0 ? 0 - quint64(Value) : quint64(Value);
  // 72 bytes hold 64 binary digits plus a sign, which is the longest result (base 2).
  char buf[72];
  int pos = int(sizeof buf);
  while (magnitude > 0) {
    buf[--pos] = kBase36[magnitude % quint64(base)];
    magnitude /= quint64(base);
  }
  if (Value < 0) buf[--pos] = '-';
  return QString::fromLatin1(buf + pos, qsizetype(sizeof buf) - pos);
}

qint64 TnStr::BaseNStrToInt(const QString &S, int base) {
  if (base < 2 || base > 36) throw EArgumentError(QStringLiteral("Base %1 is outside 2..36").arg(base));
  quint64 v = 0; // unsigned so that overlong input wraps instead of overflowing
  for (QChar c : S) {
    const char16_t u = c.unicode();
    int pos = -1;
    if (u >= u'0' && u <= u'9')
      pos = u - u'0';
    else if (u >= u'A' && u <= u'Z')
      pos = u - u'A' + 10;
    else if (u >= u'a' && u <= u'z')
      pos = u - u'a' + 10;
    // Characters that are not digits of the base are skipped, including "-", so "1-2" in base 10
    // reads as 12.
    if (pos < 0 || pos >= base) continue;
    v = v * quint64(base) + quint64(pos);
  }
  // Only a leading "-" makes the result negative: "-FF" in base 16 gives -255.
  const bool negative = !S.isEmpty() && S[0] == u'-';
  return negative ? qint64(0 - v) : qint64(v);
}
