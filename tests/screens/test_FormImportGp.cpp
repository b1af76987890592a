// The login panel and the import screen against the fake platform: login,
// job choice, the communication log, the import with its questions, stop
// and failures, and the special album filter.

#include "FakePlatform.h"
#include "Form.GpApi.h"
#include "Form.ImportGp.h"
#include "Obj.CsvList.h"
#include "Obj.GPApi.h"
#include "Obj.GPCredentials.h"
#include "Obj.GPImport.h"
#include "ShellTestSupport.h"
#include "ToolObj.nScreens.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

using shelltest::Control;
using shelltest::TShellTest;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// Used both as the job folder name under WorkDir and as the job loaded by Open. The special filter
// takes the institution from the text after the date, so this name gives "Spring", as the filter
// test checks.
const QString kJob = QStringLiteral("2024-03-01 Spring");

// Each test gets a freshly started fake platform holding jobs 77 and 78 and no photos. Open builds
// the main window wired to that fake, and Answers feeds the dialogs in the order they appear.
class FormImportGp : public TShellTest {
protected:
  void SetUp() override {
    TShellTest::SetUp();
    // No system credential store: passwords stay in the session.
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) FOldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // The earlier value is kept in FOldBus first, so TearDown can put it back; the variable is
    // cleared before any form is built in Open.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // A fatal failure here ends SetUp, so the body of the test does not run against a platform
    // that never started.
    ASSERT_TRUE(Fake.Start());
    // Autumn is the newer job: the list shows it first.
    Fake.AddJob({77, QStringLiteral("Spring School"), QStringLiteral("SPRING-77"),
                 QStringLiteral("2024-03-01T10:00:00+01:00")});
    // Only the start dates differ in kind; the jobs are added oldest first, so any newest-first
    // order in the list comes from the client, not from insertion order.
    Fake.AddJob({78, QStringLiteral("Autumn School"), QStringLiteral("AUTUMN-78"),
                 QStringLiteral("2024-09-01T10:00:00+01:00")});
  }
  // The environment is restored only after the base teardown has run; if the variable was unset at
  // SetUp, FOldBus is empty and it stays unset.
  void TearDown() override {
    TShellTest::TearDown();
    if (FOldBus) qputenv("DBUS_SESSION_BUS_ADDRESS", *FOldBus);
  }

  // Photos are dealt to the albums in turn (index modulo the list size), so AAlbums needs at least
  // one entry. With the two default albums, AddPhotos(6) puts p-0, p-2 and p-4 in Class 1A and the
  // odd ones in Class 1B. Each file's bytes differ through the index and a filler letter.
  void AddPhotos(int ACount, const QStringList &AAlbums = {QStringLiteral("Class 1A"), QStringLiteral("Class 1B")}) {
    for (int i = 0; i < ACount; ++i) {
      TFakePlatform::TPhoto p;
      p.Id = QStringLiteral("p-%1").arg(i);
      p.JobId = 77;
      p.FileName = QStringLiteral("IMG_%1.jpg").arg(i);
      p.Album = AAlbums[i % AAlbums.size()];
      p.Lastname = QStringLiteral("L%1").arg(i);
      p.Data = "JPEG-" + QByteArray::number(i) + QByteArray(300, char('a' + i % 26));
      Fake.AddPhoto(p);
    }
  }

  // The main window on the import screen of job kJob, the client on the fake.
  TFormImportGp &Open(const QByteArray &AJobText = "TmpCount=0\r\nEditCount=0\r\n", const QStringList &AArgs = {}) {
    // The job file is written before the form exists so LoadJob finds it. The API addresses and
    // client keys are set before the job is loaded and the screen opened, so the first request
    // already goes to the fake. RegisterAll must come before NextForm, or there is no import
    // screen to switch to.
    WriteJob(kJob, AJobText);
    TFormMain &form = MakeForm(AArgs);
    TGPApi &api = form.Globals().GPApi();
    api.UrlAuth = Fake.UrlAuth();
    api.UrlApi = Fake.UrlApi();
    api.UrlUpload = Fake.UrlUpload();
    api.ClientId = Fake.ClientId;
    api.ClientSecret = Fake.ClientSecret;
    TnScreens::RegisterAll(form);
    form.LoadJob(kJob);
    form.NextForm(TNextForm::ImportGp);
    // The static_cast relies on Screen returning the object registered for ImportGp.
    return static_cast<TFormImportGp &>(*form.Screen(TNextForm::ImportGp));
  }

  // Control finds the screen's widgets by object name inside this layout widget.
  QWidget *Screen() const { return Form->Screen(TNextForm::ImportGp)->LayoutForm(); }
  QString Text(const char *ALabel) const { return Control<QLabel>(Screen(), ALabel)->text(); }
  QPushButton *Button(const char *AName) const { return Control<QPushButton>(Screen(), AName); }
  // Reads the job data in memory, not the saved file; the tests that check the file read it
  // separately after SaveJob.
  QString JobValue(const char *AKey) const { return Form->MatJob().JobData.GetValue(QLatin1String(AKey)); }
  QString ImportDir() const { return WorkDir() + u'/' + kJob + QStringLiteral("/Import"); }
  void WriteCsv(const QByteArray &AText) {
    // The folder is created first because WriteFileBytes is given a path inside it. An ASSERT here
    // only leaves this helper, not the calling test.
    ASSERT_TRUE(QDir().mkpath(ImportDir()));
    WriteFileBytes(ImportDir() + QStringLiteral("/Metadata.csv"), AText);
  }

  // Queues the user name, then the password, for the two input prompts that the login button opens
  // in that order.
  void Login(const QString &APassword) {
    Answers.PushInput(Fake.User);
    Answers.PushInput(APassword);
    Button("ButtonLoginNew")->click();
  }

  // Logged in and platform job 77 chosen (the first line of the list).
  TFormImportGp &OpenLinked(const QByteArray &AJobText = "TmpCount=0\r\nEditCount=0\r\n",
                            const QStringList &AArgs = {}) {
    // After the login, Asked already holds two prompts; the job choice adds a third, which is why
    // later tests count from there.
    TFormImportGp &screen = Open(AJobText, AArgs);
    Login(Fake.Password);
    Answers.Push([](TnDlgPrompt &APrompt) {
      APrompt.Dlg->List()->setCurrentRow(1); // newest first: Autumn, Spring
      APrompt.Dlg->Button(TnModalResult::OK)->click();
    });
    // The job dialog is answered by the callback pushed just above it, which picks row 1.
    Button("ButtonJobSelect")->click();
    EXPECT_EQ(JobValue("GpJobID"), QStringLiteral("77"));
    return screen;
  }

  // Answers the album dialog: unticks the albums in AUntick, then OK.
  void PushAlbums(const QStringList &AUntick, QStringList *AShown = nullptr) {
    // The list and the pointer are copied into the callback because it runs later, during the
    // screen's dialog. Every shown text is recorded before any untick, and an empty AUntick leaves
    // all albums ticked.
    Answers.Push([AUntick, AShown](TnDlgPrompt &APrompt) {
      QListWidget *list = APrompt.Dlg->List();
      for (int i = 0; i < list->count(); ++i) {
        if (AShown) *AShown << list->item(i)->text();
        if (AUntick.contains(list->item(i)->text())) list->item(i)->setCheckState(Qt::Unchecked);
      }
      APrompt.Dlg->Button(TnModalResult::OK)->click();
    });
  }

  // Both conditions are needed: the action can be enabled while the window still refuses to close.
  // A missing action reads as false.
  bool MenuEnabled() const {
    auto *action = Form->findChild<QAction *>(QStringLiteral("ActionImportApi"));
    return action && action->isEnabled() && Form->AllowClose();
  }

  TFakePlatform Fake;

private:
  // An empty value means the variable was unset when SetUp ran.
  std::optional<QByteArray> FOldBus;
};

// Counts the rows TCsvList loads. After the six-photo import the original file gives 6, so the
// header line is not among them.
int CsvRows(const QString &AFile) {
  TCsvList csv;
  csv.LoadFromFile(AFile);
  return csv.Count();
}

} // namespace

TEST_F(FormImportGp, LoginWrongThenRightPasswordKeepsThePasswordOutOfTheJob) {
  // The job text carries a password; once the job is loaded, the job data no longer holds it,
  // while the store answers "old-one" at the refusal.
  TFormImportGp &screen = Open("GpUserName=photographer\r\nGpPassword=old-one\r\nTmpCount=0\r\nEditCount=0\r\n");
  // An old job's password went to the store, not to the next save.
  EXPECT_TRUE(JobValue("GpPassword").isEmpty());
  EXPECT_EQ(Text("LabelLoginText"), TFormGpApi::kNotLoggedIn);
  EXPECT_EQ(Text("LabelJobSelect"), TFormGpApi::kNoJob);
  EXPECT_FALSE(Button("ButtonJobSelect")->isEnabled());
  EXPECT_FALSE(Button("ButtonStart")->isEnabled());

  // A refusal says so with the platform's words and offers the login again,
  // the user name kept and the typed password preset and hidden.
  QString lineAtRefusal;
  bool loginOfferedAtRefusal = false;
  QString userPreset;
  QString preset;
  bool hidden = false;
  QString storedAtRefusal;
  Answers.PushInput(Fake.User);
  Answers.PushInput(QStringLiteral("wrong"));
  // The three callbacks answer, in order: the refusal question, the repeated user name prompt and
  // the repeated password prompt. The first two prompts take the two inputs pushed just before.
  Answers.Push([&](TnDlgPrompt &APrompt) {
    lineAtRefusal = Text("LabelLoginText");
    loginOfferedAtRefusal = Button("ButtonLoginNew")->isVisibleTo(Screen()) && !screen.GpApi().LoggedIn();
    storedAtRefusal = Form->Globals().Credentials().Password(Fake.User);
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  Answers.Push([&](TnDlgPrompt &APrompt) {
    userPreset = APrompt.Dlg->Edit()->text();
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  Answers.Push([&](TnDlgPrompt &APrompt) {
    preset = APrompt.Dlg->Edit()->text();
    hidden = APrompt.Dlg->Edit()->echoMode() == QLineEdit::Password;
    APrompt.Dlg->Edit()->setText(Fake.Password);
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  Button("ButtonLoginNew")->click();
  // Five prompts: user name, wrong password, refusal question, user name again, password again.
  ASSERT_EQ(Answers.Asked().size(), 5);
  EXPECT_EQ(Answers.Asked()[2], QStringLiteral("Login failed|GotPhoto refused the user name or password.<BR><BR>"
                                               "GotPhoto answered: The user credentials were incorrect.<BR><BR>"
                                               "Do you want to login again?"));
  EXPECT_EQ(lineAtRefusal, TFormGpApi::kRefused);
  EXPECT_TRUE(loginOfferedAtRefusal);
  // The store still holds the value taken from the job file, so the wrong password never replaced
  // it.
  EXPECT_EQ(storedAtRefusal, QStringLiteral("old-one")) << "a refused password is never stored";
  EXPECT_EQ(userPreset, Fake.User);
  EXPECT_EQ(preset, QStringLiteral("wrong"));
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(screen.GpApi().LoggedIn());
  EXPECT_EQ(Text("LabelLoginText"), QStringLiteral("You are logged in with username \"photographer\"."));
  EXPECT_EQ(Control<QLabel>(Screen(), "LabelLoginText")->accessibleName(), Text("LabelLoginText"));
  EXPECT_FALSE(Button("ButtonLoginNew")->isVisibleTo(Screen()));
  EXPECT_TRUE(Button("ButtonLoginChange")->isVisibleTo(Screen()));
  EXPECT_TRUE(Button("ButtonJobSelect")->isEnabled());
  EXPECT_EQ(Form->Globals().Credentials().Password(Fake.User), Fake.Password);

  // Cancel at the user name changes nothing.
  Answers.PushResult(TnModalResult::Cancel);
  // A single Cancel is queued; the user name prompt takes it and the session stays as it was.
  Button("ButtonLoginChange")->click();
  EXPECT_TRUE(screen.GpApi().LoggedIn());

  // The job is written to disk so the file itself can be searched for the user name and for any
  // password text.
  Form->SaveJob(false);
  const QByteArray file = ReadFileBytes(JobFile(kJob));
  EXPECT_TRUE(file.contains("GpUserName=photographer"));
  EXPECT_FALSE(file.contains("GpPassword"));
  EXPECT_FALSE(file.contains(Fake.Password.toUtf8()));
  EXPECT_FALSE(file.contains("old-one"));
  EXPECT_EQ(Answers.Unanswered(), 0);
}

// The store keeps the password that was sent, and only once it was accepted.
TEST_F(FormImportGp, StoredPasswordIsTheOneSentAfterSuccess) {
  // The accepted case has spaces around the password, so the test compares the store with the
  // password field of the request body, not with the typed text. The refused case lacks one
  // character of the right password.
  const struct {
    QString Typed;
    bool Accepted;
  } cases[] = {{QStringLiteral("  s3cret-Pass "), true}, {QStringLiteral("s3cret-Pas"), false}};
  for (const auto &c : cases) {
    // Each case builds a new form (Form.reset at the end of the loop), while the fake and its
    // request log stay; the counts are therefore taken relative to before.
    TFormImportGp &screen = Open("GpUserName=photographer\r\nTmpCount=0\r\nEditCount=0\r\n");
    Form->Globals().Credentials().SetPassword(Fake.User, QStringLiteral("before"));
    const int requests = Fake.CountRequests("POST", QStringLiteral("access_token"));
    Answers.PushInput(Fake.User);
    Answers.PushInput(c.Typed);
    if (!c.Accepted) Answers.PushResult(TnModalResult::Cancel); // no second try
    Button("ButtonLoginNew")->click();
    EXPECT_EQ(screen.GpApi().LoggedIn(), c.Accepted) << c.Typed.toStdString();
    QString sent;
    // The loop keeps the last token request, which is this case's one, since the count below
    // checks that exactly one was added.
    for (const TFakePlatform::TRequest &r : Fake.Requests())
      if (r.Path.contains(QStringLiteral("access_token")))
        sent = QJsonDocument::fromJson(r.Body).object().value(QStringLiteral("password")).toString();
    EXPECT_EQ(Fake.CountRequests("POST", QStringLiteral("access_token")), requests + 1);
    EXPECT_EQ(Form->Globals().Credentials().Password(Fake.User), c.Accepted ? sent : QStringLiteral("before"))
        << c.Typed.toStdString();
    EXPECT_EQ(Answers.Unanswered(), 0);
    Form.reset();
  }
}

// Missing connection settings are named instead of a bare "not logged in".
TEST_F(FormImportGp, LoginWithoutConfigurationSaysWhatIsMissing) {
  Open();
  // Two settings are cleared after Open so the form exists but the login lacks them; the message
  // names them in the order upload address, client secret.
  TGPApi &api = Form->Globals().GPApi();
  api.ClientSecret.clear();
  api.UrlUpload.clear();
  const int requests = Fake.Requests().size();
  Answers.PushInput(Fake.User);
  Answers.PushInput(Fake.Password);
  Answers.PushResult(TnModalResult::OK);
  Button("ButtonLoginNew")->click();
  // Three prompts: the user name, the password and the configuration message, which takes the
  // queued OK.
  ASSERT_EQ(Answers.Asked().size(), 3);
  EXPECT_EQ(Answers.Asked()[2], QStringLiteral("GotPhoto connection|The platform connection is not configured: the "
                                               "upload address, client secret are missing.<BR><BR>Enter the "
                                               "connection under \"Application settings...\"."));
  EXPECT_EQ(Text("LabelLoginText"), TFormGpApi::kNotConfigured);
  EXPECT_EQ(Fake.Requests().size(), requests) << "nothing is sent without the settings";
  EXPECT_EQ(Answers.Unanswered(), 0);
}

// Leaving the screen or closing the window while the login or the job list
// waits for the platform: the menu and closing are locked for the wait, and
// a screen freed by a switch made in code is not touched afterwards (under
// the address sanitizer a freed panel ends the test here).
TEST_F(FormImportGp, SwitchingAndClosingDuringADelayedWaitAreSafe) {
  // A delay fault holds the first request on the path; while the click waits for it, the 5 ms
  // timer sees the request arrive and acts once. For the job list case the login runs first,
  // without a fault, so only the jobs request is held.
  const struct {
    const char *Path;
    bool JobList;
  } cases[] = {{"access_token", false}, {"/v4/jobs", true}};
  for (const auto &c : cases) {
    Open();
    if (c.JobList) Login(Fake.Password);
    const QString path = QLatin1String(c.Path);
    const int before = Fake.Requests().size();
    Fake.AddFault({path, 1, TFakePlatform::TFaultKind::Delay, 0, 1500});
    bool waiting = false;
    bool locked = false;
    bool closeRefused = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      const QList<TFakePlatform::TRequest> requests = Fake.Requests();
      // The waiting flag makes the body run once, and a request older than before, or on another
      // path, is ignored.
      if (waiting || requests.size() <= before || !requests.last().Path.contains(path)) return;
      waiting = true;
      poll.stop();
      locked = !Form->findChild<QAction *>(QStringLiteral("ActionJob"))->isEnabled() && !Form->AllowClose();
      // While locked, the job action must not switch screens, which the CurrForm check after it
      // confirms.
      Form->findChild<QAction *>(QStringLiteral("ActionJob"))->trigger(); // locked: nothing happens
      // The close attempt shows a refusal message, which this OK answers; the last asked text
      // proves it was the refusal.
      Answers.PushResult(TnModalResult::OK);
      closeRefused = !Form->close() && Answers.Asked().last() == TFormMain::kMsgCloseRefused;
      EXPECT_EQ(Form->CurrForm(), TNextForm::ImportGp);
      // A switch made in code during the wait frees the import screen; the checks after the click
      // show the screen pointer is null and the window may close again.
      Form->NextForm(TNextForm::Job);
    });
    poll.start();
    if (c.JobList) {
      Button("ButtonJobSelect")->click();
    } else {
      Answers.PushInput(Fake.User);
      Answers.PushInput(Fake.Password);
      Button("ButtonLoginNew")->click();
    }
    EXPECT_TRUE(waiting) << c.Path;
    EXPECT_TRUE(locked) << c.Path;
    EXPECT_TRUE(closeRefused) << c.Path;
    EXPECT_EQ(Form->CurrForm(), TNextForm::Job) << c.Path;
    EXPECT_EQ(Form->Screen(TNextForm::ImportGp), nullptr);
    EXPECT_TRUE(Form->AllowClose()) << c.Path;
    EXPECT_EQ(Answers.Unanswered(), 0);
    Form.reset();
  }
}

TEST_F(FormImportGp, JobListSearchPreselectionAndEmptyChoice) {
  // The stored internal name is lowercase while the platform sends "SPRING-77"; preselection must
  // still find it.
  Open("GpJobInternalName=spring-77\r\nTmpCount=0\r\nEditCount=0\r\n");
  Login(Fake.Password);

  // Preselected by internal name ignoring case; the search moves the selection.
  QStringList lines;
  int preselected = -1;
  QString prompt;
  Answers.Push([&](TnDlgPrompt &APrompt) {
    for (int i = 0; i < APrompt.Dlg->List()->count(); ++i) lines << APrompt.Dlg->List()->item(i)->text();
    preselected = APrompt.Dlg->ResultItemIndex();
    prompt = APrompt.Dlg->SearchBox()->placeholderText();
    APrompt.Dlg->SearchBox()->setText(QStringLiteral("autumn"));
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  Button("ButtonJobSelect")->click();
  EXPECT_EQ(lines, (QStringList{"Autumn School (AUTUMN-78)", "Spring School (SPRING-77)"}));
  // Index 1 is Spring because Autumn, the newer job, comes first.
  EXPECT_EQ(preselected, 1);
  EXPECT_EQ(prompt, QStringLiteral("Search..."));
  EXPECT_EQ(JobValue("GpJobID"), QStringLiteral("78"));
  EXPECT_EQ(JobValue("GpJobName"), QStringLiteral("Autumn School"));
  EXPECT_EQ(JobValue("GpJobInternalName"), QStringLiteral("AUTUMN-78"));
  EXPECT_EQ(Text("LabelJobSelect"), QStringLiteral("Selected job \"Autumn School (AUTUMN-78)\"."));
  EXPECT_TRUE(Button("ButtonStart")->isEnabled());

  // A search that matches nothing leaves no selection: OK changes nothing,
  // and neither does a failing job list.
  Answers.Push([](TnDlgPrompt &APrompt) {
    APrompt.Dlg->SearchBox()->setText(QStringLiteral("no such job"));
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  Button("ButtonJobSelect")->click();
  EXPECT_EQ(JobValue("GpJobID"), QStringLiteral("78"));
  // The fault covers five job list requests with status 500; job 78 stays linked and no queued
  // answer is used.
  Fake.AddFault({QStringLiteral("/v4/jobs"), 5, TFakePlatform::TFaultKind::Status, 500, 0});
  Button("ButtonJobSelect")->click();
  EXPECT_EQ(JobValue("GpJobID"), QStringLiteral("78"));
  EXPECT_EQ(Answers.Unanswered(), 0);
}

TEST_F(FormImportGp, EmptyJobListShowsAnEmptyList) {
  // A second fake with no jobs; only the auth and API addresses are moved to it, which is enough
  // for a login and a job list.
  TFakePlatform empty;
  ASSERT_TRUE(empty.Start());
  TFormImportGp &screen = Open();
  TGPApi &api = Form->Globals().GPApi();
  api.UrlAuth = empty.UrlAuth();
  api.UrlApi = empty.UrlApi();
  Login(empty.Password);
  ASSERT_TRUE(screen.GpApi().LoggedIn());
  int count = -1;
  Answers.Push([&count](TnDlgPrompt &APrompt) {
    count = APrompt.Dlg->List()->count();
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  Button("ButtonJobSelect")->click();
  // OK on an empty list picks nothing: the job id stays 0 and the label shows no job.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(screen.GpApi().JobId(), 0);
  EXPECT_EQ(Text("LabelJobSelect"), TFormGpApi::kNoJob);
}

TEST_F(FormImportGp, CommunicationLogIsWrittenWithoutSecretsAndShown) {
  const struct {
    QDateTime Time;
    const char *Name;
  } cases[] = {{QDateTime(QDate(2024, 1, 31), QTime(14, 23, 1)), "Log_Zelbo_20240131@142301.txt"},
               {QDateTime(QDate(2025, 12, 3), QTime(9, 5, 59)), "Log_Zelbo_20251203@090559.txt"}};
  // The name is the folder, "Log_", the folder's last part, then the date and time zero-padded: 3
  // Dec 2025 at 9:05:59 gives 20251203@090559.
  for (const auto &c : cases)
    EXPECT_EQ(TFormGpApi::LogFileName(QStringLiteral("/w/Zelbo"), c.Time), QStringLiteral("/w/Zelbo/") + c.Name);

  TFormImportGp &screen = Open();
  Login(Fake.Password);
  ASSERT_TRUE(screen.GpApi().LoggedIn());
  QString message;
  QString shownLog;
  bool readOnly = false;
  Answers.Push([&](TnDlgPrompt &APrompt) {
    message = APrompt.Text;
    shownLog = APrompt.Dlg->Memo()->toPlainText();
    readOnly = APrompt.Dlg->Memo()->isReadOnly();
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  Button("ButtonViewLog")->click();
  // Exactly one log file is expected in the main folder after one view.
  const QStringList files = QDir(Form->Opt().FolderMain()).entryList({QStringLiteral("Log_Zelbo_*.txt")});
  ASSERT_EQ(files.size(), 1);
  const QRegularExpression name(QStringLiteral("^Log_Zelbo_\\d{8}@\\d{6}\\.txt$"));
  EXPECT_TRUE(name.match(files[0]).hasMatch()) << files[0].toStdString();
  const QString path = QDir(Form->Opt().FolderMain()).filePath(files[0]);
  EXPECT_TRUE(message.contains(QStringLiteral("Extended log informations are saved to file \"")));
  EXPECT_TRUE(message.contains(files[0]));
  EXPECT_TRUE(readOnly);
  EXPECT_FALSE(shownLog.isEmpty());
  const QByteArray written = ReadFileBytes(path);
  EXPECT_FALSE(written.isEmpty());
  // The file on disk is searched for the password, the token and the client secret; none may
  // appear.
  EXPECT_FALSE(written.contains(Fake.Password.toUtf8()));
  EXPECT_FALSE(written.contains(Fake.Token.toUtf8()));
  EXPECT_FALSE(written.contains(Fake.ClientSecret.toUtf8()));
}

TEST_F(FormImportGp, ImportEndToEndWithAlbumChoice) {
  // Six photos: p-0, p-2 and p-4 in Class 1A, the others in Class 1B.
  AddPhotos(6);
  TFormImportGp &screen = OpenLinked();
  EXPECT_EQ(QDir::cleanPath(Text("LabelStart")), QDir::cleanPath(ImportDir()));
  bool lockedDuringRun = false;
  // The queue answers: Yes to the start question, the album callback, then OK to the result.
  Answers.PushResult(TnModalResult::Yes);
  Answers.Push([&](TnDlgPrompt &APrompt) {
    // Taken inside the album dialog, so it shows the state while the run is still active.
    lockedDuringRun = screen.Processing() && !Form->AllowClose() &&
                      Button("ButtonStop")->isVisibleTo(Screen()) && !Button("ButtonStart")->isVisibleTo(Screen());
    for (int i = 0; i < APrompt.Dlg->List()->count(); ++i)
      if (APrompt.Dlg->List()->item(i)->text() == QStringLiteral("Class 1B"))
        APrompt.Dlg->List()->item(i)->setCheckState(Qt::Unchecked);
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  Answers.PushResult(TnModalResult::OK);
  Button("ButtonStart")->click();

  const QStringList asked = Answers.Asked();
  // Six prompts: user name, password, job choice, start, albums, result.
  ASSERT_EQ(asked.size(), 4 + 2); // login (2), job choice, start, albums, result
  EXPECT_EQ(asked[3], TFormImportGp::kAskStart);
  EXPECT_EQ(asked[4], TFormImportGp::kAskAlbums);
  EXPECT_EQ(asked[5], QStringLiteral("Finished|All 3 photos processed."));
  EXPECT_TRUE(lockedDuringRun);
  EXPECT_FALSE(screen.Processing());
  EXPECT_TRUE(MenuEnabled());
  EXPECT_TRUE(Button("ButtonStart")->isVisibleTo(Screen()));
  EXPECT_EQ(Control<QProgressBar>(Screen(), "ProgressBar")->value(), 100);
  // The message line is read out through its accessible name.
  auto *line = Control<QLabel>(Screen(), "LabelProgress");
  EXPECT_FALSE(line->text().isEmpty());
  EXPECT_NE(line->text(), TFormImportGp::kPreparing);
  EXPECT_EQ(line->accessibleName(), line->text());

  // The original download keeps all six rows; the working CSV and the job's list hold only the
  // three Class 1A rows.
  EXPECT_EQ(CsvRows(ImportDir() + QStringLiteral("/Metadata.gporiginal.csv")), 6);
  EXPECT_EQ(CsvRows(ImportDir() + QStringLiteral("/Metadata.csv")), 3);
  EXPECT_EQ(Form->MatJob().CsvList.Count(), 3);
  // The import leaves exactly one file named Metadata.csv_ with a suffix next to the working CSV.
  EXPECT_EQ(QDir(ImportDir()).entryList({QStringLiteral("Metadata.csv_*")}).size(), 1);
  EXPECT_EQ(QDir(ImportDir()).entryList({QStringLiteral("IMG_*.jpg")}).size(), 3);
  // Only the even photos are in Class 1A, so only IMG_0, IMG_2 and IMG_4 must exist under their
  // import names.
  for (int i = 0; i < 6; i += 2)
    EXPECT_TRUE(QFile::exists(Form->MatJob().MakeImportFilename(QStringLiteral("IMG_%1.jpg").arg(i),
                                                                 QStringLiteral("p-%1").arg(i))))
        << i;
  // The job file is saved by the import, so the kept album name is in it and the password is not.
  EXPECT_TRUE(ReadFileBytes(JobFile(kJob)).contains("Class 1A"));
  EXPECT_FALSE(ReadFileBytes(JobFile(kJob)).contains(Fake.Password.toUtf8()));
  EXPECT_EQ(Answers.Unanswered(), 0);
}

TEST_F(FormImportGp, ReimportQuestionOnlyForMoreThanOneRow) {
  AddPhotos(2);
  const struct {
    int Rows;
    bool Asked;
  } cases[] = {{1, false}, {2, true}};
  // One row gives no reimport question and the run goes on to the album choice, which is
  // cancelled. Two rows ask it, and No stops before any metadata request is sent.
  for (const auto &c : cases) {
    TFormImportGp &screen = OpenLinked();
    QByteArray csv = "photo,album\r\n";
    for (int i = 0; i < c.Rows; ++i) csv += "old" + QByteArray::number(i) + ".jpg,Old\r\n";
    WriteCsv(csv);
    ASSERT_TRUE(Form->MatJob().LoadCsvFile());
    const int before = Fake.CountRequests("POST", QStringLiteral("export-metadata"));
    const qsizetype askedBefore = Answers.Asked().size();
    Answers.PushResult(TnModalResult::Yes);
    if (c.Asked) {
      Answers.PushResult(TnModalResult::No);
    } else {
      Answers.PushResult(TnModalResult::Cancel); // the album choice
    }
    Button("ButtonStart")->click();
    const QStringList asked = Answers.Asked().mid(askedBefore);
    EXPECT_EQ(asked.contains(TFormImportGp::kAskReimport), c.Asked) << c.Rows;
    if (c.Asked) {
      EXPECT_EQ(asked.size(), 2);
      EXPECT_EQ(Fake.CountRequests("POST", QStringLiteral("export-metadata")), before);
    } else {
      EXPECT_EQ(asked.size(), 2); // start, albums; a cancelled choice says nothing more
      EXPECT_TRUE(QFile::exists(ImportDir() + QStringLiteral("/Metadata.gporiginal.csv")));
    }
    // In both cases the working CSV is byte for byte the one written before the start.
    EXPECT_EQ(ReadFileBytes(ImportDir() + QStringLiteral("/Metadata.csv")), csv) << c.Rows;
    EXPECT_FALSE(screen.Processing());
    EXPECT_TRUE(MenuEnabled());
    Form.reset();
    // The job folder is removed so the next case starts without the files of this one.
    QDir(WorkDir() + u'/' + kJob).removeRecursively();
  }
  EXPECT_EQ(Answers.Unanswered(), 0);
}

TEST_F(FormImportGp, AlbumsDifferingInCaseAreOneAndNothingTickedSaysSo) {
  // Three photos with two spellings of the same album; the dialog lists the first spelling once,
  // then Class 1B.
  AddPhotos(3, {QStringLiteral("Class 1A"), QStringLiteral("class 1a"), QStringLiteral("Class 1B")});
  TFormImportGp &screen = OpenLinked();
  QStringList shown;
  Answers.PushResult(TnModalResult::Yes);
  // Both albums are unticked, so the run ends with the nothing-selected message and no working CSV
  // is written.
  PushAlbums({QStringLiteral("Class 1A"), QStringLiteral("Class 1B")}, &shown);
  Answers.PushResult(TnModalResult::OK);
  Button("ButtonStart")->click();
  EXPECT_EQ(shown, (QStringList{"Class 1A", "Class 1B"}));
  EXPECT_EQ(Answers.Asked().last(), QStringLiteral("Album selection|No albums were selected for import."));
  EXPECT_FALSE(QFile::exists(ImportDir() + QStringLiteral("/Metadata.csv")));
  EXPECT_FALSE(screen.Processing());
  EXPECT_TRUE(MenuEnabled());
  EXPECT_EQ(Answers.Unanswered(), 0);
}

TEST_F(FormImportGp, FailedMetadataDownloadReturnsToIdleAndKeepsTheCsv) {
  AddPhotos(2);
  TFormImportGp &screen = OpenLinked();
  const QByteArray csv = "photo,album\r\nkeep.jpg,Old\r\n";
  WriteCsv(csv);
  // Twenty failing answers on the metadata export; the single Problem message takes the queued OK.
  Fake.AddFault({QStringLiteral("export-metadata"), 20, TFakePlatform::TFaultKind::Status, 500, 0});
  Answers.PushResult(TnModalResult::Yes);
  Answers.PushResult(TnModalResult::OK);
  Button("ButtonStart")->click();
  EXPECT_EQ(Answers.Asked().last(),
            QStringLiteral("Problem|Downloading Csv file from GotPhoto failed. <BR><BR>Download process stopped."));
  EXPECT_EQ(ReadFileBytes(ImportDir() + QStringLiteral("/Metadata.csv")), csv);
  EXPECT_FALSE(screen.Processing());
  EXPECT_TRUE(MenuEnabled());
  EXPECT_TRUE(Button("ButtonStart")->isVisibleTo(Screen()));
  EXPECT_TRUE(Control<QWidget>(Screen(), "LayoutConnect")->isEnabled());
  // The run's listener ended with the run.
  const QString line = Text("LabelProgress");
  // A message logged after the run must not change the progress line, which shows the run's
  // listener is gone.
  Form->Globals().GPApi().LogMsg(QStringLiteral("a message after the run"), true, 9);
  EXPECT_EQ(Text("LabelProgress"), line);
  EXPECT_EQ(Answers.Unanswered(), 0);
}

TEST_F(FormImportGp, StopDuringPhotoDownloadKeepsTheCsvAndReportsTheCount) {
  AddPhotos(20);
  // The first eight file requests are held, so the stop can land while a photo download is
  // waiting.
  Fake.AddFault({QStringLiteral("/files/"), 8, TFakePlatform::TFaultKind::Delay, 0, 1500});
  TFormImportGp &screen = OpenLinked();
  Answers.PushResult(TnModalResult::Yes);
  // Stop once the first photo file has been asked for.
  QTimer poll;
  poll.setInterval(5);
  int filesAskedAtStop = 0;
  // Polling starts only when the album dialog is answered, so the stop is clicked during the run,
  // once the first file request has reached the fake.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    filesAskedAtStop = Fake.CountRequests("GET", QStringLiteral("/files/"));
    if (filesAskedAtStop == 0) return;
    poll.stop();
    Button("ButtonStop")->click();
  });
  Answers.Push([&poll](TnDlgPrompt &APrompt) {
    poll.start();
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  Answers.PushResult(TnModalResult::OK);
  Button("ButtonStart")->click();
  EXPECT_GT(filesAskedAtStop, 0) << "the stop came during the download";
  const QString result = Answers.Asked().last();
  EXPECT_TRUE(result.startsWith(QStringLiteral("Stopped|"))) << result.toStdString();
  EXPECT_TRUE(result.endsWith(QStringLiteral(" of 20 photos processed."))) << result.toStdString();
  EXPECT_LT(QDir(ImportDir()).entryList({QStringLiteral("IMG_*.jpg")}).size(), 20);
  // All twenty rows are in the working CSV although fewer photo files exist, so the CSV is written
  // before the photos are fetched.
  EXPECT_EQ(CsvRows(ImportDir() + QStringLiteral("/Metadata.csv")), 20);
  EXPECT_FALSE(screen.Processing());
  EXPECT_TRUE(MenuEnabled());
  EXPECT_EQ(Answers.Unanswered(), 0);
}

// The panel's Stop ends a login or job list the platform does not answer;
// no failure is reported and the panel works on.
TEST_F(FormImportGp, StopEndsADelayedLoginOrJobListAndThePanelWorksOn) {
  const struct {
    const char *Path;
    bool JobList;
  } cases[] = {{"access_token", false}, {"/v4/jobs", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Path);
    Open();
    if (c.JobList) Login(Fake.Password);
    const QString path = QLatin1String(c.Path);
    const int before = Fake.Requests().size();
    // The delay fault holds one request, so the repeated action at the end of the loop gets an
    // undelayed answer.
    Fake.AddFault({path, 1, TFakePlatform::TFaultKind::Delay, 0, 10000});
    bool stopShown = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (Fake.Requests().size() <= before) return;
      poll.stop();
      stopShown = !Button("ButtonLoginStop")->isHidden() && Button("ButtonLoginStop")->isEnabled();
      Button("ButtonLoginStop")->click();
    });
    poll.start();
    const int asked = Answers.Asked().size();
    if (c.JobList) {
      Button("ButtonJobSelect")->click();
    } else {
      Login(Fake.Password);
    }
    EXPECT_TRUE(stopShown);
    // The login case adds only the user name and password prompts and the job list case adds none:
    // the stop shows no message and no job dialog.
    EXPECT_EQ(Answers.Asked().size(), asked + (c.JobList ? 0 : 2)) << "no failure is reported";
    EXPECT_EQ(Answers.Unanswered(), 0);
    EXPECT_TRUE(Button("ButtonLoginStop")->isHidden());
    EXPECT_TRUE(Form->AllowClose());
    // Stopping the job list keeps the session, while stopping the login leaves it logged out.
    EXPECT_EQ(Text("LabelLoginText"), c.JobList ? TFormGpApi::kLoggedIn.arg(Fake.User) : TFormGpApi::kNotLoggedIn);
    // The same action again goes through.
    if (c.JobList) {
      Answers.Push([](TnDlgPrompt &APrompt) {
        // Row 0 is Autumn, the newest job, so the link becomes 78.
        APrompt.Dlg->List()->setCurrentRow(0);
        APrompt.Dlg->Button(TnModalResult::OK)->click();
      });
      Button("ButtonJobSelect")->click();
      EXPECT_EQ(JobValue("GpJobID"), QStringLiteral("78"));
    } else {
      Login(Fake.Password);
      EXPECT_EQ(Text("LabelLoginText"), TFormGpApi::kLoggedIn.arg(Fake.User));
    }
    Form.reset();
  }
}

// The platform refuses the token during the photo download: the session
// ends with its message, and the next login continues the download without
// fetching a photo again that is already in the folder.
TEST_F(FormImportGp, RefusedTokenDuringTheDownloadAndTheNextLoginContinues) {
  AddPhotos(12);
  TFormImportGp &screen = OpenLinked();
  // The records of the last two rows (sorted by album and name) are refused.
  for (const char *id : {"p-9", "p-7"})
    Fake.AddFault({QStringLiteral("/v4/photos/") + QLatin1String(id), 1, TFakePlatform::TFaultKind::Status, 401});
  Answers.PushResult(TnModalResult::Yes);
  PushAlbums({});
  Answers.PushResult(TnModalResult::OK);
  Button("ButtonStart")->click();
  EXPECT_EQ(Answers.Asked().last(), TGPImport::kMsgSessionEndedPhotos);
  EXPECT_EQ(Text("LabelLoginText"), TFormGpApi::kSessionEnded);
  EXPECT_FALSE(screen.Processing());
  // Requests for one photo's file (p-1 must not count p-10).
  const auto fileGets = [this](int AIndex) {
    int n = 0;
    for (const TFakePlatform::TRequest &r : Fake.Requests()) n += r.Path == QStringLiteral("/files/p-%1").arg(AIndex);
    return n;
  };
  QMap<int, int> fetched;
  QList<int> there;
  // Records, per photo, the file requests so far and whether its file is already on disk after the
  // refused session.
  for (int i = 0; i < 12; ++i) {
    fetched[i] = fileGets(i);
    if (QFile::exists(Form->MatJob().MakeImportFilename(QStringLiteral("IMG_%1.jpg").arg(i), QStringLiteral("p-%1").arg(i))))
      there << i;
  }
  EXPECT_LT(there.size(), 12);

  Answers.PushInput(Fake.User);
  Answers.PushInput(Fake.Password);
  // After the new login the screen asks whether to continue; Yes resumes the run and OK answers
  // its result.
  Answers.PushResult(TnModalResult::Yes); // continue
  Answers.PushResult(TnModalResult::OK);
  Button("ButtonLoginNew")->click();
  const QStringList asked = Answers.Asked();
  ASSERT_GE(asked.size(), 2);
  EXPECT_EQ(asked[asked.size() - 2], TFormImportGp::kAskContinue);
  EXPECT_EQ(asked.last(), QStringLiteral("Finished|All 12 photos processed."));
  for (int i = 0; i < 12; ++i) {
    EXPECT_TRUE(QFile::exists(Form->MatJob().MakeImportFilename(QStringLiteral("IMG_%1.jpg").arg(i), QStringLiteral("p-%1").arg(i)))) << i;
    // Photos already on disk get no new request; each of the others is fetched exactly once more.
    EXPECT_EQ(fileGets(i) - fetched[i], there.contains(i) ? 0 : 1) << i;
  }
  EXPECT_FALSE(screen.Processing());
  EXPECT_TRUE(MenuEnabled());
  EXPECT_EQ(Answers.Unanswered(), 0);
}

TEST_F(FormImportGp, EveryControlHasAnAccessibleName) {
  OpenLinked();
  int checked = 0;
  for (QWidget *w : Screen()->findChildren<QWidget *>()) {
    // Only buttons, labels and progress bars are checked; other widgets are skipped.
    if (!qobject_cast<QAbstractButton *>(w) && !qobject_cast<QLabel *>(w) && !qobject_cast<QProgressBar *>(w)) continue;
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty()) << w->objectName().toStdString();
    ++checked;
  }
  // The lower bound makes sure the loop found the panel's controls and did not pass on an empty
  // set.
  EXPECT_GE(checked, 12);
}

TEST_F(FormImportGp, SpecialModeFiltersTheImportedRows) {
  for (int i = 0; i < 4; ++i) {
    TFakePlatform::TPhoto p;
    p.Id = QStringLiteral("t-%1").arg(i);
    p.JobId = 77;
    // Photos 0 and 1 end in _1_100 and photos 2 and 3 in _3_100.
    p.FileName = QStringLiteral("S%1_%2.jpg").arg(i).arg(i < 2 ? QStringLiteral("1_100") : QStringLiteral("3_100"));
    p.Album = QStringLiteral("Class 1A");
    p.Data = "JPEG" + QByteArray::number(i);
    Fake.AddPhoto(p);
  }
  // The extra argument turns the special filter on for the import.
  OpenLinked("TmpCount=0\r\nEditCount=0\r\n", {QStringLiteral("tarnwick")});
  // The queue answers Yes to the start, OK to the album dialog with all ticked, and OK to the
  // result.
  Answers.PushResult(TnModalResult::Yes);
  Answers.PushResult(TnModalResult::OK);
  Answers.PushResult(TnModalResult::OK);
  Button("ButtonStart")->click();
  EXPECT_EQ(Answers.Asked().last(), QStringLiteral("Finished|All 2 photos processed."));
  TCsvList csv;
  csv.LoadFromFile(ImportDir() + QStringLiteral("/Metadata.csv"));
  ASSERT_EQ(csv.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(csv.GetValueStr(i, QStringLiteral("photo")).endsWith(QStringLiteral("_1_100.jpg")));
    // The institution column is replaced by the job name after its date, "Spring" for kJob.
    EXPECT_EQ(csv.GetValueStr(i, QStringLiteral("institution")), QStringLiteral("Spring"));
  }
  EXPECT_EQ(CsvRows(ImportDir() + QStringLiteral("/Metadata.gporiginal.csv")), 4);
}

// Album A has four group rows; only a_1.jpg and a_2_TEAM.JPG are kept, so a_3.jpg and the second
// _1 row go. Of the portrait rows only p_1_100.jpg stays: its uppercase duplicate, the _3_100 one
// and the one typed "Group" are dropped.
TEST(TarnwickFilter, KeepsTwoGroupPhotosPerAlbumAndFullSizePortraits) {
  TCsvList csv;
  csv.LoadFromString(QStringLiteral("photo,type,album,group,institution\r\n"
                                    "a_1.jpg,group,A,Red_team,x\r\n"
                                    "a_3.jpg,group,A,Red,x\r\n"
                                    "a_2_TEAM.JPG,group,A,Red,x\r\n"
                                    "a_1_team.jpg,group,A,Red,x\r\n"
                                    "p_1_100.jpg,individual,A,Red_team,x\r\n"
                                    "p_1_100.JPG,individual,A,Red,x\r\n"
                                    "p_3_100.jpg,individual,A,Red,x\r\n"
                                    "p_2_100.jpg,Group,A,Red,x\r\n"
                                    "b_2.jpg,group,B,Blue_team_team,x\r\n"
                                    "b_1.jpg,group,B,Blue_Team,x\r\n"));
  TFormImportGp::TarnwickFilter(csv, QStringLiteral("2024-03-01 North School"));
  QStringList kept;
  for (int i = 0; i < csv.Count(); ++i)
    kept << csv.GetValueStr(i, QStringLiteral("photo")) + u'/' + csv.GetValueStr(i, QStringLiteral("group")) + u'/' +
                csv.GetValueStr(i, QStringLiteral("institution"));
  // Groups lose a lowercase _team suffix, even twice (Blue_team_team gives Blue), while Blue_Team
  // stays. Every institution becomes the job name after the date, and the input order is kept (b_2
  // before b_1).
  EXPECT_EQ(kept, (QStringList{"a_1.jpg/Red/North School", "a_2_TEAM.JPG/Red/North School",
                               "p_1_100.jpg/Red/North School", "b_2.jpg/Blue/North School",
                               "b_1.jpg/Blue_Team/North School"}));
}
