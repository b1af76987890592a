#pragma once
// Text forms of stored values and string helpers. The stored forms (floats,
// booleans, colours, the short hash, base-N digits) are part of every file
// format and never depend on the locale; the display and matching helpers use
// QLocale::system().

#include "Obj.nGeometry.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <bitset>
#include <cstdint>

using TAlphaColor = quint32;

// A set of 8-bit character codes; code units above 255 are never members.
class TSetOfChar {
public:
  TSetOfChar() = default;
  TSetOfChar(std::initializer_list<char16_t> AChars) {
    for (char16_t c : AChars) Include(c);
  }
  static TSetOfChar FromString(const QString &AChars) {
    TSetOfChar s;
    for (QChar c : AChars) s.Include(c.unicode());
    return s;
  }
  void Include(char16_t c) {
    if (c < 256) FBits.set(c);
  }
  bool Contains(QChar c) const { return c.unicode() < 256 && FBits.test(c.unicode()); }

private:
  std::bitset<256> FBits;
};

class TnStr {
public:
  TnStr() = delete;

  static constexpr TAlphaColor ColorBlack = 0xFF000000u;

  // --- stored forms (locale independent) ---
  static QString FloatToStrEn(float AFloat, int ADecimalDigitCount);
  static float StrToFloatEn(const QString &AString);
  static float StrToFloatEnDef(const QString &AString, float ADefault);
  static QString BoolToStr(bool B, bool UseBoolStrs = true);
  static bool StrToBool(const QString &S, bool ADefault = false);
  static bool StrToBoolDef(const QString &S, bool Default);
  static QString AlphaColorToStr(TAlphaColor AColor, int ADigits = 8, const QString &APrefix = QStringLiteral("#"));
  static TAlphaColor StrToAlphaColor(const QString &AString, TAlphaColor ADefaultColor);
  static QString HashShort32(const QString &AString);
  static qint32 HashCodeInt(const QString &AString);
  static QString HashShort32NewGuid();
  static QString IntToBaseNStr(qint64 Value, int base);
  static qint64 BaseNStrToInt(const QString &S, int base);
  static QString NewGUID();

  // --- date and time (display in the user's locale) ---
  // Pattern tokens (any case): yyyy/yy, m/mm (month; minutes when the last
  // letter before it was an hour token), mmm/mmmm month names, d/dd, ddd/dddd
  // day names, h/hh, n/nn, s/ss, z/zz/zzz; text in single or double quotes and
  // every other character is literal. TimeToStr uses the date 1899-12-30.
  static QString DateTimeToStr(const QDateTime &ADT, const QString &AFormat);
  static QString TimeToStr(const QTime &ADT, const QString &AFormat);
  static QString NowToStr(const QString &AFormat);
  // Reads "yyyy-mm-dd hh:nn:ss" as local time; the time, the seconds and a
  // ".zzz" fraction are optional, one-digit fields are accepted.
  static QDateTime StrToDateTime(const QString &S);

  // --- file names and case ---
  static QString ValidFileName(const QString &AFileName, QChar AReplacementForIllegalChars);
  static QString ProperCase(const QString &AString);
  static QString Trim(const QString &AStr);
  static QString Uppercase(const QString &AStr);
  static QString Lowercase(const QString &AStr);

  // --- searching, comparing, replacing ---
  static bool Contains(const QString &AText, const QString &ASubText);
  static bool ContainsText(const QString &AText, const QString &ASubText);
  static QString Concat(const QString &AString1, const QString &AString2, const QString &ASeparator);
  static QString ReplaceText(const QString &AText, const QString &AFromText, const QString &AToText);
  static QString ReplaceStr(const QString &AText, const QString &AFromText, const QString &AToText);
  static int CountChar(const QString &AStr, QChar AChar);
  static QChar EstimateDelimiter(const QString &AStr);
  static QChar EstimateQuoteChar(const QString &AStr);
  static bool IsSame(const QString &A, const QString &B, bool AIgnoreCase = false);
  static int Compare(const QString &A, const QString &B, bool AIgnoreCase = false);
  static int NaturalCompareStr(const QString &A, const QString &B);
  static QString IfStrIsEmpty(const QString &AStr, const QString &AReplacement);
  static bool Starts(const QString &AText, const QString &ASubText);
  static bool StartsText(const QString &AText, const QString &ASubText);
  static bool Ends(const QString &AText, const QString &ASubText);
  static bool EndsText(const QString &AText, const QString &ASubText);
  // 1-based position of the last occurrence, 0 when absent.
  static int PosFromRight(const QString &ASubStr, const QString &AStr);
  static int FindCharFromRight(QChar AChar, const QString &AStr);

  // --- separated lists ---
  static int IndexOfStr(const QString &AStr, const QString &AList, QChar ASeparator = u',');
  static int IndexOfText(const QString &AStr, const QString &AList, QChar ASeparator = u',');
  static QString StrAtIndex(const QString &AList, int AIndex, QChar ASeparator = u',');
  // Item AIndex of a comma text (double-quoted fields, doubled quotes inside).
  static QString ItemOfCommaText(const QString &ACommaText, int AIndex);

  // --- character classes (the empty string passes every test) ---
  // Letters are Unicode letters (a surrogate pair counts as one character),
  // digits are 0-9 only.
  static bool IsFloat(const QString &AStr);
  static bool IsInteger(const QString &AStr);
  static bool IsHex(const QString &AStr);
  static bool IsNumber(const QString &AStr);
  static bool IsLetter(const QString &AStr);
  static bool IsLetterOrNumber(const QString &AStr);
  static bool IsBoolean(const QString &AStr);
  static bool IsValid(const QString &AStr, const QString &AValidChars);
  static bool IsValid(const QString &AStr, const TSetOfChar &AValidChars);
  static QString ReplaceChars(const QString &AStr, const QString &AChars, QChar ANewChar);
  static QString ReplaceChars(const QString &AStr, const TSetOfChar &AChars, QChar ANewChar);
  static QString KeepChars(const QString &AStr, const QString &AChars, QChar ANewChar);
  static QString KeepChars(const QString &AStr, const TSetOfChar &AChars, QChar ANewChar);

  // --- geometry texts ---
  static QString RectToStr(const TRect &ARect, const QString &ASeparator = QStringLiteral(","));
  static QString PointToStr(const TPoint &APoint, const QString &ASeparator = QStringLiteral(","));
  static QString RectFToStr(const TRectF &ARect, int ADecimalDigitCount,
                            const QString &ASeparator = QStringLiteral(","));
  static QString PointFToStr(const TPointF &APoint, const QString &ASeparator = QStringLiteral(","));
  static TRect StrToRect(const QString &AStr);
  static TRectF StrToRectF(const QString &AStr);

  // --- bytes, hashes, escapes, mark-up ---
  static QByteArray HexToStr(const QString &AHex);   // hex digits -> bytes
  static QString StrToHex(const QByteArray &ABytes); // bytes -> upper-case hex
  static QString HashMD5(const QString &AStr);       // MD5 of the UTF-8 bytes, lower-case hex
  static QString StripHtml(const QString &AStr);
  static bool IsHTML(const QString &AStr);
  static QString Escape(const QString &AStr);
  static QString Unescape(const QString &AStr);
};
