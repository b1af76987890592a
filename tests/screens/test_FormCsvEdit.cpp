// The CSV editor: lines in and out, the edit commands, the clipboard as
// tab-separated text, the row search, modes and file commands.

#include "Form.CsvEdit.h"
#include "Obj.CsvList.h"
#include "Obj.DemoJob.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"
#include "Obj.nStringList.h"
#include "TestSupport.h"
#include "ToolObj.nClipboard.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Builds the string list the loader takes from literal lines, one entry per CSV line, header
// first.
TnStringList Lines(const QStringList &ALines) {
  TnStringList sl;
  sl.AddStrings(ALines);
  return sl;
}

// Saves the form's table the way a caller would and returns the written lines, so one comparison
// checks the whole comma text, header row included.
QStringList Out(const TFormCsvEdit &AForm) {
  TnStringList sl;
  AForm.SaveCSVToStringList(sl);
  return sl.Lines();
}

// Each test builds its own fixture: a form shown at 800 x 600 whose dialogs take their answers
// from the queued Answers and whose copy and paste go to a clipboard object of its own, so prompts
// and clipboard text can be scripted and read back.
struct TCsvFixture {
  TCsvFixture() {
    // The answer provider is set on the dialog before Init hands that dialog to the form.
    Dlg.SetAnswerProvider(Answers.Provider());
    Form.Init(Dlg);
    Form.SetClipboard(&Clipboard);
    Form.Layout()->resize(800, 600);
    Form.Layout()->show();
  }
  // Finds a command by object name anywhere under the form's layout; an unknown name records a
  // failure but still returns null, so callers must check it as Trigger does.
  QAction *Action(const char *AName) {
    auto *a = Form.Layout()->findChild<QAction *>(QLatin1String(AName));
    EXPECT_NE(a, nullptr) << AName;
    return a;
  }
  // Runs the command as a click on its menu entry or button would; with no such action only the
  // failure recorded by Action remains.
  void Trigger(const char *AName) {
    if (QAction *a = Action(AName)) a->trigger();
  }
  // Puts the focus on a cell of the model.
  void FocusCell(int ARow, int AColumn) {
    // Rows and columns are those of the view's model, so with a search active row 1 is the second
    // row shown; row 0 is the first data row, as the header line is no row.
    QTableView &g = Form.Grid();
    const QModelIndex i = g.model()->index(ARow, AColumn);
    // ClearAndSelect makes the focused cell also the only selected one, so commands reading either
    // the focus or the selection see the same cell.
    g.selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
  }

  TnDlgAnswers Answers;
  TnDlg Dlg;
  TnClipboard Clipboard;
  // Members are built in declaration order and destroyed in reverse, so the tester below gets a
  // model that already exists and goes away before the form does.
  TFormCsvEdit Form;
  // Every test's inserts, moves, removals, pastes and sorts keep the model's
  // promises to its views; a broken one ends the run.
  QAbstractItemModelTester Tester{&Form.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

TEST(FormCsvEdit, LinesComeBackInTheirCommaForm) {
  // Character 11 is the mark a CSV line carries for a line break inside a field; a field holding
  // it is written quoted and stays on its line.
  const QChar vt(11);
  struct TCase {
    const char *Name;
    QStringList In;
    QStringList Out;
  };
  // Semicolon or tab lines are detected and always written with commas; a field holding a comma is
  // quoted on the way out, short rows are padded to the header's width ("1" under three names
  // becomes "1,,"), and a quoted comma in the header does not decide the delimiter.
  const TCase cases[] = {
      {"trailing delimiters dropped", {"Name,Code,", "Ann,A1,", "Bob,B2,"}, {"Name,Code", "Ann,A1", "Bob,B2"}},
      {"quotes and doubled quotes", {"A,B", R"("x,y","say ""hi""")"}, {"A,B", R"("x,y","say ""hi""")"}},
      {"line break mark inside a field",
       {"A,B", QStringLiteral("\"l1%1l2,z\",q").arg(vt)},
       {"A,B", QStringLiteral("\"l1%1l2,z\",q").arg(vt)}},
      {"semicolons detected", {"A;B;C", "1;2;3"}, {"A,B,C", "1,2,3"}},
      {"tabs detected", {"A\tB", "x,y\t2"}, {"A,B", "\"x,y\",2"}},
      {"short rows filled", {"A,B,C", "1"}, {"A,B,C", "1,,"}},
      {"commas inside quotes do not decide", {R"("a,b";c)", "1;2"}, {R"("a,b",c)", "1,2"}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TCsvFixture f;
    f.Form.LoadCSVFromStringList(Lines(c.In));
    EXPECT_EQ(Out(f.Form), c.Out);
    // Loading is not an edit: a freshly loaded table reports no change.
    EXPECT_FALSE(f.Form.IsModified());
  }
  // A line break typed into a cell without a delimiter stays on its line too.
  TCsvFixture f;
  f.Form.LoadCSVFromStringList(Lines({"A,B", "1,2"}));
  // A cell set through the model marks the form modified, and the newline typed into it is written
  // as character 11 inside quotes.
  f.Form.Model().SetCell(0, 1, QStringLiteral("two\nlines"));
  EXPECT_EQ(Out(f.Form), (QStringList{"A,B", QStringLiteral("1,\"two%1lines\"").arg(vt)}));
  EXPECT_TRUE(f.Form.IsModified());
}

TEST(FormCsvEdit, EditedTableGoesBackIntoTheJobsTable) {
  TCsvList csv;
  // The CSV list reads CRLF lines; its saved form is what the editor loads, so this checks the
  // data round trip between the two.
  csv.LoadFromString(QStringLiteral("Firstname,Lastname,Access Code\r\nAnn,Lee,A1\r\nBob,Kim,B2\r\n"));
  TnStringList sl;
  csv.SaveToStringList(sl);
  TCsvFixture f;
  f.Form.LoadCSVFromStringList(sl);

  // Data row 1 is Bob; column 2 is Access Code, the column the rename acts on.
  f.FocusCell(1, 2);
  // The new name is queued before the trigger because the rename prompt takes the next queued
  // input.
  f.Answers.PushInput(QStringLiteral("Code"));
  f.Trigger("ActionRenameColumn");
  // Asked records each prompt as its caption and text joined by a bar.
  EXPECT_EQ(f.Answers.Asked().last(), QStringLiteral("Change field name|Edit field name"));
  // The new row goes in before the focused row, so Bob moves from data row 1 to 2.
  f.Trigger("ActionInsertRow"); // an empty row before Bob

  TnStringList back;
  f.Form.SaveCSVToStringList(back);
  csv.LoadFromStringList(back);
  EXPECT_EQ(csv.IndexOfField(QStringLiteral("Code")), 2);
  EXPECT_EQ(csv.IndexOfField(QStringLiteral("Access Code")), -1);
  // Count holds data rows only: Ann, the new empty row and Bob.
  ASSERT_EQ(csv.Count(), 3);
  // The empty row keeps the full width, one empty field per column.
  EXPECT_EQ(csv.Lines(1), QStringLiteral(",,"));
  EXPECT_EQ(csv.GetValueStr(1, QStringLiteral("Firstname")), QString());
  EXPECT_EQ(csv.GetValueStr(2, QStringLiteral("Code")), QStringLiteral("B2"));
}

TEST(FormCsvEdit, RowAndColumnCommandsKeepTheFocusInTheData) {
  TCsvFixture f;
  f.Form.LoadCSVFromStringList(Lines({"A,B,C", "1,2,3", "4,5,6", "7,8,9"}));
  f.FocusCell(0, 0);
  // Data row 0 has no data row above it, so the table stays as it was.
  f.Trigger("ActionRowUp"); // never into the header
  EXPECT_EQ(Out(f.Form)[1], QStringLiteral("1,2,3"));
  // Row down swaps the focused row with the next one and the focus follows it.
  f.Trigger("ActionRowDown");
  EXPECT_EQ(Out(f.Form), (QStringList{"A,B,C", "4,5,6", "1,2,3", "7,8,9"}));
  EXPECT_EQ(f.Form.Grid().currentIndex().row(), 1); // the focus moved with the row

  f.FocusCell(0, 2);
  // Column 2 is the last of three, so moving right does nothing and the focus stays there for the
  // move left.
  f.Trigger("ActionColumnRight"); // past the last column: nothing
  f.Trigger("ActionColumnLeft");
  EXPECT_EQ(Out(f.Form)[0], QStringLiteral("A,C,B"));
  EXPECT_EQ(f.Form.Grid().currentIndex().column(), 1);

  // The empty column goes in at the focused index 1 and the focus stays at 1, now on the new
  // column; each delete then removes whatever sits at index 1, first the empty column, then C.
  f.Trigger("ActionInsertColumn");
  EXPECT_EQ(Out(f.Form)[0], QStringLiteral("A,,C,B"));
  f.Trigger("ActionDeleteColumn");
  f.Trigger("ActionDeleteColumn");
  EXPECT_EQ(Out(f.Form), (QStringList{"A,B", "4,5", "1,2", "7,8"}));

  f.FocusCell(2, 0);
  // Data row 2 is the last one, 7,8; after its removal the focus moves to row 1, the new last data
  // row.
  f.Trigger("ActionDeleteRow");
  EXPECT_EQ(Out(f.Form).size(), 3);
  EXPECT_EQ(f.Form.Grid().currentIndex().row(), 1); // still on a data row
}

TEST(FormCsvEdit, SortIsNaturalAndStable) {
  TCsvFixture f;
  f.Form.LoadCSVFromStringList(
      Lines({"Name,N", "item10,a", "Item9,b", "item9,c", "apple,d", "Item1,e"}));
  f.FocusCell(0, 0);
  // The order is natural and ignores case: item10 follows item9 because the digits compare as
  // numbers, and Item9,b stays ahead of item9,c, their order before the sort, as the two keys
  // compare equal.
  f.Trigger("ActionSort");
  EXPECT_EQ(Out(f.Form), (QStringList{"Name,N", "apple,d", "Item1,e", "Item9,b", "item9,c", "item10,a"}));
  // The focused cell stays on its record, which moved to the end.
  const QModelIndex current = f.Form.Grid().currentIndex();
  // Row 0 held item10 before the sort; the focus and the single selection follow that record to
  // data row 4.
  EXPECT_EQ(current.row(), 4);
  EXPECT_EQ(current.data().toString(), QStringLiteral("item10"));
  const QModelIndexList selected = f.Form.Grid().selectionModel()->selectedIndexes();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0].data().toString(), QStringLiteral("item10"));
}

TEST(FormCsvEdit, SortKeepsAlbumsAndPeopleTogetherSoTheExportStaysTheSame) {
  QTemporaryDir dir;
  TDemoJob::TOptions options;
  options.GroupPhotoSize = {24, 16};
  options.IndivPhotoSize = {16, 24};
  TMatJob job;
  TJobService::LoadJob(job, TDemoJob::Create(dir.path(), options));
  TJobService::InitLists(job);
  // The combination count of the unsorted demo job, which every sorted version must give again.
  const int combinations = job.Lists.Count();
  ASSERT_GT(combinations, 0);
  TnStringList demo;
  job.CsvList.SaveToStringList(demo);
  const int columns = job.CsvList.FieldCount();
  ASSERT_GE(columns, 8);
  // Sorts a fresh copy of the demo table by each column in turn and loads the result into the job;
  // SplitAlbums must report nothing and the rebuilt lists must keep the count.
  for (int column = 0; column < columns; ++column) {
    SCOPED_TRACE(job.CsvList.HeaderSL()[column].toStdString());
    TCsvFixture f;
    f.Form.LoadCSVFromStringList(demo);
    f.FocusCell(0, column);
    f.Trigger("ActionSort");
    TnStringList sorted;
    f.Form.SaveCSVToStringList(sorted);
    job.CsvList.LoadFromStringList(sorted);
    EXPECT_TRUE(TJobService::SplitAlbums(job.CsvList).isEmpty());
    job.Lists.Init();
    EXPECT_EQ(job.Lists.Count(), combinations);
  }

  // Within an album: a person's photos that follow each other stay one
  // person, sorted among themselves; people go by their first photo.
  TCsvFixture f;
  f.Form.LoadCSVFromStringList(Lines({"album,Type,Access Code,photo", "B,individual,x,p5", "B,individual,x,p1",
                                      "B,individual,y,p3", "A,group,,q9", "A,individual,z,p0"}));
  f.FocusCell(0, 3);
  // Sorting by photo keeps album B ahead of A as in the input; within B, x's photos become p1, p5
  // and x stays ahead of y because p1 comes before y's p3; within A, p0 comes before q9.
  f.Trigger("ActionSort");
  EXPECT_EQ(Out(f.Form), (QStringList{"album,Type,Access Code,photo", "B,individual,x,p1", "B,individual,x,p5",
                                      "B,individual,y,p3", "A,individual,z,p0", "A,group,,q9"}));
}

TEST(FormCsvEdit, HeaderClickSortsWithinAlbumsAndShowsTheDirection) {
  TCsvFixture f;
  f.Form.LoadCSVFromStringList(Lines({"album,Type,Access Code,Name", "B,individual,1,Cleo", "B,individual,2,Abe",
                                      "A,individual,3,Zed", "A,individual,4,Bea"}));
  QHeaderView *header = f.Form.Grid().horizontalHeader();
  // Section -1 means no column carries the indicator yet.
  EXPECT_EQ(header->sortIndicatorSection(), -1) << "a table opens unsorted";
  // Clicks the middle of a header section in the header viewport's coordinates, as a user would.
  const auto clickHeader = [&](int AColumn) {
    const QPoint at(header->sectionViewportPosition(AColumn) + header->sectionSize(AColumn) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  };
  struct TCase {
    Qt::SortOrder Order;
    QStringList Out;
  };
  // Each click on the same column flips the direction, ascending first; rows move only within
  // their album, and B stays ahead of A in every direction.
  const TCase clicks[] = {
      {Qt::AscendingOrder,
       {"album,Type,Access Code,Name", "B,individual,2,Abe", "B,individual,1,Cleo", "A,individual,4,Bea",
        "A,individual,3,Zed"}},
      {Qt::DescendingOrder,
       {"album,Type,Access Code,Name", "B,individual,1,Cleo", "B,individual,2,Abe", "A,individual,3,Zed",
        "A,individual,4,Bea"}},
      {Qt::AscendingOrder,
       {"album,Type,Access Code,Name", "B,individual,2,Abe", "B,individual,1,Cleo", "A,individual,4,Bea",
        "A,individual,3,Zed"}},
  };
  for (const TCase &c : clicks) {
    clickHeader(3);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 3);
    EXPECT_EQ(header->sortIndicatorOrder(), c.Order);
    EXPECT_EQ(Out(f.Form), c.Out);
  }
  // The Sort command sorts ascending and says so in the header.
  f.FocusCell(0, 2);
  // The Sort command acts on the focused column 2 and moves the indicator there, ascending, away
  // from the clicked column 3.
  f.Trigger("ActionSort");
  EXPECT_EQ(header->sortIndicatorSection(), 2);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  EXPECT_EQ(Out(f.Form), (QStringList{"album,Type,Access Code,Name", "B,individual,1,Cleo", "B,individual,2,Abe",
                                      "A,individual,3,Zed", "A,individual,4,Bea"}));
}

TEST(FormCsvEdit, ColumnsFitTheirContentAndTheTableOpensAtItsFirstRow) {
  TCsvFixture f;
  const QString note = QStringLiteral("Retake requested by the parents on Friday");
  QStringList lines{"Id,Note,Huge"};
  // Three hundred rows with a short Id, a sentence-long Note and a 400-character Huge field.
  for (int r = 1; r <= 300; ++r) lines << QStringLiteral("%1,%2,%3").arg(r).arg(note, QString(400, u'w'));
  f.Form.LoadCSVFromStringList(Lines(lines));
  QTableView &g = f.Form.Grid();
  QHeaderView *header = g.horizontalHeader();
  const int noteWidth = g.fontMetrics().horizontalAdvance(note);
  // Widths follow content: Id well under half the note's width, Note at least its width, Huge
  // still narrower than the viewport.
  EXPECT_LT(header->sectionSize(0), noteWidth / 2) << "a short column stays narrow";
  EXPECT_GE(header->sectionSize(1), noteWidth) << "a column is as wide as its text";
  EXPECT_LT(header->sectionSize(2), g.viewport()->width()) << "one long text does not take the whole window";

  // Narrow content: the last column stretches to the window's edge once the
  // view has laid itself out.
  f.Form.LoadCSVFromStringList(Lines({"A,B", "1,2"}));
  // The last column stretches only after the view's deferred layout runs, so the test waits up to
  // two seconds for the header to fill the viewport.
  EXPECT_TRUE(QTest::qWaitFor([&] { return header->length() == g.viewport()->width(); }, 2000))
      << header->length() << " of " << g.viewport()->width();

  // A table opened again starts at its first row, that row current.
  f.Form.LoadCSVFromStringList(Lines(lines));
  // Scrolls to the last row so the reload has to bring the view back; the wait proves the scroll
  // took effect first.
  g.setCurrentIndex(g.model()->index(299, 1));
  g.scrollTo(g.currentIndex());
  ASSERT_TRUE(QTest::qWaitFor([&] { return g.rowAt(0) > 0; }, 2000));
  f.Form.LoadCSVFromStringList(Lines(lines));
  EXPECT_TRUE(QTest::qWaitFor([&] { return g.rowAt(0) == 0; }, 2000)) << g.rowAt(0);
  EXPECT_EQ(g.currentIndex(), g.model()->index(0, 0));
}

TEST(FormCsvEdit, ClipboardActsOnlyOnTheRowsShown) {
  TCsvFixture f;
  f.Form.LoadCSVFromStringList(Lines({"Name,Code", "Bob,B2", "Ann,A1", "Cleo,C3", "Bea,B4", "Dan,D5"}));
  // The search "b" leaves Bob and Bea as rows 0 and 1 of the view.
  f.Form.Layout()->findChild<QLineEdit *>(QStringLiteral("EditSearch"))->setText(QStringLiteral("b"));
  QTableView &g = f.Form.Grid();
  ASSERT_EQ(g.model()->rowCount(), 2); // Bob, Bea
  g.selectionModel()->select(QItemSelection(g.model()->index(0, 0), g.model()->index(1, 1)),
                             QItemSelectionModel::ClearAndSelect);
  f.Trigger("ActionCopy");
  // Copied cells are joined by tabs within a row and by one line break between rows, none after
  // the last.
  EXPECT_EQ(f.Clipboard.AsString(), QStringLiteral("Bob\tB2\nBea\tB4"));
  // Cut empties the selected cells but keeps their rows; Ann and Cleo, hidden between the two, are
  // untouched.
  f.Trigger("ActionCut");
  EXPECT_EQ(Out(f.Form), (QStringList{"Name,Code", ",", "Ann,A1", "Cleo,C3", ",", "Dan,D5"}))
      << "the rows hidden between them keep their cells";

  // Pasting fills the rows shown from the focused one on; lines beyond them
  // become new rows at the end.
  f.Form.Layout()->findChild<QLineEdit *>(QStringLiteral("EditSearch"))->setText(QStringLiteral("a"));
  // Now "a" shows Ann and Dan; the rows emptied by the cut match nothing.
  ASSERT_EQ(g.model()->rowCount(), 2); // Ann, Dan
  f.Clipboard.SetAsString(QStringLiteral("Abe\tA7\nAda\tA8\nAli\tA9"));
  f.FocusCell(0, 0);
  f.Trigger("ActionPaste");
  // Three lines over two shown rows: Abe lands on Ann's row, Ada on Dan's, and Ali becomes a new
  // row at the end; the hidden rows are skipped.
  EXPECT_EQ(Out(f.Form), (QStringList{"Name,Code", ",", "Abe,A7", "Cleo,C3", ",", "Ada,A8", "Ali,A9"}));
}

TEST(FormCsvEdit, ClipboardSpeaksTabSeparatedText) {
  TCsvFixture f;
  f.Form.LoadCSVFromStringList(Lines({"A,B,C", "1,2,3", "4,\"x\ty\",6"}));
  QTableView &g = f.Form.Grid();
  g.selectionModel()->select(QItemSelection(g.model()->index(0, 0), g.model()->index(1, 1)),
                             QItemSelectionModel::ClearAndSelect);
  f.Trigger("ActionCopy");
  // A copied cell holding a tab is quoted so the tab is not read as a cell break.
  EXPECT_EQ(f.Clipboard.AsString(), QStringLiteral("1\t2\n4\t\"x\ty\""));

  // From a spreadsheet: two rows of three, a quoted cell with a tab, pasted
  // at the last row's second cell; the table grows to hold them.
  f.Clipboard.SetAsString(QStringLiteral("p\t\"q\tr\"\ts\r\nt\tu\tv\r\n"));
  f.FocusCell(1, 1);
  f.Trigger("ActionPaste");
  // Three columns pasted from column 1 need a fourth column, added with an empty header, and the
  // second line needs a new row; a tab needs no quoting in the comma form.
  EXPECT_EQ(Out(f.Form), (QStringList{"A,B,C,", "1,2,3,", "4,p,q\tr,s", ",t,u,v"}));

  f.FocusCell(0, 2);
  f.Trigger("ActionCut");
  // Cutting one cell puts its text alone on the clipboard, with no tab or line break, and empties
  // the cell.
  EXPECT_EQ(f.Clipboard.AsString(), QStringLiteral("3"));
  EXPECT_EQ(f.Form.Model().Cell(0, 2), QString());
}

TEST(FormCsvEdit, SearchFiltersRowsAndCommandsHitTheRowShown) {
  TCsvFixture f;
  f.Form.LoadCSVFromStringList(Lines({"Name,Code", "Ann,A1", "Bob,B2", "Cleo,C3", "Bea,B4"}));
  auto *search = f.Form.Layout()->findChild<QLineEdit *>(QStringLiteral("EditSearch"));
  ASSERT_NE(search, nullptr);
  // Key clicks reach the focus widget only in the active window, so the test waits for the form's
  // window to become active.
  f.Form.Layout()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.Form.Layout()));
  QTest::keyClick(&f.Form.Grid(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(search->hasFocus());
  search->setText(QStringLiteral("b"));
  EXPECT_EQ(f.Form.Grid().model()->rowCount(), 2); // Bob, Bea
  // The delete acts on the row the view shows at 1, removing Bea rather than the table's second
  // data row.
  f.FocusCell(1, 0); // Bea, the fourth row of the table
  f.Trigger("ActionDeleteRow");
  EXPECT_EQ(Out(f.Form), (QStringList{"Name,Code", "Ann,A1", "Bob,B2", "Cleo,C3"}));

  // Selecting a row hidden by the search shows it again.
  f.Form.SelectRow(0);
  EXPECT_TRUE(search->text().isEmpty());
  EXPECT_EQ(f.Form.Grid().currentIndex().row(), 0);
  EXPECT_EQ(f.Form.Grid().currentIndex().column(), 0);
  // A row beyond the table leaves the focus where it was.
  f.Form.SelectRow(99); // outside: nothing
  EXPECT_EQ(f.Form.Grid().currentIndex().row(), 0);

  // Arrows move through the grid, Enter edits the cell.
  QTest::keyClick(&f.Form.Grid(), Qt::Key_Down);
  EXPECT_EQ(f.Form.Grid().currentIndex().row(), 1);
  // Return opens the cell editor, a line edit inside the grid's viewport, holding the cell's text.
  QTest::keyClick(&f.Form.Grid(), Qt::Key_Return);
  auto *editor = f.Form.Grid().viewport()->findChild<QLineEdit *>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), QStringLiteral("Bob"));
}

TEST(FormCsvEdit, ModesAndFileCommands) {
  QTemporaryDir dir;
  TCsvFixture f;
  auto *tabs = f.Form.Layout()->findChild<QTabWidget *>(QStringLiteral("TabsCommands"));
  auto *save = f.Form.Layout()->findChild<QToolButton *>(QStringLiteral("ButtonSave"));
  ASSERT_TRUE(tabs && save);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("File and Clipboard"));
  // NoFileMenu renames the first tab and hides Save; NoMenu hides the whole command bar; Full
  // brings Save back.
  f.Form.SetMode(TCsvEditMode::NoFileMenu);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Clipboard"));
  EXPECT_FALSE(save->isVisibleTo(f.Form.Layout()));
  f.Form.SetMode(TCsvEditMode::NoMenu);
  EXPECT_FALSE(f.Form.Layout()->findChild<QWidget *>(QStringLiteral("CommandBar"))->isVisibleTo(f.Form.Layout()));
  f.Form.SetMode(TCsvEditMode::Full);
  EXPECT_TRUE(save->isVisibleTo(f.Form.Layout()));

  // Save waits for a file; Save As writes one; Open reads it back.
  EXPECT_FALSE(f.Action("ActionSave")->isEnabled());
  f.Form.LoadCSVFromStringList(Lines({"A,B", "1,2"}));
  const QString path = dir.filePath(QStringLiteral("t.csv"));
  // The queued path answers the Save As file dialog.
  f.Answers.PushPath(path);
  f.Trigger("ActionSaveAs");
  // The file holds the comma lines with CRLF line ends.
  EXPECT_EQ(testsupport::ReadFileBytes(path), QByteArray("A,B\r\n1,2\r\n"));
  EXPECT_TRUE(f.Action("ActionSave")->isEnabled());
  f.Form.Model().SetCell(0, 0, QStringLiteral("9"));
  EXPECT_TRUE(f.Form.IsModified());
  // Save writes to the file chosen before without asking and clears the modified flag.
  f.Trigger("ActionSave");
  EXPECT_FALSE(f.Form.IsModified());
  // New starts a blank table of two rows and eight columns.
  f.Trigger("ActionNew");
  EXPECT_EQ(f.Form.Model().rowCount(), 2);
  EXPECT_EQ(f.Form.Model().columnCount(), 8);
  f.Answers.PushPath(path);
  f.Trigger("ActionOpen");
  // Open reads the saved file, so the edited 9 shows that Save wrote it.
  EXPECT_EQ(Out(f.Form), (QStringList{"A,B", "9,2"}));

  // Counts the buttons under the command tabs that carry an action; each must speak its action's
  // status tip as its accessible name.
  int buttons = 0;
  for (const QToolButton *b : tabs->findChildren<QToolButton *>())
    if (b->defaultAction()) {
      EXPECT_EQ(b->accessibleName(), b->defaultAction()->statusTip());
      ++buttons;
    }
  EXPECT_EQ(buttons, 17) << "seven file and clipboard commands, ten edit commands";
}
