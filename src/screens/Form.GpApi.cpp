// The photo platform login panel.

#include "Form.GpApi.h"

#include "Form.Main.h"
#include "Obj.GPApi.h"
#include "Obj.GPCredentials.h"
#include "Obj.JobService.h"
#include "Obj.nErrors.h"
#include "Obj.nStringList.h"
#include "ToolClass.nFile.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>

#include <array>

namespace {

const QString kKeyUser = QStringLiteral("GpUserName");
const QString kKeyJobId = QStringLiteral("GpJobID");
const QString kKeyJobName = QStringLiteral("GpJobName");
const QString kKeyJobInternal = QStringLiteral("GpJobInternalName");
constexpr int kButtonWidth = 160;

QPushButton *MakeButton(QWidget *AParent, const char *AName, const QString &ACaption, const QString &ARow) {
  auto *b = new QPushButton(ACaption, AParent);
  b->setObjectName(QLatin1String(AName));
  b->setAccessibleName(ACaption);
  b->setAccessibleDescription(ARow);
  b->setFixedWidth(kButtonWidth);
  return b;
}

// A text whose changes reach assistive technology through its accessible name.
void SetStatusText(QLabel *ALabel, const QString &AText) {
  ALabel->setText(AText);
  ALabel->setAccessibleName(AText);
}

} // namespace

TFormGpApi::TFormGpApi(TFormMain &AFormMain, QWidget *AParent) : FFormMain(AFormMain), FLayout(new QWidget(AParent)) {
  QWidget *panel = FLayout;
  panel->setObjectName(QStringLiteral("LayoutGpConnect"));
  panel->setAccessibleName(QStringLiteral("GotPhoto connection"));
  panel->setMinimumSize(569, 120);
  auto *grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setColumnStretch(2, 1);

  auto *rowLogin = new QLabel(kRowLogin, panel);
  rowLogin->setObjectName(QStringLiteral("LabelLogin"));
  FButtonLoginNew = MakeButton(panel, "ButtonLoginNew", kButtonLogin, kRowLogin);
  FButtonLoginChange = MakeButton(panel, "ButtonLoginChange", kButtonChange, kRowLogin);
  FLabelLoginText = new QLabel(panel);
  FLabelLoginText->setObjectName(QStringLiteral("LabelLoginText"));
  rowLogin->setBuddy(FButtonLoginNew);
  grid->addWidget(rowLogin, 0, 0, 1, 3);
  auto *loginButtons = new QHBoxLayout();
  loginButtons->setContentsMargins(0, 0, 0, 0);
  loginButtons->addWidget(FButtonLoginNew);
  loginButtons->addWidget(FButtonLoginChange);
  grid->addLayout(loginButtons, 1, 0);
  grid->addWidget(FLabelLoginText, 1, 1, 1, 2);

  auto *rowJob = new QLabel(kRowJob, panel);
  rowJob->setObjectName(QStringLiteral("LabelJob"));
  FButtonJobSelect = MakeButton(panel, "ButtonJobSelect", kButtonJob, kRowJob);
  FLabelJobSelect = new QLabel(panel);
  FLabelJobSelect->setObjectName(QStringLiteral("LabelJobSelect"));
  rowJob->setBuddy(FButtonJobSelect);
  grid->addWidget(rowJob, 2, 0, 1, 3);
  grid->addWidget(FButtonJobSelect, 3, 0);
  grid->addWidget(FLabelJobSelect, 3, 1, 1, 2);

  // A flat button that reads as a link and still takes the keyboard focus.
  FButtonViewLog = new QPushButton(kLinkLog, panel);
  FButtonViewLog->setObjectName(QStringLiteral("ButtonViewLog"));
  FButtonViewLog->setAccessibleName(kLinkLog);
  FButtonViewLog->setFlat(true);
  FButtonViewLog->setCursor(Qt::PointingHandCursor);
  FButtonViewLog->setStyleSheet(QStringLiteral("QPushButton { color: #6485C3; text-decoration: underline; "
                                               "border: none; text-align: left; }"));
  grid->addWidget(FButtonViewLog, 4, 0, 1, 3, Qt::AlignLeft);

  QObject::connect(FButtonLoginNew, &QPushButton::clicked, panel, [this] { Login(); });
  QObject::connect(FButtonLoginChange, &QPushButton::clicked, panel, [this] { Login(); });
  QObject::connect(FButtonJobSelect, &QPushButton::clicked, panel, [this] { SelectJob(); });
  QObject::connect(FButtonViewLog, &QPushButton::clicked, panel, [this] { ViewLog(); });
  UpdateGUI();
}

TFormGpApi::~TFormGpApi() { delete FLayout.data(); }

TGPApi &TFormGpApi::Api() const { return FFormMain.Globals().GPApi(); }

void TFormGpApi::Prepare(TMatJob &AMatJob) {
  FMatJob = &AMatJob;
  TGPCredentialStore &store = FFormMain.Globals().Credentials();
  const QString fromJob = store.TakeFromJobData(AMatJob.JobData);
  const QString user = AMatJob.JobData.GetValue(kKeyUser);
  Api().Setusername(user);
  Api().Setpassword(fromJob.isEmpty() ? store.Password(user.trimmed()) : fromJob);
  UpdateGUI();
}

QString TFormGpApi::JobCaption() const {
  if (!FMatJob) return QString();
  return QStringLiteral("%1 (%2)").arg(FMatJob->JobData.GetValue(kKeyJobName),
                                       FMatJob->JobData.GetValue(kKeyJobInternal));
}

bool TFormGpApi::LoggedIn() const { return !Api().Token().isEmpty(); }

qint64 TFormGpApi::JobId() const { return FMatJob ? TJobService::GpJobId(*FMatJob) : 0; }

void TFormGpApi::Login() {
  if (!FMatJob || FBusy) return;
  const QScopedValueRollback busy(FBusy, true);
  TnDlg &dlg = FFormMain.Dlg();
  if (!dlg.MsgCancelOK(kAskUser).InputEdit(FMatJob->JobData.GetValue(kKeyUser)).Show()) return;
  const QString user = dlg.ResultStr.trimmed();
  FMatJob->JobData.SetValue(kKeyUser, user);
  TGPCredentialStore &store = FFormMain.Globals().Credentials();
  if (!dlg.MsgCancelOK(kAskPassword).InputPassword(store.Password(user)).Show()) return;
  const QString password = dlg.ResultStr;
  // The store keeps it for the next session; the job never does.
  store.SetPassword(user, password.trimmed());
  Api().SetUserCredentials(user, password);
  Api().GetToken(); // a failure shows as "not logged in"
  UpdateGUI();
}

void TFormGpApi::SelectJob() {
  if (!FMatJob || FBusy) return;
  const QScopedValueRollback busy(FBusy, true);
  if (!Api().GetJobs()) {
    UpdateGUI();
    return;
  }
  QStringList lines;
  QList<std::array<QString, 3>> jobs; // id, name, internal name
  int preselect = -1;
  const QString current = FMatJob->JobData.GetValue(kKeyJobInternal);
  try {
    for (int i = 0; i < Api().Jobs.Count(); ++i) {
      const QString name = Api().Jobs.GetNamePrivate(i);
      const QString internal = Api().Jobs.GetInternalNamePrivate(i);
      jobs.append({QString::number(Api().Jobs.GetIdPrivate(i)), name, internal});
      lines << QStringLiteral("%1 (%2)").arg(name, internal);
      if (preselect < 0 && !current.isEmpty() && internal.compare(current, Qt::CaseInsensitive) == 0) preselect = i;
    }
  } catch (const EZelboError &e) {
    // A job list the client cannot read changes nothing, like one it could not load.
    Api().LogMsg(e.Message(), false, 1);
    UpdateGUI();
    return;
  }
  TnDlg &dlg = FFormMain.Dlg();
  if (dlg.MsgCancelOK(kAskJob)
          .InputList(TnStringList::JoinDelimited(lines, u',', u'"'), preselect)
          .ShowSearchBox(kSearchPrompt)
          .Show()) {
    const int row = dlg.ResultItemIndex();
    if (row >= 0 && row < jobs.size()) {
      FMatJob->JobData.SetValue(kKeyJobId, jobs[row][0]);
      FMatJob->JobData.SetValue(kKeyJobName, jobs[row][1]);
      FMatJob->JobData.SetValue(kKeyJobInternal, jobs[row][2]);
    }
  }
  UpdateGUI();
}

QString TFormGpApi::LogFileName(const QString &AFolder, const QDateTime &ATime) {
  return TnPath::IncludeTrailingPathDelimiter(AFolder) + QStringLiteral("Log_Zelbo_") +
         ATime.toString(QStringLiteral("yyyyMMdd@HHmmss")) + QStringLiteral(".txt");
}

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
  dlg.MsgOK(kLogSaved.arg(file)).InputMemo(Api().Log.join(u'\n')).ReadOnlyText().Show();
}

void TFormGpApi::UpdateGUI() {
  const bool token = LoggedIn();
  FButtonLoginNew->setVisible(!token);
  FButtonLoginChange->setVisible(token);
  SetStatusText(FLabelLoginText, token ? kLoggedIn.arg(Api().username()) : kNotLoggedIn);
  FButtonJobSelect->setEnabled(token);
  SetStatusText(FLabelJobSelect, JobId() != 0 ? kJobSelected.arg(JobCaption()) : kNoJob);
  if (FOnUpdateGUI) FOnUpdateGUI();
}
