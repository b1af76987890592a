// The page dialog: what it shows of a page, unit conversion, the orientation
// rules, the placeholder buttons, and what confirming and cancelling write.
// Every dialog is answered through the answer queue with its window open.

#include "Form.DocPage.h"
#include "Obj.DocTree.h"
#include "ToolObj.nDlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The controls of the open dialog, found by their object names.
struct TControls {
  // Each pointer stays null until the constructor's Find call fills it; Complete() reports whether
  // every lookup succeeded.
  QComboBox *Units = nullptr;
  QDoubleSpinBox *Dpi = nullptr;
  QComboBox *Orientation = nullptr;
  QDoubleSpinBox *Width = nullptr;
  QDoubleSpinBox *Height = nullptr;
  QPushButton *Color = nullptr;
  QCheckBox *Realign = nullptr;
  QComboBox *FileExt = nullptr;
  QPlainTextEdit *Notes = nullptr;
  QPlainTextEdit *Placeholders = nullptr;
  QPushButton *Clear = nullptr;
  QPushButton *AddDefaults = nullptr;

  // Each control is looked up by object name anywhere under AWindow. A name that is not found
  // leaves its pointer null and adds a failed expectation carrying that name, so every missing
  // control is reported in one run.
  explicit TControls(const QWidget *AWindow) {
    Find(AWindow, Units, "ComboUnits");
    Find(AWindow, Dpi, "SpinDpi");
    Find(AWindow, Orientation, "ComboOrientation");
    Find(AWindow, Width, "SpinWidth");
    Find(AWindow, Height, "SpinHeight");
    Find(AWindow, Color, "ButtonBackgroundColor");
    Find(AWindow, Realign, "CheckRealign");
    Find(AWindow, FileExt, "ComboFileExt");
    Find(AWindow, Notes, "MemoNotes");
    Find(AWindow, Placeholders, "MemoPlaceholders");
    Find(AWindow, Clear, "ButtonClearPlaceholders");
    Find(AWindow, AddDefaults, "ButtonAddDefaultPlaceholders");
  }
  // True only when all twelve lookups succeeded. Run asserts this before handing the controls to
  // an answer, so no answer dereferences a null control.
  bool Complete() const {
    return Units && Dpi && Orientation && Width && Height && Color && Realign && FileExt && Notes && Placeholders &&
           Clear && AddDefaults;
  }
  // The order here is the tab order that the first test expects, so reordering this list changes
  // what that test checks.
  QList<QWidget *> All() const {
    return {Units, Dpi, Orientation, Width, Height, Color, Realign, FileExt, Notes, Placeholders, Clear, AddDefaults};
  }

  // EXPECT_NE rather than ASSERT_NE lets the remaining lookups still run after one fails.
  template <class T> static void Find(const QWidget *AWindow, T *&AControl, const char *AName) {
    AControl = AWindow->findChild<T *>(QLatin1String(AName));
    EXPECT_NE(AControl, nullptr) << AName;
  }
};

// Selecting all first makes the typed text replace the old value instead of joining it. The value
// then arrives through key events, as it would from a user, rather than through setValue.
void TypeInto(QDoubleSpinBox *ASpin, const QString &AText) {
  ASpin->selectAll();
  QTest::keyClicks(ASpin, AText);
}

class FormDocPage : public ::testing::Test {
protected:
  using TAnswer = std::function<void(TControls &, TnDlgPrompt &)>;

  // The answer provider is installed before any dialog exists, so every prompt is served from the
  // Answers queue. ClearWithNewPage gives the document the page that PageItem reads.
  FormDocPage() {
    StyleDlg.SetAnswerProvider(Answers.Provider());
    Doc.ClearWithNewPage();
  }

  // This is the document's own page item. The dialog edits its copy in Page->DocItem(), and tests
  // compare the two.
  TDocItem &PageItem() { return *Doc.Page()->Data(); }

  // Shows a fresh dialog on the page's settings, answered by AAnswer; the
  // dialog object lives on in Page for the checks that follow.
  bool Run(const TAnswer &AAnswer, bool ARealign = true,
           const QString &ADefaults = TnStringList(TDocTree::DefaultPlaceHolderNames()).CommaText()) {
    // Each call replaces the previous dialog, so every case in a loop starts from a fresh one.
    Page = std::make_unique<TFormDocPage>();
    Page->Init(&Doc, StyleDlg, false);
    // The page is copied into the dialog through its text form. The document's page therefore
    // stays untouched until a test compares it with what the dialog wrote.
    Page->DocItem().SetAsStr(PageItem().AsStr());
    // The pushed answer runs while the dialog is open. The ASSERTs inside the lambda only return
    // from the lambda, skipping AAnswer when the window or a control is missing.
    Answers.Push([AAnswer](TnDlgPrompt &APrompt) {
      ASSERT_NE(APrompt.Window, nullptr);
      TControls controls(APrompt.Window);
      ASSERT_TRUE(controls.Complete());
      AAnswer(controls, APrompt);
    });
    // The tests expect true after OK or Enter, and false after Cancel or when the form was never
    // initialised.
    return Page->ShowDialog(ARealign, ADefaults);
  }

  // This clicks the dialog's own button for the result, the same path a user's click takes.
  static void Click(TnDlgPrompt &APrompt, TnModalResult AResult) { APrompt.Dlg->Button(AResult)->click(); }

  // The page as the document's own helpers would set it.
  void SetPage(TnUnits AUnits, float ADpi, float AWidth, float AHeight) {
    // Sizes are stored in pixels. For example, 2400 x 3000 at 300 DPI is shown as 8 x 10 inches.
    PageItem().Units = AUnits;
    PageItem().DPI = ADpi;
    PageItem().SizeX = AWidth;
    PageItem().SizeY = AHeight;
  }

  // Members are destroyed in reverse order, so Page, which was given Doc and StyleDlg, goes before
  // both of them.
  TnDlgAnswers Answers;
  TnDlg StyleDlg;
  TDocTree Doc;
  std::unique_ptr<TFormDocPage> Page;
};

TEST_F(FormDocPage, ShowsThePageAndTheDocumentsPlaceholders) {
  SetPage(TnUnits::Inch, 300, 2400, 3000);
  PageItem().Fill.Color = 0xFF112233u;
  // The notes are stored as comma text with quoting. They should appear as three lines: "First
  // line", "a, b" and "say "hi"".
  PageItem().Text = QStringLiteral("First line,\"a, b\",\"say \"\"hi\"\"\"");
  PageItem().MiscSettings.SetValueStr(QStringLiteral("OutputFormat"), QStringLiteral(".png"));
  // The second placeholder contains a comma, yet it must still come out as one line.
  Doc.PlaceHolderList.Assign(QStringList{QStringLiteral("Firstname=Ann"), QStringLiteral("Odd, name")});

  bool answered = false;
  // The answer cancels, so ShowDialog returns false.
  EXPECT_FALSE(Run([&](TControls &c, TnDlgPrompt &APrompt) {
    answered = true;
    EXPECT_EQ(APrompt.Window->windowTitle(), QStringLiteral("Document settings"));
    EXPECT_EQ(c.Units->currentText(), QStringLiteral("Inch"));
    EXPECT_EQ(c.Dpi->value(), 300);
    // 2400 px / 300 DPI = 8 inches, and 3000 / 300 = 10.
    EXPECT_DOUBLE_EQ(c.Width->value(), 8);
    EXPECT_DOUBLE_EQ(c.Height->value(), 10);
    EXPECT_EQ(c.Width->decimals(), 2);
    // Width 8 is less than height 10, hence Portrait.
    EXPECT_EQ(c.Orientation->currentText(), QStringLiteral("Portrait"));
    // The colour is shown as '#' followed by the stored value's eight hex digits.
    EXPECT_EQ(c.Color->text(), QStringLiteral("#FF112233"));
    EXPECT_TRUE(c.Realign->isVisible());
    EXPECT_TRUE(c.Realign->isChecked());
    EXPECT_EQ(c.FileExt->currentText(), QStringLiteral(".png"));
    EXPECT_EQ(c.Notes->toPlainText(), QStringLiteral("First line\na, b\nsay \"hi\""));
    EXPECT_EQ(c.Placeholders->toPlainText(), QStringLiteral("Firstname=Ann\nOdd, name"));
    EXPECT_FALSE(c.Clear->isHidden());
    EXPECT_FALSE(c.AddDefaults->isHidden());
    // Every listed control must carry an accessible name.
    for (const QWidget *w : c.All()) EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    EXPECT_EQ(c.Realign->accessibleName(), QStringLiteral("Rescale layers according to the size parameters set above"));
    EXPECT_EQ(c.Width->accessibleName(), QStringLiteral("Width"));
    // Tab walks down the settings, then through notes and placeholders.
    QList<QWidget *> chain;
    QWidget *w = c.Units;
    // The walk starts at Units and keeps each listed control at its first visit. The 200-step
    // bound ends the loop if the focus chain cycles without ever reaching some control.
    for (int step = 0; step < 200 && chain.size() < c.All().size(); ++step, w = w->nextInFocusChain())
      if (c.All().contains(w) && !chain.contains(w)) chain.append(w);
    EXPECT_EQ(chain, c.All());
    Click(APrompt, TnModalResult::Cancel);
  }));
  EXPECT_TRUE(answered);
  // Exactly one prompt was asked, the settings dialog itself.
  EXPECT_EQ(Answers.Asked(), QStringList{QStringLiteral("Document settings|")});
  EXPECT_EQ(Answers.Unanswered(), 0);
}

TEST_F(FormDocPage, FileExtensionFallsBackToJpg) {
  // Only .jpg and .png survive, compared without regard to case. Anything else, including a
  // missing dot or an empty value, is shown as .jpg.
  const struct {
    QString Stored, Shown;
  } cases[] = {
      {QString(), QStringLiteral(".jpg")},
      {QStringLiteral(".jpg"), QStringLiteral(".jpg")},
      {QStringLiteral(".png"), QStringLiteral(".png")},
      {QStringLiteral(".PNG"), QStringLiteral(".png")},
      {QStringLiteral(".gif"), QStringLiteral(".jpg")},
      {QStringLiteral("png"), QStringLiteral(".jpg")},
  };
  for (const auto &c : cases) {
    PageItem().MiscSettings.SetValueStr(QStringLiteral("OutputFormat"), c.Stored);
    QString shown;
    // Each case confirms with OK, so the shown value is also the one that gets written.
    EXPECT_TRUE(Run([&](TControls &ctl, TnDlgPrompt &APrompt) {
      shown = ctl.FileExt->currentText();
      Click(APrompt, TnModalResult::OK);
    }));
    EXPECT_EQ(shown, c.Shown) << c.Stored.toStdString();
    // Confirming writes the shown value back, so an unsupported stored format becomes .jpg.
    EXPECT_EQ(Page->DocItem().MiscSettings.GetValueStr(QStringLiteral("OutputFormat")), c.Shown)
        << c.Stored.toStdString();
  }
}

TEST_F(FormDocPage, UnitChangeConvertsAtTheShownDpi) {
  const struct {
    const char *Name;
    double Dpi; // set before the unit changes; 0 = leave at 300
    QStringList Steps;
    double Width, Height;
    int Decimals;
  } cases[] = {
      {"Inch to MM", 0, {QStringLiteral("MM")}, 203.2, 254.0, 1},
      {"Inch to CM", 0, {QStringLiteral("CM")}, 20.32, 25.4, 2},
      {"Inch to Pixel", 0, {QStringLiteral("Pixel")}, 2400, 3000, 0},
      {"Inch to Pixel at 150 DPI", 150, {QStringLiteral("Pixel")}, 1200, 1500, 0},
      {"Inch to MM and back", 0, {QStringLiteral("MM"), QStringLiteral("Inch")}, 8, 10, 2},
      {"Inch to Pixel to MM at 127 DPI", 127, {QStringLiteral("Pixel"), QStringLiteral("MM")}, 203.2, 254.0, 1},
  };
  for (const auto &c : cases) {
    // The page is reset each time; every case also cancels, so no case sees another's changes.
    SetPage(TnUnits::Inch, 300, 2400, 3000);
    double width = 0, height = 0, widthAfterDpi = 0;
    int decimals = -1;
    EXPECT_FALSE(Run([&](TControls &ctl, TnDlgPrompt &APrompt) {
      if (c.Dpi > 0) ctl.Dpi->setValue(c.Dpi);
      // This is read right after the DPI change and before any unit change: the size must still be
      // 8 inches.
      widthAfterDpi = ctl.Width->value();
      for (const QString &step : c.Steps) ctl.Units->setCurrentText(step);
      width = ctl.Width->value();
      height = ctl.Height->value();
      decimals = ctl.Width->decimals();
      Click(APrompt, TnModalResult::Cancel);
    })) << c.Name;
    EXPECT_DOUBLE_EQ(widthAfterDpi, 8) << c.Name << ": a new DPI alone changes no size";
    // A tolerance absorbs the rounding of the floating-point conversion.
    EXPECT_NEAR(width, c.Width, 1e-9) << c.Name;
    EXPECT_NEAR(height, c.Height, 1e-9) << c.Name;
    EXPECT_EQ(decimals, c.Decimals) << c.Name;
  }
}

TEST_F(FormDocPage, OrientationFollowsTheSizeAndSwapsIt) {
  SetPage(TnUnits::Inch, 300, 2400, 3000);
  struct TState {
    double Width, Height;
    QString Orientation;
  };
  QList<TState> states;
  // A width greater than the height shows Landscape, a smaller one Portrait, and a square page
  // shows Landscape. Choosing the other orientation swaps width and height.
  EXPECT_TRUE(Run([&](TControls &c, TnDlgPrompt &APrompt) {
    auto record = [&] { states.append({c.Width->value(), c.Height->value(), c.Orientation->currentText()}); };
    c.Orientation->setCurrentText(QStringLiteral("Landscape"));
    record();
    c.Orientation->setCurrentText(QStringLiteral("Portrait"));
    record();
    // Typing 12 over the width gives 12 x 10, which is wider than tall, so the orientation
    // switches to Landscape without a swap.
    TypeInto(c.Width, QStringLiteral("12"));
    record();
    TypeInto(c.Width, QStringLiteral("5"));
    record();
    c.Width->setValue(10);
    record();
    c.Orientation->setCurrentText(QStringLiteral("Portrait")); // a square page stays square
    record();
    // Height 4 under width 10 stays Landscape.
    c.Height->setValue(4);
    record();
    Click(APrompt, TnModalResult::OK);
  }));
  const QList<TState> expected = {
      {10, 8, QStringLiteral("Landscape")}, {8, 10, QStringLiteral("Portrait")},  {12, 10, QStringLiteral("Landscape")},
      {5, 10, QStringLiteral("Portrait")},  {10, 10, QStringLiteral("Landscape")}, {10, 10, QStringLiteral("Portrait")},
      {10, 4, QStringLiteral("Landscape")},
  };
  ASSERT_EQ(states.size(), expected.size());
  for (qsizetype i = 0; i < states.size(); ++i) {
    EXPECT_DOUBLE_EQ(states[i].Width, expected[i].Width) << "step " << i;
    EXPECT_DOUBLE_EQ(states[i].Height, expected[i].Height) << "step " << i;
    EXPECT_EQ(states[i].Orientation, expected[i].Orientation) << "step " << i;
  }
  // The final 10 x 4 inches at 300 DPI is written as 3000 x 1200 px.
  EXPECT_EQ(Page->DocItem().SizeX, 3000);
  EXPECT_EQ(Page->DocItem().SizeY, 1200);
}

TEST_F(FormDocPage, PlaceholderButtonsAddMissingDefaultsOnceAndClear) {
  const QStringList defaults = TDocTree::DefaultPlaceHolderNames();
  QStringList afterAdding, afterSecondAdd;
  QString afterClear = QStringLiteral("not read");
  EXPECT_TRUE(Run([&](TControls &c, TnDlgPrompt &APrompt) {
    // Names are matched case-insensitively on the part before '=', so "firstname=Ann", "Lastname"
    // and "City=" already count as present.
    c.Placeholders->setPlainText(QStringLiteral("firstname=Ann\nCustom\nLastname\nCity="));
    c.AddDefaults->click();
    afterAdding = c.Placeholders->toPlainText().split(u'\n');
    c.AddDefaults->click();
    afterSecondAdd = c.Placeholders->toPlainText().split(u'\n');
    c.Clear->click();
    afterClear = c.Placeholders->toPlainText();
    Click(APrompt, TnModalResult::OK);
  }));
  // Existing lines keep their text and order at the top; defaults are only appended after them.
  EXPECT_EQ(afterAdding.mid(0, 4), (QStringList{QStringLiteral("firstname=Ann"), QStringLiteral("Custom"),
                                                QStringLiteral("Lastname"), QStringLiteral("City=")}));
  // Every default name is present once, alone or with a value; the ones
  // already there are not added again.
  for (const QString &name : defaults) {
    const qsizetype count = std::count_if(afterAdding.cbegin(), afterAdding.cend(), [&](const QString &ALine) {
      return ALine.section(u'=', 0, 0).compare(name, Qt::CaseInsensitive) == 0;
    });
    EXPECT_EQ(count, 1) << name.toStdString();
  }
  // Three defaults are already there, so only the remaining defaults.size() - 3 are appended.
  EXPECT_EQ(afterAdding.size(), 4 + defaults.size() - 3);
  EXPECT_EQ(afterAdding.last(), QStringLiteral("State"));
  // A second click finds every default present and adds nothing.
  EXPECT_EQ(afterSecondAdd, afterAdding);
  EXPECT_EQ(afterClear, QString());
  // OK writes the cleared list into the document itself, not just into the dialog.
  EXPECT_TRUE(Doc.PlaceHolderList.IsEmpty()) << "the cleared list is written";
}

TEST_F(FormDocPage, CheckBoxAndPlaceholderButtonsOnlyWhenAsked) {
  bool realignShown = true, clearShown = true, addShown = true;
  // With ARealign false and an empty defaults string, the rescale box and both placeholder buttons
  // are hidden, while the file format stays visible.
  EXPECT_FALSE(Run(
      [&](TControls &c, TnDlgPrompt &APrompt) {
        realignShown = c.Realign->isVisible();
        // isVisibleTo checks visibility relative to the window, so the result does not depend on
        // how the window itself is shown.
        clearShown = c.Clear->isVisibleTo(APrompt.Window);
        addShown = c.AddDefaults->isVisibleTo(APrompt.Window);
        EXPECT_TRUE(c.FileExt->isVisible());
        Click(APrompt, TnModalResult::Cancel);
      },
      false, QString()));
  EXPECT_FALSE(realignShown);
  EXPECT_FALSE(clearShown);
  EXPECT_FALSE(addShown);
}

TEST_F(FormDocPage, EnterConfirmsAndWritesPageAndDocument) {
  SetPage(TnUnits::Inch, 300, 2400, 3000);
  EXPECT_TRUE(Run([&](TControls &c, TnDlgPrompt &APrompt) {
    c.Units->setCurrentText(QStringLiteral("MM"));
    // The DPI box keeps whole numbers, so 254.4 is stored as 254.
    c.Dpi->setValue(254.4); // whole numbers only
    TypeInto(c.Width, QStringLiteral("100"));
    // The decimal point comes from the current locale, so the typed 150.5 parses under any locale
    // setting.
    TypeInto(c.Height, QStringLiteral("150") + QLocale().decimalPoint() + u'5');
    c.Notes->setPlainText(QStringLiteral("Hello\nWorld, again"));
    c.Placeholders->setPlainText(QStringLiteral("Name=Ann \"Nan\"\nCity"));
    c.FileExt->setCurrentText(QStringLiteral(".png"));
    c.Realign->setChecked(false);
    // The colour comes from a dialog of its own.
    Answers.Push([](TnDlgPrompt &AColorPrompt) {
      QLineEdit *edit = AColorPrompt.Dlg->ColorEdit();
      ASSERT_NE(edit, nullptr);
      edit->setText(QStringLiteral("FF00FF00"));
      // Emitting editingFinished makes the dialog take the typed text as if the user had left the
      // field.
      Q_EMIT edit->editingFinished();
      AColorPrompt.Dlg->Button(TnModalResult::OK)->click();
    });
    c.Color->click();
    EXPECT_EQ(c.Color->text(), QStringLiteral("#FF00FF00"));
    // Return in the DPI box confirms the dialog, so Run returns true.
    QTest::keyClick(c.Dpi, Qt::Key_Return);
    EXPECT_FALSE(APrompt.Window->isVisible()) << "Enter closed the dialog";
  }));
  const TDocItem &item = Page->DocItem();
  EXPECT_EQ(item.Units, TnUnits::MM);
  EXPECT_EQ(item.DPI, 254);
  // 100 mm / 25.4 × 254 = 1000 px, and 150.5 mm gives 1505 px.
  EXPECT_EQ(item.SizeX, 1000); // 100 mm at 254 DPI
  EXPECT_EQ(item.SizeY, 1505);
  EXPECT_EQ(item.Fill.Color, 0xFF00FF00u);
  // The note lines are joined as comma text, and the line containing a comma is quoted.
  EXPECT_EQ(item.Text, QStringLiteral("Hello,\"World, again\""));
  EXPECT_EQ(item.MiscSettings.GetValueStr(QStringLiteral("OutputFormat")), QStringLiteral(".png"));
  EXPECT_FALSE(Page->RealignControls());
  EXPECT_EQ(Doc.PlaceHolderList.Lines(), (QStringList{QStringLiteral("Name=Ann \"Nan\""), QStringLiteral("City")}));
  EXPECT_EQ(Answers.Asked(), (QStringList{QStringLiteral("Document settings|"), QStringLiteral("Background color|")}));
  // Both queued answers were consumed.
  EXPECT_EQ(Answers.Pending(), 0);

  // Read back into the page, the text form keeps all of it.
  PageItem().SetAsStr(item.AsStr());
  EXPECT_EQ(PageItem().SizeY, 1505);
  EXPECT_EQ(PageItem().Units, TnUnits::MM);
}

TEST_F(FormDocPage, ConfirmingUnchangedKeepsThePixelSizeInEveryUnit) {
  // For example, in MM 2400 px at 300 DPI shows as 203.2, and 203.2 / 25.4 × 300 returns exactly
  // 2400. No unit may drift when confirmed unchanged.
  for (const TnUnits units : {TnUnits::Pixel, TnUnits::Inch, TnUnits::CM, TnUnits::MM}) {
    SetPage(units, 300, 2400, 3000);
    EXPECT_TRUE(Run([&](TControls &, TnDlgPrompt &APrompt) { Click(APrompt, TnModalResult::OK); }));
    EXPECT_EQ(Page->DocItem().SizeX, 2400) << int(units);
    EXPECT_EQ(Page->DocItem().SizeY, 3000) << int(units);
    EXPECT_EQ(Page->DocItem().Units, units);
  }
}

TEST_F(FormDocPage, CancelChangesNothing) {
  SetPage(TnUnits::Inch, 300, 2400, 3000);
  PageItem().Text = QStringLiteral("Note");
  const QStringList placeholders = Doc.PlaceHolderList.Lines();
  QString colorAfterCancel;
  EXPECT_FALSE(Run([&](TControls &c, TnDlgPrompt &APrompt) {
    // A cancelled colour dialog keeps the colour.
    Answers.Push([](TnDlgPrompt &AColorPrompt) {
      // Text is entered and then cancelled, so the button must keep the new page's colour.
      AColorPrompt.Dlg->ColorEdit()->setText(QStringLiteral("FF0000FF"));
      Q_EMIT AColorPrompt.Dlg->ColorEdit()->editingFinished();
      AColorPrompt.Dlg->Button(TnModalResult::Cancel)->click();
    });
    c.Color->click();
    colorAfterCancel = c.Color->text();
    c.Units->setCurrentText(QStringLiteral("CM"));
    c.Dpi->setValue(600);
    c.Width->setValue(30);
    c.Orientation->setCurrentText(QStringLiteral("Landscape"));
    c.Notes->setPlainText(QStringLiteral("Changed"));
    c.Placeholders->clear();
    c.FileExt->setCurrentText(QStringLiteral(".png"));
    Click(APrompt, TnModalResult::Cancel);
  }));
  EXPECT_EQ(colorAfterCancel, QStringLiteral("#FFFFFFFF"));
  // Equal text forms mean the dialog's copy is still the unchanged page.
  EXPECT_EQ(Page->DocItem().AsStr(), PageItem().AsStr());
  EXPECT_EQ(Doc.PlaceHolderList.Lines(), placeholders);
}

TEST_F(FormDocPage, BackgroundFollowsTheMode) {
  for (const bool dark : {true, false}) {
    TFormDocPage page;
    page.Init(&Doc, StyleDlg, dark);
    // Dark and light mode each give the layout form its own filled window colour.
    EXPECT_TRUE(page.LayoutForm()->autoFillBackground());
    EXPECT_EQ(page.LayoutForm()->palette().color(QPalette::Window).rgba(), dark ? 0xFF3B3B3Bu : 0xFFFFFFFFu) << dark;
  }
}

TEST_F(FormDocPage, NotInitialisedShowsNothing) {
  TFormDocPage page;
  // Without Init, ShowDialog returns false and asks no prompt at all.
  EXPECT_FALSE(page.ShowDialog(true, QString()));
  EXPECT_TRUE(Answers.Asked().isEmpty());
}

} // namespace
