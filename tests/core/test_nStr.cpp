// String helpers: date texts, case, searching, lists, character classes,
// geometry texts, hex, escapes and mark-up. Locale-dependent expectations are
// either locale-neutral (digits, ASCII) or computed through QLocale::system().

#include "Obj.nErrors.h"
#include "ToolClass.nStr.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// Builds a QString from a null-terminated UTF-16 literal, so the tables can hold non-Latin-1
// letters, surrogate pairs and lone surrogates that a Latin-1 conversion could not carry.
QString U(const char16_t *AText) { return QString::fromUtf16(AText); }

// For failure messages.
std::string S(const QString &AText) { return AText.toStdString(); }

// Runs the callable and returns the message of the EConvertError it throws, so a test can compare
// or search the message text. Other exception types are not caught and fail the test.
QString ConvertErrorOf(const std::function<void()> &AFunc) {
  try {
    AFunc();
  } catch (const EConvertError &e) {
    return e.Message();
  }
  // Reached only when the callable returns normally; the marker text cannot match any expected
  // message, so a missing throw shows up as a readable mismatch.
  return QStringLiteral("<no error>");
}

} // namespace

// --- date and time ---------------------------------------------------------

TEST(nStrDateTime, PatternTokens) {
  // The 45 ms feed the z tokens, and the day being a Friday gives dayName(5) in the locale check
  // below.
  const QDateTime dt(QDate(2022, 8, 5), QTime(14, 7, 9, 45)); // a Friday
  // The table shows that "mm" means month, except right after an hour token, where it means
  // minutes. Separators such as ":" keep that hour context, but a letter ends it. "nn" always
  // means minutes, tokens ignore case, and z and zz print milliseconds unpadded while zzz and zzzz
  // pad to three digits. Text in single or double quotes is copied without its quotes, an unclosed
  // quote copies to the end, and an empty pair adds nothing.
  struct {
    const char *Format;
    const char *Text;
  } cases[] = {
      {"yyyymmdd@hhnnss", "20220805@140709"},
      {"YYYY-MM-dd hh:mm:ss", "2022-08-05 14:07:09"}, // mm after hh is minutes
      {"hh:mm dd.mm.yy", "14:07 05.08.22"},           // only right after the hour
      {"h:m", "14:7"},
      {"d.m.y H:N:S", "5.8.22 14:7:9"},
      {"hh-T-mm", "14-T-08"}, // a letter in between ends the hour context
      {"z|zz|zzz|zzzz", "45|45|045|045"},
      {"'yyyy'\"mm\"-yyyy", "yyyymm-2022"},
      {"yyyy 'open quote", "2022 open quote"},
      {"yyyy''", "2022"},
      {"@#!:/ .", "@#!:/ ."},
      {"", ""},
  };
  // The format goes into the failure message, so a failing row can be identified.
  for (const auto &c : cases)
    EXPECT_EQ(TnStr::DateTimeToStr(dt, QString::fromLatin1(c.Format)), QString::fromLatin1(c.Text)) << c.Format;

  // Month and day names come from the system locale, so the expected text is built through QLocale
  // rather than written out. mmm and MMMM give the short and long month, ddd and DDDD the short
  // and long day.
  const QLocale locale = QLocale::system();
  EXPECT_EQ(TnStr::DateTimeToStr(dt, QStringLiteral("mmm|MMMM|ddd|DDDD")),
            locale.monthName(8, QLocale::ShortFormat) + u'|' + locale.monthName(8, QLocale::LongFormat) + u'|' +
                locale.dayName(5, QLocale::ShortFormat) + u'|' + locale.dayName(5, QLocale::LongFormat));
  // The year padding does not depend on the year's size.
  EXPECT_EQ(TnStr::DateTimeToStr(QDateTime(QDate(7, 1, 2), QTime(0, 0)), QStringLiteral("yyyy yy")),
            QStringLiteral("0007 07"));
}

// TimeToStr formats a bare time; the cases below pin what date tokens and an invalid time produce.
TEST(nStrDateTime, TimeAndNow) {
  EXPECT_EQ(TnStr::TimeToStr(QTime(9, 5, 3, 7), QStringLiteral("hh:nn:ss.zzz")), QStringLiteral("09:05:03.007"));
  // Date tokens in a time-only format print 1899-12-30, the date part a bare time carries.
  EXPECT_EQ(TnStr::TimeToStr(QTime(23, 59, 0), QStringLiteral("yyyy-mm-dd h:mm")),
            QStringLiteral("1899-12-30 23:59"));
  // A default-constructed (invalid) QTime formats as midnight instead of failing.
  EXPECT_EQ(TnStr::TimeToStr(QTime(), QStringLiteral("hh:nn")), QStringLiteral("00:00"));

  // NowToStr is bracketed by two clock readings, so its read-back value must lie between them.
  const QDateTime before = QDateTime::currentDateTime();
  const QString now = TnStr::NowToStr(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
  const QDateTime after = QDateTime::currentDateTime();
  const QDateTime read = TnStr::StrToDateTime(now);
  // The written text has whole seconds, so the lower bound drops before's milliseconds. For
  // example, if before is 10:00:00.700 and the text reads 10:00:00, the bound becomes 10:00:00.000
  // and still holds.
  EXPECT_GE(read, before.addMSecs(-before.time().msec()));
  EXPECT_LE(read, after);
}

// StrToDateTime reads year-month-day with an optional time of hours and minutes, plus optional
// seconds. Month, day and hour may have one digit, and blanks around and between the parts are
// allowed. A fraction of one to three digits is read as milliseconds, so ".5" gives 500 ms.
TEST(nStrDateTime, StrToDateTimeReadsIsoLikeText) {
  struct {
    const char *Text;
    QDateTime Value;
  } good[] = {
      {"2022-08-12 14:05:00", QDateTime(QDate(2022, 8, 12), QTime(14, 5, 0))},
      {"2022-08-12", QDateTime(QDate(2022, 8, 12), QTime(0, 0))},
      {"2022-08-12 14:05", QDateTime(QDate(2022, 8, 12), QTime(14, 5))},
      {"2022-8-5 4:05:09", QDateTime(QDate(2022, 8, 5), QTime(4, 5, 9))},
      {"  2024-02-29  23:59:59 ", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))},
      {"2022-08-12 14:05:00.5", QDateTime(QDate(2022, 8, 12), QTime(14, 5, 0, 500))},
      {"2022-08-12 14:05:00.123", QDateTime(QDate(2022, 8, 12), QTime(14, 5, 0, 123))},
  };
  for (const auto &c : good) EXPECT_EQ(TnStr::StrToDateTime(QString::fromLatin1(c.Text)), c.Value) << c.Text;

  // Each of these must throw. The list covers impossible dates (30 February, 29 February in 2023),
  // year 0, hour 24, minute or second 60, other separators, the "T" form, a time alone, an hour
  // without minutes and trailing text. It also covers a four-digit fraction, a year that is not
  // four digits, a three-digit month and a leading sign.
  const char *bad[] = {"",
                       "   ",
                       "2022-02-30",
                       "2023-02-29",
                       "2022-13-01",
                       "2022-00-10",
                       "0000-01-01",
                       "2022-08-12 24:00",
                       "2022-08-12 14:60",
                       "2022-08-12 14:05:60",
                       "12.08.2022",
                       "2022/08/12",
                       "2022-08-12T14:05:00",
                       "14:05:00",
                       "2022-08-12 14",
                       "2022-08-12 14:",
                       "2022-08-12 14:05:",
                       "2022-08-12 14:05:00x",
                       "2022-08-12 14:05:00.1234",
                       "22-08-12",
                       "20220-08-12",
                       "2022-008-12",
                       "2022-08-12x",
                       "-2022-08-12"};
  // Every rejected text must raise EConvertError specifically, not just any exception.
  for (const char *t : bad) {
    const QString text = QString::fromLatin1(t);
    EXPECT_THROW(TnStr::StrToDateTime(text), EConvertError) << t;
  }
  // The error message has to quote the text that failed to parse.
  EXPECT_TRUE(ConvertErrorOf([] { TnStr::StrToDateTime(QStringLiteral("2022-02-30")); })
                  .contains(QStringLiteral("2022-02-30")));
}

// The writer and the reader agree on this layout: "nn" is used for minutes, and the text reads
// back to the same value.
TEST(nStrDateTime, WrittenTextReadsBack) {
  const QDateTime dt(QDate(1999, 12, 31), QTime(23, 4, 5));
  const QString text = TnStr::DateTimeToStr(dt, QStringLiteral("yyyy-mm-dd hh:nn:ss"));
  EXPECT_EQ(text, QStringLiteral("1999-12-31 23:04:05"));
  EXPECT_EQ(TnStr::StrToDateTime(text), dt);
}

// --- file names, case, trimming ---------------------------------------------

TEST(nStrText, ValidFileName) {
  struct {
    const char16_t *Text;
    char16_t Replacement;
    const char16_t *Result;
  } cases[] = {
      {u" a:b, c ", u'_', u"a_b_ c"},
      {u"\"*,/:?\\|", u'-', u"--------"},
      {u"<a>.txt", u'_', u"<a>.txt"},
      {u"\t\r\nname.jpg\x01", u'_', u"name.jpg"},
      {u"a/b", u' ', u"a b"},
      {u"/x/", u' ', u"x"}, // replaced blanks are trimmed too
      {u"", u'_', u""},
  };
  // The input is converted to UTF-8 for the failure message.
  for (const auto &c : cases) EXPECT_EQ(TnStr::ValidFileName(U(c.Text), QChar(c.Replacement)), U(c.Result)) << S(U(c.Text));
}

// ProperCase capitalises the first letter of each word and lowercases the rest. Any non-letter
// (apostrophe, hyphen, digit, underscore, blank) starts a new word, so "3rd" becomes "3Rd".
// Letters are judged by whole code points, so a surrogate pair counts as one letter and the second
// one is lowercased. A lone surrogate is no letter, so the "x" after it starts a word. The sharp s
// stays unchanged because its capital form takes two letters.
TEST(nStrText, ProperCase) {
  struct {
    const char16_t *Text;
    const char16_t *Result;
  } cases[] = {
      {u"o'neil-smith", u"O'Neil-Smith"},
      {u"3rd grade", u"3Rd Grade"},
      {u"HELLO wORLD", u"Hello World"},
      {u"\u00e9COLE NORMALE", u"\u00c9cole Normale"},
      {u"stra\u00dfe", u"Stra\u00dfe"},
      {u"\u00dfa", u"\u00dfa"}, // a capital that needs two letters keeps one
      {u"a1b_c", u"A1B_C"},
      {u"\U00010400\U00010400", u"\U00010400\U00010428"}, // a letter outside the BMP
      {u"\xd800x", u"\xd800X"},                             // a lone surrogate is no letter
      {u"", u""},
  };
  // Each row is compared in full, including the empty input.
  for (const auto &c : cases) EXPECT_EQ(TnStr::ProperCase(U(c.Text)), U(c.Result)) << S(U(c.Text));
}

// Trim removes blanks and control characters (\x01, \x1f) from both ends and keeps inner runs of
// blanks. An all-blank input gives an empty QString. Uppercase and Lowercase also map accented
// Latin-1 letters.
TEST(nStrText, TrimAndCase) {
  EXPECT_EQ(TnStr::Trim(U(u"\t\r\n a  b \x01\x1f")), QStringLiteral("a  b"));
  EXPECT_EQ(TnStr::Trim(U(u"\u00a0a\u00a0")), U(u"\u00a0a\u00a0")); // no-break space is no blank
  EXPECT_EQ(TnStr::Trim(U(u" \t ")), QString());
  EXPECT_EQ(TnStr::Uppercase(U(u"abc\u00e4\u00e9 1")), U(u"ABC\u00c4\u00c9 1"));
  EXPECT_EQ(TnStr::Lowercase(U(u"ABC\u00c4\u00c9 1")), U(u"abc\u00e4\u00e9 1"));
}

// --- searching, comparing, replacing -----------------------------------------

TEST(nStrSearch, ContainsAndConcat) {
  // An empty substring is never contained, not even in an empty text. ContainsText ignores case
  // for non-ASCII letters too, as the Ä/ä row shows.
  struct {
    const char16_t *Text, *Sub;
    bool Contains, ContainsText;
  } cases[] = {
      {u"abc", u"", false, false},         {u"", u"", false, false},
      {u"Hello", u"ell", true, true},      {u"Hello", u"ELL", false, true},
      {u"\u00c4pfel", u"\u00e4P", false, true}, {u"abc", u"abcd", false, false},
  };
  // Both functions run on every row, so the case-sensitive and case-insensitive results can be
  // compared side by side.
  for (const auto &c : cases) {
    EXPECT_EQ(TnStr::Contains(U(c.Text), U(c.Sub)), c.Contains) << S(U(c.Text)) << " " << S(U(c.Sub));
    EXPECT_EQ(TnStr::ContainsText(U(c.Text), U(c.Sub)), c.ContainsText) << S(U(c.Text)) << " " << S(U(c.Sub));
  }

  // Concat puts the separator between the parts only when both are non-empty; otherwise it returns
  // the non-empty one, or an empty string.
  struct {
    const char *A, *B, *Sep, *Result;
  } joins[] = {{"", "x", ", ", "x"}, {"x", "", ", ", "x"}, {"", "", ", ", ""}, {"a", "b", ", ", "a, b"}};
  for (const auto &j : joins)
    EXPECT_EQ(TnStr::Concat(QString::fromLatin1(j.A), QString::fromLatin1(j.B), QString::fromLatin1(j.Sep)),
              QString::fromLatin1(j.Result));
}

// ReplaceText ignores case; ReplaceStr does not. Matches are taken left to right without overlap
// ("aaa" with "aa" gives "ba"), and inserted text is not searched again. An empty search string
// leaves the text unchanged, and brackets in the search string are matched literally.
TEST(nStrSearch, Replace) {
  struct {
    const char *Text, *From, *To, *Insensitive, *Sensitive;
  } cases[] = {
      {"aXbxc", "x", "-", "a-b-c", "aXb-c"},
      {"aaa", "aa", "b", "ba", "ba"},
      {"aA", "a", "aa", "aaaa", "aaA"}, // replacements are not searched again
      {"abc", "", "-", "abc", "abc"},
      {"", "x", "y", "", ""},
      {"[Name] [NAME]", "[name]", "Eva", "Eva Eva", "[Name] [NAME]"},
  };
  // The same three strings feed both functions, so each row pins the case-insensitive and the
  // case-sensitive result together.
  for (const auto &c : cases) {
    const QString text = QString::fromLatin1(c.Text), from = QString::fromLatin1(c.From),
                  to = QString::fromLatin1(c.To);
    EXPECT_EQ(TnStr::ReplaceText(text, from, to), QString::fromLatin1(c.Insensitive)) << c.Text << " " << c.From;
    EXPECT_EQ(TnStr::ReplaceStr(text, from, to), QString::fromLatin1(c.Sensitive)) << c.Text << " " << c.From;
  }
}

// In these rows the comma is the default delimiter and wins ties. A semicolon wins with a higher
// count, and a tab only with a count strictly higher than the other candidates ("a\tb\tc;d;e" has
// two of each and yields ";"). The double quote is the default quote and also wins a tie against
// the single quote.
TEST(nStrSearch, EstimateDelimiterAndQuote) {
  struct {
    const char *Line;
    char Delimiter, Quote;
  } cases[] = {
      {"a;b,c", ',', '"'},       // tie keeps the comma
      {"a;b;c,d", ';', '"'},     {"", ',', '"'},
      {"a\tb\tc;d;e", ';', '"'}, // tab needs a strictly higher count
      {"a\tb\tc", '\t', '"'},    {"'a','b'", ',', '\''},
      {"'a\"", ',', '"'},        {"\"a\";'b'", ';', '"'},
  };
  // Both guesses are checked on the same line, since a line is read with a delimiter and a quote
  // together.
  for (const auto &c : cases) {
    const QString line = QString::fromLatin1(c.Line);
    EXPECT_EQ(TnStr::EstimateDelimiter(line), QChar(c.Delimiter)) << c.Line;
    EXPECT_EQ(TnStr::EstimateQuoteChar(line), QChar(c.Quote)) << c.Line;
  }
  // Every occurrence counts, including adjacent ones: "a,b,,c" has three commas.
  EXPECT_EQ(TnStr::CountChar(QStringLiteral("a,b,,c"), u','), 3);
  EXPECT_EQ(TnStr::CountChar(QString(), u','), 0);
}

// The optional third argument makes the comparison ignore case, umlauts included. Compare returns
// -1, 0 or 1, and a string sorts after its own prefix.
TEST(nStrSearch, SameAndCompare) {
  EXPECT_TRUE(TnStr::IsSame(QStringLiteral("abc"), QStringLiteral("abc")));
  EXPECT_FALSE(TnStr::IsSame(QStringLiteral("abc"), QStringLiteral("ABC")));
  EXPECT_TRUE(TnStr::IsSame(QStringLiteral("abc"), QStringLiteral("ABC"), true));
  EXPECT_TRUE(TnStr::IsSame(U(u"\u00e4"), U(u"\u00c4"), true));
  EXPECT_EQ(TnStr::Compare(QStringLiteral("a"), QStringLiteral("b")), -1);
  EXPECT_EQ(TnStr::Compare(QStringLiteral("b"), QStringLiteral("B")), 1);
  EXPECT_EQ(TnStr::Compare(QStringLiteral("b"), QStringLiteral("B"), true), 0);
  EXPECT_EQ(TnStr::Compare(QStringLiteral("ab"), QStringLiteral("a")), 1);
}

// Runs of digits compare by value, ignoring leading zeros ("a02" equals "a2"). A dot followed by
// digits is compared as a fraction by value ("1.5" > "1.25", "1.50" equals "1.5"). A dot without
// digits is plain text. Everything else compares by code unit, so "B" < "a" and letters sort after
// digits.
TEST(nStrSearch, NaturalCompare) {
  // nines has 400 digits and tenPow has 401, so tenPow is exactly one more. The number rows show
  // that runs far beyond any integer width still compare correctly.
  const QString nines = QString(400, u'9'), tenPow = u'1' + QString(400, u'0');
  struct {
    QString A, B;
    int Result;
  } cases[] = {
      {"a2", "a10", -1},
      {"a02", "a2", 0},
      {"img10.jpg", "img9.jpg", 1},
      {"1.5", "1.25", 1}, // a fraction compares by value, not as a whole number
      {"1.50", "1.5", 0},
      {"x1.5", "x1.x", 1},
      {"v1.", "v1.x", -1}, // "." without digits is text; a prefix sorts first
      {"abc", "abcd", -1},
      {"", "", 0},
      {"", "a", -1},
      {"B", "a", -1}, // otherwise code units
      {"a", "1", 1},
      {"file" + nines, "file" + tenPow, -1},
      {"n" + QString(500, u'0') + "1", "n2", -1},
      {"n" + nines + "8", "n" + nines + "9", -1},
      {"0." + nines, "1", -1},
  };
  // Each row is also checked with the operands swapped, so the comparison must be antisymmetric.
  for (const auto &c : cases) {
    EXPECT_EQ(TnStr::NaturalCompareStr(c.A, c.B), c.Result) << S(c.A.left(20)) << " " << S(c.B.left(20));
    EXPECT_EQ(TnStr::NaturalCompareStr(c.B, c.A), -c.Result) << S(c.B.left(20)) << " " << S(c.A.left(20));
  }

  // After sorting, "IMG3" comes first because "I" is below "i" as a code unit, and "img1.5" falls
  // between "img1" and "img2" by its fractional value.
  QStringList names = {"img12.jpg", "img10.jpg", "IMG3.jpg", "img2.jpg", "img1.jpg", "img1.5.jpg"};
  std::sort(names.begin(), names.end(),
            [](const QString &a, const QString &b) { return TnStr::NaturalCompareStr(a, b) < 0; });
  EXPECT_EQ(names, QStringList({"IMG3.jpg", "img1.jpg", "img1.5.jpg", "img2.jpg", "img10.jpg", "img12.jpg"}));
}

// IfStrIsEmpty returns the fallback only for an empty string; a single blank counts as content.
TEST(nStrSearch, StartsEndsPositions) {
  EXPECT_EQ(TnStr::IfStrIsEmpty(QString(), QStringLiteral("-")), QStringLiteral("-"));
  EXPECT_EQ(TnStr::IfStrIsEmpty(QStringLiteral(" "), QStringLiteral("-")), QStringLiteral(" "));

  // Starts and Ends compare case-sensitively, while the Text variants ignore case. A prefix longer
  // than the text never matches.
  EXPECT_TRUE(TnStr::Starts(QStringLiteral("Photo.jpg"), QStringLiteral("Photo")));
  EXPECT_FALSE(TnStr::Starts(QStringLiteral("Photo.jpg"), QStringLiteral("photo")));
  EXPECT_TRUE(TnStr::StartsText(QStringLiteral("Photo.jpg"), QStringLiteral("pHOTO")));
  EXPECT_FALSE(TnStr::StartsText(QStringLiteral("Ph"), QStringLiteral("Photo")));
  EXPECT_TRUE(TnStr::Ends(QStringLiteral("a_MM.jpg"), QStringLiteral("_MM.jpg")));
  EXPECT_FALSE(TnStr::Ends(QStringLiteral("a_MM.jpg"), QStringLiteral("_mm.jpg")));
  EXPECT_TRUE(TnStr::EndsText(QStringLiteral("a_MM.jpg"), QStringLiteral("_mm.JPG")));

  // PosFromRight returns the 1-based start of the last occurrence, or 0 when it is absent or the
  // substring is empty. In "abxab" the last "ab" starts at 4.
  EXPECT_EQ(TnStr::PosFromRight(QStringLiteral("ab"), QStringLiteral("abxab")), 4);
  EXPECT_EQ(TnStr::PosFromRight(QStringLiteral("ab"), QStringLiteral("ab")), 1);
  EXPECT_EQ(TnStr::PosFromRight(QStringLiteral("ab"), QStringLiteral("xyz")), 0);
  EXPECT_EQ(TnStr::PosFromRight(QString(), QStringLiteral("xyz")), 0);
  // FindCharFromRight also counts from 1, so 0 means not found and a match at the first character
  // gives 1.
  EXPECT_EQ(TnStr::FindCharFromRight(u'.', QStringLiteral("a.b.c")), 4);
  EXPECT_EQ(TnStr::FindCharFromRight(u'.', QStringLiteral(".abc")), 1);
  EXPECT_EQ(TnStr::FindCharFromRight(u'.', QStringLiteral("abc")), 0);
}

// --- separated lists -----------------------------------------------------------

TEST(nStrLists, SeparatedLists) {
  // IndexOfStr returns the 0-based index of an exact item in a comma-separated list; IndexOfText
  // ignores case. Both return -1 when the item is missing.
  EXPECT_EQ(TnStr::IndexOfStr(QStringLiteral("b"), QStringLiteral("a,b,c")), 1);
  EXPECT_EQ(TnStr::IndexOfStr(QStringLiteral("B"), QStringLiteral("a,b,c")), -1);
  EXPECT_EQ(TnStr::IndexOfText(QStringLiteral("B"), QStringLiteral("a,b,c")), 1);
  EXPECT_EQ(TnStr::IndexOfText(QStringLiteral("d"), QStringLiteral("a,b,c")), -1);
  // The separator can be passed as a third argument.
  EXPECT_EQ(TnStr::IndexOfStr(QStringLiteral("c"), QStringLiteral("a;b;c"), u';'), 2);
  // An empty item between two separators matches an empty search string, but an empty list has no
  // items at all.
  EXPECT_EQ(TnStr::IndexOfStr(QString(), QStringLiteral("a,,c")), 1);
  EXPECT_EQ(TnStr::IndexOfStr(QString(), QString()), -1); // the empty list has no items
  EXPECT_EQ(TnStr::IndexOfStr(QStringLiteral("b"), QStringLiteral("a, b")), -1); // blanks belong to items

  // StrAtIndex is 0-based; an index past the end or a negative one gives an empty string.
  EXPECT_EQ(TnStr::StrAtIndex(QStringLiteral("a,b,c"), 2), QStringLiteral("c"));
  EXPECT_EQ(TnStr::StrAtIndex(QStringLiteral("a|b"), 1, u'|'), QStringLiteral("b"));
  EXPECT_EQ(TnStr::StrAtIndex(QStringLiteral("a,b,c"), 3), QString());
  EXPECT_EQ(TnStr::StrAtIndex(QStringLiteral("a,b,c"), -1), QString());
}

// ItemOfCommaText follows these rules. A double quote at the start of a field encloses commas, and
// a doubled quote inside it stands for one quote. An unclosed quote runs to the end. Text right
// after a closing quote starts a new field, and a quote elsewhere is ordinary. Blanks stay in the
// item, and a missing or negative index gives an empty string. For example, in three quotes, the
// first opens the field and the next two make one literal quote.
TEST(nStrLists, ItemOfCommaText) {
  struct {
    const char *Text;
    int Index;
    const char *Item;
  } cases[] = {
      {"a,,b", 1, ""},
      {"a,,b", 2, "b"},
      {"a,", 1, ""},
      {"a,", 2, ""},
      {"\"x,y\",z", 0, "x,y"},
      {"\"x,y\",z", 1, "z"},
      {"\"say \"\"hi\"\"\",b", 0, "say \"hi\""},
      {"\"open,quote", 0, "open,quote"}, // unclosed quote runs to the end
      {"\"open,quote", 1, ""},
      {"\"a\"b,c", 1, "b"}, // text right after a closing quote starts a field
      {"\"a\"b,c", 2, "c"},
      {"\"\"", 0, ""},
      {" a , b", 1, " b"},
      {"a,b", -1, ""},
      {"", 0, ""},
      {"x=\"1\"", 0, "x=\"1\""}, // a quote inside a field is ordinary
      {"\"", 0, ""},
      {"\"\"\"", 0, "\""},
  };
  // The index goes into the failure message, since several rows share the same text.
  for (const auto &c : cases)
    EXPECT_EQ(TnStr::ItemOfCommaText(QString::fromLatin1(c.Text), c.Index), QString::fromLatin1(c.Item))
        << c.Text << " #" << c.Index;
}

// --- character classes -----------------------------------------------------------

TEST(nStrClasses, CharacterTests) {
  // Every test passes for the empty string. IsFloat and IsInteger check characters, not syntax, so
  // "+-" passes both. IsFloat accepts only a capital E. IsHex accepts 0-9, a-f and A-F. Digits are
  // ASCII only, so an Arabic-Indic digit fails. Letters are judged by code point, so a letter
  // outside the BMP passes and a lone surrogate fails.
  struct {
    const char16_t *Text;
    bool Float, Integer, Hex, Number, Letter, LetterOrNumber;
  } cases[] = {
      {u"", true, true, true, true, true, true},
      {u"0123", true, true, true, true, false, true},
      {u"-1.5E3", true, false, false, false, false, false},
      {u"1e3", false, false, true, false, false, true}, // only capital E counts
      {u"+-", true, true, false, false, false, false},
      {u"abcDEF", false, false, true, false, true, true},
      {u"M\u00fcller", false, false, false, false, true, true},
      {u"a b", false, false, false, false, false, false},
      {u"\u0663", false, false, false, false, false, false}, // digits are 0-9 only
      {u"\U00010400", false, false, false, false, true, true},
      {u"\xd800", false, false, false, false, false, false},
  };
  // All six tests run on each row, so one table pins how the character classes relate to each
  // other.
  for (const auto &c : cases) {
    const QString s = U(c.Text);
    EXPECT_EQ(TnStr::IsFloat(s), c.Float) << S(s);
    EXPECT_EQ(TnStr::IsInteger(s), c.Integer) << S(s);
    EXPECT_EQ(TnStr::IsHex(s), c.Hex) << S(s);
    EXPECT_EQ(TnStr::IsNumber(s), c.Number) << S(s);
    EXPECT_EQ(TnStr::IsLetter(s), c.Letter) << S(s);
    EXPECT_EQ(TnStr::IsLetterOrNumber(s), c.LetterOrNumber) << S(s);
  }
  // IsBoolean accepts only the whole word true or false, in any case; blanks, digits and
  // concatenations are rejected.
  for (const char *t : {"true", "FALSE", "tRuE"}) EXPECT_TRUE(TnStr::IsBoolean(QString::fromLatin1(t))) << t;
  for (const char *t : {"", "yes", "1", "true ", "truefalse"})
    EXPECT_FALSE(TnStr::IsBoolean(QString::fromLatin1(t))) << t;
}

// IsValid accepts either a TSetOfChar or a QString of allowed characters. The string form handles
// the euro sign, but a TSetOfChar keeps only code units up to 255, so "İ" is never a member even
// when the set was built from it.
TEST(nStrClasses, ValidReplaceKeep) {
  const TSetOfChar digits = TSetOfChar::FromString(QStringLiteral("0123456789"));
  EXPECT_TRUE(TnStr::IsValid(QStringLiteral("2024"), digits));
  EXPECT_FALSE(TnStr::IsValid(QStringLiteral("20x4"), digits));
  EXPECT_TRUE(TnStr::IsValid(QString(), digits));
  EXPECT_TRUE(TnStr::IsValid(U(u"\u20ac1"), U(u"1\u20ac")));
  // Code units above 255 are never members of a character set.
  EXPECT_FALSE(TnStr::IsValid(U(u"\u0130"), TSetOfChar::FromString(U(u"\u0130"))));

  // ReplaceChars replaces each character that is in the set. KeepChars does the opposite and
  // replaces each character that is not in the set.
  EXPECT_EQ(TnStr::ReplaceChars(QStringLiteral("a-b_c"), QStringLiteral("-_"), u' '), QStringLiteral("a b c"));
  EXPECT_EQ(TnStr::ReplaceChars(QStringLiteral("a1b2"), digits, u'#'), QStringLiteral("a#b#"));
  EXPECT_EQ(TnStr::KeepChars(QStringLiteral("a1b2"), QStringLiteral("ab"), u'_'), QStringLiteral("a_b_"));
  // "é" (0xE9) stays, but "€" becomes "_" because a set built from it cannot hold a unit above
  // 255.
  EXPECT_EQ(TnStr::KeepChars(U(u"a\u00e9\u20ac"), TSetOfChar({u'a', u'\u00e9', u'\u20ac'}), u'_'),
            U(u"a\u00e9_"));
}

// --- geometry texts ------------------------------------------------------------

TEST(nStrGeometry, ToText) {
  // Integer rectangles and points are joined with "," unless another separator is given.
  // RectFToStr prints a fixed number of decimals, so 0.1f with 10 decimals shows the float's exact
  // stored value.
  EXPECT_EQ(TnStr::RectToStr({1, -2, 3, 4}), QStringLiteral("1,-2,3,4"));
  EXPECT_EQ(TnStr::RectToStr({1, 2, 3, 4}, QStringLiteral("; ")), QStringLiteral("1; 2; 3; 4"));
  EXPECT_EQ(TnStr::PointToStr({-7, 8}), QStringLiteral("-7,8"));
  EXPECT_EQ(TnStr::RectFToStr({0.1f, 1.5f, -2.25f, 0.0f}, 2), QStringLiteral("0.10,1.50,-2.25,0.00"));
  EXPECT_EQ(TnStr::RectFToStr({0.1f, 0, 0, 0}, 10, QStringLiteral(" ")),
            QStringLiteral("0.1000000015 0.0000000000 0.0000000000 0.0000000000"));

  // Shortest digits of the float, in the locale's form, no grouping, no exponent.
  const QLocale locale = QLocale::system();
  // The expected text is built from the ASCII pattern by mapping each digit, the decimal point and
  // the minus sign through the system locale, so it holds for any locale.
  QString expected;
  for (QChar c : QStringLiteral("1.5;0.1;-16777216;123456.1")) {
    if (c.isDigit())
      expected += locale.toString(c.digitValue());
    else if (c == u'.')
      expected += locale.decimalPoint();
    else if (c == u'-')
      expected += locale.negativeSign();
    else
      expected += c;
  }
  // -16777216 shows that no group separators are added, and 123456.1 shows that the shortest
  // digits are used rather than a fixed count.
  EXPECT_EQ(TnStr::PointFToStr({1.5f, 0.1f}, QStringLiteral(";")) + u';' +
                TnStr::PointFToStr({-16777216.0f, 123456.1f}, QStringLiteral(";")),
            expected);
}

// StrToRect needs exactly four integer fields, with blanks allowed around them. A wrong count, a
// non-number, a fraction or a trailing separator gives the empty TRect instead of throwing.
TEST(nStrGeometry, FromText) {
  struct {
    const char *Text;
    TRect Rect;
  } rects[] = {
      {"1,2,3,4", {1, 2, 3, 4}}, {" 1, -2 ,3,4", {1, -2, 3, 4}}, {"1,2,3", {}}, {"1,2,3,4,5", {}},
      {"1,2,x,4", {}},           {"", {}},                       {"1.5,2,3,4", {}}, {"1,2,3,", {}},
  };
  for (const auto &c : rects) EXPECT_EQ(TnStr::StrToRect(QString::fromLatin1(c.Text)), c.Rect) << c.Text;

  // StrToRectF accepts fractions and exponents. A value beyond float range, such as 1e39, empties
  // the whole result.
  struct {
    const char *Text;
    TRectF Rect;
  } rectFs[] = {
      {"0.5,1,2.25,-3", {0.5f, 1, 2.25f, -3}},
      {"0.1000000015,0,1e2,0", {0.1f, 0, 100, 0}},
      {"1,2,3", {}},
      {"1,2,abc,4", {}},
      {"1,2,3,4,", {}},
      {"1,2,3,1e39", {}},
  };
  for (const auto &c : rectFs) EXPECT_EQ(TnStr::StrToRectF(QString::fromLatin1(c.Text)), c.Rect) << c.Text;
}

// --- bytes, hashes, escapes, mark-up ----------------------------------------------

TEST(nStrBytes, Hex) {
  // StrToHex writes two uppercase digits per byte; HexToStr reads either case.
  EXPECT_EQ(TnStr::StrToHex(QByteArray("\x00\xab\xff", 3)), QStringLiteral("00ABFF"));
  EXPECT_EQ(TnStr::HexToStr(QStringLiteral("00abFF")), QByteArray("\x00\xab\xff", 3));
  EXPECT_EQ(TnStr::HexToStr(QString()), QByteArray());
  // All 256 byte values must survive a round trip through hex.
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(char(b));
  EXPECT_EQ(TnStr::HexToStr(TnStr::StrToHex(all)), all);

  // Odd length, non-hex letters, a "0x" prefix, blanks and non-ASCII digits all throw, and the
  // message quotes the input.
  for (const char16_t *bad : {u"ABC", u"GG", u"0x", u" 0A ", u"\u0661\u0662"})
    EXPECT_THROW(TnStr::HexToStr(U(bad)), EConvertError) << S(U(bad));
  EXPECT_TRUE(ConvertErrorOf([] { TnStr::HexToStr(QStringLiteral("12Z4")); }).contains(QStringLiteral("12Z4")));
}

// HashMD5 returns the digest as 32 lowercase hex digits; the non-ASCII row pins how characters are
// turned into bytes before hashing.
TEST(nStrBytes, HashMD5) {
  EXPECT_EQ(TnStr::HashMD5(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_EQ(TnStr::HashMD5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
  EXPECT_EQ(TnStr::HashMD5(U(u"\u00e4\u20ac")), QStringLiteral("f1e21d5366cff108f242f8e4853aabae"));
}

// StripHtml removes tags. BR and HR in any case, with or without a slash or attributes, become
// CRLF, while similar names such as "bra" or "hr2" are just removed. A "<" with no closing ">"
// keeps the rest as it is, a lone ">" stays, and an empty tag "<>" is removed.
TEST(nStrMarkup, StripHtml) {
  struct {
    const char *Html, *Text;
  } cases[] = {
      {"a<br>b", "a\r\nb"},
      {"a<BR/>b<Hr>c", "a\r\nb\r\nc"},
      {"a<br />b<hr class=\"x\">c", "a\r\nb\r\nc"},
      {"<b>bold</b> <i>it</i>", "bold it"},
      {"<p>one</p><p>two</p>", "onetwo"},
      {"<bra>x<hr2>y", "xy"}, // only the names BR and HR break lines
      {"x<b>y<z", "xy<z"},    // an unclosed "<" keeps the rest
      {"a < b", "a < b"},
      {"1 > 0", "1 > 0"},
      {"<>x", "x"},
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(TnStr::StripHtml(QString::fromLatin1(c.Html)), QString::fromLatin1(c.Text)) << c.Html;

  // In these rows IsHTML is true for a closing tag, a "/>" ending or a BR tag. It is false for
  // plain text, a bold tag alone, a BR with a blank before ">", and a bare slash.
  for (const char *t : {"a</b>", "<br/>", "x<Br>y", "a/>"}) EXPECT_TRUE(TnStr::IsHTML(QString::fromLatin1(t))) << t;
  for (const char *t : {"", "plain", "a<b>c", "a<br >b", "1/2"})
    EXPECT_FALSE(TnStr::IsHTML(QString::fromLatin1(t))) << t;
}

TEST(nStrMarkup, Escape) {
  struct {
    const char16_t *Text, *Escaped;
  } cases[] = {
      {u"\"\\\b\f\n\r\t", u"\\\"\\\\\\b\\f\\n\\r\\t"},
      {u"\u00e9\u20ac\u0080", u"\\u00E9\\u20AC\\u0080"},
      {u"a/\x01\x7f", u"a/\x01\x7f"}, // other controls and DEL stay as they are
      {u"\U0001F600", u"\\uD83D\\uDE00"},
      {u"\xd800", u"\\uD800"}, // a lone surrogate survives the round trip
      {u"", u""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(TnStr::Escape(U(c.Text)), U(c.Escaped)) << S(U(c.Text));
    EXPECT_EQ(TnStr::Unescape(U(c.Escaped)), U(c.Text)) << S(U(c.Escaped));
  }
  // Unescape also accepts lowercase hex digits and the "\/" escape, which Escape never writes.
  EXPECT_EQ(TnStr::Unescape(QStringLiteral("a\\/b\\u00e9")), U(u"a/b\u00e9"));
}

TEST(nStrMarkup, UnescapeRejectsMalformedInput) {
  struct {
    const char *Text, *Message;
  } cases[] = {
      {"abc\\", "Unexpected end of string"},
      {"\\u12", "Unexpected end of string"},
      {"x\\u", "Unexpected end of string"},
      {"\\u12G4", "Invalid code at position 1"},
      {"ab\\x", "Invalid code at position 3"},
      {"ab\\'", "Invalid code at position 3"},
      {"\\n\\U0041", "Invalid code at position 3"},
      {"\\u-123", "Invalid code at position 1"},
  };
  for (const auto &c : cases) {
    const QString text = QString::fromLatin1(c.Text);
    // The lambda captures text by reference; it runs before the loop variable goes out of scope.
    EXPECT_EQ(ConvertErrorOf([&] { TnStr::Unescape(text); }), QString::fromLatin1(c.Message)) << c.Text;
  }
}
