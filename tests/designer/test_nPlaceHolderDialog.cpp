// The placeholder picker: one choice per list entry (names with commas and
// quotes included), no preselection, the chosen name in brackets on OK and
// nothing otherwise, and the button style of the dark mode.

#include "Obj.DocTree.h"
#include "ToolObj.nDlg.h"
#include "ToolObj.nPlaceHolderDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Routes every prompt of StyleDlg through Answers, so each dialog is answered by the next pushed
// answer instead of waiting. The list mixes name=value entries, bare names, commas, quotes and a
// value that holds a further '='.
struct TPickerFixture {
  TPickerFixture() {
    StyleDlg.SetAnswerProvider(Answers.Provider());
    Doc.PlaceHolderList.Assign(QStringList{
        QStringLiteral("Firstname=Ann"), QStringLiteral("Lastname"), QStringLiteral("Odd, name"),
        QStringLiteral("Say \"hi\"=x"), QStringLiteral("Access Code="), QStringLiteral("\"quoted\""),
        QStringLiteral("Formula=a=b")});
  }
  TnDlgAnswers Answers;
  TnDlg StyleDlg;
  TDocTree Doc;
};

// The name of each entry, cut before its first '=': "Formula=a=b" gives "Formula", while a bare
// name or a quoted name stays whole and keeps its quotes.
const QStringList kChoices = {QStringLiteral("Firstname"),  QStringLiteral("Lastname"),
                              QStringLiteral("Odd, name"),  QStringLiteral("Say \"hi\""),
                              QStringLiteral("Access Code"), QStringLiteral("\"quoted\""),
                              QStringLiteral("Formula")};

// Collects the text of every row, hidden or not, in list order.
QStringList ListTexts(const QListWidget *AList) {
  QStringList texts;
  for (int i = 0; i < AList->count(); ++i) texts.append(AList->item(i)->text());
  return texts;
}

// One dialog per row. The answer records what the dialog shows, then picks the row and clicks OK;
// the result must be that name in square brackets.
TEST(nPlaceHolderDialog, EveryEntryIsOneChoiceAndOkReturnsItInBrackets) {
  TPickerFixture f;
  EXPECT_EQ(PlaceHolderChoices(f.Doc.PlaceHolderList), kChoices);
  for (int row = 0; row < kChoices.size(); ++row) {
    QStringList shown, buttons;
    // The sentinels differ from the expected values, so an answer that never ran would fail these
    // checks.
    int preselected = -2;
    qsizetype selectedCount = -1;
    f.Answers.Push([&](TnDlgPrompt &APrompt) {
      QListWidget *list = APrompt.Dlg->List();
      ASSERT_NE(list, nullptr);
      shown = ListTexts(list);
      selectedCount = list->selectedItems().size();
      preselected = APrompt.Dlg->ResultItemIndex();
      buttons = APrompt.Dlg->ButtonTexts();
      list->setCurrentRow(row);
      APrompt.Dlg->Button(TnModalResult::OK)->click();
    });
    EXPECT_EQ(ShowPlaceHolderDialog(f.Doc, f.StyleDlg, false), u'[' + kChoices[row] + u']');
    EXPECT_EQ(shown, kChoices);
    EXPECT_EQ(selectedCount, 0) << "nothing is preselected";
    EXPECT_EQ(preselected, -1);
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("OK")}));
  }
  // One prompt per dialog; Asked keeps each prompt's text in order.
  EXPECT_EQ(f.Answers.Asked().size(), kChoices.size());
  EXPECT_EQ(f.Answers.Asked().first(), QStringLiteral("Insert field|Select field from list"));
}

// Cancel returns empty even with a row picked, OK with no row picked returns empty, and a document
// without placeholders shows an empty list.
TEST(nPlaceHolderDialog, CancelOrNoChoiceReturnsEmpty) {
  TPickerFixture f;
  f.Answers.Push([](TnDlgPrompt &APrompt) {
    APrompt.Dlg->List()->setCurrentRow(1);
    APrompt.Dlg->Button(TnModalResult::Cancel)->click();
  });
  EXPECT_EQ(ShowPlaceHolderDialog(f.Doc, f.StyleDlg, false), QString());
  f.Answers.PushResult(TnModalResult::OK); // OK without a choice
  EXPECT_EQ(ShowPlaceHolderDialog(f.Doc, f.StyleDlg, false), QString());

  TDocTree empty; // no placeholders at all: an empty list, nothing to insert
  f.Answers.Push([](TnDlgPrompt &APrompt) {
    EXPECT_EQ(APrompt.Dlg->List()->count(), 0);
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  EXPECT_EQ(ShowPlaceHolderDialog(empty, f.StyleDlg, false), QString());
  // Every pushed answer was used, so none leaks into a later dialog.
  EXPECT_EQ(f.Answers.Unanswered(), 0);
}

// With dark mode on, both buttons carry ButtonStyleLookup as their object name; with it off, the
// name stays empty. The "unset" start values show whether the answer ran at all.
TEST(nPlaceHolderDialog, TintedButtonsOnlyInDarkMode) {
  TPickerFixture f;
  f.StyleDlg.ButtonStyleLookup = QStringLiteral("tintedbutton");
  for (const bool dark : {true, false}) {
    QString okStyle = QStringLiteral("unset"), cancelStyle = QStringLiteral("unset");
    f.Answers.Push([&](TnDlgPrompt &APrompt) {
      okStyle = APrompt.Dlg->Button(TnModalResult::OK)->objectName();
      cancelStyle = APrompt.Dlg->Button(TnModalResult::Cancel)->objectName();
      APrompt.Dlg->Button(TnModalResult::Cancel)->click();
    });
    ShowPlaceHolderDialog(f.Doc, f.StyleDlg, dark);
    const QString expected = dark ? QStringLiteral("tintedbutton") : QString();
    EXPECT_EQ(okStyle, expected) << dark;
    EXPECT_EQ(cancelStyle, expected) << dark;
  }
}

TEST(nPlaceHolderDialog, SearchKeepsTheMatchesAndKeysOrDoubleClickTakeOne) {
  struct TCase {
    TPlaceHolderUse Use;
    const char *Typed;
    int Downs;          // arrow presses after typing
    int DoubleClickRow; // a row of the shown ones double clicked instead of Enter; -1: Enter
    QStringList Shown;
    QString Result;
  };
  // The full list shown for photo use with nothing typed, in this order.
  const QStringList photoAll = {"IndivPhotoLoop", "GroupPhotoLoop", "IndivPhoto1", "IndivPhoto2", "IndivPhoto3",
                                "IndivPhoto4",    "IndivPhoto5",    "IndivPhoto6", "IndivPhoto7", "IndivPhoto8",
                                "IndivPhoto9",    "GroupPhoto1",    "GroupPhoto2", "GroupPhoto3", "GroupPhoto4"};
  const TCase cases[] = {
      {TPlaceHolderUse::Text, "NAME", 1, -1, {"Firstname", "Lastname"}, "[Lastname]"},
      {TPlaceHolderUse::Text, "cit", 0, -1, {"City"}, "[City]"},
      {TPlaceHolderUse::Text, "photo", 0, -1, {"Photo"}, "[Photo]"}, // the photo's name is text
      {TPlaceHolderUse::Photo, "", 0, 3, photoAll, "[IndivPhoto2]"},
      {TPlaceHolderUse::Photo, "group", 0, 1, {"GroupPhotoLoop", "GroupPhoto1", "GroupPhoto2", "GroupPhoto3",
                                                "GroupPhoto4"}, "[GroupPhoto1]"},
      {TPlaceHolderUse::Text, "zzz", 1, -1, {}, ""},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Typed);
    TPickerFixture f;
    f.Doc.PlaceHolderList.Assign(TDocTree::DefaultPlaceHolderNames());
    QStringList shown;
    bool searchFocused = false;
    f.Answers.Push([&](TnDlgPrompt &APrompt) {
      // Lets queued events run before the focus and the rows are read.
      QApplication::processEvents();
      QLineEdit *search = APrompt.Dlg->SearchBox();
      QListWidget *list = APrompt.Dlg->List();
      ASSERT_TRUE(search && list);
      searchFocused = APrompt.Window->focusWidget() == search;
      QTest::keyClicks(search, QLatin1String(c.Typed));
      for (int i = 0; i < c.Downs; ++i) QTest::keyClick(search, Qt::Key_Down);
      std::vector<QListWidgetItem *> visible;
      // Searching hides rows rather than removing them, so only the rows that are not hidden count
      // as shown.
      for (int i = 0; i < list->count(); ++i)
        if (!list->item(i)->isHidden()) {
          visible.push_back(list->item(i));
          shown << list->item(i)->text();
        }
      if (c.DoubleClickRow < 0) {
        QTest::keyClick(search, Qt::Key_Return);
        return;
      }
      ASSERT_LT(size_t(c.DoubleClickRow), visible.size());
      // DoubleClickRow counts among the visible rows only; the click at the row's centre comes
      // before the double click.
      const QPoint at = list->visualItemRect(visible[size_t(c.DoubleClickRow)]).center();
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    });
    EXPECT_EQ(ShowPlaceHolderDialog(f.Doc, f.StyleDlg, false, c.Use), c.Result);
    EXPECT_EQ(shown, c.Shown);
    EXPECT_TRUE(searchFocused);
  }
}

} // namespace
