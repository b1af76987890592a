// The export screen on the demo job: the local export end to end (images,
// PDF read back with pdfinfo, progress, the PDF opened, idle again), stop
// during the prepare with the window locked meanwhile, a damaged template
// ending the run with its message, the options kept in the job, and the
// platform mode against the fake platform.

#include "FakePlatform.h"
#include "Form.ExportGp.h"
#include "Form.GpApi.h"
#include "Obj.GPApi.h"
#include "Obj.DemoJob.h"
#include "ShellTestSupport.h"
#include "TestSupport.h"
#include "ToolObj.nScreens.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QListWidget>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using shelltest::Control;
using shelltest::TShellTest;

namespace {

// Runs the pdfinfo tool on the file and reads its Pages line; -1 when no such line is printed. A
// failed start or a run over 60 seconds fails the test but still returns what was parsed.
int PdfPages(const QString &APdf) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {APdf});
  EXPECT_TRUE(p.waitForStarted()) << "pdfinfo is missing";
  EXPECT_TRUE(p.waitForFinished(60000));
  const QString info = QString::fromUtf8(p.readAllStandardOutput());
  const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class FormExportGp : public TShellTest {
protected:
  // Creates a demo job of AAlbums albums with APeople people, one photo each and no ID-card
  // template, loads it into a fresh main form with every screen registered, and switches to the
  // requested screen. OpenUrl is replaced by a recorder that keeps the local path and reports
  // success, so nothing opens on the desktop and tests can check what would have been opened.
  TFormExportGp &Open(TNextForm AForm, int AAlbums = 2, int APeople = 3) {
    TDemoJob::TOptions options;
    options.Albums = AAlbums;
    options.PeoplePerAlbum = APeople;
    options.PhotosPerPerson = 1;
    options.IdCardTemplate = false;
    // Small photo sizes keep image making quick.
    options.GroupPhotoSize = {600, 400};
    options.IndivPhotoSize = {300, 450};
    JobFolder = TDemoJob::Create(WorkDir(), options);
    TFormMain &form = MakeForm();
    TnScreens::RegisterAll(form);
    form.LoadJob(TDemoJob::kFolderName);
    form.NextForm(AForm);
    // Screen returns the base screen type; the screen registered for these modes is the export
    // screen.
    auto &screen = static_cast<TFormExportGp &>(*form.Screen(AForm));
    screen.OpenUrl = [this](const QUrl &AUrl) {
      Opened << AUrl.toLocalFile();
      return true;
    };
    return screen;
  }
  // Only .jpg and .png files directly in the job's Export folder count, not those in subfolders.
  QStringList ExportedImages() const {
    return QDir(JobFolder + QStringLiteral("/Export")).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png")},
                                                                   QDir::Files);
  }
  QAction *MenuAction(const char *AName) { return Form->findChild<QAction *>(QLatin1String(AName)); }
  // Whether the window would close now (it asks nothing when it may).
  bool CloseAccepted() {
    // A close event starts accepted, so false means the window's handler ignored it; sendEvent
    // delivers it at once, outside the event loop.
    QCloseEvent event;
    QCoreApplication::sendEvent(Form.get(), &event);
    return event.isAccepted();
  }

  // Set by Open; every path the tests build starts here.
  QString JobFolder;
  // Local paths passed to OpenUrl, in the order the screen asked for them.
  QStringList Opened;
};

} // namespace

TEST_F(FormExportGp, LocalExportWritesImagesAndPdfAndOpensIt) {
  TFormExportGp &screen = Open(TNextForm::ExportLocal);
  QWidget *form = screen.LayoutForm();
  const int combinations = Form->MatJob().Lists.Count();
  ASSERT_GT(combinations, 0);
  // Local mode shows no platform parts.
  EXPECT_FALSE(Control<QComboBox>(form, "ComboBoxAlbumNames")->isVisibleTo(form));
  EXPECT_FALSE(Control<QWidget>(form, "LayoutConnect")->isVisibleTo(form));
  EXPECT_TRUE(Control<QPushButton>(form, "ButtonStart")->isEnabled());

  // Answers are used in the order the screen asks: Yes to the confirmation, OK to the closing
  // message. The click returns only when the run is over, so every check below sees its end.
  Answers.PushResult(TnModalResult::Yes);
  Answers.PushResult(TnModalResult::OK);
  Control<QPushButton>(form, "ButtonStart")->click();

  const QString pdf = JobFolder + QStringLiteral("/ZIDCard") + TDemoJob::kFolderName + QStringLiteral(".pdf");
  ASSERT_EQ(Answers.Asked().size(), 2) << Answers.Asked().join(u'\n').toStdString();
  // The estimate in the confirmation is the combination count of the job's lists.
  EXPECT_EQ(Answers.Asked()[0],
            QStringLiteral("Confirmation|Start creation of estimated %1 images now?").arg(combinations));
  const QStringList images = ExportedImages();
  EXPECT_FALSE(images.isEmpty());
  EXPECT_EQ(Answers.Asked()[1], QStringLiteral("Success|Process completed.<BR><BR>%1 images made, 0 skipped, 0 failed."
                                               "<BR>Images: \"%2/Export\"<BR>Pdf file including all images: \"%3\"")
                                    .arg(images.size())
                                    .arg(JobFolder, pdf));
  // The PDF holds one page per exported image.
  EXPECT_EQ(PdfPages(pdf), images.size());
  // The PDF is the one thing opened, after the closing message.
  EXPECT_EQ(Opened, QStringList{pdf});

  auto *bar = Control<QProgressBar>(form, "ProgressBarPrepare");
  // The prepare bar ends full, its maximum being the combination count.
  EXPECT_EQ(bar->value(), combinations);
  EXPECT_EQ(bar->maximum(), combinations);
  EXPECT_EQ(Control<QLabel>(form, "LabelProgressPrepare")->text(),
            QStringLiteral("Preparing of %1 images finished.").arg(combinations));
  // Back in Idle the window may close, the job menu works, the options show and the stop and
  // preview panels are hidden.
  EXPECT_EQ(screen.State(), TFormExportGp::TState::Idle);
  EXPECT_TRUE(Form->AllowClose());
  EXPECT_TRUE(MenuAction("ActionJob")->isEnabled());
  EXPECT_FALSE(Control<QWidget>(form, "LayoutOptions")->isHidden());
  EXPECT_TRUE(Control<QWidget>(form, "LayoutStop")->isHidden());
  EXPECT_TRUE(Control<QWidget>(form, "LayoutPreview")->isHidden());

  // A second run asked "No" makes nothing and leaves the files alone.
  Answers.PushResult(TnModalResult::No);
  Control<QPushButton>(form, "ButtonStart")->click();
  EXPECT_EQ(Answers.Asked().size(), 3);
  EXPECT_EQ(Opened.size(), 1);
  EXPECT_EQ(screen.State(), TFormExportGp::TState::Idle);
}

TEST_F(FormExportGp, FinishedRunOffersTheExportFolder) {
  TFormExportGp &screen = Open(TNextForm::ExportLocal, 1, 2);
  Answers.PushResult(TnModalResult::Yes);
  QString openCaption;
  // Stands in for a user on the closing message: reads the caption of its Yes button and clicks
  // it.
  Answers.Push([&](TnDlgPrompt &APrompt) {
    QAbstractButton *open = APrompt.Dlg->Button(TnModalResult::Yes);
    ASSERT_NE(open, nullptr);
    openCaption = open->text();
    open->click();
  });
  Control<QPushButton>(screen.LayoutForm(), "ButtonStart")->click();
  // The Yes button carries the open-folder caption; clicking it opens the Export folder after the
  // PDF.
  EXPECT_EQ(openCaption, TFormExportGp::kOpenFolder);
  ASSERT_EQ(Opened.size(), 2);
  EXPECT_TRUE(Opened[0].endsWith(QStringLiteral(".pdf")));
  // Canonical paths make two spellings of the same folder compare equal.
  EXPECT_EQ(QDir(Opened[1]).canonicalPath(), QDir(JobFolder + QStringLiteral("/Export")).canonicalPath());
}

// The local screen tells where the images and the PDF go and what a run
// makes, opens the folder, and keeps the last run's counts with its PDF.
TEST_F(FormExportGp, LocalScreenShowsPlacesOptionsAndTheLastResult) {
  TFormExportGp &screen = Open(TNextForm::ExportLocal, 1, 2);
  QWidget *form = screen.LayoutForm();
  const QString pdf = JobFolder + QStringLiteral("/ZIDCard") + TDemoJob::kFolderName + QStringLiteral(".pdf");
  const int combinations = Form->MatJob().Lists.Count();
  EXPECT_EQ(Control<QLabel>(form, "LabelFolderExport")->text(),
            QStringLiteral("Images: \"%1/Export\"").arg(JobFolder));
  EXPECT_EQ(Control<QLabel>(form, "LabelPdfFile")->text(),
            QStringLiteral("Pdf file including all images: \"%1\"").arg(pdf));
  const QString what = Control<QLabel>(form, "LabelWhat")->text();
  // The summary starts with the combination count and names the JPEG quality from the options.
  EXPECT_TRUE(what.startsWith(QStringLiteral("About %1 images").arg(combinations))) << what.toStdString();
  EXPECT_TRUE(what.contains(QStringLiteral("JPEG quality %1").arg(Form->Opt().ExportJpgQuality())));
  auto *last = Control<QLabel>(form, "LabelLastResult");
  auto *openPdf = Control<QPushButton>(form, "ButtonOpenPdf");
  // Before any run the result shows the no-run text and the PDF button is disabled.
  EXPECT_EQ(last->text(), TFormExportGp::kMsgNoRunYet);
  EXPECT_FALSE(openPdf->isEnabled());
  EXPECT_TRUE(Control<QWidget>(form, "GroupLastResult")->isVisibleTo(form));

  // The folder button opens the Export folder without any run.
  Control<QPushButton>(form, "ButtonOpenFolder")->click();
  ASSERT_EQ(Opened.size(), 1);
  EXPECT_EQ(QDir(Opened[0]).absolutePath(), QDir(JobFolder + QStringLiteral("/Export")).absolutePath());

  Answers.PushResult(TnModalResult::Yes);
  Answers.PushResult(TnModalResult::OK);
  Control<QPushButton>(form, "ButtonStart")->click();
  // After a run the result holds four lines: a completion line with a parenthesised part, the
  // counts, and the same two place lines shown above.
  const QStringList lines = last->text().split(u'\n');
  ASSERT_EQ(lines.size(), 4) << last->text().toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Completed (")));
  EXPECT_EQ(lines.mid(1), (QStringList{QStringLiteral("%1 images made, 0 skipped, 0 failed.").arg(ExportedImages().size()),
                                        Control<QLabel>(form, "LabelFolderExport")->text(),
                                        Control<QLabel>(form, "LabelPdfFile")->text()}));
  // The PDF button is enabled once a run has made the PDF, and opens exactly that file.
  ASSERT_TRUE(openPdf->isEnabled());
  Opened.clear();
  openPdf->click();
  EXPECT_EQ(Opened, QStringList{pdf});
}

// The platform screen: the login first, then the options and the start.
TEST_F(FormExportGp, PlatformScreenPutsTheLoginFirst) {
  TFormExportGp &screen = Open(TNextForm::ExportGp, 1, 1);
  QWidget *form = screen.LayoutForm();
  // The page is a box layout whose order of items is the order on screen.
  auto *page = qobject_cast<QBoxLayout *>(form->layout());
  ASSERT_NE(page, nullptr);
  const int login = page->indexOf(Control<QWidget>(form, "LayoutConnect"));
  const int options = page->indexOf(Control<QWidget>(form, "LayoutOptions"));
  ASSERT_GE(login, 0);
  EXPECT_LT(login, options);
  EXPECT_FALSE(Control<QWidget>(form, "GroupLastResult")->isVisibleTo(form));
  // The local information panel is not built at all in platform mode, not merely hidden.
  EXPECT_EQ(form->findChild<QWidget *>(QStringLiteral("LayoutLocalInfo")), nullptr);
}

TEST_F(FormExportGp, StopDuringPrepareLocksTheWindowThenEndsIncomplete) {
  // Three albums of eight people give enough images for the watcher to see the run in progress.
  TFormExportGp &screen = Open(TNextForm::ExportLocal, 3, 8);
  QWidget *form = screen.LayoutForm();
  const int combinations = Form->MatJob().Lists.Count();
  auto *bar = Control<QProgressBar>(form, "ProgressBarPrepare");
  auto *stop = Control<QPushButton>(form, "ButtonStopPrepare");

  // Seen while the run goes, from the events the screen lets through.
  bool stopped = false;
  bool closeAcceptedWhileBusy = true;
  bool menuEnabledWhileBusy = true;
  QString statusWhileBusy;
  // A zero-interval timer fires whenever the run lets the event loop process events; its handler
  // acts once, when the prepare has made at least one image and the stop button is enabled.
  QTimer watcher;
  watcher.setInterval(0);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (stopped || screen.State() != TFormExportGp::TState::Preparing || bar->value() < 1 || !stop->isEnabled())
      return;
    stopped = true;
    statusWhileBusy = Control<QLabel>(form, "LabelProgressPrepare")->text();
    menuEnabledWhileBusy = MenuAction("ActionJob")->isEnabled() || MenuAction("ActionPreview")->isEnabled();
    // Trying to close while busy shows the information message, answered by the second queued OK,
    // and is refused.
    closeAcceptedWhileBusy = CloseAccepted();
    stop->click();
  });
  watcher.start();
  // Three answers in order: Yes to start, OK to the refused close, OK to the incomplete message.
  Answers.PushResult(TnModalResult::Yes);
  Answers.PushResult(TnModalResult::OK); // closing refused
  Answers.PushResult(TnModalResult::OK); // incomplete
  Control<QPushButton>(form, "ButtonStart")->click();
  watcher.stop();

  // If the run never processed events, the handler never ran and the checks below would say
  // nothing.
  ASSERT_TRUE(stopped) << "the run let no events through";
  EXPECT_FALSE(closeAcceptedWhileBusy);
  EXPECT_FALSE(menuEnabledWhileBusy);
  EXPECT_TRUE(statusWhileBusy.startsWith(QStringLiteral("Preparing "))) << statusWhileBusy.toStdString();
  ASSERT_EQ(Answers.Asked().size(), 3) << Answers.Asked().join(u'\n').toStdString();
  EXPECT_EQ(Answers.Asked()[1],
            QStringLiteral("Information|Closing of application is possible after current process has finished."));
  EXPECT_TRUE(Answers.Asked()[2].startsWith(QStringLiteral("Incomplete|Process was not completed.<BR><BR>%1 images "
                                                            "made, 0 skipped, 0 failed.<BR>Images: ")
                                                 .arg(ExportedImages().size())))
      << Answers.Asked()[2].toStdString();
  const QString result = Control<QLabel>(form, "LabelProgressPrepare")->text();
  const auto m = QRegularExpression(QStringLiteral("^Preparing incomplete, stopped at image (\\d+)\\.$")).match(result);
  ASSERT_TRUE(m.hasMatch()) << result.toStdString();
  // The stop leaves the reported image index and the exported files below the combination count.
  EXPECT_LT(m.captured(1).toInt(), combinations);
  EXPECT_LT(ExportedImages().size(), combinations);

  EXPECT_EQ(screen.State(), TFormExportGp::TState::Idle);
  EXPECT_TRUE(MenuAction("ActionJob")->isEnabled());
  // After the stop the run is over: Idle, menu enabled, close allowed.
  EXPECT_TRUE(CloseAccepted());
}

TEST_F(FormExportGp, DamagedTemplateEndsTheRunIdleWithTheReason) {
  TFormExportGp &screen = Open(TNextForm::ExportLocal);
  const QString layout = JobFolder + QStringLiteral("/Composite.ZLayout");
  QByteArray bytes = testsupport::ReadFileBytes(layout);
  ASSERT_GT(bytes.size(), 100);
  // Cuts the template file forty bytes after the start of its last line beginning with ID=, so
  // reading the template fails.
  bytes.truncate(bytes.lastIndexOf("\nID=") + 40);
  testsupport::WriteFileBytes(layout, bytes);

  Answers.PushResult(TnModalResult::Yes);
  Answers.PushResult(TnModalResult::OK);
  Control<QPushButton>(screen.LayoutForm(), "ButtonStart")->click();

  ASSERT_EQ(Answers.Asked().size(), 2);
  // The reason leads the error message, and the counts show one failure and no image made.
  EXPECT_TRUE(Answers.Asked()[1].startsWith(QStringLiteral("Error|Export failed: Cannot read the template")))
      << Answers.Asked()[1].toStdString();
  EXPECT_TRUE(Answers.Asked()[1].contains(QStringLiteral("<BR><BR>0 images made, 0 skipped, 1 failed.<BR>")))
      << Answers.Asked()[1].toStdString();
  EXPECT_TRUE(Control<QLabel>(screen.LayoutForm(), "LabelStart")->text().startsWith(QStringLiteral("Export failed: ")));
  EXPECT_EQ(screen.State(), TFormExportGp::TState::Idle);
  EXPECT_TRUE(Form->AllowClose());
  EXPECT_TRUE(MenuAction("ActionJob")->isEnabled());
  EXPECT_TRUE(ExportedImages().isEmpty());
  EXPECT_TRUE(Opened.isEmpty());
  // No PDF is written when the run fails.
  EXPECT_FALSE(QFileInfo::exists(JobFolder + QStringLiteral("/ZIDCard") + TDemoJob::kFolderName +
                                 QStringLiteral(".pdf")));
}

TEST_F(FormExportGp, OptionsGoIntoTheJob) {
  // The grouping is cleared on the job screen so that entering the export screen again has to
  // choose one.
  Open(TNextForm::ExportGp);
  TMatJob &job = Form->MatJob();
  // A job without a grouping gets the flat one.
  Form->NextForm(TNextForm::Job);
  job.JobData.SetValue(QStringLiteral("ExportAlbumNames"), QString());
  Form->NextForm(TNextForm::ExportGp);
  QWidget *form = Form->Screen(TNextForm::ExportGp)->LayoutForm();
  // Entering with an empty grouping stores Flat, shown as index 0.
  EXPECT_EQ(job.JobData.GetValue(QStringLiteral("ExportAlbumNames")), QStringLiteral("Flat"));
  auto *combo = Control<QComboBox>(form, "ComboBoxAlbumNames");
  EXPECT_EQ(combo->currentIndex(), 0);

  // Each combo index stores its fixed name in the job data at once, without leaving the screen,
  // and shows its explanation below.
  const struct {
    int Index;
    const char *Stored;
    const char *Explanation;
  } cases[] = {
      {2, "Team", "A folder/album for each team is created"},
      {3, "Code", "A folder/album for each access code is created"},
      {1, "Template", "Images are saved to folders/albums defined in album property of template"},
      {0, "Flat", "All images are saved in subfolder/album named \"Zelbo\""},
  };
  for (const auto &c : cases) {
    combo->setCurrentIndex(c.Index);
    EXPECT_EQ(job.JobData.GetValue(QStringLiteral("ExportAlbumNames")), QLatin1String(c.Stored));
    EXPECT_EQ(Control<QLabel>(form, "LabelAlbumNames")->text(), QLatin1String(c.Explanation));
  }

  // Not logged in: no start, and the screen says why.
  EXPECT_FALSE(Control<QPushButton>(form, "ButtonStart")->isEnabled());
  EXPECT_EQ(Control<QLabel>(form, "LabelStart")->text(), QStringLiteral("Please login to GotPhoto"));

  auto *skip = Control<QCheckBox>(form, "CheckBoxSkipImages");
  const bool was = skip->isChecked();
  skip->setChecked(!was);
  combo->setCurrentIndex(2);
  // Leaving for the job screen keeps both options in the job data.
  Form->NextForm(TNextForm::Job);
  EXPECT_EQ(job.JobData.GetValueBoolDef(QStringLiteral("SkipIfImageMissing"), was), !was);
  EXPECT_EQ(job.JobData.GetValue(QStringLiteral("ExportAlbumNames")), QStringLiteral("Team"));

  // Coming back shows what the job holds; a grouping of no known name selects nothing.
  job.JobData.SetValue(QStringLiteral("ExportAlbumNames"), QStringLiteral("Nonsense"));
  Form->NextForm(TNextForm::ExportGp);
  auto &again = static_cast<TFormExportGp &>(*Form->Screen(TNextForm::ExportGp));
  // An unknown stored name selects no entry and leaves the explanation empty, while the skip box
  // still shows the job's value.
  EXPECT_EQ(Control<QComboBox>(again.LayoutForm(), "ComboBoxAlbumNames")->currentIndex(), -1);
  EXPECT_EQ(Control<QLabel>(again.LayoutForm(), "LabelAlbumNames")->text(), QString());
  EXPECT_EQ(Control<QCheckBox>(again.LayoutForm(), "CheckBoxSkipImages")->isChecked(), !was);

  // The box shows the job file's value; a file of an older installation
  // without the key exported every combination and still does.
  for (const char *stored : std::initializer_list<const char *>{"False", "True", nullptr}) {
    Form->NextForm(TNextForm::Job);
    if (stored)
      job.JobData.SetValue(QStringLiteral("SkipIfImageMissing"), QLatin1String(stored));
    else
      job.JobData.DeleteByName(QStringLiteral("SkipIfImageMissing"));
    // Each value goes to the job file and the job is loaded again from disk before the screen
    // opens; only a stored value starting with T checks the box.
    ASSERT_TRUE(job.SaveToFile());
    Form->LoadJob(TDemoJob::kFolderName);
    Form->NextForm(TNextForm::ExportGp);
    QWidget *screen = Form->Screen(TNextForm::ExportGp)->LayoutForm();
    EXPECT_EQ(Control<QCheckBox>(screen, "CheckBoxSkipImages")->isChecked(), stored && *stored == 'T')
        << (stored ? stored : "no key");
  }
}

TEST_F(FormExportGp, EveryControlHasAnAccessibleName) {
  Open(TNextForm::ExportGp, 1, 1);
  for (TNextForm mode : {TNextForm::ExportGp, TNextForm::ExportLocal}) {
    Form->NextForm(mode);
    const QWidget *form = Form->Screen(mode)->LayoutForm();
    int controls = 0;
    for (const QWidget *w : form->findChildren<QWidget *>()) {
      const QString name = w->objectName();
      // Only widgets whose object name starts with one of these prefixes count as controls needing
      // an accessible name.
      if (!name.startsWith(QLatin1String("Button")) && !name.startsWith(QLatin1String("CheckBox")) &&
          !name.startsWith(QLatin1String("ComboBox")) && !name.startsWith(QLatin1String("ProgressBar")) &&
          !name.startsWith(QLatin1String("Expander")))
        continue;
      ++controls;
      EXPECT_FALSE(w->accessibleName().isEmpty()) << name.toStdString();
    }
    // Start, two stop buttons, two bars, the grouping, the expander, two options.
    EXPECT_GE(controls, 9);
  }
}

namespace {

// The platform mode against the fake platform, logged in and linked through
// the screen's login panel.
class FormExportGpPlatform : public FormExportGp {
protected:
  // Without a session bus address there is no system credential store, so passwords stay in the
  // session; the old value is kept for TearDown.
  void SetUp() override {
    FormExportGp::SetUp();
    // No system credential store: passwords stay in the session.
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) FOldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  void TearDown() override {
    FormExportGp::TearDown();
    // The address is put back only if it was set before the test.
    if (FOldBus) qputenv("DBUS_SESSION_BUS_ADDRESS", *FOldBus);
  }
  // Starts the fake platform with one job, id 77, opens the platform screen and points the API at
  // the fake's URLs and client credentials before any login. The login takes the two queued
  // inputs, user then password; the job choice dialog is answered by picking its first row, which
  // stores 77 as the job's platform id.
  TFormExportGp &OpenLoggedIn() {
    EXPECT_TRUE(Fake.Start());
    Fake.AddJob({77, QStringLiteral("Spring School"), QStringLiteral("SPRING-77"), QString()});
    TFormExportGp &opened = Open(TNextForm::ExportGp);
    TGPApi &api = Form->Globals().GPApi();
    api.UrlAuth = Fake.UrlAuth();
    api.UrlApi = Fake.UrlApi();
    api.UrlUpload = Fake.UrlUpload();
    api.ClientId = Fake.ClientId;
    api.ClientSecret = Fake.ClientSecret;
    QWidget *form = opened.LayoutForm();
    // Before the login the start is refused with the please-login text.
    EXPECT_FALSE(Control<QPushButton>(form, "ButtonStart")->isEnabled());
    EXPECT_EQ(Control<QLabel>(form, "LabelStart")->text(), TFormExportGp::kMsgPleaseLogin);
    Answers.PushInput(Fake.User);
    Answers.PushInput(Fake.Password);
    Control<QPushButton>(form, "ButtonLoginNew")->click();
    Answers.Push([](TnDlgPrompt &APrompt) {
      APrompt.Dlg->List()->setCurrentRow(0);
      APrompt.Dlg->Button(TnModalResult::OK)->click();
    });
    Control<QPushButton>(form, "ButtonJobSelect")->click();
    EXPECT_EQ(Form->MatJob().JobData.GetValue(QStringLiteral("GpJobID")), QStringLiteral("77"));
    return opened;
  }
  // Values of a CSV column over the individuals of the job.
  QSet<QString> IndividualValues(const QString &AField) {
    // Distinct values of AField over the rows whose Type is individual.
    QSet<QString> r;
    const TCsvList &csv = Form->MatJob().CsvList;
    for (int i = 0; i < csv.Count(); ++i)
      if (csv.GetValueStr(i, QStringLiteral("Type")) == QLatin1String("individual"))
        r.insert(csv.GetValueStr(i, AField));
    return r;
  }
  // The album name of every upload received.
  QStringList UploadAlbums() {
    // Maps each album id of the fake, as text, to its name, then names the album of every upload
    // in order; an upload to an unknown album counts as "?".
    QMap<QString, QString> names;
    for (const auto &a : Fake.Albums()) names[QString::number(a.Id)] = a.Name;
    QStringList r;
    for (const auto &u : Fake.Uploads()) r << names.value(u.GalleryId, QStringLiteral("?"));
    return r;
  }

  TFakePlatform Fake;
  // Empty when the variable was not set before the test.
  std::optional<QByteArray> FOldBus;
};

} // namespace

TEST_F(FormExportGpPlatform, GroupingChoosesTheAlbumOfEveryUpload) {
  TFormExportGp &screen = OpenLoggedIn();
  QWidget *form = screen.LayoutForm();
  ASSERT_TRUE(Control<QPushButton>(form, "ButtonStart")->isEnabled());
  EXPECT_EQ(Control<QLabel>(form, "LabelStart")->text(), QString());

  // Grouping 2 stores Team and sorts uploads by the album column; grouping 3 stores Code and sorts
  // them by Access Code.
  const struct {
    int Grouping;
    const char *Field;
  } cases[] = {{2, "album"}, {3, "Access Code"}};
  // Uploads of earlier iterations are skipped, so each case checks only its own run.
  int uploadsBefore = 0;
  for (const auto &c : cases) {
    Control<QComboBox>(form, "ComboBoxAlbumNames")->setCurrentIndex(c.Grouping);
    // Overwrite: every image is made and sent again under the new grouping.
    Control<QCheckBox>(form, "CheckBoxOverwriteExisting")->setChecked(true);
    const int before = Answers.Asked().size();
    Answers.PushResult(TnModalResult::Yes);
    Answers.PushResult(TnModalResult::OK);
    Control<QPushButton>(form, "ButtonStart")->click();
    // A confirmation and a closing message, nothing more.
    ASSERT_EQ(Answers.Asked().size(), before + 2);
    EXPECT_TRUE(Answers.Asked()[before].startsWith(QStringLiteral("Confirmation|Start creation of estimated")));
    const QStringList albums = UploadAlbums().mid(uploadsBefore);
    EXPECT_EQ(Answers.Asked()[before + 1],
              QStringLiteral("Success|Upload completed.<BR><BR>%1 images made, 0 skipped, 0 failed.<BR>Upload: %1 "
                             "images sent, 0 already in GotPhoto, 0 failed.<BR>Images: \"%2/Export\"")
                  .arg(albums.size())
                  .arg(JobFolder));
    const QSet<QString> expected = IndividualValues(QLatin1String(c.Field));
    EXPECT_EQ(albums.size(), ExportedImages().size());
    // Every image is uploaded once, and the albums used are exactly the distinct values of the
    // grouping column over the individuals.
    EXPECT_EQ(QSet<QString>(albums.begin(), albums.end()), expected) << c.Field;
    EXPECT_EQ(Control<QLabel>(form, "LabelProgressUpload")->text(),
              QStringLiteral("Uploading of %1 images finished.").arg(albums.size()));
    uploadsBefore = Fake.Uploads().size();
    EXPECT_EQ(screen.State(), TFormExportGp::TState::Idle);
    EXPECT_TRUE(Form->AllowClose());
  }
}

TEST_F(FormExportGpPlatform, AlbumListRefusedEndsIdleWithTheMessages) {
  TFormExportGp &screen = OpenLoggedIn();
  // The fault answers status 500 to five requests to the album list, so it cannot be read.
  Fake.AddFault({QStringLiteral("/galleries"), 5, TFakePlatform::TFaultKind::Status, 500});
  const int asked = Answers.Asked().size();
  Answers.PushResult(TnModalResult::Yes);
  Answers.PushResult(TnModalResult::OK);
  Answers.PushResult(TnModalResult::OK);
  Control<QPushButton>(screen.LayoutForm(), "ButtonStart")->click();
  // Three prompts: the confirmation, the platform problem and the incomplete message.
  ASSERT_EQ(Answers.Asked().size(), asked + 3) << Answers.Asked().join(u'\n').toStdString();
  EXPECT_EQ(Answers.Asked()[asked + 1],
            QStringLiteral("Problem with GotPhoto|Can not access GotPhoto albums. Process stopped."));
  EXPECT_TRUE(Answers.Asked()[asked + 2].startsWith(
      QStringLiteral("Incomplete|Upload was not completed.<BR><BR>0 images made, 0 skipped, 0 failed.<BR>")))
      << Answers.Asked()[asked + 2].toStdString();
  // The album list is read before any image is made, so the refusal leaves no image and no upload.
  EXPECT_TRUE(ExportedImages().isEmpty());
  EXPECT_TRUE(Fake.Uploads().isEmpty());
  EXPECT_EQ(screen.State(), TFormExportGp::TState::Idle);
  EXPECT_TRUE(MenuAction("ActionJob")->isEnabled());
}

TEST_F(FormExportGpPlatform, StopDuringUploadEndsIncompleteAndIdle) {
  TFormExportGp &screen = OpenLoggedIn();
  QWidget *form = screen.LayoutForm();
  Control<QCheckBox>(form, "CheckBoxOverwriteExisting")->setChecked(true);
  // Slow uploads, so that the stop meets most of them not yet begun.
  Fake.AddFault({QStringLiteral("/upload"), 1000, TFakePlatform::TFaultKind::Delay, 0, 200});
  bool stopped = false;
  bool menuEnabledWhileUploading = true;
  QTimer watcher;
  watcher.setInterval(0);
  auto *stop = Control<QPushButton>(form, "ButtonStopUpload");
  // Acts once, at the first chance in the uploading state with the stop enabled, and records
  // whether the job menu was enabled then.
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (stopped || screen.State() != TFormExportGp::TState::Uploading || !stop->isEnabled()) return;
    stopped = true;
    menuEnabledWhileUploading = MenuAction("ActionJob")->isEnabled();
    stop->click();
  });
  watcher.start();
  const int asked = Answers.Asked().size();
  Answers.PushResult(TnModalResult::Yes);
  Answers.PushResult(TnModalResult::OK);
  Control<QPushButton>(form, "ButtonStart")->click();
  watcher.stop();

  ASSERT_TRUE(stopped);
  EXPECT_FALSE(menuEnabledWhileUploading);
  ASSERT_EQ(Answers.Asked().size(), asked + 2) << Answers.Asked().join(u'\n').toStdString();
  EXPECT_TRUE(Answers.Asked()[asked + 1].startsWith(TFormExportGp::kMsgUploadStopped + QStringLiteral("<BR><BR>")));
  const int images = ExportedImages().size();
  // The stop came before every image was sent, and the label names the sent count out of the
  // images made.
  EXPECT_LT(Fake.Uploads().size(), images);
  EXPECT_EQ(Control<QLabel>(form, "LabelProgressUpload")->text(),
            QStringLiteral("Uploading incomplete, stopped at %1 of %2 images.").arg(Fake.Uploads().size()).arg(images));
  EXPECT_EQ(screen.State(), TFormExportGp::TState::Idle);
  EXPECT_TRUE(MenuAction("ActionJob")->isEnabled());
}

// The platform refuses the token in the middle of the upload: the session is
// marked ended and the texts of the run cleared, and the next login sends
// the rest, nothing twice.
TEST_F(FormExportGpPlatform, RefusedTokenEndsTheSessionAndTheNextLoginContinues) {
  TFormExportGp &screen = OpenLoggedIn();
  QWidget *form = screen.LayoutForm();
  // Three uploads pass, then every upload is refused as with an expired token.
  Fake.AddFault({QStringLiteral("/upload"), 3, TFakePlatform::TFaultKind::Delay, 0, 0});
  // Faults apply in the order added, each to its number of requests: the delay fault with no delay
  // lets three uploads through before this one answers 401.
  Fake.AddFault({QStringLiteral("/upload"), 100000, TFakePlatform::TFaultKind::Status, 401});
  const int asked = Answers.Asked().size();
  QString loginLine;
  QStringList runTexts;
  Answers.PushResult(TnModalResult::Yes);
  // The second answer reads the login line and the run's progress labels while the session-ended
  // message is shown, then clicks OK.
  Answers.Push([&](TnDlgPrompt &APrompt) {
    loginLine = Control<QLabel>(form, "LabelLoginText")->text();
    for (const char *name : {"LabelProgressPrepare", "LabelProgressUpload", "LabelSpeedUpload"})
      runTexts << Control<QLabel>(form, name)->text();
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  Control<QPushButton>(form, "ButtonStart")->click();
  ASSERT_EQ(Answers.Asked().size(), asked + 2) << Answers.Asked().join(u'\n').toStdString();
  EXPECT_EQ(Answers.Asked()[asked + 1],
            QStringLiteral("GotPhoto session ended|Your GotPhoto session has ended, the upload was stopped.<BR><BR>"
                           "Please login again: the upload then continues where it stopped."));
  EXPECT_EQ(loginLine, TFormGpApi::kSessionEnded);
  // By the time that message shows, the three progress labels are already empty.
  EXPECT_EQ(runTexts, (QStringList{QString(), QString(), QString()}));
  // The screen is logged out and offers the login button again.
  EXPECT_FALSE(screen.GpApi()->LoggedIn());
  EXPECT_TRUE(Control<QPushButton>(form, "ButtonLoginNew")->isVisibleTo(form));
  EXPECT_EQ(Control<QLabel>(form, "LabelStart")->text(), TFormExportGp::kMsgPleaseLogin);
  EXPECT_EQ(screen.State(), TFormExportGp::TState::Idle);
  EXPECT_TRUE(Form->AllowClose());
  const int images = ExportedImages().size();
  const qsizetype sentBefore = Fake.Uploads().size();
  // At least the three passing uploads arrived, and fewer than all images.
  ASSERT_GE(sentBefore, 3);
  ASSERT_LT(sentBefore, images);

  // The token is good again; the login continues the upload.
  Fake.ClearFaults();
  // The login takes user and password, then the screen asks whether to continue with the image
  // count, answered Yes, and ends with the closing message, answered OK.
  Answers.PushInput(Fake.User);
  Answers.PushInput(Fake.Password);
  Answers.PushResult(TnModalResult::Yes);
  Answers.PushResult(TnModalResult::OK);
  Control<QPushButton>(form, "ButtonLoginNew")->click();
  // Six prompts since the start: confirmation, session ended, the two login inputs, the continue
  // question and the closing message.
  ASSERT_EQ(Answers.Asked().size(), asked + 6) << Answers.Asked().join(u'\n').toStdString();
  EXPECT_EQ(Answers.Asked()[asked + 4], TFormExportGp::kMsgContinueUpload.arg(images));
  // The counts of the run before the session ended; the upload's of the second part.
  EXPECT_TRUE(Answers.Asked()[asked + 5].startsWith(
      TFormExportGp::kMsgUploadDone + QStringLiteral("<BR><BR>%1 images made, 0 skipped, 0 failed.<BR>Upload: %2 "
                                                     "images sent, %3 already in GotPhoto, 0 failed.")
                                          .arg(images)
                                          .arg(images - sentBefore)
                                          .arg(sentBefore)))
      << Answers.Asked()[asked + 5].toStdString();
  QStringList names;
  for (const TFakePlatform::TUpload &u : Fake.Uploads()) names << u.FileName;
  EXPECT_EQ(names.size(), images);
  // Every file name arrived once, so the second part sent only what the first part had not.
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), images) << "nothing is sent twice";
  EXPECT_EQ(screen.State(), TFormExportGp::TState::Idle);
  // Every queued answer was used.
  EXPECT_EQ(Answers.Unanswered(), 0);
}
