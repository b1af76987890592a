// The dialog object: message forms, button sets, keys, inputs and their
// results, the colour input, embedding, the allow-close test and the pickers,
// all answered through the answer queue.

#include "TestSupport.h"
#include "ToolObj.nDlg.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Gives each test a fresh TnDlg whose answers come from its own queue. Answers is declared before
// Dlg, so the queue is built first and destroyed last.
struct TDlgFixture {
  TDlgFixture() { Dlg.SetAnswerProvider(Answers.Provider()); }
  TnDlgAnswers Answers;
  TnDlg Dlg;
};

} // namespace

// In a title without separate text, the part before the first bar is the caption and the rest is
// the message, with <BR> in any case turned into a newline. With separate text, the title is the
// caption and the text is kept with its bars. Without a bar, the title becomes the message and the
// caption falls back to DefaultTitleText.
TEST(nDlg, CaptionAndTextForms) {
  struct TCase {
    QString Title, Text, DefaultTitle;
    QString Caption, Message;
  };
  const TCase cases[] = {
      {QStringLiteral("Confirmation|Do you really want to discard changes?"),
       {},
       {},
       QStringLiteral("Confirmation"),
       QStringLiteral("Do you really want to discard changes?")},
      {QStringLiteral("A<BR>B"), {}, {}, {}, QStringLiteral("A\nB")},
      {QStringLiteral("Cap|x|y<br>z"), {}, {}, QStringLiteral("Cap"), QStringLiteral("x|y\nz")},
      {QStringLiteral("Cap"), QStringLiteral("Body|kept"), {}, QStringLiteral("Cap"), QStringLiteral("Body|kept")},
      {QStringLiteral("No bar"), {}, QStringLiteral("Default"), QStringLiteral("Default"), QStringLiteral("No bar")},
  };
  for (const TCase &c : cases) {
    // A new fixture for each case, so DefaultTitleText and queued answers do not carry over.
    TDlgFixture f;
    f.Dlg.DefaultTitleText = c.DefaultTitle;
    QString windowTitle, labelText;
    f.Answers.Push([&](TnDlgPrompt &APrompt) {
      windowTitle = APrompt.Window->windowTitle();
      labelText = APrompt.Dlg->MessageLabel()->text();
    });
    f.Dlg.MsgOK(c.Title, c.Text).Show();
    EXPECT_EQ(f.Dlg.Caption(), c.Caption) << c.Title.toStdString();
    EXPECT_EQ(labelText, c.Message) << c.Title.toStdString();
    // An empty caption shows the application's title.
    EXPECT_EQ(windowTitle, c.Caption.isEmpty() ? QApplication::applicationDisplayName() : c.Caption);
  }
}

// The button sets list their texts in the order the method name gives. Msg alone has none until
// ButtonOK and ButtonCancel add them.
TEST(nDlg, ButtonSetsAndTexts) {
  TDlgFixture f;
  const QStringList cancelOK{QStringLiteral("Cancel"), QStringLiteral("OK")};
  EXPECT_EQ(f.Dlg.MsgCancelOK(QStringLiteral("x")).ButtonTexts(), cancelOK);
  EXPECT_EQ(f.Dlg.MsgOKCancel(QStringLiteral("x")).ButtonTexts(), (QStringList{"OK", "Cancel"}));
  EXPECT_EQ(f.Dlg.MsgYesNo(QStringLiteral("x")).ButtonTexts(), (QStringList{"Yes", "No"}));
  EXPECT_EQ(f.Dlg.MsgNoYes(QStringLiteral("x")).ButtonTexts(), (QStringList{"No", "Yes"}));
  EXPECT_EQ(f.Dlg.MsgClose(QStringLiteral("x")).ButtonTexts(), (QStringList{"Close"}));
  EXPECT_EQ(f.Dlg.Msg(QStringLiteral("x")).ButtonTexts(), QStringList());
  EXPECT_EQ(f.Dlg.Msg(QStringLiteral("x"))
                .ButtonOK(QStringLiteral("Don't discard"))
                .ButtonCancel(QStringLiteral("Discard"))
                .ButtonTexts(),
            (QStringList{"Don't discard", "Discard"}));

  // The comma-separated string replaces OK, Cancel, Yes, No and Close in that order, and CreateDlg
  // gives the copy the same texts.
  TnDlg german(nullptr, QStringLiteral("Okay,Abbrechen,Ja,Nein,Schliessen"));
  EXPECT_EQ(german.MsgYesNo(QStringLiteral("x")).ButtonTexts(), (QStringList{"Ja", "Nein"}));
  EXPECT_EQ(german.MsgCancelOK(QStringLiteral("x")).ButtonTexts(), (QStringList{"Abbrechen", "Okay"}));
  const auto copy = TnDlg::CreateDlg(german);
  EXPECT_EQ(copy->MsgClose(QStringLiteral("x")).ButtonTexts(), (QStringList{"Schliessen"}));
}

// However a question adds its answers, the window shows them in the order a
// standard button box of this platform uses.
TEST(nDlg, ButtonsStandInThePlatformsOrder) {
  // shownOrder sorts the shown buttons by x position within the window. It then closes the dialog
  // with Cancel, or with No for a yes/no set.
  const auto shownOrder = [](const std::function<void(TnDlg &)> &ABuild) {
    TDlgFixture f;
    ABuild(f.Dlg);
    QStringList order;
    f.Answers.Push([&](TnDlgPrompt &APrompt) {
      QList<QAbstractButton *> buttons;
      for (const QString &text : APrompt.Dlg->ButtonTexts()) buttons << APrompt.Dlg->ButtonByText(text);
      std::sort(buttons.begin(), buttons.end(), [&](QAbstractButton *A, QAbstractButton *B) {
        return A->mapTo(APrompt.Window, QPoint()).x() < B->mapTo(APrompt.Window, QPoint()).x();
      });
      for (QAbstractButton *b : buttons) order << b->text();
      APrompt.Dlg->Button(TnModalResult::Cancel) ? APrompt.Dlg->Button(TnModalResult::Cancel)->click()
                                                 : APrompt.Dlg->Button(TnModalResult::No)->click();
    });
    f.Dlg.Show();
    return order;
  };
  // standardOrder shows a real QDialogButtonBox with the same standard buttons, so the platform
  // style decides the reference order.
  const auto standardOrder = [](QDialogButtonBox::StandardButtons AButtons) {
    QDialog window;
    auto *layout = new QVBoxLayout(&window);        // owned by the window
    auto *box = new QDialogButtonBox(AButtons, &window); // owned by the window
    layout->addWidget(box);
    window.show();
    QList<QAbstractButton *> buttons = box->buttons();
    // x() is relative to the box here, which is enough since every button shares it.
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton *A, QAbstractButton *B) { return A->x() < B->x(); });
    QStringList order;
    for (QAbstractButton *b : buttons)
      order << (box->standardButton(b) == QDialogButtonBox::Ok       ? QStringLiteral("OK")
                : box->standardButton(b) == QDialogButtonBox::Cancel ? QStringLiteral("Cancel")
                : box->standardButton(b) == QDialogButtonBox::Yes    ? QStringLiteral("Yes")
                                                                     : QStringLiteral("No"));
    return order;
  };
  const QStringList okCancel = standardOrder(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  const QStringList yesNo = standardOrder(QDialogButtonBox::Yes | QDialogButtonBox::No);
  ASSERT_EQ(okCancel.size(), 2);
  ASSERT_EQ(yesNo.size(), 2);
  // CancelOK and OKCancel must give the same screen order, so the call's name does not fix where
  // the buttons stand.
  EXPECT_EQ(shownOrder([](TnDlg &D) { D.MsgCancelOK(QStringLiteral("Q|x")); }), okCancel);
  EXPECT_EQ(shownOrder([](TnDlg &D) { D.MsgOKCancel(QStringLiteral("Q|x")); }), okCancel);
  EXPECT_EQ(shownOrder([](TnDlg &D) { D.MsgYesNo(QStringLiteral("Q|x")); }), yesNo);
  EXPECT_EQ(shownOrder([](TnDlg &D) { D.MsgNoYes(QStringLiteral("Q|x")); }), yesNo);
}

// Return and Enter confirm, so Show returns true with OK or Yes. Escape cancels, so Show returns
// false with Cancel or No. This holds even when the focus is in the input edit.
TEST(nDlg, EnterConfirmsEscapeCancels) {
  struct TCase {
    const char *Name;
    Qt::Key Key;
    bool WithEdit;
    bool YesNo;
    bool Expected;
    TnModalResult Result;
  };
  const TCase cases[] = {
      {"escape", Qt::Key_Escape, false, false, false, TnModalResult::Cancel},
      {"enter", Qt::Key_Return, false, false, true, TnModalResult::OK},
      {"enter in edit", Qt::Key_Return, true, false, true, TnModalResult::OK},
      {"escape in edit", Qt::Key_Escape, true, false, false, TnModalResult::Cancel},
      {"escape yes/no", Qt::Key_Escape, false, true, false, TnModalResult::No},
      {"enter yes/no", Qt::Key_Enter, false, true, true, TnModalResult::Yes},
  };
  for (const TCase &c : cases) {
    TDlgFixture f;
    f.Answers.Push([&](TnDlgPrompt &APrompt) {
      QWidget *target = APrompt.Window;
      if (c.WithEdit) {
        // The edit has the focus when the dialog opens. End plus typing appends to the preset "pre
        // ", giving "pre typed".
        ASSERT_EQ(APrompt.Window->focusWidget(), APrompt.Dlg->Edit()) << "the edit has the focus";
        target = APrompt.Dlg->Edit();
        target->setFocus();
        QTest::keyClick(target, Qt::Key_End);
        QTest::keyClicks(target, QStringLiteral("typed"));
      }
      QTest::keyClick(target, c.Key);
    });
    if (c.YesNo)
      f.Dlg.MsgYesNo(QStringLiteral("Q|Sure?"));
    else
      f.Dlg.MsgCancelOK(QStringLiteral("Q|Sure?"));
    if (c.WithEdit) f.Dlg.InputEdit(QStringLiteral("pre "));
    EXPECT_EQ(f.Dlg.Show(), c.Expected) << c.Name;
    EXPECT_EQ(f.Dlg.ModalResult(), c.Result) << c.Name;
    if (c.WithEdit) {
      EXPECT_EQ(f.Dlg.ResultStr, QStringLiteral("pre typed")) << c.Name;
    }
    EXPECT_EQ(f.Answers.Unanswered(), 0);
  }
}

// With nothing queued, Show returns false and ModalResult stays None. The question is still
// recorded and counted as unanswered.
TEST(nDlg, UnansweredDialogClosesUnconfirmed) {
  TDlgFixture f;
  EXPECT_FALSE(f.Dlg.MsgCancelOK(QStringLiteral("Confirmation|Go on?")).Show());
  EXPECT_EQ(f.Dlg.ModalResult(), TnModalResult::None);
  EXPECT_EQ(f.Answers.Unanswered(), 1);
  EXPECT_EQ(f.Answers.Asked(), QStringList{QStringLiteral("Confirmation|Go on?")});
}

TEST(nDlg, PasswordAndMemoInputs) {
  TDlgFixture f;
  f.Answers.PushInput(QStringLiteral("secret"));
  // InputPassword switches the edit to password echo, and the queued input becomes ResultStr on
  // OK.
  f.Dlg.MsgCancelOK(QStringLiteral("Login|Password")).InputPassword(QString());
  EXPECT_EQ(f.Dlg.Edit()->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(f.Dlg.Show());
  EXPECT_EQ(f.Dlg.ResultStr, QStringLiteral("secret"));

  // InputMemo turns <BR> into lines, and ResultStr joins the lines with commas. So "a<BR>b" reads
  // back as "a,b" and a typed "x\ny\nz" gives "x,y,z".
  f.Dlg.MsgCancelOK(QStringLiteral("Notes|")).InputMemo(QStringLiteral("a<BR>b"));
  EXPECT_EQ(f.Dlg.Memo()->toPlainText(), QStringLiteral("a\nb"));
  EXPECT_EQ(f.Dlg.ResultStr, QStringLiteral("a,b"));
  // A memo enlarges the content to 560 by 400, compared with the 480 by 200 of a plain message in
  // the size test below.
  EXPECT_EQ(f.Dlg.ContentSize(), QSize(480 + 80, 200 + 200));
  f.Answers.PushInput(QStringLiteral("x\ny\nz"));
  EXPECT_TRUE(f.Dlg.Show());
  EXPECT_EQ(f.Dlg.ResultStr, QStringLiteral("x,y,z"));

  // ReadOnlyText makes the memo read-only, for a dialog that only shows text.
  f.Dlg.MsgOK(QStringLiteral("Log|")).InputMemo(QStringLiteral("fixed")).ReadOnlyText();
  EXPECT_TRUE(f.Dlg.Memo()->isReadOnly());
}

// Screen readers and the desktop tests find the inputs by the question asked.
TEST(nDlg, InputsAreNamedByTheirQuestion) {
  TDlgFixture f;
  struct TCase {
    const char *Title;
    std::function<QWidget *(TnDlg &)> Input;
    const char *Name;
  };
  // An input is named by the message part, with <BR> shown as a space. An empty message falls back
  // to the caption, as "Notes" shows, and a search box is named by its placeholder.
  const TCase cases[] = {
      {"Login|Enter User Name", [](TnDlg &d) { return d.InputEdit(QString()).Edit(); }, "Enter User Name"},
      {"Login|Enter Password", [](TnDlg &d) { return d.InputPassword(QString()).Edit(); }, "Enter Password"},
      {"Log|Saved to<BR>the file", [](TnDlg &d) { return d.InputMemo(QString()).Memo(); }, "Saved to the file"},
      {"Notes|", [](TnDlg &d) { return d.InputMemo(QString()).Memo(); }, "Notes"},
      {"GotPhoto|Select Job", [](TnDlg &d) { return d.InputList(QStringLiteral("a,b")).List(); }, "Select Job"},
      {"Albums|Check albums",
       [](TnDlg &d) { return d.InputList(QStringLiteral("a,b")).ShowSearchBox(QStringLiteral("Search...")).SearchBox(); },
       "Search..."},
  };
  for (const TCase &c : cases) {
    f.Dlg.MsgCancelOK(QString::fromUtf8(c.Title));
    EXPECT_EQ(c.Input(f.Dlg)->accessibleName(), QString::fromUtf8(c.Name)) << c.Title;
  }
  // The next dialog names its own input, not with the last question.
  f.Dlg.MsgCancelOK(QStringLiteral("Login|Enter Password")).InputList(QStringLiteral("x")).ShowSearchBox();
  // Without a placeholder argument, the search box is named "Search" rather than taking the
  // previous name.
  EXPECT_EQ(f.Dlg.List()->accessibleName(), QStringLiteral("Enter Password"));
  EXPECT_EQ(f.Dlg.SearchBox()->accessibleName(), QStringLiteral("Search"));
}

// Typing in the search box selects the first item that contains the text, ignoring case, without
// filtering the list. "BE" selects beta at index 1, "x" gives -1 and "mm" selects Gamma at index
// 2.
TEST(nDlg, ListSearchSelectsFirstMatchIgnoringCase) {
  TDlgFixture f;
  f.Dlg.MsgCancelOK(QStringLiteral("Pick|"))
      .InputList(QStringLiteral("Alpha,beta,Gamma"), 0)
      .ShowSearchBox(QStringLiteral("Search"));
  EXPECT_EQ(f.Dlg.ResultItemIndex(), 0);
  EXPECT_EQ(f.Dlg.SearchBox()->placeholderText(), QStringLiteral("Search"));
  f.Answers.Push([](TnDlgPrompt &APrompt) {
    QLineEdit *search = APrompt.Dlg->SearchBox();
    search->setText(QStringLiteral("BE"));
    EXPECT_EQ(APrompt.Dlg->ResultItemIndex(), 1);
    search->setText(QStringLiteral("x"));
    EXPECT_EQ(APrompt.Dlg->ResultItemIndex(), -1);
    EXPECT_EQ(APrompt.Dlg->List()->count(), 3) << "the list is not filtered";
    search->setText(QStringLiteral("mm"));
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  EXPECT_TRUE(f.Dlg.Show());
  EXPECT_EQ(f.Dlg.ResultItemIndex(), 2);
}

// CheckedItems matches names ignoring case, so "b" checks "B", and results keep list order.
// ResultStringList and ResultStr follow every change, so Invert of {B, c} leaves {a}.
TEST(nDlg, CheckedItemsAndSelectButtons) {
  TDlgFixture f;
  f.Dlg.MsgCancelOK(QStringLiteral("Albums|")).InputList(QStringLiteral("a,B,c")).CheckedItems(QStringLiteral("b,c"));
  EXPECT_EQ(f.Dlg.ResultStringList, (QStringList{"B", "c"}));
  EXPECT_EQ(f.Dlg.ResultStr, QStringLiteral("B,c"));
  f.Answers.Push([](TnDlgPrompt &APrompt) {
    const auto click = [&](const char *AText) {
      const QList<QPushButton *> buttons = APrompt.Window->findChildren<QPushButton *>();
      for (QPushButton *b : buttons)
        if (b->text() == QLatin1String(AText)) b->click();
    };
    click("Invert");
    EXPECT_EQ(APrompt.Dlg->ResultStringList, QStringList{"a"});
    click("All");
    EXPECT_EQ(APrompt.Dlg->ResultStringList, (QStringList{"a", "B", "c"}));
    click("None");
    EXPECT_EQ(APrompt.Dlg->ResultStringList, QStringList());
    EXPECT_TRUE(APrompt.Window->isVisible()) << "select buttons do not close";
    APrompt.Dlg->List()->item(2)->setCheckState(Qt::Checked);
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  EXPECT_TRUE(f.Dlg.Show());
  EXPECT_EQ(f.Dlg.ResultStr, QStringLiteral("c"));
}

// ParseHexColor skips characters that are not hex digits and keeps the low 32 bits. "#zz12" gives
// 0x12, "1 2345 6789" gives 0x23456789 and an empty string gives 0.
TEST(nDlg, ColorInput) {
  EXPECT_EQ(TnDlg::ParseHexColor(QStringLiteral("FF00FF00")), 0xFF00FF00u);
  EXPECT_EQ(TnDlg::ParseHexColor(QString()), 0u);
  EXPECT_EQ(TnDlg::ParseHexColor(QStringLiteral("#zz12")), 0x12u);
  EXPECT_EQ(TnDlg::ParseHexColor(QStringLiteral("1 2345 6789")), 0x23456789u) << "the low 32 bits";
  EXPECT_EQ(TnDlg::PresetColors().size(), 40);

  TDlgFixture f;
  f.Dlg.MsgCancelOK(QStringLiteral("Colour|")).InputColor(0xFF112233u);
  // The edit shows the colour as # followed by eight upper-case hex digits.
  EXPECT_EQ(f.Dlg.ColorEdit()->text(), QStringLiteral("#FF112233"));
  f.Answers.Push([](TnDlgPrompt &APrompt) {
    QLineEdit *edit = APrompt.Dlg->ColorEdit();
    edit->setText(QStringLiteral("FF00FF00"));
    Q_EMIT edit->editingFinished();
    EXPECT_EQ(APrompt.Dlg->ResultColor, 0xFF00FF00u);
    // Clearing the edit parses to 0, and the edit is rewritten as "#00000000".
    edit->clear();
    Q_EMIT edit->editingFinished();
    EXPECT_EQ(APrompt.Dlg->ResultColor, 0u);
    EXPECT_EQ(edit->text(), QStringLiteral("#00000000"));
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  EXPECT_TRUE(f.Dlg.Show());
  EXPECT_EQ(f.Dlg.ResultColor, 0u);
}

// Embed moves the panel into the dialog while it is shown. On close the panel goes back to its
// owner, hidden. The content width is the panel's 300 plus 18.
TEST(nDlg, EmbeddedControlReturnsToItsOwner) {
  TDlgFixture f;
  QWidget owner;
  auto *panel = new QLabel(QStringLiteral("panel"), &owner); // owned by owner
  panel->resize(300, 150);
  f.Dlg.MsgClose(QStringLiteral("Tool|")).Embed(panel, 1, 1, 1, 1).InfoText(QStringLiteral("Info<BR>text"));
  EXPECT_EQ(f.Dlg.ContentSize().width(), 300 + 2 + 16);
  bool inside = false;
  f.Answers.Push([&](TnDlgPrompt &APrompt) {
    inside = APrompt.Window->isAncestorOf(panel) && panel->isVisible();
    // Escape on a dialog with only Close gives ModalResult Close, and Show returns false.
    QTest::keyClick(APrompt.Window, Qt::Key_Escape);
  });
  EXPECT_FALSE(f.Dlg.Show());
  EXPECT_EQ(f.Dlg.ModalResult(), TnModalResult::Close);
  EXPECT_TRUE(inside);
  EXPECT_EQ(panel->parentWidget(), &owner);
  EXPECT_FALSE(panel->isVisible());
  f.Dlg.MsgOK(QStringLiteral("next")); // a new dialog leaves the control alone
  EXPECT_EQ(panel->parentWidget(), &owner);
}

// The AllowClose callback runs on every close attempt, and a false return keeps the window open.
// "Don't close" is Yes, so the nested Show returns true and the callback returns false.
TEST(nDlg, AllowCloseTestCanKeepTheWindowOpen) {
  TDlgFixture f;
  int asked = 0;
  // The test asks a second dialog object, as the designer does.
  f.Dlg.MsgClose(QStringLiteral("ZDesigner|")).AllowClose([&](TnDlg &ADlg) {
    ++asked;
    return TnDlg::CreateDlg(ADlg)
               ->Msg(QStringLiteral("Confirmation|Discard?"))
               .ButtonYes(QStringLiteral("Don't close"))
               .ButtonNo(QStringLiteral("Discard changes"))
               .Show() == false;
  });
  f.Answers.Push([&](TnDlgPrompt &APrompt) {
    // Each answer is pushed just before its Escape, since the nested dialog takes the next queued
    // answer.
    f.Answers.PushResult(TnModalResult::Yes); // "Don't close"
    QTest::keyClick(APrompt.Window, Qt::Key_Escape);
    EXPECT_TRUE(APrompt.Window->isVisible());
    f.Answers.PushResult(TnModalResult::No); // "Discard changes"
    QTest::keyClick(APrompt.Window, Qt::Key_Escape);
    EXPECT_FALSE(APrompt.Window->isVisible());
  });
  EXPECT_FALSE(f.Dlg.Show());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(f.Answers.Asked(), (QStringList{"ZDesigner|", "Confirmation|Discard?", "Confirmation|Discard?"}));
}

TEST(nDlg, EscapeAnswerNamesTheButtonOrDecides) {
  TDlgFixture f;
  // A fixed answer: Escape and the close box give "Don't discard", never the default "Discard".
  f.Dlg.Msg(QStringLiteral("Q|Discard?"))
      .ButtonCancel(QStringLiteral("Discard"))
      .ButtonOK(QStringLiteral("Don't discard"))
      .EscapeAnswer(TnModalResult::OK);
  f.Answers.Push([](TnDlgPrompt &APrompt) { QTest::keyClick(APrompt.Window, Qt::Key_Escape); });
  EXPECT_TRUE(f.Dlg.Show());
  EXPECT_EQ(f.Dlg.ModalResult(), TnModalResult::OK);

  // A deciding answer: None keeps the dialog open, a result closes with it; buttons never ask.
  QList<TnModalResult> decisions{TnModalResult::None, TnModalResult::Cancel};
  int asked = 0;
  const auto decide = [&] {
    ++asked;
    return decisions.takeFirst();
  };
  bool openAfterFirst = false;
  f.Dlg.MsgCancelOK(QStringLiteral("Editor|")).EscapeAnswer(decide);
  f.Answers.Push([&](TnDlgPrompt &APrompt) {
    QTest::keyClick(APrompt.Window, Qt::Key_Escape);
    openAfterFirst = APrompt.Window->isVisible();
    APrompt.Window->close(); // the close box
  });
  EXPECT_FALSE(f.Dlg.Show());
  EXPECT_TRUE(openAfterFirst);
  EXPECT_EQ(f.Dlg.ModalResult(), TnModalResult::Cancel);
  EXPECT_EQ(asked, 2);

  f.Dlg.MsgCancelOK(QStringLiteral("Editor|")).EscapeAnswer(decide);
  // A button result closes the dialog without calling decide, so asked stays at 2.
  f.Answers.PushResult(TnModalResult::OK);
  EXPECT_TRUE(f.Dlg.Show());
  EXPECT_EQ(asked, 2);
  // A new dialog forgets the answer: the default Cancel again.
  f.Dlg.MsgCancelOK(QStringLiteral("Plain|"));
  f.Answers.Push([](TnDlgPrompt &APrompt) { QTest::keyClick(APrompt.Window, Qt::Key_Escape); });
  EXPECT_FALSE(f.Dlg.Show());
  EXPECT_EQ(f.Dlg.ModalResult(), TnModalResult::Cancel);
}

// "name|patterns" pairs become Qt name filters: semicolons in the patterns become spaces and the
// pairs are joined by ";;".
TEST(nDlg, FileAndFolderPickers) {
  EXPECT_EQ(TnDlg::FilterToNameFilters(QStringLiteral("Layout file|*.ZLayout")),
            QStringLiteral("Layout file (*.ZLayout)"));
  EXPECT_EQ(TnDlg::FilterToNameFilters(QStringLiteral("Pictures|*.jpg;*.png|All|*")),
            QStringLiteral("Pictures (*.jpg *.png);;All (*)"));

  TDlgFixture f;
  TnDlgPrompt seen;
  f.Answers.Push([&](TnDlgPrompt &APrompt) {
    seen = APrompt;
    APrompt.Accepted = true;
    APrompt.ResultPath = QStringLiteral("/data/b.ZLayout");
  });
  EXPECT_TRUE(f.Dlg.FileOpen(QStringLiteral("Open layout"), QStringLiteral("a.ZLayout"), QStringLiteral("/data"),
                             QStringLiteral("Layout file|*.ZLayout"), QStringLiteral(".ZLayout")));
  EXPECT_EQ(f.Dlg.ResultStr, QStringLiteral("/data/b.ZLayout"));
  EXPECT_EQ(seen.Kind, TnDlgPromptKind::FileOpen);
  // The relative file name is joined onto the folder to give the initial path.
  EXPECT_EQ(seen.InitialPath, QStringLiteral("/data/a.ZLayout"));
  EXPECT_EQ(seen.Filter, QStringLiteral("Layout file|*.ZLayout"));

  f.Answers.PushPathCancel();
  EXPECT_FALSE(
      f.Dlg.FileSaveAs(QStringLiteral("Save layout"), QStringLiteral("/data/c.ZLayout"), QString(), QString()));
  // After a cancel, ResultStr keeps the preset path.
  EXPECT_EQ(f.Dlg.ResultStr, QStringLiteral("/data/c.ZLayout")) << "the preset after a cancel";

  f.Answers.PushPathCancel();
  EXPECT_FALSE(f.Dlg.DirSelect(QStringLiteral("Folder"), QString(), QStringLiteral("/work/x"), true));
  EXPECT_EQ(f.Dlg.ResultStr, QStringLiteral("/work/x"));
  f.Answers.PushPath(QStringLiteral("/work/y"));
  EXPECT_TRUE(f.Dlg.DirSelect(QStringLiteral("Folder"), QString(), QStringLiteral("/work/x"), true));
  EXPECT_EQ(f.Dlg.ResultStr, QStringLiteral("/work/y"));
}

// The sink shows its message through a dialog of its own, so the open dialog's text and input
// result stay. The recorded prompt has an empty caption before the bar.
TEST(nDlg, MessageSinkUsesADialogOfItsOwn) {
  TDlgFixture f;
  TnDlgMessageSink sink(f.Dlg);
  f.Dlg.MsgCancelOK(QStringLiteral("Open|dialog")).InputEdit(QStringLiteral("kept"));
  f.Answers.PushResult(TnModalResult::OK);
  sink.ShowMessage(TMsgKind::Error, QStringLiteral("Error in TMatJob.SaveToStream"));
  EXPECT_EQ(f.Answers.Asked(), QStringList{QStringLiteral("|Error in TMatJob.SaveToStream")});
  EXPECT_EQ(f.Dlg.Text(), QStringLiteral("dialog"));
  EXPECT_EQ(f.Dlg.ResultStr, QStringLiteral("kept"));
}

// SizeToMainForm(75) sizes the dialog to 75 percent of the main window, 1000 by 600 giving 750 by
// 450, centred over it. AllowResize adds a maximise button.
TEST(nDlg, SizeRequestsFollowTheMainWindow) {
  TDlgFixture f;
  QWidget main;
  main.setGeometry(100, 50, 1000, 600);
  f.Dlg.MainForm = &main;
  QRect shown;
  Qt::WindowFlags flags;
  f.Answers.Push([&](TnDlgPrompt &APrompt) {
    shown = APrompt.Window->geometry();
    flags = APrompt.Window->windowFlags();
  });
  f.Dlg.MsgClose(QStringLiteral("Big|")).SizeToMainForm(75).AllowResize().Show();
  EXPECT_EQ(shown.size(), QSize(750, 450));
  EXPECT_LE((shown.center() - main.geometry().center()).manhattanLength(), 4) << "centred, give or take the frame";
  EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));

  f.Answers.Push([&](TnDlgPrompt &APrompt) {
    shown = APrompt.Window->geometry();
    flags = APrompt.Window->windowFlags();
  });
  f.Dlg.MsgClose(QStringLiteral("Plain|")).Show(); // Msg resets the requests
  // 480 by 200 is the plain size, and no maximise button is shown.
  EXPECT_EQ(shown.size(), QSize(480, 200));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
}
