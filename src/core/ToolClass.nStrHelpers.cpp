// String helpers of TnStr: date texts, case, searching, separated lists,
// character classes, geometry texts, hex, escapes and mark-up stripping.
// Display and matching helpers use QLocale::system(); nothing here feeds a
// stored form except RectFToStr, which goes through FloatToStrEn.

#include "ToolClass.nStr.h"

#include "Obj.nErrors.h"
#include "Obj.nStringList.h"

#include <QCryptographicHash>
#include <QLocale>

#include <charconv>
#include <string>

namespace {

bool IsAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

bool IsHexDigit(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

int HexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  return -1;
}

// Folds only ASCII a-z, so letters outside ASCII never become format tokens and are copied as
// literals.
char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Reduces QString::compare results to -1, 0 or 1, so callers can test for exact values.
int Sign(int v) { return (v > 0) - (v < 0); }

// Calls AFunc(code point, first index, unit count) for each character; a
// valid surrogate pair is one character, a lone surrogate one of its own.
template <typename F>
void ForEachCodePoint(const QString &AStr, F AFunc) {
  const qsizetype n = AStr.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = AStr[i];
    // A high surrogate at the end of the text, or one not followed by a low surrogate, is passed
    // on as one unit of its own.
    if (c.isHighSurrogate() && i + 1 < n && AStr[i + 1].isLowSurrogate()) {
      AFunc(QChar::surrogateToUcs4(c, AStr[i + 1]), i, qsizetype(2));
      i += 2;
    } else {
      AFunc(char32_t(c.unicode()), i, qsizetype(1));
      ++i;
    }
  }
}

// A lone surrogate is no letter: QChar::isLetter(char32_t) reports the
// surrogate category for it.
bool IsLetterCp(char32_t cp) { return QChar::isLetter(cp); }

// --- date and time ---------------------------------------------------------

QString Padded(int AValue, int AWidth) {
  // The minus sign goes before the padding: -5 with width 4 gives "-0005".
  if (AValue < 0) return u'-' + Padded(-AValue, AWidth); // years before 1 AD
  return QString::number(AValue).rightJustified(AWidth, u'0');
}

QString FormatDateTime(const QDate &ADate, const QTime &ATime, const QString &AFormat) {
  // The locale supplies only month and day names. Numbers are always ASCII digits padded by
  // Padded.
  const QLocale locale = QLocale::system();
  const int year = ADate.year(), month = ADate.month(), day = ADate.day();
  const bool timeOk = ATime.isValid();
  // An invalid time formats as zeros, so a QDateTime that has only a date prints "00:00" for
  // "hh:nn".
  const int hour = timeOk ? ATime.hour() : 0, minute = timeOk ? ATime.minute() : 0;
  const int second = timeOk ? ATime.second() : 0, msec = timeOk ? ATime.msec() : 0;

  QString out;
  out.reserve(AFormat.size() + 16);
  // Non-letters do not reset lastLetter, so in "hh:mm" the "mm" means minutes. Every letter run
  // sets it, so "hh x mm" gives a month.
  char16_t lastLetter = 0; // decides whether an "m" after "h" means minutes
  const qsizetype n = AFormat.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = AFormat[i];
    // A quoted section is copied without its quotes: 'at' gives at, and '' gives nothing.
    if (c == u'\'' || c == u'"') {
      qsizetype close = AFormat.indexOf(c, i + 1);
      if (close < 0) close = n; // an unclosed quote runs to the end
      out += QStringView(AFormat).mid(i + 1, close - i - 1);
      i = close < n ? close + 1 : n;
      continue;
    }
    char16_t token = AsciiUpper(c.unicode());
    if (token < u'A' || token > u'Z') {
      out += c;
      ++i;
      continue;
    }
    qsizetype count = 1;
    while (i + count < n && AsciiUpper(AFormat[i + count].unicode()) == token) ++count;
    if (token == u'M' && lastLetter == u'H') token = u'N';
    lastLetter = token;
    switch (token) {
    // Two letters or fewer print the year modulo 100, kept non-negative for negative years. Three
    // or more letters print four digits, so "yyy" matches "yyyy".
    case u'Y': out += count <= 2 ? Padded(((year % 100) + 100) % 100, 2) : Padded(year, 4); break;
    case u'M':
      if (count <= 2)
        out += Padded(month, int(count));
      else
        out += locale.monthName(month, count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
      break;
    case u'D':
      if (count <= 2)
        out += Padded(day, int(count));
      else
        out += locale.dayName(ADate.dayOfWeek(), count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
      break;
    // Hour, minute and second runs longer than two letters still print two digits: "hhh" at 9
    // o'clock gives "09".
    case u'H': out += Padded(hour, count >= 2 ? 2 : 1); break;
    case u'N': out += Padded(minute, count >= 2 ? 2 : 1); break;
    case u'S': out += Padded(second, count >= 2 ? 2 : 1); break;
    // The width follows the run length up to 3: 45 ms prints "45" for "z" and "045" for "zzz".
    case u'Z': out += Padded(msec, int(qMin<qsizetype>(count, 3))); break;
    default: // other letters are literal
      // Letters without meaning, such as "T", are copied as the whole run.
      out += QStringView(AFormat).mid(i, count);
      break;
    }
    i += count;
  }
  return out;
}

// Reads 1 to AMaxDigits decimal digits at AI.
bool ReadNumber(const QString &S, qsizetype &AI, int AMinDigits, int AMaxDigits, int &AValue) {
  // Reads at most AMaxDigits digits. It fails if fewer than AMinDigits were read or if another
  // digit follows, so a five-digit year such as "20245" is refused.
  int digits = 0;
  AValue = 0;
  while (AI < S.size() && digits < AMaxDigits && IsAsciiDigit(S[AI])) {
    AValue = AValue * 10 + (S[AI].unicode() - u'0');
    ++AI;
    ++digits;
  }
  return digits >= AMinDigits && !(AI < S.size() && IsAsciiDigit(S[AI]));
}

bool TryStrToDateTime(const QString &AText, QDateTime &AResult) {
  const QString s = TnStr::Trim(AText);
  qsizetype i = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
  // The year must have exactly four digits. Month and day take one or two, so "2024-1-5" is
  // accepted.
  if (!ReadNumber(s, i, 4, 4, y) || i >= s.size() || s[i] != u'-') return false;
  ++i;
  if (!ReadNumber(s, i, 1, 2, mo) || i >= s.size() || s[i] != u'-') return false;
  ++i;
  if (!ReadNumber(s, i, 1, 2, d)) return false;
  // The date is checked before any time is read, so "2023-02-30" fails whatever follows.
  if (!QDate::isValid(y, mo, d)) return false;
  if (i < s.size()) {
    // Date and time are separated only by spaces, possibly several. An ISO "T" separator is
    // refused.
    if (s[i] != u' ') return false;
    while (i < s.size() && s[i] == u' ') ++i;
    if (!ReadNumber(s, i, 1, 2, h) || i >= s.size() || s[i] != u':') return false;
    ++i;
    if (!ReadNumber(s, i, 1, 2, mi)) return false;
    if (i < s.size()) {
      if (s[i] != u':') return false;
      ++i;
      if (!ReadNumber(s, i, 1, 2, sec)) return false;
      if (i < s.size()) {
        if (s[i] != u'.') return false;
        ++i;
        const qsizetype start = i;
        if (!ReadNumber(s, i, 1, 3, ms)) return false;
        // Each missing fraction digit scales by ten: ".05" is 50 ms.
        for (qsizetype k = i - start; k < 3; ++k) ms *= 10; // ".5" is 500 ms
      }
    }
    // QTime::isValid refuses values such as hour 24 or minute 60, and the whole text must be
    // consumed.
    if (i != s.size() || !QTime::isValid(h, mi, sec, ms)) return false;
  }
  AResult = QDateTime(QDate(y, mo, d), QTime(h, mi, sec, ms));
  return true;
}

// --- natural comparison ----------------------------------------------------

struct TNumberRun {
  // Half-open index ranges into the compared string. Without a fraction, FracBegin and FracEnd
  // both equal IntEnd.
  qsizetype IntBegin = 0, IntEnd = 0, FracBegin = 0, FracEnd = 0;
};

TNumberRun ScanNumber(const QString &S, qsizetype i) {
  TNumberRun r;
  r.IntBegin = i;
  while (i < S.size() && IsAsciiDigit(S[i])) ++i;
  r.IntEnd = r.FracBegin = r.FracEnd = i;
  // A "." counts as a decimal point only when a digit follows it, so in "file1.txt" the dot stays
  // an ordinary character.
  if (i + 1 < S.size() && S[i] == u'.' && IsAsciiDigit(S[i + 1])) {
    r.FracBegin = ++i;
    while (i < S.size() && IsAsciiDigit(S[i])) ++i;
    r.FracEnd = i;
  }
  return r;
}

// Compares the digit texts by value without converting them, so runs of any
// length work.
int CompareNumberRuns(const QString &A, const TNumberRun &RA, const QString &B, const TNumberRun &RB) {
  qsizetype ia = RA.IntBegin, ib = RB.IntBegin;
  while (ia < RA.IntEnd && A[ia] == u'0') ++ia;
  while (ib < RB.IntEnd && B[ib] == u'0') ++ib;
  const qsizetype lenA = RA.IntEnd - ia, lenB = RB.IntEnd - ib;
  // After the zeros are stripped, the longer run is the larger number: "10" is greater than "9".
  if (lenA != lenB) return lenA < lenB ? -1 : 1;
  for (; ia < RA.IntEnd; ++ia, ++ib)
    if (A[ia] != B[ib]) return A[ia] < B[ib] ? -1 : 1;
  const qsizetype fa = RA.FracEnd - RA.FracBegin, fb = RB.FracEnd - RB.FracBegin;
  // Fractions compare digit by digit, with missing digits taken as zeros, so 1.5 is greater than
  // 1.10 and 1.5 equals 1.50.
  for (qsizetype k = 0; k < qMax(fa, fb); ++k) {
    const char16_t da = k < fa ? A[RA.FracBegin + k].unicode() : u'0';
    const char16_t db = k < fb ? B[RB.FracBegin + k].unicode() : u'0';
    if (da != db) return da < db ? -1 : 1;
  }
  return 0;
}

// --- separated lists -------------------------------------------------------

QStringList SplitList(const QString &AList, QChar ASeparator) {
  // Empty text gives no items, so the index lookups return -1 and StrAtIndex returns empty instead
  // of matching an empty item.
  return AList.isEmpty() ? QStringList() : AList.split(ASeparator);
}

// --- character classes -----------------------------------------------------

template <typename P>
bool AllUnits(const QString &AStr, P APred) {
  // Tests each UTF-16 unit on its own, so a surrogate pair never passes an ASCII-only test.
  for (QChar c : AStr)
    if (!APred(c)) return false;
  return true;
}

template <typename P>
QString ReplaceWhere(const QString &AStr, QChar ANewChar, P AReplace) {
  // Works on a copy, and each unit is replaced in place, so the length never changes.
  QString out = AStr;
  for (QChar &c : out)
    if (AReplace(c)) c = ANewChar;
  return out;
}

// Shortest digits that read back as the same float, in the locale's form.
QString LocaleFloat(const QLocale &ALocale, float AValue) {
  char buf[64];
  // to_chars gives the shortest digits that read back as the same float. 0.1f becomes "0.1" rather
  // than the 0.100000001… a direct widening to double would show.
  const auto written = std::to_chars(buf, buf + sizeof buf, AValue);
  double shortest = AValue;
  std::from_chars(buf, written.ptr, shortest);
  // The shortest form has at most 9 significant digits, so 15 digits add no noise. 'g' may still
  // choose exponent notation for very large or small values.
  return ALocale.toString(shortest, 'g', 15);
}

} // namespace

// --- date and time -----------------------------------------------------------

QString TnStr::DateTimeToStr(const QDateTime &ADT, const QString &AFormat) {
  return FormatDateTime(ADT.date(), ADT.time(), AFormat);
}

QString TnStr::TimeToStr(const QTime &ADT, const QString &AFormat) {
  // A bare time carries the zero date of the date-time arithmetic.
  return FormatDateTime(QDate(1899, 12, 30), ADT, AFormat);
}

QString TnStr::NowToStr(const QString &AFormat) { return DateTimeToStr(QDateTime::currentDateTime(), AFormat); }

QDateTime TnStr::StrToDateTime(const QString &S) {
  QDateTime result;
  if (!TryStrToDateTime(S, result)) throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(S));
  return result;
}

// --- file names and case -----------------------------------------------------

QString TnStr::ValidFileName(const QString &AFileName, QChar AReplacementForIllegalChars) {
  // The length 8 covers the listed characters and leaves out the terminating null, which would
  // otherwise match a NUL unit in the name.
  static constexpr char16_t kIllegal[] = u"\"*,/:?\\|";
  QString out = AFileName;
  for (QChar &c : out)
    if (std::char_traits<char16_t>::find(kIllegal, 8, c.unicode())) c = AReplacementForIllegalChars;
  // Trim afterwards removes blanks and control units left at either end.
  return Trim(out);
}

QString TnStr::ProperCase(const QString &AString) {
  const QLocale locale = QLocale::system();
  // Lower-casing everything first means only word starts end up in capitals: "hELLO wORLD" becomes
  // "Hello World".
  const QString lower = locale.toLower(AString);
  QString out;
  out.reserve(lower.size());
  bool prevIsLetter = false;
  ForEachCodePoint(lower, [&](char32_t cp, qsizetype i, qsizetype len) {
    const QStringView unit = QStringView(lower).mid(i, len);
    if (!prevIsLetter) {
      // Keep one character per character: a locale mapping that expands
      // (German sharp s) falls back to the plain one-to-one mapping.
      const QString upper = locale.toUpper(unit.toString());
      if (upper.size() == len)
        out += upper;
      else {
        const char32_t simple = QChar::toUpper(cp);
        out += QString::fromUcs4(&simple, 1);
      }
    } else {
      out += unit;
    }
    // A word starts after any non-letter, digits included: "o'neil" becomes "O'Neil" and "3d"
    // becomes "3D".
    prevIsLetter = IsLetterCp(cp);
  });
  return out;
}

QString TnStr::Trim(const QString &AStr) {
  // Removes every code unit up to 32 at both ends, so controls and spaces go, but other Unicode
  // blanks stay.
  qsizetype b = 0, e = AStr.size();
  while (b < e && AStr[b].unicode() <= 32) ++b;
  while (e > b && AStr[e - 1].unicode() <= 32) --e;
  return AStr.mid(b, e - b);
}

QString TnStr::Uppercase(const QString &AStr) { return AStr.toUpper(); }

QString TnStr::Lowercase(const QString &AStr) { return AStr.toLower(); }

// --- searching, comparing, replacing -----------------------------------------

bool TnStr::Contains(const QString &AText, const QString &ASubText) {
  // An empty subtext is never contained, although QString::contains would report it as found.
  return !ASubText.isEmpty() && AText.contains(ASubText);
}

bool TnStr::ContainsText(const QString &AText, const QString &ASubText) {
  if (ASubText.isEmpty()) return false;
  const QLocale locale = QLocale::system();
  // Both sides are upper-cased with the system locale and then compared exactly, so matching
  // follows that locale's case rules.
  return locale.toUpper(AText).contains(locale.toUpper(ASubText));
}

QString TnStr::Concat(const QString &AString1, const QString &AString2, const QString &ASeparator) {
  // The separator is added only between two non-empty parts.
  if (AString1.isEmpty()) return AString2;
  if (AString2.isEmpty()) return AString1;
  return AString1 + ASeparator + AString2;
}

QString TnStr::ReplaceText(const QString &AText, const QString &AFromText, const QString &AToText) {
  if (AFromText.isEmpty()) return AText; // Qt would insert AToText between all characters
  return QString(AText).replace(AFromText, AToText, Qt::CaseInsensitive);
}

QString TnStr::ReplaceStr(const QString &AText, const QString &AFromText, const QString &AToText) {
  // An empty search text returns the input unchanged, as ReplaceText does.
  if (AFromText.isEmpty()) return AText;
  return QString(AText).replace(AFromText, AToText, Qt::CaseSensitive);
}

int TnStr::CountChar(const QString &AStr, QChar AChar) { return int(AStr.count(AChar)); }

QChar TnStr::EstimateDelimiter(const QString &AStr) {
  // Ties keep the earlier candidate in the order comma, semicolon, tab. Text with no candidate at
  // all gives ",".
  QChar best = u',';
  qsizetype bestCount = AStr.count(best);
  for (QChar c : {QChar(u';'), QChar(u'\t')}) {
    const qsizetype count = AStr.count(c);
    if (count > bestCount) {
      best = c;
      bestCount = count;
    }
  }
  return best;
}

QChar TnStr::EstimateQuoteChar(const QString &AStr) {
  // Ties, including text without any quotes, give the double quote.
  return AStr.count(u'\'') > AStr.count(u'"') ? QChar(u'\'') : QChar(u'"');
}

bool TnStr::IsSame(const QString &A, const QString &B, bool AIgnoreCase) {
  return A.compare(B, AIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

int TnStr::Compare(const QString &A, const QString &B, bool AIgnoreCase) {
  return Sign(A.compare(B, AIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive));
}

// Walks both strings together. Where both are at a digit, whole number runs are compared by value;
// elsewhere UTF-16 units are compared with case. Example: "file10" against "file9" reaches "10"
// against "9" and returns 1.
int TnStr::NaturalCompareStr(const QString &A, const QString &B) {
  qsizetype i = 0, j = 0;
  while (i < A.size() && j < B.size()) {
    if (IsAsciiDigit(A[i]) && IsAsciiDigit(B[j])) {
      const TNumberRun ra = ScanNumber(A, i), rb = ScanNumber(B, j);
      const int r = CompareNumberRuns(A, ra, B, rb);
      if (r != 0) return r;
      i = ra.FracEnd;
      j = rb.FracEnd;
      continue;
    }
    // Comparing by code unit puts upper-case before lower-case: "B" sorts before "a".
    if (A[i] != B[j]) return A[i] < B[j] ? -1 : 1;
    ++i;
    ++j;
  }
  // When one string is a prefix of the other, the shorter one sorts first.
  if (i < A.size()) return 1;
  if (j < B.size()) return -1;
  return 0;
}

QString TnStr::IfStrIsEmpty(const QString &AStr, const QString &AReplacement) {
  return AStr.isEmpty() ? AReplacement : AStr;
}

bool TnStr::Starts(const QString &AText, const QString &ASubText) { return AText.startsWith(ASubText); }

bool TnStr::StartsText(const QString &AText, const QString &ASubText) {
  return AText.startsWith(ASubText, Qt::CaseInsensitive);
}

bool TnStr::Ends(const QString &AText, const QString &ASubText) { return AText.endsWith(ASubText); }

bool TnStr::EndsText(const QString &AText, const QString &ASubText) {
  return AText.endsWith(ASubText, Qt::CaseInsensitive);
}

int TnStr::PosFromRight(const QString &ASubStr, const QString &AStr) {
  // An empty substring gives 0, whereas lastIndexOf would report the end of the text.
  if (ASubStr.isEmpty()) return 0;
  return int(AStr.lastIndexOf(ASubStr) + 1);
}

// An absent character gives -1 from lastIndexOf, which becomes 0.
int TnStr::FindCharFromRight(QChar AChar, const QString &AStr) { return int(AStr.lastIndexOf(AChar) + 1); }

// --- separated lists -----------------------------------------------------------

int TnStr::IndexOfStr(const QString &AStr, const QString &AList, QChar ASeparator) {
  // Items must match exactly and with case. They are not trimmed, so " a" does not match "a".
  return int(SplitList(AList, ASeparator).indexOf(AStr));
}

int TnStr::IndexOfText(const QString &AStr, const QString &AList, QChar ASeparator) {
  const QStringList items = SplitList(AList, ASeparator);
  for (qsizetype k = 0; k < items.size(); ++k)
    if (items[k].compare(AStr, Qt::CaseInsensitive) == 0) return int(k);
  return -1;
}

QString TnStr::StrAtIndex(const QString &AList, int AIndex, QChar ASeparator) {
  // value() gives an empty string for any index out of range, negative ones included.
  return SplitList(AList, ASeparator).value(AIndex);
}

QString TnStr::ItemOfCommaText(const QString &ACommaText, int AIndex) {
  // Quoted fields may contain commas; an index out of range gives an empty string.
  return TnStringList::SplitDelimited(ACommaText, u',', u'"').value(AIndex);
}

// --- character classes ---------------------------------------------------------

bool TnStr::IsFloat(const QString &AStr) {
  // Each unit is tested against the allowed set only. The positions of sign, point and exponent
  // are not checked, and a lower-case "e" is not allowed.
  return AllUnits(AStr, [](QChar c) { return IsAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.' || c == u'E'; });
}

bool TnStr::IsInteger(const QString &AStr) {
  return AllUnits(AStr, [](QChar c) { return IsAsciiDigit(c) || c == u'+' || c == u'-'; });
}

bool TnStr::IsHex(const QString &AStr) { return AllUnits(AStr, IsHexDigit); }

bool TnStr::IsNumber(const QString &AStr) { return AllUnits(AStr, IsAsciiDigit); }

bool TnStr::IsLetter(const QString &AStr) {
  bool all = true;
  // Uses code points, so a letter outside the BMP stored as a surrogate pair passes.
  ForEachCodePoint(AStr, [&](char32_t cp, qsizetype, qsizetype) { all = all && IsLetterCp(cp); });
  return all;
}

bool TnStr::IsLetterOrNumber(const QString &AStr) {
  bool all = true;
  ForEachCodePoint(
      AStr, [&](char32_t cp, qsizetype, qsizetype) { all = all && (IsLetterCp(cp) || (cp >= U'0' && cp <= U'9')); });
  return all;
}

bool TnStr::IsBoolean(const QString &AStr) {
  // Only the words themselves pass. "-1" and "0" fail here even though StrToBool reads them.
  return AStr.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
         AStr.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

bool TnStr::IsValid(const QString &AStr, const QString &AValidChars) {
  // The QString overload matches by UTF-16 unit. The TSetOfChar overload never matches units above
  // 255.
  return AllUnits(AStr, [&](QChar c) { return AValidChars.contains(c); });
}

bool TnStr::IsValid(const QString &AStr, const TSetOfChar &AValidChars) {
  return AllUnits(AStr, [&](QChar c) { return AValidChars.Contains(c); });
}

QString TnStr::ReplaceChars(const QString &AStr, const QString &AChars, QChar ANewChar) {
  return ReplaceWhere(AStr, ANewChar, [&](QChar c) { return AChars.contains(c); });
}

QString TnStr::ReplaceChars(const QString &AStr, const TSetOfChar &AChars, QChar ANewChar) {
  return ReplaceWhere(AStr, ANewChar, [&](QChar c) { return AChars.Contains(c); });
}

QString TnStr::KeepChars(const QString &AStr, const QString &AChars, QChar ANewChar) {
  // The reverse of ReplaceChars: every unit not listed in AChars is replaced, and listed units are
  // kept.
  return ReplaceWhere(AStr, ANewChar, [&](QChar c) { return !AChars.contains(c); });
}

QString TnStr::KeepChars(const QString &AStr, const TSetOfChar &AChars, QChar ANewChar) {
  return ReplaceWhere(AStr, ANewChar, [&](QChar c) { return !AChars.Contains(c); });
}

// --- geometry texts --------------------------------------------------------------

QString TnStr::RectToStr(const TRect &ARect, const QString &ASeparator) {
  // QString::number uses no locale, so these integer texts are the same on every machine.
  return QString::number(ARect.Left) + ASeparator + QString::number(ARect.Top) + ASeparator +
         QString::number(ARect.Right) + ASeparator + QString::number(ARect.Bottom);
}

QString TnStr::PointToStr(const TPoint &APoint, const QString &ASeparator) {
  return QString::number(APoint.X) + ASeparator + QString::number(APoint.Y);
}

QString TnStr::RectFToStr(const TRectF &ARect, int ADecimalDigitCount, const QString &ASeparator) {
  // Goes through FloatToStrEn, so every field gets fixed decimals: Left 1.5 with 2 digits gives
  // "1.50".
  return FloatToStrEn(ARect.Left, ADecimalDigitCount) + ASeparator + FloatToStrEn(ARect.Top, ADecimalDigitCount) +
         ASeparator + FloatToStrEn(ARect.Right, ADecimalDigitCount) + ASeparator +
         FloatToStrEn(ARect.Bottom, ADecimalDigitCount);
}

QString TnStr::PointFToStr(const TPointF &APoint, const QString &ASeparator) {
  QLocale locale = QLocale::system();
  // The group separator is left out, so 1234.5 does not pick up a thousands mark that could be
  // confused with the field separator.
  locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
  return LocaleFloat(locale, APoint.X) + ASeparator + LocaleFloat(locale, APoint.Y);
}

TRect TnStr::StrToRect(const QString &AStr) {
  // Needs exactly four comma-separated parts. Each is trimmed and read with QString::toInt, and
  // any failure gives a default rectangle.
  const QStringList parts = AStr.split(u',');
  if (parts.size() != 4) return {};
  int v[4];
  for (int k = 0; k < 4; ++k) {
    bool ok = false;
    v[k] = parts[k].trimmed().toInt(&ok);
    if (!ok) return {};
  }
  return {v[0], v[1], v[2], v[3]};
}

TRectF TnStr::StrToRectF(const QString &AStr) {
  const QStringList parts = AStr.split(u',');
  if (parts.size() != 4) return {};
  try {
    // StrToFloatEn trims the spaces around each part itself. A part it refuses makes the whole
    // result a default rectangle.
    return {StrToFloatEn(parts[0]), StrToFloatEn(parts[1]), StrToFloatEn(parts[2]), StrToFloatEn(parts[3])};
  } catch (const EConvertError &) {
    return {};
  }
}

// --- bytes, hashes, escapes, mark-up ------------------------------------------------

QByteArray TnStr::HexToStr(const QString &AHex) {
  // Odd length or any non-hex unit is refused before allocating, so "0A1" throws.
  if (AHex.size() % 2 != 0 || !AllUnits(AHex, IsHexDigit))
    throw EConvertError(QStringLiteral("'%1' is not a valid hexadecimal text").arg(AHex));
  QByteArray out(AHex.size() / 2, Qt::Uninitialized);
  // The first digit of each pair is the high nibble: "4A" gives byte 0x4A.
  for (qsizetype k = 0; k < out.size(); ++k) out[k] = char((HexValue(AHex[2 * k]) << 4) | HexValue(AHex[2 * k + 1]));
  return out;
}

// toHex writes lower case, which is then raised to upper case.
QString TnStr::StrToHex(const QByteArray &ABytes) { return QString::fromLatin1(ABytes.toHex().toUpper()); }

QString TnStr::HashMD5(const QString &AStr) {
  // Hashing the UTF-8 bytes makes the result independent of locale and platform.
  return QString::fromLatin1(QCryptographicHash::hash(AStr.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString TnStr::StripHtml(const QString &AStr) {
  QString out;
  out.reserve(AStr.size());
  const qsizetype n = AStr.size();
  qsizetype i = 0;
  while (i < n) {
    // Text between tags is kept unchanged, and each tag is dropped up to its first ">".
    const qsizetype open = AStr.indexOf(u'<', i);
    if (open < 0) {
      out += QStringView(AStr).mid(i);
      break;
    }
    out += QStringView(AStr).mid(i, open - i);
    const qsizetype close = AStr.indexOf(u'>', open + 1);
    if (close < 0) { // not a tag after all
      out += QStringView(AStr).mid(open);
      break;
    }
    // Tag name: the letters right after "<"; a line break when it is BR or HR
    // followed by the end of the tag, a blank (attributes) or "/".
    qsizetype k = open + 1;
    while (k < close && AStr[k].isLetterOrNumber()) ++k;
    const QStringView name = QStringView(AStr).mid(open + 1, k - open - 1);
    const bool breakTag =
        (name.compare(u"br", Qt::CaseInsensitive) == 0 || name.compare(u"hr", Qt::CaseInsensitive) == 0) &&
        (k == close || AStr[k] == u'/' || AStr[k].unicode() <= 32);
    // "<br>", "<BR/>", "<br />" and "<hr class=x>" each become a CRLF; "<bra>" does not, because
    // the name must end there.
    if (breakTag) out += QLatin1String("\r\n");
    i = close + 1;
  }
  return out;
}

bool TnStr::IsHTML(const QString &AStr) {
  // Looks only for a closing tag, a self-closing tag or "<BR>", so text containing just "<b>" is
  // not taken as HTML.
  return AStr.contains(QLatin1String("</")) || AStr.contains(QLatin1String("/>")) ||
         AStr.contains(QLatin1String("<BR>"), Qt::CaseInsensitive);
}

QString TnStr::Escape(const QString &AStr) {
  QString out;
  // An extra eighth of the length is reserved for escape sequences.
  out.reserve(AStr.size() + AStr.size() / 8);
  for (QChar c : AStr) {
    const char16_t u = c.unicode();
    switch (u) {
    case u'"': out += QLatin1String("\\\""); break;
    case u'\\': out += QLatin1String("\\\\"); break;
    case u'\b': out += QLatin1String("\\b"); break;
    case u'\f': out += QLatin1String("\\f"); break;
    case u'\n': out += QLatin1String("\\n"); break;
    case u'\r': out += QLatin1String("\\r"); break;
    case u'\t': out += QLatin1String("\\t"); break;
    default:
      if (u >= 128) {
        out += QLatin1String("\\u");
        out += QString::number(u, 16).toUpper().rightJustified(4, u'0');
      } else
        out += c;
    }
  }
  return out;
}

QString TnStr::Unescape(const QString &AStr) {
  QString out;
  out.reserve(AStr.size());
  const qsizetype n = AStr.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (AStr[i] != u'\\') {
      out += AStr[i];
      continue;
    }
    const qsizetype start = i;
    // A backslash at the very end has nothing to escape, so it is an error.
    if (++i >= n) throw EConvertError(QStringLiteral("Unexpected end of string"));
    switch (AStr[i].unicode()) {
    case u'"': out += u'"'; break;
    case u'\\': out += u'\\'; break;
    // "\/" is accepted even though Escape never writes it.
    case u'/': out += u'/'; break;
    case u'b': out += u'\b'; break;
    case u'f': out += u'\f'; break;
    case u'n': out += u'\n'; break;
    case u'r': out += u'\r'; break;
    case u't': out += u'\t'; break;
    case u'u': {
      // Four more units must follow the "u".
      if (n - i - 1 < 4) throw EConvertError(QStringLiteral("Unexpected end of string"));
      char16_t code = 0;
      for (int k = 1; k <= 4; ++k) {
        const int d = HexValue(AStr[i + k]);
        // The reported position is 1-based and points at the backslash that starts the sequence.
        if (d < 0) throw EConvertError(QStringLiteral("Invalid code at position %1").arg(start + 1));
        code = char16_t((code << 4) | d);
      }
      // Surrogate halves are rebuilt one unit at a time, so a pair written by Escape comes back as
      // the same character.
      out += QChar(code);
      i += 4;
      break;
    }
    default: throw EConvertError(QStringLiteral("Invalid code at position %1").arg(start + 1));
    }
  }
  return out;
}
