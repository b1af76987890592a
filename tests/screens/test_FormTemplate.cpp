// The template selection screen: adding (with the copy and the double-name
// refusal), the settings written into the entry without feedback, editing in
// the designer, removing, and the help text.

#include "Form.Template.h"
#include "ShellTestSupport.h"
#include "ToolClass.nFMXTools.h"
#include "ToolObj.nScreens.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using shelltest::Control;
using shelltest::TShellTest;

namespace {

// Fixture for the template screen. Open writes a job named Job1, makes the main form with every
// screen registered, loads the job and returns the Template screen.
class FormTemplate : public TShellTest {
protected:
  TFormTemplate &Open() {
    WriteJob(QStringLiteral("Job1"));
    TFormMain &form = MakeForm();
    TnScreens::RegisterAll(form);
    form.LoadJob(QStringLiteral("Job1"));
    form.NextForm(TNextForm::Template);
    // The unchecked cast relies on RegisterAll having put a TFormTemplate at TNextForm::Template.
    return static_cast<TFormTemplate &>(*form.Screen(TNextForm::Template));
  }
  // A template file with a page of the given output format ("" for none).
  QString MakeTemplate(const QString &AFolder, const QString &AName, const QString &AFormat) {
    // Creates the folder and saves a one-page document. OutputFormat is set in the page's
    // MiscSettings only when AFormat is not empty. Returns the saved path.
    QDir().mkpath(AFolder);
    TDocTree doc;
    doc.ClearWithNewPage();
    if (!AFormat.isEmpty())
      doc.Page()->Data()->MiscSettings.SetValueStr(QStringLiteral("OutputFormat"), AFormat);
    const QString path = AFolder + u'/' + AName;
    doc.SaveToFile(path);
    return path;
  }
  // The trailing slash lets file names be appended directly.
  QString JobFolder() const { return WorkDir() + QStringLiteral("/Job1/"); }
};

} // namespace

TEST_F(FormTemplate, AddingCopiesIntoTheJobAndRefusesADoubleName) {
  TFormTemplate &screen = Open();
  QTemporaryDir elsewhere;
  const QString source = MakeTemplate(elsewhere.path(), QStringLiteral("Card.ZLayout"), QStringLiteral(".png"));
  // PushPath answers the file picker. Yes answers the question about copying, which is asked
  // because the source lies outside the job folder.
  Answers.PushPath(source);
  Answers.PushResult(TnModalResult::Yes); // the copy
  screen.AddTemplate();
  EXPECT_TRUE(Answers.Asked().last().startsWith(QStringLiteral("Confirmation|A copy of the selected template")));
  EXPECT_TRUE(QFileInfo::exists(JobFolder() + QStringLiteral("Card.ZLayout")));
  TMatJob &job = Form->MatJob();
  ASSERT_EQ(job.TmpList.Count(), 1);
  const TTmpItem &t = job.TmpList[0];
  EXPECT_EQ(t.FileName, QStringLiteral("Card.ZLayout"));
  // The new entry's defaults: album name from the file name without extension, format from the
  // page, type "individual", and composite and both loops on.
  EXPECT_EQ(t.OutputAlbumName, QStringLiteral("Card"));
  EXPECT_EQ(t.OutputFormat, QStringLiteral(".png"));
  EXPECT_EQ(t.OutputImageType, QStringLiteral("individual"));
  EXPECT_TRUE(t.OutputIsComposite && t.LoopGroupPhoto && t.LoopIndivPhoto);
  EXPECT_EQ(screen.SelectedRow(), 0);
  auto *combo = Control<QComboBox>(screen.LayoutForm(), "ComboBoxOutputFormat");
  EXPECT_EQ(combo->currentText(), QStringLiteral(".png"));

  // The same name from another folder: refused, nothing asked about copying.
  QTemporaryDir other;
  // The name differs only in letter case and is still refused. The OK answers the refusal message.
  Answers.PushPath(MakeTemplate(other.path(), QStringLiteral("card.zlayout"), QString()));
  Answers.PushResult(TnModalResult::OK);
  screen.AddTemplate();
  EXPECT_EQ(Answers.Asked().last(), QStringLiteral("Double template|The selected template name already exists in job. "));
  EXPECT_EQ(job.TmpList.Count(), 1);

  // A template in the job folder already: no question, no copy; no format gives ".jpg".
  const int asked = Answers.Asked().size();
  // A file already in the job folder is taken as it is, and a page without OutputFormat gives
  // ".jpg".
  Answers.PushPath(MakeTemplate(JobFolder(), QStringLiteral("Id.ZLayout"), QString()));
  screen.AddTemplate();
  EXPECT_EQ(Answers.Asked().size(), asked + 1); // only the file picker
  ASSERT_EQ(job.TmpList.Count(), 2);
  EXPECT_EQ(job.TmpList[1].OutputFormat, QStringLiteral(".jpg"));
  EXPECT_EQ(screen.SelectedRow(), 1);
}

TEST_F(FormTemplate, OpensWithTheFirstTemplateShown) {
  WriteJob(QStringLiteral("Job1"));
  TFormMain &form = MakeForm();
  TnScreens::RegisterAll(form);
  form.LoadJob(QStringLiteral("Job1"));
  // Both templates are added to the job before the screen opens; opening selects row 0 and shows
  // its settings.
  form.MatJob().AddTemplateFile(MakeTemplate(JobFolder(), QStringLiteral("A.ZLayout"), QStringLiteral(".png")));
  form.MatJob().AddTemplateFile(MakeTemplate(JobFolder(), QStringLiteral("B.ZLayout"), QString()));
  form.NextForm(TNextForm::Template);
  auto &screen = static_cast<TFormTemplate &>(*form.Screen(TNextForm::Template));
  EXPECT_EQ(screen.SelectedRow(), 0);
  EXPECT_TRUE(Control<QWidget>(screen.LayoutForm(), "PanelSettings")->isVisibleTo(screen.LayoutForm()));
  EXPECT_EQ(Control<QComboBox>(screen.LayoutForm(), "ComboBoxOutputFormat")->currentText(), QStringLiteral(".png"));
}

TEST_F(FormTemplate, SettingsWriteIntoTheEntryAndFillingDoesNotWriteBack) {
  TFormTemplate &screen = Open();
  TMatJob &job = Form->MatJob();
  MakeTemplate(JobFolder(), QStringLiteral("A.ZLayout"), QString());
  MakeTemplate(JobFolder(), QStringLiteral("B.ZLayout"), QString());
  job.AddTemplateFile(JobFolder() + QStringLiteral("A.ZLayout"));
  job.AddTemplateFile(JobFolder() + QStringLiteral("B.ZLayout"));
  // An unknown image type must not be rewritten just because the controls are filled.
  job.TmpList[1].OutputImageType = QStringLiteral("nonsense");
  screen.UpdateGUI();
  // AsStr snapshot of entry 1, to show that SelectRow writes nothing back.
  const QString before = job.TmpList.AsStr(1);
  screen.SelectRow(1); // fills the controls
  EXPECT_EQ(job.TmpList.AsStr(1), before);
  auto *type = Control<QComboBox>(screen.LayoutForm(), "ComboBoxOutputImageType");
  EXPECT_EQ(type->currentText(), QStringLiteral("individual")); // unknown: the first item

  auto *album = Control<QLineEdit>(screen.LayoutForm(), "EditOutputAlbum");
  // Clearing the album field does not store an empty name. The entry keeps the name the check
  // expects while the edit stays blank.
  album->clear();
  EXPECT_EQ(job.TmpList[1].OutputAlbumName, QStringLiteral("ZelboAlbum"));
  EXPECT_TRUE(album->text().isEmpty());
  // Index 1 of the composite combo stores false. Unchecking the loop box also writes through at
  // once to entry 1 only.
  Control<QComboBox>(screen.LayoutForm(), "ComboBoxOutputIsComposite")->setCurrentIndex(1);
  Control<QCheckBox>(screen.LayoutForm(), "CheckBoxLoopGroupPhoto")->setChecked(false);
  EXPECT_FALSE(job.TmpList[1].OutputIsComposite);
  EXPECT_FALSE(job.TmpList[1].LoopGroupPhoto);
  EXPECT_EQ(job.TmpList[0].OutputAlbumName, QStringLiteral("A")); // the other entry untouched

  // Selecting no row (-1) hides the settings panel.
  screen.SelectRow(-1);
  EXPECT_FALSE(Control<QWidget>(screen.LayoutForm(), "PanelSettings")->isVisibleTo(screen.LayoutForm()));
}

TEST_F(FormTemplate, EditingWritesTheFileOnlyWhenChanged) {
  TFormTemplate &screen = Open();
  TMatJob &job = Form->MatJob();
  const QString path = MakeTemplate(JobFolder(), QStringLiteral("A.ZLayout"), QString());
  job.AddTemplateFile(path);
  screen.UpdateGUI();
  screen.SelectRow(0);
  const QByteArray original = testsupport::ReadFileBytes(path);
  // Dated back, so that any write at all shows in the file's time.
  const QDateTime written = QDateTime::currentDateTime().addDays(-2);
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
  }
  const auto modified = [&path] { return QFileInfo(path).lastModified(); };
  ASSERT_EQ(modified(), written);

  // Unchanged: "Save changes and close" leaves the file alone.
  Answers.PushResult(TnModalResult::OK);
  // OK on an unchanged designer writes nothing. The designer prompt is recorded as "ZDesigner|"
  // with empty text.
  screen.EditTemplate();
  EXPECT_EQ(Answers.Asked().last(), QStringLiteral("ZDesigner|"));
  EXPECT_EQ(testsupport::ReadFileBytes(path), original);
  EXPECT_EQ(modified(), written) << "not written at all";

  // Changed, then discarded after confirming.
  Answers.Push([](TnDlgPrompt &APrompt) {
    // Adding a rectangle and then pressing Cancel raises a confirmation, which the queued Cancel
    // answers as Discard.
    APrompt.Window->findChild<QAction *>(QStringLiteral("ActionAddRectangle"))->trigger();
    APrompt.Dlg->Button(TnModalResult::Cancel)->click();
  });
  Answers.PushResult(TnModalResult::Cancel); // "Discard"
  screen.EditTemplate();
  EXPECT_EQ(testsupport::ReadFileBytes(path), original);
  EXPECT_EQ(modified(), written);

  // Changed and saved.
  Answers.Push([](TnDlgPrompt &APrompt) {
    // Adding an ellipse and pressing OK saves, so the file gets a newer time and exactly one
    // ellipse.
    APrompt.Window->findChild<QAction *>(QStringLiteral("ActionAddEllipse"))->trigger();
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  screen.EditTemplate();
  EXPECT_NE(modified(), written);
  TDocTree reread;
  reread.LoadFromFile(path);
  int ellipses = 0;
  for (PDocNode n = reread.DITree().First(); n; n = n->Next()) ellipses += n->Data()->Kind == TDocItemKind::Ellipse;
  EXPECT_EQ(ellipses, 1);
  // The preview shows the saved template.
  int shown = 0;
  // The screen's preview must show the saved file, ellipse included.
  for (PDocNode n = screen.Preview().DocTree()->DITree().First(); n; n = n->Next())
    shown += n->Data()->Kind == TDocItemKind::Ellipse;
  EXPECT_EQ(shown, 1);
}

TEST_F(FormTemplate, RemovingKeepsTheFileAndTheHelpReadsAsText) {
  TFormTemplate &screen = Open();
  TMatJob &job = Form->MatJob();
  const QString path = MakeTemplate(JobFolder(), QStringLiteral("A.ZLayout"), QString());
  job.AddTemplateFile(path);
  screen.UpdateGUI();
  screen.SelectRow(0);
  // Cancel on the confirmation keeps the entry. OK removes it from the list, but the template file
  // stays on disk.
  Answers.PushResult(TnModalResult::Cancel);
  screen.RemoveTemplate();
  EXPECT_EQ(job.TmpList.Count(), 1);
  Answers.PushResult(TnModalResult::OK);
  screen.RemoveTemplate();
  EXPECT_EQ(job.TmpList.Count(), 0);
  EXPECT_TRUE(QFileInfo::exists(path));
  EXPECT_EQ(Control<QTableWidget>(screen.LayoutForm(), "GridTemplates")->rowCount(), 0);

  // PlainText of the help label must use newlines and keep no markup, checked by the absence of
  // '<'.
  auto *help = Control<TnHtmlLabel>(screen.LayoutForm(), "TextExportInfos");
  const QString plain = help->PlainText();
  EXPECT_TRUE(plain.startsWith(QStringLiteral("Album name\nUsed as export album name if \"Template Album\"")))
      << plain.toStdString();
  EXPECT_TRUE(plain.contains(QStringLiteral("appropriate image loop checkboxes must be checked.")));
  EXPECT_FALSE(plain.contains(u'<'));
}
