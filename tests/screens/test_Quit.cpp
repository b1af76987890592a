// The Quit command with an editor open over the main window: the editor asks
// about its unsaved changes as its own close box does, and only then does the
// program end.

#include "Form.CsvEdit.h"
#include "Form.Preview.h"
#include "Obj.DemoJob.h"
#include "ShellTestSupport.h"
#include "ToolObj.nScreens.h"

#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using shelltest::Control;
using shelltest::TShellTest;

namespace {

// Fixture for the table test: each case calls Open, which builds the demo job at most once and
// then makes a new main window, shows it and moves it to the preview screen.
class Quit : public TShellTest {
protected:
  TFormPreview &Open() {
    TDemoJob::TOptions options;
    options.Albums = 1;
    options.PeoplePerAlbum = 2;
    options.PhotosPerPerson = 1;
    options.IdCardTemplate = false;
    // Only the first case writes the demo job; later cases reuse the files on disk. This works
    // because every case must leave the CSV bytes unchanged, which the end of the test checks.
    if (!FCreated) TDemoJob::Create(WorkDir(), options);
    FCreated = true;
    TFormMain &form = MakeForm();
    TnScreens::RegisterAll(form);
    form.show();
    form.LoadJob(TDemoJob::kFolderName);
    form.NextForm(TNextForm::Preview);
    // The cast is unchecked. The reference stays valid until Form is reset at the end of the case.
    return static_cast<TFormPreview &>(*form.Screen(TNextForm::Preview));
  }

private:
  // Belongs to one fixture instance, so all cases of the single TEST_F share it.
  bool FCreated = false;
};

} // namespace

TEST_F(Quit, CtrlQInTheCsvEditorAsksAboutChangesAndEscapeKeepsEditing) {
  struct TCase {
    const char *Name;
    bool Modify;
    // The answer to the question about the changes; None: not asked.
    TnModalResult Answer;
    bool Escape;
    bool ProgramEnds;
  };
  // Each row gives: whether the grid is edited before Ctrl+Q, the queued answer to the discard
  // question, whether Escape closes that question instead, and whether the main window must end up
  // closed. For example, "modified, discard" answers No, and the program ends.
  const TCase cases[] = {
      {"modified, Escape on the question", true, TnModalResult::None, true, false},
      {"modified, keep editing", true, TnModalResult::Cancel, false, false},
      {"modified, discard", true, TnModalResult::No, false, true},
      {"unmodified: no question", false, TnModalResult::None, false, true},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TFormPreview &screen = Open();
    const QByteArray before = testsupport::ReadFileBytes(Form->MatJob().FilenameCsv());
    bool editorOpenAfterQuit = false;
    // The first answer runs when the CSV editor opens as a dialog. It optionally edits cell (0,0),
    // presses Ctrl+Q in the grid, then records whether the editor is still visible once the key
    // has been handled.
    Answers.Push([&](TnDlgPrompt &APrompt) {
      auto *grid = APrompt.Window->findChild<QTableView *>(QStringLiteral("Grid"));
      ASSERT_NE(grid, nullptr);
      if (c.Modify) grid->model()->setData(grid->model()->index(0, 0), QStringLiteral("Changed"));
      QTest::keyClick(grid, Qt::Key_Q, Qt::ControlModifier);
      editorOpenAfterQuit = APrompt.Window->isVisible();
    });
    if (c.Escape)
      Answers.Push([](TnDlgPrompt &APrompt) { QTest::keyClick(APrompt.Window, Qt::Key_Escape); });
    else if (c.Answer != TnModalResult::None)
      Answers.PushResult(c.Answer);
    // The editor counts as one prompt and the discard question as a second, so a question shows up
    // as asked + 2 below.
    const qsizetype asked = Answers.Asked().size();
    Control<QPushButton>(screen.LayoutForm(), "ButtonCsvEdit")->click();
    // Every queued answer must have been used, so the question was asked exactly in the cases that
    // queued one.
    EXPECT_EQ(Answers.Pending(), 0);
    const bool questioned = Answers.Asked().size() == asked + 2;
    EXPECT_EQ(questioned, c.Modify);
    if (questioned) {
      EXPECT_EQ(Answers.Asked().last(), TFormCsvEdit::kMsgDiscard);
    }
    EXPECT_EQ(editorOpenAfterQuit, !c.ProgramEnds);
    if (c.ProgramEnds) {
      // The main window closes after the key handling returns, so the test waits up to five
      // seconds. After that the shell reports no current screen.
      EXPECT_TRUE(QTest::qWaitFor([&] { return !Form->isVisible(); }, 5000));
      EXPECT_EQ(Form->CurrForm(), TNextForm::NoAction);
    } else {
      // Lets queued events run, so that a close already posted would take effect before visibility
      // is checked.
      QCoreApplication::processEvents();
      EXPECT_TRUE(Form->isVisible());
      EXPECT_EQ(Form->CurrForm(), TNextForm::Preview);
    }
    // No case saves, so the CSV on disk keeps the bytes read before the editor opened. This also
    // keeps the shared demo job intact for the next case.
    EXPECT_EQ(testsupport::ReadFileBytes(Form->MatJob().FilenameCsv()), before);
    // Destroys the window between cases so that Open can build a fresh one.
    Form.reset();
  }
}
