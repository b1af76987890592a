// The CSV table: lazy rows saved byte for byte, cells by column name, header
// changes, sorting, and files of every shape loading without loss.

#include "Obj.CsvList.h"
#include "Obj.nErrors.h"
#include "TestSupport.h"
#include "ToolObj.nClipboard.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {
// Decodes the literal as UTF-8, so test text such as "müller" keeps its characters.
QString S(const char *AText) { return QString::fromUtf8(AText); }
} // namespace

// The header is not counted. The empty line before the final CR LF is a row, so there are five
// rows.
TEST(CsvList, UntouchedRowsSaveByteForByte) {
  // Odd spacing, quoting and short/long rows survive because nobody parsed them.
  const QString text = S("album,type\r\n5a,group\r\n \"5b\" ,  indiv,extra\r\n\"x\"\"y\",\r\nshort\r\n\r\n");
  TCsvList csv;
  csv.LoadFromString(text);
  EXPECT_EQ(csv.Count(), 5);
  EXPECT_EQ(csv.SaveToString(), text);
  // In row 2, "x""y" is read as one field, and the doubled quote becomes a single quote.
  EXPECT_EQ(csv.GetValueStr(2, S("album")), S("x\"y"));
  EXPECT_EQ(csv.SaveToString(), text); // reading a row does not change its text
}

TEST(CsvList, CellsByColumnName) {
  TCsvList csv;
  csv.LoadFromString(S("A,Name,C\r\na,\"b,c\",d\r\nonly\r\n\r\n"));
  // Column lookup ignores case, and an unknown name gives -1.
  EXPECT_EQ(csv.IndexOfField(S("name")), 1);
  EXPECT_EQ(csv.IndexOfField(S("missing")), -1);
  EXPECT_EQ(csv.GetValueStr(0, S("NAME")), S("b,c"));
  // Row 1 is "only", which has a single field.
  EXPECT_EQ(csv.GetValueStr(1, S("C")), QString()); // the row does not reach the column
  EXPECT_EQ(csv.GetValueStr(2, S("A")), QString()); // empty line: no fields
  // A row index past the end gives an empty string rather than an error.
  EXPECT_EQ(csv.GetValueStr(7, S("A")), QString());
  EXPECT_EQ(csv.GetFieldObjects(2)->Count(), 0);

  // Writing a cell rewrites the row and quotes "b,c" again, because it contains the delimiter.
  csv.SetValueStr(0, S("a"), S("x"));
  EXPECT_EQ(csv.Lines(0), S("x,\"b,c\",d"));
  // Out-of-range row indexes are ignored and add no rows.
  csv.SetValueStr(-1, S("a"), S("ignored"));
  csv.SetValueStr(9, S("a"), S("ignored"));
  EXPECT_EQ(csv.Count(), 3);

  // A short row is padded so that the cell can be written.
  csv.SetValueStr(1, S("C"), S("z"));
  EXPECT_EQ(csv.Lines(1), S("only,,z"));

  // With AutoAddFields off, an unknown column is not created and nothing is written.
  csv.AutoAddFields = false;
  csv.SetValueStr(0, S("New"), S("v"));
  EXPECT_EQ(csv.FieldCount(), 3);
}

TEST(CsvList, AutoAddedColumnReachesParsedAndUnparsedRows) {
  TCsvList csv;
  csv.LoadFromString(S("a,b\r\n1,2\r\n3,4\r\n"));
  EXPECT_EQ(csv.GetValueStr(0, S("a")), S("1")); // row 0 parsed, row 1 not
  // The new column is added to the header. Row 0 (already parsed) gets an empty cell, and the
  // unparsed row 1 gets "f".
  csv.SetValueStr(1, S("Gender"), S("f"));
  EXPECT_EQ(csv.Header(), S("a,b,Gender"));
  EXPECT_EQ(csv.Lines(0), S("1,2,"));
  EXPECT_EQ(csv.Lines(1), S("3,4,f"));
  EXPECT_EQ(csv.GetValueStr(0, S("gender")), QString());
  EXPECT_EQ(csv.SaveToString(), S("a,b,Gender\r\n1,2,\r\n3,4,f\r\n"));
}

TEST(CsvList, HeaderChangesAndDequoting) {
  TCsvList csv;
  csv.LoadFromString(S("\"A\",\"B\"\r\n1,2\r\n"));
  EXPECT_EQ(csv.HeaderSL().Lines(), (QStringList{S("A"), S("B")}));
  EXPECT_EQ(csv.Header(), S("A,B"));

  // Parsed cells keep their position when the header is renamed, so the value "two" moves from B
  // to Y.
  csv.SetValueStr(0, S("B"), S("two")); // row parsed, then the header is renamed
  csv.SetHeader(S("X,Y"));
  EXPECT_EQ(csv.GetValueStr(0, S("Y")), S("two"));
  EXPECT_EQ(csv.GetValueStr(0, S("B")), QString());

  TCsvList q;
  q.LoadFromString(S("'a''b',c,'d\r\n"));
  // 'a''b' loses its quotes and the doubled quote becomes one. 'd has no closing quote and stays
  // as it is.
  q.DequoteHeader(u'\'');
  EXPECT_EQ(q.HeaderSL().Lines(), (QStringList{S("a'b"), S("c"), S("'d")}));
}

TEST(CsvList, EmptyAndHeaderlessInput) {
  TCsvList csv;
  csv.LoadFromString(QString());
  EXPECT_EQ(csv.FieldCount(), 0);
  EXPECT_EQ(csv.Count(), 0);
  EXPECT_EQ(csv.SaveToString(), QString());

  csv.LoadFromString(S("\r\n\r\na,b\r\n"));
  // The text has two empty lines and then a,b. The header is the first empty line, and the rows
  // are "" and "a,b".
  EXPECT_EQ(csv.Header(), QString()); // an empty first line is an empty header
  EXPECT_EQ(csv.Count(), 2);
  // No header, but rows: they are written under the empty header rather than lost.
  EXPECT_EQ(csv.SaveToString(), S("\r\n\r\na,b\r\n"));
  TCsvList again;
  again.LoadFromString(csv.SaveToString());
  EXPECT_EQ(again.Count(), 2);
}

TEST(CsvList, RowEditing) {
  TCsvList csv;
  csv.LoadFromString(S("a,b,c\r\n1,2,3\r\n"));
  // Returns the new row's index. The row holds FieldCount - 1 delimiters.
  EXPECT_EQ(csv.AddEmpty(), 1);
  EXPECT_EQ(csv.Lines(1), S(",,"));
  csv.InsertEmpty(0);
  csv.Insert(3, S("x,,"));
  csv.Add(S(",,"));
  csv.SetLines(2, S("7,8,9"));
  EXPECT_EQ(csv.Count(), 5);
  // Before this step the rows are ",,", "1,2,3", "7,8,9", "x,,", ",,". Only the two rows made of
  // delimiters alone are dropped; "x,," stays.
  csv.DeleteEmpty();
  EXPECT_EQ(csv.SaveToString(), S("a,b,c\r\n1,2,3\r\n7,8,9\r\nx,,\r\n"));
  csv.Delete(0);
  // Two rows remain, so index 5 throws.
  EXPECT_THROW(csv.Delete(5), EListError);
  EXPECT_EQ(csv.Count(), 2);
  // Lines with a negative index returns an empty string rather than throwing.
  EXPECT_EQ(csv.Lines(-1), QString());
}

TEST(CsvList, TypedCells) {
  TCsvList csv;
  csv.LoadFromString(S("n,f,b,c\r\n12,1.5,True,#FF00FF00\r\nx,y,z,w\r\n"));
  EXPECT_EQ(csv.GetValueInt(0, S("n")), 12);
  EXPECT_EQ(csv.GetValueFloat(0, S("f")), 1.5f);
  EXPECT_TRUE(csv.GetValueBool(0, S("b")));
  EXPECT_EQ(csv.GetValueColor(0, S("c")), 0xFF00FF00u);
  // While Silent is on, a bad number reads as 0 or as the given default, and a bad color as
  // 0xFF000000.
  EXPECT_EQ(csv.GetValueInt(1, S("n")), 0);
  EXPECT_EQ(csv.GetValueIntDef(1, S("n"), 7), 7);
  EXPECT_EQ(csv.GetValueColor(1, S("c")), 0xFF000000u);
  // With Silent off, conversion failures throw EConvertError.
  csv.Silent = false;
  EXPECT_THROW(csv.GetValueInt(1, S("n")), EConvertError);
  EXPECT_THROW(csv.GetValueFloat(1, S("f")), EConvertError);
  csv.SetValueFloat(1, S("f"), 2.25f);
  csv.SetValueColor(1, S("c"), 0x80FFFFFFu);
  csv.SetValueBool(1, S("b"), false);
  csv.SetValueInt(1, S("n"), -3);
  // Floats are written with ten decimals, bools as True/False, and colors as # followed by eight
  // upper-case hex digits.
  EXPECT_EQ(csv.Lines(1), S("-3,2.2500000000,False,#80FFFFFF"));
}

TEST(CsvList, SortCsvGroupsAlbumsThenTypeThenName) {
  TCsvList csv;
  csv.LoadFromString(S("album,type,lastname,firstname\r\n"
                       "5b,indiv,Zeh,Ann\r\n"
                       "5a,indiv,müller,Bob\r\n"
                       "5a,group,,\r\n"
                       "5a,indiv,Meyer,Carl\r\n"
                       "5b,group,,\r\n"));
  // Keys are compared in the given order. Within an album, "group" sorts before "indiv".
  csv.SortCsv(S("album,type,lastname,firstname"));
  EXPECT_EQ(csv.SaveToString(), S("album,type,lastname,firstname\r\n"
                                  "5a,group,,\r\n"
                                  "5a,indiv,Meyer,Carl\r\n"
                                  "5a,indiv,müller,Bob\r\n"
                                  "5b,group,,\r\n"
                                  "5b,indiv,Zeh,Ann\r\n"));
  // After sorting, every row is parsed: row 0 already has its 4 fields.
  EXPECT_EQ(csv.GetFieldObjects(0)->Count(), 4); // rows are parsed afterwards
}

TEST(CsvList, FilesInEveryEncodingAndLineEnd) {
  QTemporaryDir tmp;
  struct {
    const char *Name;
    QByteArray Bytes;
    const char *Expect;
  } cases[] = {
      {"ansi", QByteArray("name\r\nM\xfcller \x80\r\n"), "Müller €"},
      {"utf8bom", QByteArray("\xef\xbb\xbfname\nM\xc3\xbcller\n"), "Müller"},
      {"utf8-no-bom-reads-as-1252", QByteArray("name\rM\xc3\xbc\r"), "MÃ¼"},
      {"utf16le", QByteArray("\xff\xfen\0a\0m\0e\0\r\0\n\0\xa9\x03", 16), "Ω"},
      {"unbalanced", QByteArray("name,x\n\"open,quote\n"), "open,quote"},
  };
  for (const auto &c : cases) {
    const QString f = tmp.filePath(S(c.Name));
    WriteFileBytes(f, c.Bytes);
    TCsvList csv;
    // false makes a missing file throw instead of emptying the list.
    csv.LoadFromFile(f, false);
    ASSERT_EQ(csv.Count(), 1) << c.Name;
    EXPECT_EQ(csv.GetValueStr(0, S("name")), S(c.Expect)) << c.Name;
    // Saved again unchanged: same text (line ends become CR LF).
    csv.SaveToFile(f);
    TCsvList again;
    again.LoadFromFile(f, false);
    EXPECT_EQ(again.SaveToString(), csv.SaveToString()) << c.Name;
  }
  // Characters outside Windows-1252 are never lost: the file becomes UTF-8 with mark.
  const QString f = tmp.filePath(S("utf16le"));
  // Ω is outside Windows-1252, so the save writes UTF-8 with a BOM and CR LF.
  EXPECT_TRUE(ReadFileBytes(f).startsWith("\xef\xbb\xbfname\r\n\xce\xa9"));

  TCsvList missing;
  missing.LoadFromString(S("a\r\n1\r\n"));
  // true lets a missing file clear the list, which drops the rows loaded before.
  missing.LoadFromFile(tmp.filePath(S("none.csv")), true);
  EXPECT_EQ(missing.Count(), 0);
  EXPECT_THROW(missing.LoadFromFile(tmp.filePath(S("none.csv")), false), EInOutError);
  EXPECT_THROW(missing.SaveToFile(tmp.filePath(S("no/such/dir.csv"))), EInOutError);
}

TEST(CsvList, StreamFailuresAreReportedAndLoseNothing) {
  QTemporaryDir tmp;
  TnRecordingMessageSink sink;
  TCsvList csv;
  csv.SetMessageSink(&sink);
  csv.LoadFromString(S("a\r\n1\r\n"));
  // The buffer is never opened, so reading and writing both fail.
  QBuffer closed; // not open: reading and writing fail
  csv.LoadFromStream(closed);
  EXPECT_EQ(csv.Count(), 0);
  csv.LoadFromString(S("a\r\n1\r\n"));
  EXPECT_FALSE(csv.SaveToStream(closed));
  // Each failure is reported once to the sink, in the order it happened.
  ASSERT_EQ(sink.Entries().size(), 2);
  EXPECT_EQ(sink.Entries()[0].Message, S("Error in TCsvList.LoadFromStream"));
  EXPECT_EQ(sink.Entries()[1].Message, S("Error in TCsvList.SaveToStream"));
}

TEST(CsvList, DeleteWhereDropsInOnePassAndKeepsOrder) {
  TCsvList csv;
  csv.LoadFromString(S("n,keep\r\n0,y\r\n1,n\r\n2,n\r\n3,y\r\n4,y\r\n5,n\r\n"));
  std::vector<int> asked;
  // The predicate sees every original index in order. Rows are removed only after all were asked,
  // so GetValueStr(AIndex) still reads the right row.
  csv.DeleteWhere([&](int AIndex) {
    asked.push_back(AIndex);
    return csv.GetValueStr(AIndex, S("keep")) == S("n");
  });
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  ASSERT_EQ(csv.Count(), 3);
  EXPECT_EQ(csv.Lines(0), S("0,y"));
  EXPECT_EQ(csv.GetValueStr(1, S("n")), S("3"));
  EXPECT_EQ(csv.Lines(2), S("4,y"));
  csv.DeleteWhere([](int) { return true; });
  EXPECT_EQ(csv.Count(), 0);
}

// A disk that takes no more (here: a file size limit) fails the save with an
// error, and the file keeps its old content.
TEST(CsvList, SaveToFileRaisesWhenTheWriteFails) {
  QTemporaryDir tmp;
  const QString f = tmp.filePath(S("t.csv"));
  WriteFileBytes(f, "a\r\nold\r\n");
  TnRecordingMessageSink sink;
  TCsvList csv;
  csv.SetMessageSink(&sink);
  csv.SetHeader(S("a"));
  // The rows come to well over 4096 bytes, so the write hits the size limit.
  for (int i = 0; i < 5000; ++i) csv.Add(S("row-%1-with-some-text").arg(i)); // beyond the write buffer
  bool raised = false;
  {
    // The limit ends with this block, before the file is checked.
    const testsupport::TFileSizeLimit limit(4096);
    ASSERT_TRUE(limit.Active());
    try {
      csv.SaveToFile(f);
    } catch (const EInOutError &) {
      raised = true;
    }
  }
  EXPECT_TRUE(raised);
  // The failed save leaves the old file bytes untouched.
  EXPECT_EQ(ReadFileBytes(f), QByteArray("a\r\nold\r\n"));
}

TEST(CsvList, DelimiterAndQuoteEstimatedWhenUnset) {
  TCsvList csv;
  // A null delimiter and quote character are estimated from the loaded text.
  csv.SetDelimiter(QChar());
  csv.SetQuoteChar(QChar());
  csv.LoadFromString(S("'a;b';c;d\r\n'x;y';2;3\r\n"));
  EXPECT_EQ(csv.Delimiter(), u';');
  EXPECT_EQ(csv.QuoteChar(), u'\'');
  EXPECT_EQ(csv.GetValueStr(0, S("a;b")), S("x;y"));
  csv.SetValueStr(0, S("c"), S("q'r"));
  // The new cell is written with the estimated quote, and the quote inside it is doubled.
  EXPECT_EQ(csv.Lines(0), S("'x;y';'q''r';3"));
}

TEST(CsvList, ClipboardAndNameValues) {
  TnClipboard cb;
  TCsvList csv;
  csv.LoadFromString(S("Firstname,Lastname\r\nAnn,Lee\r\n"));
  // Copy and paste through the same clipboard object give back the same text.
  csv.CopyToClipboard(cb);
  TCsvList pasted;
  pasted.PasteFromClipboard(cb);
  EXPECT_EQ(pasted.SaveToString(), csv.SaveToString());

  TnStringList sl;
  csv.BuildNameValueList(sl, 0, true);
  // One Name=[value] line for each column of row 0.
  EXPECT_EQ(sl.Text(), S("Firstname=[Ann]\r\nLastname=[Lee]\r\n"));

  // Replaces the content with the given header and two rows. Each value is the column name plus
  // _n, except the last column, which keeps its plain name.
  csv.MakeDemoData(S("a,b,c"), 2);
  EXPECT_EQ(csv.SaveToString(), S("a,b,c\r\na_1,b_1,c\r\na_2,b_2,c\r\n"));
}
