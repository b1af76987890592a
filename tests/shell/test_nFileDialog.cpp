// The new / open / save-as workflow with its recent-files list.

#include "TestSupport.h"
#include "ToolObj.nFileDialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::WriteFileBytes;

namespace {

// Answers queues scripted replies, and Dlg hands each question to them instead of showing a
// window. InitFileDialogs sets the picker captions, the folder name, the filter description and
// the extension, and InitButtons gives Files the buttons whose enabled state it keeps.
struct TFileDialogFixture {
  TFileDialogFixture() {
    Dlg.SetAnswerProvider(Answers.Provider());
    Files.InitStyle(Dlg);
    Files.InitFileDialogs(QStringLiteral("Open layout"), QStringLiteral("Save layout"), QStringLiteral("ZLayout"),
                          QStringLiteral("Layout file"), QStringLiteral(".ZLayout"));
    Files.InitButtons(&New, &Open, &OpenMru, &Save, &SaveAs);
  }
  // Writes a small real file in the temporary folder, so the file-exists checks on recent entries
  // find it.
  QString File(const char *AName) {
    const QString path = Dir.filePath(QLatin1String(AName));
    WriteFileBytes(path, "layout");
    return path;
  }

  // Members are built in declaration order, so Dlg exists before Files uses it in the constructor,
  // and Files is destroyed first.
  QTemporaryDir Dir;
  TnDlgAnswers Answers;
  TnDlg Dlg;
  QPushButton New, Open, OpenMru, Save, SaveAs;
  TnFileDialog Files;
};

} // namespace

TEST(nFileDialog, PickersGetTitleFolderAndFilter) {
  TFileDialogFixture f;
  // The filter joins the description and a pattern made from the extension with "|": "Layout file"
  // + "|" + "*.ZLayout".
  EXPECT_EQ(f.Files.Filter(), QStringLiteral("Layout file|*.ZLayout"));
  EXPECT_TRUE(f.Files.InitialDir().endsWith(QStringLiteral("/ZLayout/")));
  TnDlgPrompt seen;
  // A pushed handler sees the whole prompt before answering. Here it copies the prompt for the
  // checks below and accepts a path.
  f.Answers.Push([&](TnDlgPrompt &APrompt) {
    seen = APrompt;
    APrompt.Accepted = true;
    APrompt.ResultPath = QStringLiteral("/x/Card.ZLayout");
  });
  EXPECT_TRUE(f.Files.Open());
  EXPECT_EQ(seen.Caption, QStringLiteral("Open layout"));
  EXPECT_EQ(seen.Filter, QStringLiteral("Layout file|*.ZLayout"));
  EXPECT_EQ(seen.DefaultExt, QStringLiteral(".ZLayout"));
  EXPECT_EQ(f.Files.OpenFilename(), QStringLiteral("/x/Card.ZLayout"));
  // After Open, the save name follows the opened file too.
  EXPECT_EQ(f.Files.SaveFilename(), QStringLiteral("/x/Card.ZLayout"));
  EXPECT_EQ(f.Files.OpenFilenameNoPath(), QStringLiteral("Card.ZLayout"));
  EXPECT_EQ(f.Files.Mru().DataList(), QStringList{QStringLiteral("/x/Card.ZLayout")});

  // PushPath answers the next picker with a path. Asked records each question as "caption|text",
  // and a save picker has no text after the bar.
  f.Answers.PushPath(QStringLiteral("/y/Copy.ZLayout"));
  EXPECT_TRUE(f.Files.SaveAs());
  EXPECT_EQ(f.Answers.Asked().last(), QStringLiteral("Save layout|"));
  // The recent list keeps the newest path first.
  EXPECT_EQ(f.Files.Mru().DataList(), (QStringList{"/y/Copy.ZLayout", "/x/Card.ZLayout"}));

  // A cancelled save reports false and keeps the previous save name.
  f.Answers.PushPathCancel();
  EXPECT_FALSE(f.Files.SaveAs());
  EXPECT_EQ(f.Files.SaveFilename(), QStringLiteral("/y/Copy.ZLayout"));
}

TEST(nFileDialog, ChangesAreDiscardedOnlyAfterConfirmation) {
  TFileDialogFixture f;
  f.Files.AddToMru(QStringLiteral("/x/A.ZLayout"));
  // Makes /x/A.ZLayout the open file with no question asked, so the later checks have a name to
  // keep or clear.
  f.Files.OpenSelectedMru();
  f.Files.SetIsModified(true);
  EXPECT_TRUE(f.Save.isEnabled());

  // The confirmation's OK button means "Don't discard", so Open stops.
  f.Answers.PushResult(TnModalResult::OK); // "Don't discard"
  EXPECT_FALSE(f.Files.Open());
  EXPECT_EQ(f.Answers.Asked().last(),
            QStringLiteral("Confirmation|Some changes are not saved. Do you really want to discard changes?"));
  // The confirmation uses its own buttons and leaves none behind on the shared dialog.
  EXPECT_EQ(f.Dlg.ButtonTexts(), QStringList()) << "the global dialog is left alone";

  // New asks two questions: whether to start a new file, then whether to discard. Only Cancel, the
  // "Discard" button, counts as discarding, and the close box does not.
  f.Answers.PushResult(TnModalResult::Yes);   // start new
  f.Answers.PushResult(TnModalResult::Close); // the close box: not a discard
  EXPECT_FALSE(f.Files.New());
  EXPECT_EQ(f.Files.OpenFilename(), QStringLiteral("/x/A.ZLayout"));

  f.Answers.PushResult(TnModalResult::Yes);
  f.Answers.PushResult(TnModalResult::Cancel); // "Discard"
  EXPECT_TRUE(f.Files.New());
  EXPECT_EQ(f.Files.OpenFilename(), QString());
  EXPECT_FALSE(f.Save.isEnabled()) << "no file name";
  // Every queued reply was consumed, which proves both questions were asked.
  EXPECT_EQ(f.Answers.Unanswered(), 0);

  // Without changes there is no discard question, so the single No answer decides and New stops.
  f.Files.SetIsModified(false);
  f.Answers.PushResult(TnModalResult::No);
  EXPECT_FALSE(f.Files.New());
}

TEST(nFileDialog, RecentListDialogAndMissingFiles) {
  TFileDialogFixture f;
  const QString a = f.File("A.ZLayout");
  const QString b = f.File("B.ZLayout");
  f.Files.AddToMru(a);
  f.Files.AddToMru(b);
  // The newest entry, b, is selected and exists on disk, so the open-recent button is enabled and
  // the label shows its path.
  EXPECT_TRUE(f.OpenMru.isEnabled()) << "the top entry is selected and exists";
  EXPECT_EQ(f.Files.LabelMru()->text(), b);

  f.Answers.Push([](TnDlgPrompt &APrompt) {
    auto *list = APrompt.Window->findChild<QListWidget *>(QStringLiteral("ListBoxMru"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 2);
    // Entries appear as bare names without folder or extension, with the newest first.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("B"));
    list->setCurrentRow(1);
    QCoreApplication::processEvents(); // the selection is handled after the list's event
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  // Row 1 is a. Confirming opens it and moves it back to the front of the list.
  EXPECT_EQ(f.Files.ShowMruDialog(), a);
  EXPECT_EQ(f.Files.OpenFilename(), a);
  EXPECT_EQ(f.Files.Mru().DataList(), (QStringList{a, b}));
  // The panel is lent to the dialog while it is shown and has no parent again afterwards.
  EXPECT_EQ(f.Files.PanelMru()->parentWidget(), nullptr) << "the panel is back with its owner";

  // Once b is deleted, selecting its row asks whether to drop the missing entry. The queued Yes
  // removes it from both the list and the recent data.
  ASSERT_TRUE(QFile::remove(b));
  f.Answers.PushResult(TnModalResult::Yes);
  f.Files.ListBoxMru()->setCurrentRow(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(
      f.Answers.Asked().last(),
      QStringLiteral("Confirmation|Selected file \"%1\" does not exist. Do you want to remove this entry from list?")
          .arg(b));
  EXPECT_EQ(f.Files.Mru().DataList(), QStringList{a});
  EXPECT_EQ(f.Files.ListBoxMru()->count(), 1);
  EXPECT_FALSE(f.OpenMru.isEnabled());

  // Cancelling the dialog returns an empty path.
  f.Answers.PushResult(TnModalResult::Cancel);
  EXPECT_EQ(f.Files.ShowMruDialog(), QString());
}
