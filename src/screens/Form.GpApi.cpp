// The photo platform login panel.

#include "Form.GpApi.h"

#include "Form.Main.h"
#include "Obj.GPApi.h"
#include "Obj.GPCredentials.h"
#include "Obj.JobService.h"
#include "Obj.nErrors.h"
#include "Obj.nStringList.h"
#include "ToolClass.nFile.h"
#include "ToolObj.nWidgetKit.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <array>

namespace {

const QString kKeyUser = QStringLiteral("GpUserName");
const QString kKeyJobId = QStringLiteral("GpJobID");
const QString kKeyJobName = QStringLiteral("GpJobName");
const QString kKeyJobInternal = QStringLiteral("GpJobInternalName");
constexpr int kButtonWidth = 160;

// Each row button carries its row's caption as accessible description and a fixed width of 160, so
// the login and job buttons line up in column 0 of the grid.
QPushButton *RowButton(QWidget *AParent, const char *AName, const QString &ACaption, const QString &ARow) {
  QPushButton *b = TnWidgetKit::Button(AParent, AName, ACaption);
  b->setAccessibleDescription(ARow);
  b->setFixedWidth(kButtonWidth);
  return b;
}

} // namespace

// BuildRows must come before the SessionClosed connection and the final UpdateGUI, because
// UpdateGUI touches every button. The connection uses this panel as context, so it ends when the
// panel is freed.
TFormGpApi::TFormGpApi(TFormMain &AFormMain, QWidget *AParent) : QWidget(AParent), FFormMain(AFormMain) {
  setObjectName(QStringLiteral("LayoutGpConnect"));
  setAccessibleName(QStringLiteral("GotPhoto connection"));
  setMinimumSize(569, 120);
  BuildRows();
  // A refused token logs the user out wherever it happened.
  QObject::connect(&Api(), &TGPApi::SessionClosed, this, [this] { UpdateGUI(); });
  UpdateGUI();
}

// Grid rows: 0 login caption, 1 login buttons and status, 2 job caption, 3 job button and status,
// 4 log link. Captions and the link span all three columns, and column 2 stretches so the status
// lines take the spare width.
void TFormGpApi::BuildRows() {
  auto *grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setColumnStretch(2, 1);

  auto *rowLogin = new QLabel(kRowLogin, this);
  rowLogin->setObjectName(QStringLiteral("LabelLogin"));
  FButtonLoginNew = RowButton(this, "ButtonLoginNew", kButtonLogin, kRowLogin);
  FButtonLoginChange = RowButton(this, "ButtonLoginChange", kButtonChange, kRowLogin);
  FButtonStop = RowButton(this, "ButtonLoginStop", kButtonStop, kRowLogin);
  // The Stop button stays hidden until Wait shows it.
  FButtonStop->hide();
  FLabelLoginText = TnWidgetKit::StatusLine(this, "LabelLoginText");
  rowLogin->setBuddy(FButtonLoginNew);
  grid->addWidget(rowLogin, 0, 0, 1, 3);
  auto *loginButtons = new QHBoxLayout();
  loginButtons->setContentsMargins(0, 0, 0, 0);
  loginButtons->addWidget(FButtonLoginNew);
  loginButtons->addWidget(FButtonLoginChange);
  loginButtons->addWidget(FButtonStop);
  grid->addLayout(loginButtons, 1, 0);
  grid->addWidget(FLabelLoginText, 1, 1, 1, 2);

  auto *rowJob = new QLabel(kRowJob, this);
  rowJob->setObjectName(QStringLiteral("LabelJob"));
  FButtonJobSelect = RowButton(this, "ButtonJobSelect", kButtonJob, kRowJob);
  FLabelJobSelect = TnWidgetKit::StatusLine(this, "LabelJobSelect");
  rowJob->setBuddy(FButtonJobSelect);
  grid->addWidget(rowJob, 2, 0, 1, 3);
  grid->addWidget(FButtonJobSelect, 3, 0);
  grid->addWidget(FLabelJobSelect, 3, 1, 1, 2);

  // A flat button that reads as a link and still takes the keyboard focus.
  FButtonViewLog = TnWidgetKit::Button(this, "ButtonViewLog", kLinkLog);
  FButtonViewLog->setFlat(true);
  FButtonViewLog->setCursor(Qt::PointingHandCursor);
  FButtonViewLog->setStyleSheet(QStringLiteral("QPushButton { color: #6485C3; text-decoration: underline; "
                                               "border: none; text-align: left; }"));
  grid->addWidget(FButtonViewLog, 4, 0, 1, 3, Qt::AlignLeft);

  // Both login buttons run the same Login. UpdateGUI shows only one of them, chosen by whether a
  // token is held.
  QObject::connect(FButtonLoginNew, &QPushButton::clicked, this, [this] { Login(); });
  QObject::connect(FButtonLoginChange, &QPushButton::clicked, this, [this] { Login(); });
  QObject::connect(FButtonJobSelect, &QPushButton::clicked, this, [this] { SelectJob(); });
  QObject::connect(FButtonViewLog, &QPushButton::clicked, this, [this] { ViewLog(); });
  QObject::connect(FButtonStop, &QPushButton::clicked, this, [this] { StopWait(); });
}

TFormGpApi::~TFormGpApi() = default;

TGPApi &TFormGpApi::Api() const { return FFormMain.Globals().GPApi(); }

// TakeFromJobData runs first, so a password an older job still holds leaves the job and is used
// for this session. Otherwise the store is asked for the trimmed user name's password.
void TFormGpApi::Prepare(TMatJob &AMatJob) {
  FMatJob = &AMatJob;
  TGPCredentialStore &store = FFormMain.Globals().Credentials();
  const QString fromJob = store.TakeFromJobData(AMatJob.JobData);
  const QString user = AMatJob.JobData.GetValue(kKeyUser);
  Api().Setusername(user);
  Api().Setpassword(fromJob.isEmpty() ? store.Password(user.trimmed()) : fromJob);
  UpdateGUI();
}

// Empty without a job; otherwise, for example, name "Spring" and internal name "S24" give "Spring
// (S24)".
QString TFormGpApi::JobCaption() const {
  if (!FMatJob) return QString();
  return QStringLiteral("%1 (%2)").arg(FMatJob->JobData.GetValue(kKeyJobName),
                                       FMatJob->JobData.GetValue(kKeyJobInternal));
}

bool TFormGpApi::LoggedIn() const { return !Api().Token().isEmpty(); }

// The id comes through TJobService, not straight from the "GpJobID" value that SelectJob writes.
qint64 TFormGpApi::JobId() const { return FMatJob ? TJobService::GpJobId(*FMatJob) : 0; }

// AWait can run events, so a QPointer notices the panel being freed meanwhile. The inner scope
// ends the menu lock before the buttons are restored. The job button is not re-enabled here,
// because UpdateGUI decides that from the token.
bool TFormGpApi::Wait(const std::function<void()> &AWait) {
  const QPointer<TFormGpApi> self(this);
  FBusy = true;
  {
    const TnWaitLock lock(FFormMain);
    FButtonLoginNew->setEnabled(false);
    FButtonLoginChange->setEnabled(false);
    FButtonJobSelect->setEnabled(false);
    FButtonStop->setEnabled(true);
    FButtonStop->show();
    AWait();
  }
  // The panel is gone; no member may be touched.
  if (!self) return false;
  FBusy = false;
  FButtonStop->hide();
  FButtonLoginNew->setEnabled(true);
  FButtonLoginChange->setEnabled(true);
  return true;
}

// Acts only during a Wait. Stop is disabled at once so a second click sends nothing more while the
// client ends its request. Wait then returns normally.
void TFormGpApi::StopWait() {
  if (!FBusy) return;
  FButtonStop->setEnabled(false);
  Api().Stop();
}

// Needs FMatJob, which Login checks. The user name goes into the job right after the first dialog,
// even when the password dialog is then cancelled.
bool TFormGpApi::AskCredentials(QString &AUser, QString &APassword) {
  const QPointer<TFormGpApi> self(this);
  TnDlg &dlg = FFormMain.Dlg();
  // Show runs a modal loop, so the panel may be freed before it returns.
  if (!dlg.MsgCancelOK(kAskUser).InputEdit(AUser).Show() || !self) return false;
  AUser = dlg.ResultStr.trimmed();
  FMatJob->JobData.SetValue(kKeyUser, AUser);
  // The first time the store's password of that user, after a refusal what was typed.
  if (APassword.isNull()) APassword = FFormMain.Globals().Credentials().Password(AUser);
  if (!dlg.MsgCancelOK(kAskPassword).InputPassword(APassword).Show() || !self) return false;
  APassword = dlg.ResultStr;
  return true;
}

// Each pass asks, hands the credentials to the client and waits for a token. Success stores the
// password and emits LoggedInNow after the refresh. Failure asks ExplainFailedLogin whether to try
// again; Cancel ends the loop.
void TFormGpApi::Login() {
  if (!FMatJob || FBusy) return;
  const QPointer<TFormGpApi> self(this);
  QString user = FMatJob->JobData.GetValue(kKeyUser);
  QString password;
  for (;;) {
    if (!AskCredentials(user, password)) break;
    Api().SetUserCredentials(user, password);
    bool ok = false;
    // False means the panel was freed during the wait, so return without touching anything.
    if (!Wait([&ok, api = &Api()] { ok = api->GetToken(); })) return;
    if (ok) {
      // Kept for the next session exactly as it was sent, never in the job.
      FFormMain.Globals().Credentials().SetPassword(Api().username(), Api().password());
      UpdateGUI();
      Q_EMIT LoggedInNow();
      return;
    }
    UpdateGUI();
    if (!ExplainFailedLogin() || !self) break;
    // A non-null empty password keeps AskCredentials from refilling the store's password on the
    // next pass, so the retry shows what was typed, even nothing.
    if (password.isNull()) password = QLatin1String("");
  }
  if (self) UpdateGUI();
}

// The platform's answer is HTML-escaped because the messages are rich text with <BR>. Only a
// refusal offers a retry. A stopped login shows nothing, since the user pressed Stop.
bool TFormGpApi::ExplainFailedLogin() {
  TnDlg &dlg = FFormMain.Dlg();
  const QString why = Api().LoginError().toHtmlEscaped();
  switch (Api().LoginOutcome()) {
  case TGPApi::TLoginOutcome::Refused:
    return dlg.Msg(kMsgRefused.arg(why)).ButtonOK(kButtonLoginAgain).ButtonCancel().Show();
  case TGPApi::TLoginOutcome::NotConfigured: dlg.MsgOK(kMsgNotConfigured.arg(why)).Show(); return false;
  case TGPApi::TLoginOutcome::Stopped: return false; // the user knows
  default: dlg.MsgOK(kMsgLoginFailed.arg(why)).Show(); return false;
  }
}

// The job list loads under Wait. On a failed load the panel refreshes and, if the session ended,
// tells the user.
void TFormGpApi::SelectJob() {
  if (!FMatJob || FBusy) return;
  bool loaded = false;
  if (!Wait([&loaded, api = &Api()] { loaded = api->GetJobs(); })) return;
  if (!loaded) {
    UpdateGUI();
    if (Api().SessionEnded()) FFormMain.Dlg().MsgOK(kMsgSessionEnded).Show();
    return;
  }
  QStringList lines;
  QList<std::array<QString, 3>> jobs; // id, name, internal name
  // The first row whose internal name matches the job's current one, case-insensitively, is
  // preselected; it stays -1 when none matches or no job was chosen. For example, current "s24"
  // with "S24" at row 3 gives 3.
  int preselect = -1;
  const QString current = FMatJob->JobData.GetValue(kKeyJobInternal);
  try {
    for (int i = 0; i < Api().Jobs.Count(); ++i) {
      const QString name = Api().Jobs.GetNamePrivate(i);
      const QString internal = Api().Jobs.GetInternalNamePrivate(i);
      // jobs is kept parallel to lines, so the row index the dialog returns maps back to id, name
      // and internal name.
      jobs.append({QString::number(Api().Jobs.GetIdPrivate(i)), name, internal});
      lines << QStringLiteral("%1 (%2)").arg(name, internal);
      if (preselect < 0 && !current.isEmpty() && internal.compare(current, Qt::CaseInsensitive) == 0) preselect = i;
    }
  } catch (const EZelboError &e) {
    // A job list the client cannot read changes nothing, like one it could not load.
    Api().LogMsg(e.Message(), false, 1);
    // The list was loaded but not readable: log it and change no job value.
    UpdateGUI();
    return;
  }
  TnDlg &dlg = FFormMain.Dlg();
  const QPointer<TFormGpApi> self(this);
  const bool chosen = dlg.MsgCancelOK(kAskJob)
                          .InputList(TnStringList::JoinDelimited(lines, u',', u'"'), preselect)
                          .ShowSearchBox(kSearchPrompt)
                          .Show();
  // The dialog's modal loop may have freed the panel.
  if (!self) return;
  if (chosen) {
    const int row = dlg.ResultItemIndex();
    // Cancel or an index outside the list leaves the job values as they were.
    if (row >= 0 && row < jobs.size()) {
      FMatJob->JobData.SetValue(kKeyJobId, jobs[row][0]);
      FMatJob->JobData.SetValue(kKeyJobName, jobs[row][1]);
      FMatJob->JobData.SetValue(kKeyJobInternal, jobs[row][2]);
    }
  }
  UpdateGUI();
}

// The time is formatted as eight date digits, "@", six time digits. The folder gets a trailing
// delimiter first, so a folder given with or without one yields the same path.
QString TFormGpApi::LogFileName(const QString &AFolder, const QDateTime &ATime) {
  return TnPath::IncludeTrailingPathDelimiter(AFolder) + QStringLiteral("Log_Zelbo_") +
         ATime.toString(QStringLiteral("yyyyMMdd@HHmmss")) + QStringLiteral(".txt");
}

// The name comes from the current time, so each view writes a new file. Its folders are created
// first, and a failure shows the error instead of the log.
void TFormGpApi::ViewLog() {
  TnDlg &dlg = FFormMain.Dlg();
  const QString file = LogFileName(FFormMain.Opt().FolderMain(), QDateTime::currentDateTime());
  try {
    TnFile::ForceDirectoriesOfFile(file);
    Api().SaveLogAllToFile(file);
  } catch (const EZelboError &e) {
    dlg.MsgOK(QStringLiteral("Error|") + e.Message()).Show();
    return;
  }
  // The saved file's name heads a read-only box holding the whole in-memory log, one line per
  // entry.
  dlg.MsgOK(kLogSaved.arg(file)).InputMemo(Api().Log.join(u'\n')).ReadOnlyText().Show();
}

// A held token comes first, then an ended session, then the last login outcome. For example, an
// ended session with a refused last login still reads as "session ended".
QString TFormGpApi::LoginText() const {
  if (LoggedIn()) return kLoggedIn.arg(Api().username());
  if (Api().SessionEnded()) return kSessionEnded;
  switch (Api().LoginOutcome()) {
  case TGPApi::TLoginOutcome::Refused: return kRefused;
  case TGPApi::TLoginOutcome::NotConfigured: return kNotConfigured;
  default: return kNotLoggedIn;
  }
}

// Updated is emitted last so a screen connected to it refreshes from the panel's final state. The
// job button is enabled only with a token and no wait going.
void TFormGpApi::UpdateGUI() {
  const bool token = LoggedIn();
  FButtonLoginNew->setVisible(!token);
  FButtonLoginChange->setVisible(token);
  TnWidgetKit::SetStatus(FLabelLoginText, LoginText());
  FButtonJobSelect->setEnabled(token && !FBusy);
  TnWidgetKit::SetStatus(FLabelJobSelect, JobId() != 0 ? kJobSelected.arg(JobCaption()) : kNoJob);
  Q_EMIT Updated();
}
