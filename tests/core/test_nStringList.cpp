// The name-value list: its comma text and file form are part of the job file,
// template entries and documents, so the texts are pinned exactly.

#include "Obj.nErrors.h"
#include "Obj.nStringList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A lone NUL character, used to show that zero characters stay ordinary text: reading keeps them,
// and writing quotes any field that contains one.
const QString kNul(QChar(0));

// Builds a list from a brace list of lines through the QStringList constructor, so each case can
// be written in one expression.
TnStringList Make(const QStringList &ALines) { return TnStringList(ALines); }

} // namespace

// --- comma text ---

TEST(nStringListCommaText, Writing) {
  // Each case pairs lines with the exact comma text expected. An empty list gives "", but a single
  // empty line gives two quotes, so the two read back differently. A field is quoted only when it
  // holds a comma, a double quote or a NUL, and inner quotes are doubled. Empty fields between
  // commas stay unquoted.
  struct {
    QStringList Lines;
    QString Text;
  } cases[] = {
      {{}, ""},
      {{""}, R"("")"},
      {{"", ""}, ","},
      {{"a", "", "b"}, "a,,b"},
      {{"a", ""}, "a,"},
      {{"", "a"}, ",a"},
      {{" a b ", "c"}, " a b ,c"}, // blanks are text, never a reason to quote
      {{"x,y"}, R"("x,y")"},
      {{R"(say "hi")"}, R"("say ""hi""")"},
      {{R"(")"}, R"("""")"},
      {{"IsChecked=True", "Filename=x,y.ZLayout"}, R"(IsChecked=True,"Filename=x,y.ZLayout")"},
      {{"a" + kNul + "b", "c"}, "\"a" + kNul + "b\",c"},
      {{"Name=Zoë €"}, "Name=Zoë €"},
  };
  // The expected text goes into the failure message so a failing case names itself.
  for (const auto &c : cases) EXPECT_EQ(Make(c.Lines).CommaText(), c.Text) << c.Text.toStdString();
}

// Reading also accepts malformed text. A quote opens a field only as its first character. An
// unclosed quote runs to the end of the text. Characters after a closing quote start a new field
// without a comma, so "a"b,c gives a, b and c.
TEST(nStringListCommaText, Reading) {
  struct {
    QString Text;
    QStringList Lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {",", {"", ""}},
      {",a", {"", "a"}},
      {R"("")", {""}},
      {R"("",)", {"", ""}},
      {R"("x,y")", {"x,y"}},
      {R"("a""b",c)", {R"(a"b)", "c"}},
      {R"(x"y,z)", {R"(x"y)", "z"}},        // a quote inside an unquoted field is text
      {R"("abc,def)", {"abc,def"}},          // missing closing quote: field runs to the end
      {R"("abc"")", {R"(abc")"}},           // ends on a doubled quote, still unclosed
      {R"("a"b,c)", {"a", "b", "c"}},        // text after a closing quote starts a new field
      {R"("a" ,c)", {"a", " ", "c"}},
      {R"("a""")", {R"(a")"}},
      {R"("a","b")", {"a", "b"}},
      {" a , b ", {" a ", " b "}},
      {R"(IsChecked=True,"Filename=x,y.ZLayout")", {"IsChecked=True", "Filename=x,y.ZLayout"}},
      {"\"a" + kNul + "b\"," + kNul, {"a" + kNul + "b", kNul}},
  };
  for (const auto &c : cases) {
    TnStringList l;
    // Each case starts from a list that already holds a line, so the expectations also show that
    // SetCommaText replaces the whole content instead of appending to it, and that "" leaves the
    // list empty.
    l.Add("old line");
    l.SetCommaText(c.Text);
    EXPECT_EQ(l.Lines(), c.Lines) << c.Text.toStdString();
  }
}

// CommaText followed by SetCommaText must return every list unchanged, including one empty line
// against none, and values holding commas, quotes and NULs.
TEST(nStringListCommaText, EveryListRoundTrips) {
  const QStringList lists[] = {
      {}, {""}, {"", ""}, {"a", ""}, {"", "a"}, {R"(")"}, {R"("a")", R"(b")"}, {",", ",,"}, {"a" + kNul},
      {"IsChecked=True", "Filename=x,y.ZLayout", "Text=He said \"hi\", then left", " "},
  };
  for (const QStringList &lines : lists) {
    TnStringList back;
    back.SetCommaText(Make(lines).CommaText());
    EXPECT_EQ(back.Lines(), lines) << Make(lines).CommaText().toStdString();
  }
}

// The delimiter and quote character affect DelimitedText only. A field is quoted when it holds ';'
// or the apostrophe, while "c,d" needs no quoting here. The trailing empty line shows up as a
// final ';'.
TEST(nStringListCommaText, DelimitedTextUsesItsOwnCharacters) {
  TnStringList l({"a;b", "it's", "c,d", ""});
  l.SetDelimiter(u';');
  l.SetQuoteChar(u'\'');
  EXPECT_EQ(l.DelimitedText(), "'a;b';'it''s';c,d;");
  // CommaText ignores both settings: "c,d" is quoted and "a;b" is not.
  EXPECT_EQ(l.CommaText(), R"(a;b,it's,"c,d",)"); // comma text keeps "," and the double quote
  TnStringList back;
  // The reading list needs the same delimiter and quote character set before SetDelimitedText, or
  // the fields would split differently.
  back.SetDelimiter(u';');
  back.SetQuoteChar(u'\'');
  back.SetDelimitedText(l.DelimitedText());
  EXPECT_EQ(back.Lines(), l.Lines());
}

// --- text form ---

TEST(nStringListText, ReadingSplitsAtEveryBreak) {
  // CR LF, a lone LF and a lone CR each count as one break, and a final break adds no empty line.
  // So "\r\n" gives one empty line. "\n\r" is two breaks (LF, then CR), which leaves an empty line
  // between a and b. Commas have no meaning in this form.
  struct {
    QString Text;
    QStringList Lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\nc\r", {"a", "b", "c"}},
      {"\r\n", {""}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\n\nx", {"", "", "x"}},
      {"a=1\r\nb=x,y", {"a=1", "b=x,y"}},
  };
  for (const auto &c : cases) {
    TnStringList l;
    l.SetText(c.Text);
    EXPECT_EQ(l.Lines(), c.Lines) << c.Text.toStdString();
  }
}

// Text ends every line with CR LF, the last one included, so any break style read in comes back as
// CR LF. An empty list gives "", and one empty line gives a lone CR LF.
TEST(nStringListText, WritingEndsEveryLine) {
  TnStringList l;
  l.SetText("a\r\nb\nc\r");
  EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(TnStringList().Text(), "");
  EXPECT_EQ(Make({""}).Text(), "\r\n");
}

// --- names and values ---

TEST(nStringListValues, NameMatching) {
  // A name matches a line that starts with it, ignoring case, followed directly by "=". Spaces are
  // not trimmed: " d" matches and "d" does not. "c" has no "=", so it has no name. "" finds "=5".
  // "x=b" finds "x=b=c" with the value "c". Case is compared character by character, so "STRAßE"
  // matches "Straße" but "STRASSE" does not.
  TnStringList l({"b=2", "a=1", "ab=3", "c", " d=4", "=5", "x=b=c", "Straße=6"});
  struct {
    const char *Name;
    qsizetype Index;
    const char *Value;
  } cases[] = {
      {"A", 1, "1"},  {"a", 1, "1"},    {"AB", 2, "3"},  {"c", -1, ""},      {"d", -1, ""}, {" d", 4, "4"},
      {"", 5, "5"},   {"x", 6, "b=c"},  {"x=b", 6, "c"}, {"missing", -1, ""}, {"STRASSE", -1, ""},
      {"STRAßE", 7, "6"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(l.IndexOfName(c.Name), c.Index) << c.Name;
    EXPECT_EQ(l.GetValue(c.Name), c.Value) << c.Name;
  }
  // Names returns the text before the first "=", or "" for a line without one. GetValueFromIndex
  // returns "" both for -1 and for such a line. An index equal to Count raises instead.
  EXPECT_EQ(l.Names(6), "x");
  EXPECT_EQ(l.Names(3), "");
  EXPECT_EQ(l.GetValueFromIndex(6), "b=c");
  EXPECT_EQ(l.GetValueFromIndex(3), "");
  EXPECT_EQ(l.GetValueFromIndex(-1), "");
  EXPECT_THROW(l.GetValueFromIndex(l.Count()), EListError);
}

// SetValue with an empty value keeps the line as "Key=" and never removes it.
TEST(nStringListValues, SettingNeverDeletes) {
  TnStringList l;
  l.SetValue("Key", "");
  EXPECT_EQ(l.Lines(), QStringList({"Key="}));
  EXPECT_EQ(l.GetValue("key"), "");
  l.SetValue("Other", "1");
  // The existing line is found ignoring case and rewritten whole, so "Key=" becomes "KEY=v" with
  // the spelling given here.
  l.SetValue("KEY", "v");                     // replaces the whole line, name as given
  l.SetValueStr("other", "");
  EXPECT_EQ(l.Lines(), QStringList({"KEY=v", "other="}));

  l.SetValueFromIndex(0, "w");
  // Only -1 appends: an empty line is added first and its value is set, which gives "=new".
  l.SetValueFromIndex(-1, "new");             // appends an empty line first
  l.Add("plain");
  // "plain" has an empty name, so setting its value turns it into "=x".
  l.SetValueFromIndex(3, "x");                // a line without "=" has an empty name
  EXPECT_EQ(l.Lines(), QStringList({"KEY=w", "other=", "=new", "=x"}));
  EXPECT_THROW(l.SetValueFromIndex(4, "x"), EListError);
}

// When the name already exists in any case, AddPair and InsertPair change the value in place. The
// line keeps its position and its original spelling: "key" stays lower case with the value 3, and
// InsertPair(0, "B", "4") updates "b" instead of inserting. Only "first" is really inserted.
TEST(nStringListValues, PairsKeepTheirFirstPlaceAndSpelling) {
  TnStringList l;
  l.AddPair("key", "1");
  l.AddPair("b", "2");
  l.AddPair("KEY", "3");
  l.InsertPair(0, "first", "0");
  l.InsertPair(0, "B", "4");
  EXPECT_EQ(l.Lines(), QStringList({"first=0", "key=3", "b=4"}));
  EXPECT_THROW(l.InsertPair(9, "new", "x"), EListError);

  // With true, AddName appends "name=" only when no line has that name. With false, it appends the
  // bare name, which can never match a name.
  l.AddName("key", true);      // present: nothing happens
  l.AddName("flag", true);
  l.AddName("plain", false);
  l.AddName("plain", false);   // "plain" has no "=", so it never matches a name
  EXPECT_EQ(l.Lines(), QStringList({"first=0", "key=3", "b=4", "flag=", "plain", "plain"}));

  // DeleteByName ignores case and removes the matching line. A name that is absent leaves the list
  // alone without raising.
  l.DeleteByName("KEY");
  l.DeleteByName("plain");     // no such name: nothing happens
  EXPECT_EQ(l.Lines(), QStringList({"first=0", "b=4", "flag=", "plain", "plain"}));
}

// Integer text may have one sign and leading spaces, but no trailing space or tab. "$", "0x" or
// "x" marks hex. Hex covers 32 bits and wraps into signed, so "$FFFFFFFF" is -1 and "$100000000"
// fails. Decimal must fit qint32.
TEST(nStringListValues, Integers) {
  struct {
    const char *Text;
    bool Ok;
    qint32 Value;
  } cases[] = {
      {"12", true, 12},         {"-7", true, -7},          {"+7", true, 7},          {"  5", true, 5},
      {"007", true, 7},         {"$1F", true, 31},         {"$ff", true, 255},       {"0x10", true, 16},
      {"x10", true, 16},        {"-$10", true, -16},       {"$FFFFFFFF", true, -1},  {"2147483647", true, 2147483647},
      {"-2147483648", true, qint32(-2147483647 - 1)},      {"2147483648", false, 0}, {"$100000000", false, 0},
      {"99999999999999999999", false, 0},                  {"", false, 0},           {"-", false, 0},
      {"$", false, 0},          {"5 ", false, 0},          {"1.5", false, 0},        {"12a", false, 0},
      {"abc", false, 0},        {"1e3", false, 0},         {"--1", false, 0},        {"\t5", false, 0},
  };
  for (const auto &c : cases) {
    TnStringList l;
    // Storing through SetValue keeps the text exactly as given, spaces included.
    l.SetValue("n", c.Text);
    // A new list is silent, so a failed conversion gives 0 from GetValueInt and the default from
    // GetValueIntDef.
    EXPECT_EQ(l.GetValueInt("n"), c.Ok ? c.Value : 0) << c.Text;
    EXPECT_EQ(l.GetValueIntDef("n", -99), c.Ok ? c.Value : -99) << c.Text;
    l.SetSilent(false);
    if (c.Ok) {
      EXPECT_EQ(l.GetValueInt("n"), c.Value) << c.Text;
    } else {
      try {
        l.GetValueInt("n");
        ADD_FAILURE() << "no error for " << c.Text;
      } catch (const EConvertError &e) {
        EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Text))) << c.Text;
      }
    }
    EXPECT_EQ(l.GetValueIntDef("n", -99), c.Ok ? c.Value : -99) << c.Text;
  }
  TnStringList l;
  // A missing name gives 0 or the default, the same as unparsable text.
  EXPECT_EQ(l.GetValueInt("missing"), 0);
  EXPECT_EQ(l.GetValueIntDef("missing", 42), 42);
}

// Booleans accept TRUE/false in any case and 1/0. Any other text reads as false from GetValueBool
// and as the default from GetValueBoolDef. Floats need "." as the decimal sign, so "12,5" fails.
// Colours are "#" and hex digits. A failed colour or a missing one gives opaque black, 0xFF000000,
// which is 4278190080 in decimal.
TEST(nStringListValues, BooleansFloatsColours) {
  TnStringList l({"t=TRUE", "f=false", "one=1", "zero=0", "junk=yes", "x=12.5", "bad=12,5", "c=#FF3B3B3B",
                  "cbad=#GG", "empty="});
  EXPECT_TRUE(l.GetValueBool("t"));
  EXPECT_FALSE(l.GetValueBoolDef("f", true));
  EXPECT_TRUE(l.GetValueBool("one"));
  EXPECT_FALSE(l.GetValueBoolDef("zero", true));
  EXPECT_FALSE(l.GetValueBool("junk"));
  EXPECT_TRUE(l.GetValueBoolDef("junk", true));
  EXPECT_TRUE(l.GetValueBoolDef("missing", true));

  EXPECT_EQ(l.GetValueFloat("x"), 12.5f);
  EXPECT_EQ(l.GetValueFloat("bad"), 0.0f);
  EXPECT_EQ(l.GetValueFloat("missing"), 0.0f);
  EXPECT_EQ(l.GetValueColor("c"), 0xFF3B3B3Bu);
  EXPECT_EQ(l.GetValueColor("cbad"), 0xFF000000u);
  EXPECT_EQ(l.GetValueColor("missing"), 4278190080u);
  EXPECT_EQ(l.GetValueColor("empty"), 4278190080u);

  // With silent off, floats raise for bad text and for a missing name. Colours raise for bad text,
  // but a missing name gives 0 instead of opaque black.
  l.SetSilent(false);
  EXPECT_EQ(l.GetValueFloat("x"), 12.5f);
  EXPECT_THROW(l.GetValueFloat("bad"), EConvertError);
  EXPECT_THROW(l.GetValueFloat("missing"), EConvertError);
  EXPECT_EQ(l.GetValueColor("c"), 0xFF3B3B3Bu);
  EXPECT_THROW(l.GetValueColor("cbad"), EConvertError);
  EXPECT_EQ(l.GetValueColor("missing"), 0u);
  EXPECT_FALSE(l.GetValueBool("junk")); // booleans never raise
}

// The stored forms are True/False, plain decimal integers, floats with ten decimals, and colours
// as "#" with eight upper-case hex digits, keeping a zero alpha as 00.
TEST(nStringListValues, SettersWriteStoredForms) {
  TnStringList l;
  l.SetValueBool("b", true);
  l.SetValueBool("c", false);
  l.SetValueInt("i", -5);
  l.SetValueInt("min", qint32(-2147483647 - 1));
  l.SetValueFloat("f", 12.5f);
  l.SetValueColor("col", 0xFF3B3B3Bu);
  l.SetValueColor("clear", 0x00000A0Bu);
  EXPECT_EQ(l.Lines(), QStringList({"b=True", "c=False", "i=-5", "min=-2147483648", "f=12.5000000000",
                                     "col=#FF3B3B3B", "clear=#00000A0B"}));
}

// --- list operations ---

TEST(nStringListLines, OrdinaryOperations) {
  TnStringList l;
  // Add returns the index of the new line.
  EXPECT_EQ(l.Add("a"), 0);
  EXPECT_EQ(l.Add("b"), 1);
  l.Insert(0, "first");
  // Inserting at Count (3 here) appends.
  l.Insert(3, "last");
  l.AddStrings({"x", "y"});
  EXPECT_EQ(l.Lines(), QStringList({"first", "a", "b", "last", "x", "y"}));
  // Move takes the line out and inserts it at the target index of the shortened list, so "first"
  // lands after "last".
  l.Move(0, 3);
  EXPECT_EQ(l.Lines(), QStringList({"a", "b", "last", "first", "x", "y"}));
  l.Move(5, 1);
  EXPECT_EQ(l.Lines(), QStringList({"a", "y", "b", "last", "first", "x"}));
  // Exchange(0, 5) gives x,y,b,last,first,a. Delete(1) then removes y, and SetStrings replaces x
  // with X.
  l.Exchange(0, 5);
  l.Delete(1);
  l.SetStrings(0, "X");
  EXPECT_EQ(l.Lines(), QStringList({"X", "b", "last", "first", "a"}));
  EXPECT_EQ(l[2], "last");
  // IndexOf ignores case unless Qt::CaseSensitive is passed.
  EXPECT_EQ(l.IndexOf("FIRST"), 3);
  EXPECT_EQ(l.IndexOf("FIRST", Qt::CaseSensitive), -1);
  EXPECT_EQ(l.IndexOf("nope"), -1);

  QStringList seen;
  for (const QString &s : l) seen << s;
  EXPECT_EQ(seen, l.Lines());

  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_TRUE(l.IsEmpty());
}

// Every index outside 0..Count-1 raises EListError. Insert also accepts Count. A call that raises
// leaves the list unchanged.
TEST(nStringListLines, IndexesOutsideTheListRaise) {
  TnStringList l({"a", "b"});
  EXPECT_THROW(l.Strings(2), EListError);
  EXPECT_THROW(l[-1], EListError);
  EXPECT_THROW(l.SetStrings(2, "x"), EListError);
  EXPECT_THROW(l.Insert(3, "x"), EListError);
  EXPECT_THROW(l.Insert(-1, "x"), EListError);
  EXPECT_THROW(l.Delete(2), EListError);
  EXPECT_THROW(l.Exchange(0, 2), EListError);
  EXPECT_THROW(l.Move(2, 0), EListError);
  EXPECT_THROW(l.Names(5), EListError);
  EXPECT_EQ(l.Lines(), QStringList({"a", "b"}));
  try {
    l.Delete(7);
    ADD_FAILURE() << "no error";
  } catch (const EListError &e) {
    // The error message carries the bad index.
    EXPECT_TRUE(e.Message().contains("7"));
  }
}

// --- nested lists ---

TEST(nStringListSubValues, ParseChangeAndFlush) {
  // The nested list of a line is that whole line read as comma text, giving "Type=Text" and
  // "Text=a,b" here. It exists only while sub values are allowed. It is made once per line and
  // kept. Edits stay in it until a flush.
  TnStringList l({"Type=Text,\"Text=a,b\"", "plain", "X=1"});
  EXPECT_EQ(l.GetSubValueByIndex(0), nullptr); // not allowed yet
  l.SetAllowSubValues(true);
  TnStringList *item = l.GetSubValueByIndex(0);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(l.GetSubValueByIndex(0), item); // made once
  EXPECT_EQ(item->GetValue("Text"), "a,b");
  EXPECT_TRUE(item->Silent());
  item->SetValue("Text", "c");
  item->SetValueInt("Size", 12);
  EXPECT_EQ(l[0], "Type=Text,\"Text=a,b\""); // not written back before a flush
  // An index outside the list raises; it does not return nullptr.
  EXPECT_THROW(l.GetSubValueByIndex(3), EListError);

  // Nested lists travel with their lines and copies are independent.
  l.Insert(0, "head");
  // After Insert(0, "head") the parsed line sits at 1, and Move(1, 3) carries its nested list to
  // 3.
  l.Move(1, 3);
  EXPECT_TRUE(l.HasSubValue(3));
  EXPECT_FALSE(l.HasSubValue(1));
  // The copy gets nested lists of its own: changing it leaves l's list and the saved bytes
  // untouched.
  TnStringList copy(l);
  copy.GetSubValueByIndex(3)->SetValue("Text", "copy");

  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  // The flush writes the nested list back as comma text. "Text" is changed in place and "Size" is
  // appended. "Text=c" no longer needs quotes.
  l.SaveToStream(buffer); // flushes first
  EXPECT_EQ(buffer.data(), QByteArray("head\r\nplain\r\nX=1\r\nType=Text,Text=c,Size=12\r\n"));
  copy.FlushSubValues();
  EXPECT_EQ(copy[3], "Type=Text,Text=copy,Size=12");

  // Deleting the line drops its nested list too, so the flush has nothing to write back.
  l.Delete(3);
  l.FlushSubValues();
  EXPECT_EQ(l.Lines(), QStringList({"head", "plain", "X=1"}));
  l.SetAllowSubValues(false);
  EXPECT_EQ(l.GetSubValueByIndex(0), nullptr);
}

// --- streams and files ---

TEST(nStringListFiles, EightBitUnlessCharactersWouldBeLost) {
  // Without an encoding, SaveToFile writes 8-bit text when every character fits. The euro sign and
  // ë each become one byte. Otherwise it writes UTF-8 with a byte order mark. LoadFromFile tells
  // the two apart, so the lines read back equal. Each case overwrites the same path.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct {
    const char *Name;
    QString Line;
    QByteArray Bytes;
  } cases[] = {
      {"euro fits", QStringLiteral("Price=5 €, Zoë"), QByteArray("Price=5 \x80, Zo\xEB\r\n")},
      {"Omega does not", QStringLiteral("Name=Ω"), QByteArray("\xEF\xBB\xBFName=\xCE\xA9\r\n")},
      {"emoji does not", QStringLiteral("a=😀"), QByteArray("\xEF\xBB\xBF" "a=\xF0\x9F\x98\x80\r\n")},
  };
  for (const auto &c : cases) {
    const QString path = dir.filePath(QStringLiteral("job.txt"));
    TnStringList l({c.Line});
    l.SaveToFile(path);
    EXPECT_EQ(testsupport::ReadFileBytes(path), c.Bytes) << c.Name;
    TnStringList back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.Lines(), QStringList({c.Line})) << c.Name;
  }
}

// Without an encoding, loading recognises the UTF-8, UTF-16 LE and UTF-16 BE byte order marks and
// drops the mark, so the first line's name still matches "Name".
TEST(nStringListFiles, MarkedFilesReadWithoutTheMark) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QStringList lines = {"Name=Zoë Ω", "b=1"};
  const QString text = QStringLiteral("Name=Zoë Ω\r\nb=1\r\n");
  const QByteArray utf16le = TnCodePage::EncodeUtf16(text, false);
  const QByteArray utf16be = TnCodePage::EncodeUtf16(text, true);
  struct {
    const char *Name;
    QByteArray Bytes;
  } cases[] = {
      {"UTF-8", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
      {"UTF-16 LE", QByteArray("\xFF\xFE") + utf16le},
      {"UTF-16 BE", QByteArray("\xFE\xFF") + utf16be},
  };
  for (const auto &c : cases) {
    const QString path = dir.filePath(QString::fromLatin1(c.Name));
    testsupport::WriteFileBytes(path, c.Bytes);
    TnStringList l;
    l.LoadFromFile(path);
    EXPECT_EQ(l.Lines(), lines) << c.Name;
    EXPECT_EQ(l.GetValue("Name"), "Zoë Ω") << c.Name;
  }

  // Explicit encodings write their mark and read back.
  for (TnEncoding e : {TnEncoding::UTF8, TnEncoding::UTF16LE, TnEncoding::UTF16BE}) {
    const QString path = dir.filePath(QStringLiteral("explicit"));
    TnStringList(lines).SaveToFile(path, e);
    EXPECT_TRUE(testsupport::ReadFileBytes(path).startsWith(TnCodePage::Mark(e))) << int(e);
    TnStringList back;
    back.LoadFromFile(path, e);
    EXPECT_EQ(back.Lines(), lines) << int(e);
    back.LoadFromFile(path);
    EXPECT_EQ(back.Lines(), lines) << int(e);
  }
}

// Bad bytes never stop a load: each invalid sequence becomes U+FFFD. A trailing odd byte in UTF-16
// becomes one U+FFFD. NUL bytes in 8-bit text stay NUL characters.
TEST(nStringListFiles, BrokenBytesStillLoad) {
  struct {
    const char *Name;
    QByteArray Bytes;
    QStringList Lines;
  } cases[] = {
      {"invalid UTF-8", QByteArray("\xEF\xBB\xBF" "a=\xC3\r\nb\xFF"), {QStringLiteral("a=\uFFFD"), QStringLiteral("b\uFFFD")}},
      {"truncated UTF-16", QByteArray("\xFF\xFE" "a\0\n\0b", 7), {"a", QStringLiteral("\uFFFD")}},
      {"NUL bytes in 8-bit text", QByteArray("a\0b\r\n", 5), {"a" + kNul + "b"}},
  };
  for (const auto &c : cases) {
    QBuffer buffer;
    buffer.setData(c.Bytes);
    buffer.open(QIODevice::ReadOnly);
    TnStringList l;
    l.LoadFromStream(buffer);
    EXPECT_EQ(l.Lines(), c.Lines) << c.Name;
  }
}

TEST(nStringListFiles, StreamsReadTheRestOnly) {
  QBuffer buffer;
  buffer.setData("skip\r\nx=1\r\ny=\x80\r\n");
  buffer.open(QIODevice::ReadOnly);
  // Loading starts at the current position, so seek(6) skips "skip\r\n". With no mark the rest
  // reads as 8-bit text.
  buffer.seek(6);
  TnStringList l;
  l.LoadFromStream(buffer);
  EXPECT_EQ(l.Lines(), QStringList({"x=1", "y=€"}));

  // A QBuffer that was never opened makes both load and save raise EInOutError.
  QBuffer closed;
  EXPECT_THROW(l.LoadFromStream(closed), EInOutError);
  EXPECT_THROW(l.SaveToStream(closed), EInOutError);
}

// Saving into a missing folder raises with the file name in the message. It creates no folder and
// leaves no file behind. Replacing a longer file leaves exactly the new bytes and no temporary
// file. A folder as the target raises and is left as a folder. Loading a missing file raises with
// its name.
TEST(nStringListFiles, SavingIsAtomic) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString missingFolder = dir.filePath(QStringLiteral("no/such"));
  try {
    TnStringList({"a=1"}).SaveToFile(missingFolder + QStringLiteral("/job.txt"));
    ADD_FAILURE() << "saving into a missing folder did not raise";
  } catch (const EInOutError &e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("job.txt")));
  }
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no"))));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

  const QString path = dir.filePath(QStringLiteral("job.txt"));
  testsupport::WriteFileBytes(path, QByteArray("old content that is longer\r\n"));
  TnStringList({"new=1"}).SaveToFile(path);
  EXPECT_EQ(testsupport::ReadFileBytes(path), QByteArray("new=1\r\n"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList({"job.txt"})); // no temporary file left behind

  // A target that cannot be replaced leaves it as it was.
  const QString folderPath = dir.filePath(QStringLiteral("folder"));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
  EXPECT_THROW(TnStringList({"x"}).SaveToFile(folderPath), EInOutError);
  EXPECT_TRUE(QFileInfo(folderPath).isDir());

  try {
    TnStringList l;
    l.LoadFromFile(dir.filePath(QStringLiteral("absent.txt")));
    ADD_FAILURE() << "loading a missing file did not raise";
  } catch (const EInOutError &e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("absent.txt")));
  }
}
