// The main window driven headless: start, menu enabling, screen switching
// with its registry, the job save rule, closing, new jobs and the window's
// remembered size.

#include "ToolClass.nFMXTools.h"
#include "Form.Main.h"
#include "Obj.nErrors.h"
#include "Obj.GPApi.h"
#include "Obj.GPCredentials.h"
#include "ShellTestSupport.h"
#include "ToolClass.nFMXTools.h"

#include <QAction>
#include <QMap>
#include <QPointer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QDataStream>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using shelltest::TShellTest;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// A screen that records what the shell does with it.
struct TScreenLog {
  // Each entry is "<name>.<step>" in the order of the calls, so tests can compare whole sequences.
  QStringList Calls;
  // Creation raises this and destruction lowers it, so 0 means every screen that was created has
  // been freed.
  int Alive = 0;
};

class TRecordingScreen final : public TnScreen {
public:
  // The widget is parented to AParent, which deletes it. The screen only watches it through a
  // QPointer.
  TRecordingScreen(TScreenLog &ALog, QString AName, QWidget *AParent)
      : FLog(ALog), FName(std::move(AName)), FForm(new QWidget(AParent)) {
    ++FLog.Alive;
    FLog.Calls << FName + QStringLiteral(".Create");
    FForm->setObjectName(FName);
  }
  // Logging Free lets tests check that the shell frees a screen only after UnPrepare.
  ~TRecordingScreen() override {
    --FLog.Alive;
    FLog.Calls << FName + QStringLiteral(".Free");
    // The widget outlives the screen object: a screen may use it to the end.
    EXPECT_NE(FForm.data(), nullptr);
  }
  QWidget *LayoutForm() override { return FForm.data(); }
  void Prepare(TMatJob &) override { FLog.Calls << FName + QStringLiteral(".Prepare"); }
  void UnPrepare() override { FLog.Calls << FName + QStringLiteral(".UnPrepare"); }

private:
  TScreenLog &FLog;
  QString FName;
  QPointer<QWidget> FForm; // owned by the main window
};

// Builds a registry entry whose factory makes a recording screen. AKeepAlive is false by default,
// and non-kept screens are freed when the shell switches away, as the switching test shows.
TnScreenEntry RecordingEntry(TScreenLog &ALog, const QString &AName, bool AKeepAlive = false) {
  // The factory holds the log by reference, so the log must outlive every screen the entry makes.
  // This is why tests switch back to Job before the log leaves scope.
  return {[&ALog, AName](TFormMain &, QWidget *AParent) {
            return std::make_unique<TRecordingScreen>(ALog, AName, AParent);
          },
          AKeepAlive};
}

// The jobs screen lives above the shell; a kept-alive stand-in takes its place.
const QString kJobsCaption = QStringLiteral("Jobs stand-in");

class TJobsStandIn final : public TnScreen {
public:
  // The widget is parented to AParent, so the screen keeps only a raw pointer and does not delete
  // it.
  TJobsStandIn(TFormMain &AFormMain, QWidget *AParent) : FFormMain(AFormMain), FForm(new QWidget(AParent)) {}
  QWidget *LayoutForm() override { return FForm; }
  void Prepare(TMatJob &) override {}
  // Writes kJobsCaption into the caption line, so tests can tell that the jobs screen is the one
  // shown.
  void UpdateGUI() override { FFormMain.UpdateGUI(kJobsCaption); }

private:
  TFormMain &FFormMain;
  QWidget *FForm;
};

class FormMain : public TShellTest {
protected:
  // A main window with the jobs stand-in registered, as the program registers its screens.
  TFormMain &MakeShell(const QStringList &AArguments = {}) {
    TFormMain &form = MakeForm(AArguments);
    // Registered with keep-alive set, so the jobs screen object survives switches to other
    // screens.
    form.RegisterScreen(TNextForm::Job, {[](TFormMain &AMain, QWidget *AParent) {
                                           return std::make_unique<TJobsStandIn>(AMain, AParent);
                                         },
                                         true});
    return form;
  }
};

// Looks an action up by object name. A missing action fails the test, and null is returned.
QAction *Action(TFormMain &AForm, const char *AName) {
  auto *action = AForm.findChild<QAction *>(QLatin1String(AName));
  EXPECT_NE(action, nullptr) << AName;
  return action;
}

QString CaptionText(TFormMain &AForm) {
  // Reads the caption as plain text; a missing label yields an empty string after the failure.
  auto *label = AForm.findChild<TnHtmlLabel *>(QStringLiteral("LabelScreenCaption"));
  EXPECT_NE(label, nullptr);
  return label ? label->PlainText() : QString();
}

} // namespace

// With one command-line argument, the shell shows a message before any screen. The queued answer
// records the current screen at that moment and presses OK.
TEST_F(FormMain, StartShowsArgumentMessageThenJobsScreen) {
  TFormMain &form = MakeShell({QStringLiteral("tarnwick")});
  TNextForm screenWhenAsked = TNextForm::Job;
  Answers.Push([&](TnDlgPrompt &APrompt) {
    screenWhenAsked = form.CurrForm();
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Zelbo v1.10"));
  form.show();
  QCoreApplication::processEvents(); // the start runs once the window is shown
  EXPECT_EQ(Answers.Asked(),
            QStringList{QStringLiteral("Command line parameter|Program startet with parameter tarnwick.")});
  EXPECT_EQ(screenWhenAsked, TNextForm::NoAction) << "the message comes before the jobs screen";
  EXPECT_EQ(form.CurrForm(), TNextForm::Job);
  // The argument sets the IsTarnwick flag.
  EXPECT_TRUE(form.IsTarnwick());
  EXPECT_TRUE(CaptionText(form).startsWith(kJobsCaption));
  form.Start(); // runs once only
  // The second Start adds no prompt, so the count stays at one.
  EXPECT_EQ(Answers.Asked().size(), 1);
}

TEST_F(FormMain, StartWithoutArgumentAsksNothing) {
  TFormMain &form = MakeShell();
  form.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(form.CurrForm(), TNextForm::Job);
  EXPECT_FALSE(form.IsTarnwick());
  EXPECT_TRUE(Answers.Asked().isEmpty());
}

TEST_F(FormMain, MenuShowsOnlyScreensThatExist) {
  TFormMain &form = MakeShell();
  EXPECT_TRUE(Action(form, "ActionJob")->isVisible());
  EXPECT_TRUE(Action(form, "ActionOptions")->isVisible());
  // Before any registration, only Job and Options have screens. The other six actions stay hidden.
  for (const char *name :
       {"ActionImportApi", "ActionTemplate", "ActionPreview", "ActionExportApi", "ActionExportLocal", "ActionDesigner"})
    EXPECT_FALSE(Action(form, name)->isVisible()) << name;

  TScreenLog log;
  form.RegisterScreen(TNextForm::Template, RecordingEntry(log, QStringLiteral("T")));
  form.RegisterScreen(TNextForm::ExportLocal, RecordingEntry(log, QStringLiteral("L")));
  form.RegisterDesigner([](TFormMain &) {});
  EXPECT_TRUE(Action(form, "ActionTemplate")->isVisible());
  EXPECT_TRUE(Action(form, "ActionDesigner")->isVisible());
  EXPECT_TRUE(Action(form, "ActionExportLocal")->isVisible()) << "the local export is in the menu";
  // Registering two screens and a designer shows their actions, yet no screen object is built
  // until a screen is shown.
  EXPECT_EQ(log.Alive, 0) << "registering creates nothing";
}

TEST_F(FormMain, EnablingRulesFollowTheJob) {
  TFormMain &form = MakeShell();
  // Actions of screens that are not there are hidden, and hidden actions are
  // never enabled; so every screen gets a stand-in here.
  TScreenLog log;
  for (TNextForm f : {TNextForm::ImportGp, TNextForm::Template, TNextForm::Preview, TNextForm::ExportGp})
    form.RegisterScreen(f, RecordingEntry(log, QStringLiteral("S")));
  form.RegisterDesigner([](TFormMain &) {});
  // The flags are in the order Job, ImportApi, Template, Preview, ExportApi, Designer, Options.
  const auto enabled = [&] {
    QList<bool> r;
    for (const char *name : {"ActionJob", "ActionImportApi", "ActionTemplate", "ActionPreview", "ActionExportApi",
                             "ActionDesigner", "ActionOptions"})
      r << Action(form, name)->isEnabled();
    return r;
  };
  // Without a job, only Job, Designer and Options are enabled.
  EXPECT_EQ(enabled(), (QList<bool>{true, false, false, false, false, true, true})) << "no job";

  form.NewJob(QStringLiteral("School"));
  form.UpdateGUI(QString());
  // A job enables ImportApi and Template. Preview and ExportApi still need CSV rows.
  EXPECT_EQ(enabled(), (QList<bool>{true, true, true, false, false, true, true})) << "no CSV rows";

  form.MatJob().TmpList.AddTemplate(QStringLiteral("Class.ZLayout"), true);
  form.UpdateGUI(QString());
  EXPECT_EQ(enabled(), (QList<bool>{true, true, true, false, false, true, true})) << "a template, no rows";

  form.MatJob().CsvList.LoadFromString(QStringLiteral("photo,photo_id\r\na.jpg,1\r\n"));
  form.UpdateGUI(QString());
  // One CSV data row together with a template enables all seven actions.
  EXPECT_EQ(enabled(), (QList<bool>{true, true, true, true, true, true, true})) << "rows and a template";

  form.SetAllowClose(false);
  // While closing is disallowed, every action is disabled, Job and Options included. Allowing it
  // again restores the earlier state.
  EXPECT_EQ(enabled(), QList<bool>(7, false)) << "while a process runs";
  form.SetAllowClose(true);
  EXPECT_TRUE(Action(form, "ActionPreview")->isEnabled());
  // The enabling rules never create screens.
  EXPECT_EQ(log.Alive, 0);
}

TEST_F(FormMain, CaptionLineNamesTheJobFolder) {
  TFormMain &form = MakeShell();
  form.NewJob(QStringLiteral("2024 Team"));
  form.UpdateGUI(QStringLiteral("Add templates to job"));
  // The caption joins the text given to UpdateGUI and the job folder name with one space.
  EXPECT_EQ(CaptionText(form), QStringLiteral("Add templates to job 2024 Team"));
}

TEST_F(FormMain, SwitchingRunsPrepareAndUnPrepareAndFreesScreens) {
  TFormMain &form = MakeShell();
  TScreenLog log;
  form.RegisterScreen(TNextForm::Template, RecordingEntry(log, QStringLiteral("T")));
  form.RegisterScreen(TNextForm::Preview, RecordingEntry(log, QStringLiteral("P")));

  // The first switch creates the jobs screen, which is then kept.
  form.NextForm(TNextForm::Job);
  TnScreen *jobs = form.Screen(TNextForm::Job);
  ASSERT_NE(jobs, nullptr);
  form.NextForm(TNextForm::Template);
  EXPECT_EQ(form.CurrForm(), TNextForm::Template);
  QPointer<QWidget> templateForm = form.Screen(TNextForm::Template)->LayoutForm();
  auto *content = form.findChild<QWidget *>(QStringLiteral("LayoutContent"));
  ASSERT_NE(content, nullptr);
  // The shown screen's widget is placed under LayoutContent.
  EXPECT_TRUE(content->isAncestorOf(templateForm));
  EXPECT_FALSE(templateForm->isHidden());
  EXPECT_TRUE(jobs->LayoutForm()->isHidden()) << "the jobs screen is taken out";
  form.NextForm(TNextForm::Template); // the same screen: nothing happens
  // Leaving Template runs UnPrepare and then frees it. Because it is not kept alive, its widget is
  // deleted too.
  form.NextForm(TNextForm::Preview);
  EXPECT_TRUE(templateForm.isNull()) << "a freed screen's widget goes with it";
  // Leaving Preview frees it in the same way, so the log holds both full create-to-free sequences.
  form.NextForm(TNextForm::Job);
  EXPECT_EQ(form.Screen(TNextForm::Job), jobs) << "the jobs screen stays alive";
  EXPECT_EQ(log.Calls, (QStringList{"T.Create", "T.Prepare", "T.UnPrepare", "T.Free", "P.Create", "P.Prepare",
                                    "P.UnPrepare", "P.Free"}));
  EXPECT_EQ(log.Alive, 0);

  form.NextForm(TNextForm::ImportGp); // not registered: ignored
  EXPECT_EQ(form.CurrForm(), TNextForm::Job);
}

TEST_F(FormMain, SideMenuMarksTheScreenShown) {
  TFormMain &form = MakeShell();
  TScreenLog log;
  form.RegisterScreen(TNextForm::Template, RecordingEntry(log, QStringLiteral("T")));
  // Collects the side buttons whose "current" property is true and drops the first six characters
  // of each button's name. The checks show that what remains is the action's name.
  const auto checked = [&form] {
    QStringList names;
    for (const QWidget *b : form.findChildren<QToolButton *>())
      if (b->property("current").toBool()) names << b->objectName().mid(6);
    return names;
  };
  form.NextForm(TNextForm::Job);
  EXPECT_EQ(checked(), QStringList{QStringLiteral("ActionJob")});
  form.NextForm(TNextForm::Template);
  EXPECT_EQ(checked(), QStringList{QStringLiteral("ActionTemplate")});
  // A click on an entry that cannot be shown leaves the mark where it was.
  Action(form, "ActionImportApi")->trigger();
  EXPECT_EQ(form.CurrForm(), TNextForm::Template);
  EXPECT_EQ(checked(), QStringList{QStringLiteral("ActionTemplate")});
  form.NextForm(TNextForm::Job); // frees the recording screen while its log lives
  EXPECT_EQ(checked(), QStringList{QStringLiteral("ActionJob")});
}

// Leaving a screen saves the job only when its text differs from the snapshot of what is on disk.
TEST_F(FormMain, JobIsSavedOnLeaveOnlyWhenItsTextChanged) {
  WriteJob(QStringLiteral("A"));
  TFormMain &form = MakeShell();
  form.NextForm(TNextForm::Job);
  form.LoadJob(QStringLiteral("A"));
  const QString file = JobFile(QStringLiteral("A"));

  // Nothing changed: leaving writes nothing (a removed file stays removed).
  ASSERT_TRUE(QFile::remove(file));
  // The job file has just been deleted. Switching away leaves it deleted, which shows that nothing
  // was written.
  form.NextForm(TNextForm::NoAction);
  EXPECT_FALSE(QFileInfo::exists(file));

  // A change, then the same screen again: no save; leaving saves.
  form.NextForm(TNextForm::Job);
  form.MatJob().JobData.SetValue(QStringLiteral("GpJobName"), QStringLiteral("Spring"));
  // Switching to the screen already shown does not count as leaving, so nothing is saved.
  form.NextForm(TNextForm::Job);
  EXPECT_FALSE(QFileInfo::exists(file));
  form.NextForm(TNextForm::NoAction);
  ASSERT_TRUE(QFileInfo::exists(file));
  EXPECT_TRUE(ReadFileBytes(file).contains("GpJobName=Spring\r\n"));
  // After the save, the disk snapshot equals the job's current text, so leaving again would write
  // nothing.
  EXPECT_EQ(form.JobDiskSnapshotStr(), form.MatJob().SaveToString());
}

TEST_F(FormMain, SaveJobWritesCsvOnRequest) {
  TFormMain &form = MakeShell();
  form.NewJob(QStringLiteral("B"));
  form.MatJob().CsvList.LoadFromString(QStringLiteral("photo,photo_id\r\na.jpg,1\r\n"));
  // SaveJob(false) writes only the job file; true also writes the CSV.
  form.SaveJob(false);
  EXPECT_FALSE(QFileInfo::exists(form.MatJob().FilenameCsv()));
  form.SaveJob(true);
  EXPECT_TRUE(QFileInfo::exists(form.MatJob().FilenameCsv()));
}

TEST_F(FormMain, DiscardChangesRestoresTheUndoSnapshot) {
  TFormMain &form = MakeShell();
  form.NewJob(QStringLiteral("C"));
  const QString before = form.MatJob().SaveToString();
  form.MatJob().JobData.SetValue(QStringLiteral("GpUserName"), QStringLiteral("me"));

  Answers.PushResult(TnModalResult::OK); // "Don't discard"
  // The OK answer keeps the changes, so DiscardChanges returns false.
  EXPECT_FALSE(form.DiscardChanges(true));
  EXPECT_NE(form.MatJob().SaveToString(), before);
  EXPECT_EQ(Answers.Asked(), QStringList{TFormMain::kMsgDiscard});

  Answers.PushResult(TnModalResult::Cancel); // "Discard"
  // The Cancel answer drops the changes: the job goes back to its undo snapshot and keeps its file
  // name.
  EXPECT_TRUE(form.DiscardChanges(true));
  EXPECT_EQ(form.MatJob().SaveToString(), before);
  EXPECT_EQ(form.MatJob().FileName, JobFile(QStringLiteral("C")));

  form.MatJob().JobData.SetValue(QStringLiteral("GpUserName"), QStringLiteral("again"));
  // With false, no answer is queued and the job is still restored to the snapshot.
  EXPECT_TRUE(form.DiscardChanges(false));
  EXPECT_EQ(form.MatJob().SaveToString(), before);
}

TEST_F(FormMain, ClosingIsRefusedWhileAProcessRuns) {
  TFormMain &form = MakeShell();
  form.show();
  QCoreApplication::processEvents();
  // While a process runs, close is refused with a message, the screen stays, and no options file
  // is written.
  form.SetAllowClose(false);
  Answers.PushResult(TnModalResult::OK);
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Answers.Asked(), QStringList{TFormMain::kMsgCloseRefused});
  EXPECT_EQ(form.CurrForm(), TNextForm::Job);
  EXPECT_FALSE(QFileInfo::exists(OptionsFile()));

  form.SetAllowClose(true);
  // Once closing is allowed, the shell leaves every screen and writes the options file.
  EXPECT_TRUE(form.close());
  EXPECT_EQ(form.CurrForm(), TNextForm::NoAction);
  EXPECT_TRUE(QFileInfo::exists(OptionsFile())) << "the options file is written at the end";
}

TEST_F(FormMain, NewJobCleansTheName) {
  TFormMain &form = MakeShell();
  // Outer spaces are trimmed, and ':' and '/' become '_', while the inner spaces stay.
  form.NewJob(QStringLiteral("  2024-05-01 Hill: A/B  "));
  const QString file = JobFile(QStringLiteral("2024-05-01 Hill_ A_B"));
  ASSERT_TRUE(QFileInfo::exists(file));
  EXPECT_EQ(form.MatJob().FileName, file);
  // A new job file holds three default lines, and both snapshots equal the job's text, so nothing
  // counts as changed.
  EXPECT_EQ(ReadFileBytes(file), QByteArray("SkipIfImageMissing=True\r\nTmpCount=0\r\nEditCount=0\r\n"));
  EXPECT_EQ(form.JobDiskSnapshotStr(), form.MatJob().SaveToString());
  EXPECT_EQ(form.JobUndoSnapshotStr(), form.MatJob().SaveToString());

  for (const QString &bad : {QString(), QStringLiteral("   "), QStringLiteral(".."), QStringLiteral(" . ")})
    EXPECT_THROW(form.NewJob(bad), EArgumentError) << bad.toStdString();
  EXPECT_FALSE(QFileInfo::exists(Docs() + QStringLiteral("/Job.ZelboJob")));
  EXPECT_FALSE(QFileInfo::exists(WorkDir() + QStringLiteral("/Job.ZelboJob")));
}

TEST_F(FormMain, LoadJobReadsJobAndCsv) {
  // The job file names one template, and Import/Metadata.csv holds a header and two data rows.
  WriteJob(QStringLiteral("D"), "GpJobName=Autumn\r\nTmpCount=1\r\nTmp0=Filename=X.ZLayout\r\nEditCount=0\r\n");
  ASSERT_TRUE(QDir().mkpath(WorkDir() + QStringLiteral("/D/Import")));
  WriteFileBytes(WorkDir() + QStringLiteral("/D/Import/Metadata.csv"), "photo,photo_id\r\na.jpg,1\r\nb.jpg,2\r\n");
  TFormMain &form = MakeShell();
  form.LoadJob(QStringLiteral("D"));
  EXPECT_EQ(form.MatJob().JobData.GetValue(QStringLiteral("GpJobName")), QStringLiteral("Autumn"));
  EXPECT_EQ(form.MatJob().TmpList.Count(), 1);
  EXPECT_EQ(form.MatJob().ImageCountCsv(), 2);
  // A job folder that does not exist throws EInOutError.
  EXPECT_THROW(form.LoadJob(QStringLiteral("missing")), EInOutError);
}

TEST_F(FormMain, LoadJobMovesAStoredPasswordOutOfTheJobFileAndForgetsTheToken) {
  WriteJob(QStringLiteral("P"), "GpUserName=ann\r\nGpPassword=s3cret\r\nTmpCount=0\r\nEditCount=0\r\n");
  TFormMain &form = MakeShell();
  form.Globals().GPApi().SetToken(QStringLiteral("tok-123"));
  // Loading clears the API token, removes the password key from the job data and hands the
  // password to the credential store under the user name.
  form.LoadJob(QStringLiteral("P"));
  EXPECT_TRUE(form.Globals().GPApi().Token().isEmpty());
  EXPECT_EQ(form.MatJob().JobData.IndexOfName(QStringLiteral("GpPassword")), -1);
  EXPECT_EQ(form.Globals().Credentials().Password(QStringLiteral("ann")), QStringLiteral("s3cret"));
  form.SaveJob(false);
  // The saved file keeps the user name but no longer holds the password.
  const QByteArray saved = ReadFileBytes(JobFile(QStringLiteral("P")));
  EXPECT_FALSE(saved.contains("s3cret"));
  EXPECT_TRUE(saved.contains("GpUserName=ann"));

  form.Globals().GPApi().SetToken(QStringLiteral("tok-456"));
  // Creating a new job clears the token as well.
  form.NewJob(QStringLiteral("Q"));
  EXPECT_TRUE(form.Globals().GPApi().Token().isEmpty());
}

TEST_F(FormMain, WindowSizeIsRememberedBetweenStarts) {
  {
    TFormMain &form = MakeShell();
    // With no stored options, a new window has the default 1280×720.
    EXPECT_EQ(form.size(), QSize(1280, 720));
    form.show();
    form.resize(900, 600);
    QCoreApplication::processEvents();
    // Closing writes the current size to the options file, and the next window reads it back.
    ASSERT_TRUE(form.close());
  }
  TFormMain &again = MakeShell();
  EXPECT_EQ(again.size(), QSize(900, 600));
}

TEST_F(FormMain, WindowPlaceRoundTripsThroughTheOptionsFileAndFallsBackWhenOffScreen) {
  const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect placed(desktop.left() + 40, desktop.top() + 30, desktop.width() / 2, desktop.height() / 2);
  {
    TFormMain &form = MakeShell();
    form.show();
    form.setGeometry(placed);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.close());
  }
  Form.reset();
  TnOpt opt;
  opt.LoadFromFile(OptionsFile());
  // The options file stores the window geometry as Base64 text. No separate window file is used.
  const QByteArray saved = QByteArray::fromBase64(opt.WindowGeometry().toLatin1());
  ASSERT_FALSE(saved.isEmpty()) << "kept in the program's own options file";
  EXPECT_FALSE(QFileInfo::exists(WorkDir() + QStringLiteral("/Zelbo.window")));

  // The same bytes with the frame moved to where no screen is.
  QByteArray offScreen = saved;
  {
    // Reads the geometry's header fields and its frame in the Qt 5.0 stream format. Only the frame
    // is rewritten, moved 5000 px past the desktop's bottom-right corner; the bytes after it are
    // kept.
    QDataStream in(saved);
    in.setVersion(QDataStream::Qt_5_0);
    quint32 magic;
    quint16 major, minor;
    QRect frame;
    in >> magic >> major >> minor >> frame;
    QDataStream out(&offScreen, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << magic << major << minor << frame.translated(desktop.right() + 5000, desktop.bottom() + 5000);
  }
  // The fallback expected for the last two cases is kDefaultSize centred on the available desktop.
  QRect centred(QPoint(0, 0), TFormMain::kDefaultSize);
  centred.moveCenter(desktop.center());
  struct TCase {
    const char *Name;
    QByteArray Geometry;
    QRect Expected;
  };
  const TCase cases[] = {
      {"as left", saved, placed},
      {"off every screen", offScreen, centred},
      {"damaged", QByteArray("not a geometry"), centred},
  };
  // Each case writes a geometry into the options file and builds a new window, which must restore
  // that geometry or fall back to the centred default.
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    opt.SetWindowGeometry(QString::fromLatin1(c.Geometry.toBase64()));
    opt.SaveToFile();
    TFormMain &form = MakeShell();
    EXPECT_EQ(form.geometry(), c.Expected);
    Form.reset();
  }
}

TEST_F(FormMain, ResizeCommandsOfTheLogoMenu) {
  TFormMain &form = MakeShell();
  form.show();
  const QRect desktop = form.screen()->availableGeometry();
  Action(form, "ActionResizeHalf")->trigger();
  // Half resizing gives half the available area each way, centred to within one pixel because of
  // integer halving.
  EXPECT_EQ(form.geometry().size(), QSize(desktop.width() / 2, desktop.height() / 2));
  EXPECT_LE(std::abs(form.geometry().center().x() - desktop.center().x()), 1);
  Action(form, "ActionResizeFull")->trigger();
  // Full resizing fills exactly the available geometry.
  EXPECT_EQ(form.geometry(), desktop);
}

TEST_F(FormMain, NoKeySequenceBelongsToTwoShortcuts) {
  TFormMain &form = MakeShell();
  QMap<QString, QString> owners;
  int seen = 0;
  // Records each non-empty shortcut of every action by its text. A second owner of the same text
  // fails the test and names both actions.
  for (const QAction *action : form.findChildren<QAction *>()) {
    for (const QKeySequence &key : action->shortcuts()) {
      if (key.isEmpty()) continue;
      ++seen;
      const QString text = key.toString();
      EXPECT_FALSE(owners.contains(text)) << qPrintable(text) << " on " << qPrintable(action->objectName())
                                          << " and " << qPrintable(owners.value(text));
      owners.insert(text, action->objectName());
    }
  }
  // At least seven shortcuts must be seen, so the check cannot pass with none.
  EXPECT_GT(seen, 6);
  EXPECT_EQ(owners.value(QStringLiteral("Ctrl+Q")), QStringLiteral("ActionQuit"));
}

TEST_F(FormMain, KeyboardShortcutsReachTheActions) {
  TFormMain &form = MakeShell();
  form.show();
  form.activateWindow();
  // Shortcuts reach only the active window, so the test waits until the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(form.CurrForm(), TNextForm::Job);
  // Ctrl+Q quits: the window hides and the shell reports no current screen.
  QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.CurrForm(), TNextForm::NoAction);
}
