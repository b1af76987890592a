// The jobs screen: the folder list, creating jobs by button and by choosing
// a folder without job file, and the job information.

#include "Form.Job.h"
#include "Obj.JobService.h"
#include "ShellTestSupport.h"
#include "ToolObj.nScreens.h"
#include "ToolClass.nFMXTools.h"
#include "ToolClass.nFile.h"

#include <QDate>
#include <QFileInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using shelltest::Control;
using shelltest::TShellTest;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// Test fixture for the jobs screen; MakeForm, WorkDir, Docs, WriteJob, JobFile and the queue of
// dialog answers in Answers come from TShellTest, and each test builds its own main form through
// Open.
class FormJob : public TShellTest {
protected:
  // Builds the main form, registers every screen on it and switches to the jobs screen. The screen
  // is returned by downcasting the generic screen pointer, which only holds while the Job entry is
  // a TFormJob.
  TFormJob &Open() {
    TFormMain &form = MakeForm();
    TnScreens::RegisterAll(form);
    form.NextForm(TNextForm::Job);
    return static_cast<TFormJob &>(*form.Screen(TNextForm::Job));
  }
};

// Looks the job list up by its object name under the screen's layout, so renaming "GridJobs" in
// the form breaks every test here.
QTableWidget *Grid(TFormJob &AScreen) { return Control<QTableWidget>(AScreen.LayoutForm(), "GridJobs"); }

// Collects the first-column text of each row in display order. It dereferences item(i, 0), so
// every listed row must have a cell in column 0.
QStringList GridNames(TFormJob &AScreen) {
  QStringList names;
  for (int i = 0; i < Grid(AScreen)->rowCount(); ++i) names << Grid(AScreen)->item(i, 0)->text();
  return names;
}

} // namespace

// No job folders have been written, so opening the screen must create the working folder itself
// and show the empty-list message.
TEST_F(FormJob, MissingWorkingFolderIsCreatedAndEmptyListSaysSo) {
  TFormJob &screen = Open();
  EXPECT_TRUE(QFileInfo(WorkDir()).isDir());
  EXPECT_EQ(Grid(screen)->rowCount(), 0);
  auto *info = Control<TnHtmlLabel>(screen.LayoutForm(), "TextJobInfo");
  ASSERT_NE(info, nullptr);
  // The label must show exactly the HTML the screen builds, so later tests can check JobInfoHtml
  // instead of the label.
  EXPECT_EQ(info->Text(), screen.JobInfoHtml());
  EXPECT_EQ(info->PlainText(), QStringLiteral("No jobs in list.\nPlease create a new job."));
  EXPECT_TRUE(Control<QPushButton>(screen.LayoutForm(), "ButtonJobNew")->isEnabled());
}

TEST_F(FormJob, ListsFoldersAndLoadsTheChosenJob) {
  WriteJob(QStringLiteral("b-job"), "GpJobName=Spring\r\nTmpCount=0\r\nEditCount=0\r\n");
  WriteJob(QStringLiteral("A-job"));
  // A folder without a job file is still listed, while the loose file beside it is not.
  ASSERT_TRUE(QDir().mkpath(WorkDir() + QStringLiteral("/empty")));
  WriteFileBytes(WorkDir() + QStringLiteral("/loose.txt"), "not a folder");
  TFormJob &screen = Open();
  // The order ignores case: "A-job", "b-job", "empty", even though 'b' sorts after 'e' in a
  // case-sensitive order of these names.
  EXPECT_EQ(GridNames(screen), (QStringList{"A-job", "b-job", "empty"}));
  // -1 means no row is selected and no job is loaded after opening.
  EXPECT_EQ(screen.SelectedRow(), -1);
  // Assistive technology reaches the list by the name of its caption.
  EXPECT_EQ(Grid(screen)->accessibleName(), QStringLiteral("Job list"));
  EXPECT_TRUE(
      screen.JobInfoHtml().endsWith(QStringLiteral("Please select a job.</B></FONT><FONT size=\"14\">&nbsp;<BR>")));

  // selectRow on the grid goes through the same path as a click, so b-job's job file is loaded and
  // its GpJobName "Spring" appears in the information.
  Grid(screen)->selectRow(1); // as a click does
  EXPECT_EQ(Form->MatJob().FileName, JobFile(QStringLiteral("b-job")));
  EXPECT_EQ(screen.SelectedRow(), 1);
  EXPECT_TRUE(screen.JobInfoHtml().contains(QStringLiteral("Spring")));
  // b-job already has a job file, so loading it asks nothing.
  EXPECT_TRUE(Answers.Asked().isEmpty());

  // Settings saved with the working folder as it was: the loaded job stays selected.
  screen.SettingsChanged();
  EXPECT_EQ(screen.SelectedRow(), 1);
  EXPECT_EQ(Grid(screen)->currentRow(), 1);

  // Pointing the working folder at an empty Other folder clears the list, and the new folder is
  // created on refresh.
  Form->Opt().SetFolderMain(Docs() + QStringLiteral("/Other"));
  screen.SettingsChanged();
  EXPECT_EQ(Grid(screen)->rowCount(), 0);
  EXPECT_TRUE(QFileInfo(Docs() + QStringLiteral("/Other")).isDir());
  // A folder of the same name in another working folder is not the loaded job.
  ASSERT_TRUE(QDir().mkpath(Docs() + QStringLiteral("/Other/b-job")));
  screen.SettingsChanged();
  EXPECT_EQ(GridNames(screen), QStringList{"b-job"});
  // The selection stays -1, so the loaded job is matched by its whole path and not by the folder
  // name.
  EXPECT_EQ(screen.SelectedRow(), -1);
}

TEST_F(FormJob, FolderWithoutJobFileAsksBeforeCreating) {
  WriteJob(QStringLiteral("A"));
  ASSERT_TRUE(QDir().mkpath(WorkDir() + QStringLiteral("/B")));
  TFormJob &screen = Open();
  // Row 0 holds A, which has a job file, so SelectRow loads it without a question.
  ASSERT_TRUE(screen.SelectRow(0));

  // The queued No answers the confirmation the click on B triggers. The question names the folder
  // in full with a trailing slash.
  Answers.PushResult(TnModalResult::No);
  Grid(screen)->selectRow(1);
  EXPECT_EQ(Answers.Asked(),
            QStringList{QStringLiteral("Confirmation|No job exists in this folder. Should job in folder \"%1/B/\" be "
                                       "created?")
                            .arg(WorkDir())});
  // Declining must leave both the grid's current row and the loaded job on A and create no file in
  // B.
  EXPECT_EQ(screen.SelectedRow(), 0) << "the previous selection stays";
  EXPECT_EQ(Grid(screen)->currentRow(), 0);
  EXPECT_EQ(Form->MatJob().FileName, JobFile(QStringLiteral("A"))) << "nothing loaded";
  EXPECT_FALSE(QFileInfo::exists(JobFile(QStringLiteral("B"))));

  // Answering Yes creates B's job file, which begins with the SkipIfImageMissing line, and loads
  // it.
  Answers.PushResult(TnModalResult::Yes);
  Grid(screen)->selectRow(1);
  EXPECT_EQ(screen.SelectedRow(), 1);
  EXPECT_EQ(Form->MatJob().FileName, JobFile(QStringLiteral("B")));
  EXPECT_TRUE(ReadFileBytes(JobFile(QStringLiteral("B"))).startsWith("SkipIfImageMissing=True\r\n"));
}

TEST_F(FormJob, NewJobButtonCleansTheNameAndSelectsTheJob) {
  WriteJob(QStringLiteral("Old"));
  TFormJob &screen = Open();
  QString preset;
  // Answers the name prompt: it records the preset text, types a name with spaces, a colon and a
  // slash, and presses OK.
  Answers.Push([&](TnDlgPrompt &APrompt) {
    preset = APrompt.Dlg->Edit()->text();
    APrompt.Dlg->Edit()->setText(QStringLiteral("  2024 Hill: A/B "));
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  // This answer is for the confirmation that follows the name prompt.
  Answers.PushResult(TnModalResult::Yes);
  screen.ButtonJobNewClick();
  // The prompt is preset with today's date in yyyy-MM-dd followed by one space.
  EXPECT_EQ(preset, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd ")));
  // Expected cleaning, traced from "  2024 Hill: A/B ": outer spaces trimmed, ':' and '/' each
  // replaced by '_', giving "2024 Hill_ A_B".
  const QString name = QStringLiteral("2024 Hill_ A_B");
  EXPECT_EQ(
      Answers.Asked(),
      (QStringList{
          QStringLiteral("New job|Enter job name (e.g. \"2022-08-12 ABC School\")"),
          QStringLiteral("Confirmation|The new job will be created in folder \"%1\"?<BR><BR>Continue?").arg(name)}));
  EXPECT_TRUE(QFileInfo::exists(JobFile(name)));
  // The new job sorts before "Old" because '2' comes before 'O', and it becomes the selected row
  // 0.
  EXPECT_EQ(GridNames(screen), (QStringList{name, "Old"}));
  EXPECT_EQ(screen.SelectedRow(), 0);
  EXPECT_EQ(Grid(screen)->currentRow(), 0);
  EXPECT_EQ(Form->MatJob().FileName, JobFile(name));
}

TEST_F(FormJob, NewJobButtonNeverOverwritesOrEscapes) {
  WriteJob(QStringLiteral("Old"), "GpJobName=Keep\r\nTmpCount=0\r\nEditCount=0\r\n");
  TFormJob &screen = Open();
  const QByteArray before = ReadFileBytes(JobFile(QStringLiteral("Old")));

  // Three answers per click: the name, Yes to the confirmation and OK to dismiss the message that
  // follows.
  Answers.PushInput(QStringLiteral("Old"));
  Answers.PushResult(TnModalResult::Yes);
  Answers.PushResult(TnModalResult::OK);
  screen.ButtonJobNewClick();
  // Choosing the name of an existing job must leave its file byte for byte as it was, and the
  // loaded job keeps its data.
  EXPECT_EQ(ReadFileBytes(JobFile(QStringLiteral("Old"))), before);
  EXPECT_EQ(Form->MatJob().JobData.GetValue(QStringLiteral("GpJobName")), QStringLiteral("Keep"));

  // A name of ".." points outside the working folder. The last dialog must be an error, and no job
  // file may appear in the documents folder.
  Answers.PushInput(QStringLiteral(".."));
  Answers.PushResult(TnModalResult::Yes);
  Answers.PushResult(TnModalResult::OK);
  screen.ButtonJobNewClick();
  EXPECT_TRUE(Answers.Asked().last().startsWith(QStringLiteral("Error|")));
  EXPECT_FALSE(QFileInfo::exists(Docs() + QStringLiteral("/Job.ZelboJob")));

  // Cancelling the name prompt must stop before any folder is made.
  Answers.PushInput(QStringLiteral("Never"), TnModalResult::Cancel);
  screen.ButtonJobNewClick();
  EXPECT_FALSE(QFileInfo::exists(WorkDir() + QStringLiteral("/Never")));
  // No queued answer is left over, so the three clicks consumed exactly the answers queued for
  // them.
  EXPECT_EQ(Answers.Unanswered(), 0);
}

TEST_F(FormJob, InformationCountsPhotosAndNamesTemplates) {
  // Two templates, one in a subfolder, and a job name containing "<b>" to check that the text is
  // HTML-escaped.
  WriteJob(QStringLiteral("Counted"),
           "GpJobName=Spring <b>\r\nGpUserName=anna\r\nTmpCount=2\r\nTmp0=Filename=Class.ZLayout\r\n"
           "Tmp1=Filename=sub/Card.ZLayout\r\nEditCount=0\r\n");
  // A header plus ten rows p0 to p9 gives "10 photo(s) in job".
  QStringList csv{QStringLiteral("photo,photo_id")};
  for (int i = 0; i < 10; ++i) csv << QStringLiteral("p%1.jpg,id%1").arg(i);
  const QString import = WorkDir() + QStringLiteral("/Counted/Import");
  ASSERT_TRUE(QDir().mkpath(import));
  WriteFileBytes(import + QStringLiteral("/Metadata.csv"), csv.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
  TFormJob &screen = Open();
  Form->LoadJob(QStringLiteral("Counted"));
  // Seven import files are written where the job expects them, so 7 are imported and 10 - 7 = 3
  // are missing.
  for (int i = 0; i < 7; ++i)
    WriteFileBytes(Form->MatJob().MakeImportFilename(QStringLiteral("p%1.jpg").arg(i), QStringLiteral("id%1").arg(i)),
                   "jpg");
  const QString html = screen.JobInfoHtml();
  // Builds one expected value fragment: white by default, red for warnings and blue for hints.
  const auto value = [](const QString &AText, const char *AColor = "#FFFFFF") {
    return QStringLiteral("<FONT size=\"12\" color=\"%1\">%2</B>").arg(QLatin1String(AColor), AText);
  };
  // Templates are numbered from 1 and shown without folder or extension, so "sub/Card.ZLayout"
  // becomes "2: Card". "Spring <b>" must appear escaped.
  for (const QString &piece :
       {value(QStringLiteral("Counted")), value(QStringLiteral("10 photo(s) in job.")),
        value(QStringLiteral("7 photo(s) imported.")), value(QStringLiteral("3 photo(s) missing.")),
        value(QStringLiteral("Please import job to import missing photos."), "#CB525D"),
        value(QStringLiteral("1: Class")), value(QStringLiteral("2: Card")), value(QStringLiteral("Spring &lt;b&gt;")),
        value(QStringLiteral("Internal name is set in import."), "#6485C3"), value(QStringLiteral("anna"))})
    EXPECT_TRUE(html.contains(piece)) << piece.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("<BR></FONT><B><FONT size=\"12\" color=\"#909090\">GotPhoto jobname</B>")))
      << "a gap before the platform part";

  // Writing p7 to p9 completes the set. JobInfoHtml is recomputed on each call, so it now reports
  // all photos imported.
  for (int i = 7; i < 10; ++i)
    WriteFileBytes(Form->MatJob().MakeImportFilename(QStringLiteral("p%1.jpg").arg(i), QStringLiteral("id%1").arg(i)),
                   "jpg");
  EXPECT_TRUE(screen.JobInfoHtml().contains(value(QStringLiteral("All photos imported."))));
}

TEST_F(FormJob, InformationForAnEmptyJob) {
  TFormJob &screen = Open();
  // Creates the job by code, then refills the list with "Fresh" named as the job to select. As the
  // only folder, it is row 0.
  Form->NewJob(QStringLiteral("Fresh"));
  screen.FillJobList(QStringLiteral("Fresh"));
  const QString html = screen.JobInfoHtml();
  for (const char *text :
       {"No photos in job.", "Please import job to import photos.", "No templates selected.",
        "Please select at least one template.", "Job name is set in import.", "User name is set in import."})
    EXPECT_TRUE(html.contains(QLatin1String(text))) << text;
  EXPECT_EQ(screen.SelectedRow(), 0);
}

TEST_F(FormJob, AlbumInSeparateBlocksIsFlaggedAndOneCommandGroupsIt) {
  WriteJob(QStringLiteral("Split"));
  // The blocks in table order are 1A (rows 1 and 2), 1B, "class 1a", 1B and 1A. Since "class 1a"
  // counts with "Class 1A", the comparison ignores case: 1A has 3 blocks, 1B has 2 and there are 5
  // in all. The quoted "a,1.jpg" checks that a comma inside a field is kept.
  const QByteArray rows[] = {"album,Type,Access Code,photo,photo_id", "Class 1A,group,,g1.jpg,1",
                             "Class 1A,individual,a,\"a,1.jpg\",2",   "Class 1B,individual,b,b.jpg,3",
                             "class 1a,individual,c,c.jpg,4",         "Class 1B,individual,d,d.jpg,5",
                             "Class 1A,individual,e,e.jpg,6"};
  const QString csv = WorkDir() + QStringLiteral("/Split/Import/Metadata.csv");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(csv).path()));
  WriteFileBytes(csv, QList<QByteArray>(std::begin(rows), std::end(rows)).join("\r\n") + "\r\n");
  TFormJob &screen = Open();
  // Split is the only folder, so row 0 loads it and the information reports the blocks.
  Grid(screen)->selectRow(0);
  auto *group = Control<QPushButton>(screen.LayoutForm(), "ButtonGroupByAlbum");
  ASSERT_NE(group, nullptr);
  const QString html = screen.JobInfoHtml();
  EXPECT_TRUE(html.contains(QStringLiteral("Album \"Class 1A\" appears in 3 separate blocks of the table")));
  EXPECT_TRUE(html.contains(QStringLiteral("Album \"Class 1B\" appears in 2 separate blocks of the table")));
  EXPECT_TRUE(group->isVisibleTo(screen.LayoutForm()));
  // InitLists builds the group list from the table as written, one group per block, 5 here.
  TJobService::InitLists(Form->MatJob());
  EXPECT_EQ(Form->MatJob().Lists.GroupList.Count(), 5) << "every block is a group of the walk";

  // Grouping keeps the header, then all 1A rows in their order (1, 2, 4, 6), then the 1B rows (3,
  // 5). Row 4 keeps its lowercase spelling.
  group->click();
  EXPECT_EQ(ReadFileBytes(csv),
            QList<QByteArray>({rows[0], rows[1], rows[2], rows[4], rows[6], rows[3], rows[5]}).join("\r\n") + "\r\n")
      << "stable, albums in the order of their first row, rows as they were written";
  EXPECT_FALSE(screen.JobInfoHtml().contains(QStringLiteral("separate blocks")));
  EXPECT_FALSE(group->isVisibleTo(screen.LayoutForm()));
  // After grouping there are two blocks, so two groups; the button hides and no dialog is shown.
  EXPECT_EQ(Form->MatJob().Lists.GroupList.Count(), 2);
  EXPECT_TRUE(Answers.Asked().isEmpty());
}

TEST_F(FormJob, TheJobOpenedLastIsSelectedAgainOnStart) {
  // One case of a restart: what happens to B-job between the two starts and whether it should be
  // selected afterwards.
  struct TCase {
    const char *Name;
    // What happened to the job folder between the two starts.
    void (*Meanwhile)(const QString &AFolder);
    bool Selected;
  };
  const TCase cases[] = {
      {"still there", [](const QString &) {}, true},
      {"folder removed", [](const QString &AFolder) { QDir(AFolder).removeRecursively(); }, false},
      {"job file removed", [](const QString &AFolder) { QFile::remove(AFolder + QStringLiteral("/Job.ZelboJob")); },
       false},
  };
  // Each case writes its own folders and clears the working folder at the end, so the cases do not
  // see each other's files.
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    WriteJob(QStringLiteral("A-job"));
    WriteJob(QStringLiteral("B-job"), "GpJobName=Spring\r\nTmpCount=0\r\nEditCount=0\r\n");
    {
      TFormJob &screen = Open();
      EXPECT_EQ(screen.SelectedRow(), -1) << "nothing opened yet";
      ASSERT_TRUE(screen.SelectRow(1));
      // The form is shown and then closed, so the close path runs and writes the options file
      // naming the loaded job.
      Form->show();
      ASSERT_TRUE(Form->close()); // the options file is written on the way out
      // The form is destroyed before the second Open, so the second start reads only what the
      // first wrote to disk.
      Form.reset();
    }
    c.Meanwhile(WorkDir() + QStringLiteral("/B-job"));
    // Answers asked during the first run are counted, so only dialogs from the restart are
    // compared.
    const qsizetype asked = Answers.Asked().size();
    TFormJob &screen = Open();
    EXPECT_EQ(Answers.Asked().size(), asked) << "a start asks nothing";
    if (c.Selected) {
      EXPECT_EQ(screen.SelectedRow(), 1);
      EXPECT_EQ(Grid(screen)->currentRow(), 1);
      EXPECT_EQ(Form->MatJob().JobData.GetValue(QStringLiteral("GpJobName")), QStringLiteral("Spring"));
    } else {
      // A missing folder or job file means nothing is selected or loaded: FileName stays empty.
      EXPECT_EQ(screen.SelectedRow(), -1);
      EXPECT_TRUE(Grid(screen)->selectedItems().isEmpty());
      EXPECT_TRUE(Form->MatJob().FileName.isEmpty());
    }
    Form.reset();
    QDir(WorkDir()).removeRecursively();
  }
}

TEST_F(FormJob, FoldersMadeOutsideAppearOnRefreshAndWhenTheScreenIsShownAgain) {
  WriteJob(QStringLiteral("B-job"));
  TFormJob &screen = Open();
  ASSERT_TRUE(screen.SelectRow(0));
  ASSERT_EQ(GridNames(screen), QStringList{QStringLiteral("B-job")});

  // F5 in the list.
  WriteJob(QStringLiteral("A-job"));
  // Key events only reach the grid once the window is active and the grid has focus.
  Form->show();
  Form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  Grid(screen)->setFocus();
  QTest::keyClick(Grid(screen), Qt::Key_F5);
  EXPECT_EQ(GridNames(screen), (QStringList{QStringLiteral("A-job"), QStringLiteral("B-job")}));
  // A-job now sorts first, so the loaded B-job moves to row 1 and stays selected.
  EXPECT_EQ(Grid(screen)->currentRow(), 1) << "the loaded job stays selected";
  EXPECT_EQ(screen.SelectedRow(), 1);

  // Back from another screen.
  Form->NextForm(TNextForm::Template);
  ASSERT_EQ(Form->CurrForm(), TNextForm::Template);
  WriteJob(QStringLiteral("C-job"));
  QDir(WorkDir() + QStringLiteral("/A-job")).removeRecursively();
  Form->NextForm(TNextForm::Job);
  EXPECT_EQ(GridNames(screen), (QStringList{QStringLiteral("B-job"), QStringLiteral("C-job")}));
  // With A-job gone, the loaded B-job is back at row 0.
  EXPECT_EQ(screen.SelectedRow(), 0);

  // The command beside the list.
  WriteJob(QStringLiteral("D-job"));
  Control<QToolButton>(screen.LayoutForm(), "ButtonRefresh")->click();
  // The refresh button picks up D-job: B, C and D make 3 rows.
  EXPECT_EQ(GridNames(screen).size(), 3);
}
