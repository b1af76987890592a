#pragma once
// The photo platform login panel, placed at the top of the import and the
// export screen: login and change of user, the choice of the platform job
// and the communication log.
//
// Use from a screen:
//
//   FGpApi = new TFormGpApi(FFormMain, holder);                 // owned by holder
//   holderLayout->addWidget(FGpApi, 0, Qt::AlignTop);
//   QObject::connect(FGpApi, &TFormGpApi::Updated, form, [this] { UpdateGUI(); });
//   FGpApi->Prepare(AMatJob);
//   ... FGpApi->LoggedIn(), FGpApi->JobId() decide what the screen offers;
//   ... FGpApi->setEnabled(false) while a run is going.
//
// The panel works on the main window's platform client, credential store,
// dialogs and settings. The user name and the chosen platform job are job
// values ("GpUserName", "GpJobID", "GpJobName", "GpJobInternalName"); the
// password is kept in the credential store only, never in the job.
//
// While the panel waits for the platform (login, job list) the menu is
// locked and closing refused, and a Stop button ends the wait; a panel freed
// during a wait by a switch made in code ends its handler without touching
// anything.

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class TFormMain;
class TGPApi;
class TMatJob;

class TFormGpApi : public QWidget {
  Q_OBJECT

public:
  static inline const QString kRowLogin = QStringLiteral("Login to GotPhoto");
  static inline const QString kRowJob = QStringLiteral("Select GotPhoto job");
  static inline const QString kButtonLogin = QStringLiteral("Login...");
  static inline const QString kButtonChange = QStringLiteral("Change User...");
  static inline const QString kButtonJob = QStringLiteral("Select job...");
  static inline const QString kButtonStop = QStringLiteral("Stop");
  static inline const QString kLinkLog = QStringLiteral("View communication log...");
  static inline const QString kLoggedIn = QStringLiteral("You are logged in with username \"%1\".");
  static inline const QString kNotLoggedIn = QStringLiteral("You are not logged in, please login first.");
  static inline const QString kRefused =
      QStringLiteral("GotPhoto refused the user name or password, please login again.");
  static inline const QString kSessionEnded = QStringLiteral("Your GotPhoto session has ended, please login again.");
  static inline const QString kNotConfigured =
      QStringLiteral("The GotPhoto connection is not configured, see \"Application settings...\".");
  static inline const QString kJobSelected = QStringLiteral("Selected job \"%1\".");
  static inline const QString kNoJob = QStringLiteral("No job selected.");
  static inline const QString kAskUser = QStringLiteral("Login|Enter User Name");
  static inline const QString kAskPassword = QStringLiteral("Login|Enter Password");
  static inline const QString kAskJob = QStringLiteral("GotPhoto|Select Job");
  static inline const QString kSearchPrompt = QStringLiteral("Search...");
  static inline const QString kLogSaved =
      QStringLiteral("Connection log|Extended log informations are saved to file \"%1\"");
  // %1: the platform's own words.
  static inline const QString kMsgRefused =
      QStringLiteral("Login failed|GotPhoto refused the user name or password.<BR><BR>GotPhoto answered: %1"
                     "<BR><BR>Do you want to login again?");
  static inline const QString kButtonLoginAgain = QStringLiteral("Login again");
  // %1: the missing settings.
  static inline const QString kMsgNotConfigured =
      QStringLiteral("GotPhoto connection|%1<BR><BR>Enter the connection under \"Application settings...\".");
  // %1: what went wrong.
  static inline const QString kMsgLoginFailed = QStringLiteral("Login failed|The login to GotPhoto failed: %1");
  static inline const QString kMsgSessionEnded =
      QStringLiteral("GotPhoto session ended|Your GotPhoto session has ended. Please login again.");

  TFormGpApi(TFormMain &AFormMain, QWidget *AParent);
  ~TFormGpApi() override;

  // The panel itself, 569 by 120 at its smallest.
  QWidget *LayoutGpConnect() { return this; }

  // Takes the job and hands its user name and the stored password to the
  // client. A password an older job file still holds moves to the store.
  void Prepare(TMatJob &AMatJob);
  // Buttons and texts from the client's login state and the job; then Updated.
  void UpdateGUI();

  // "name (internal name)" of the chosen platform job.
  QString JobCaption() const;
  bool LoggedIn() const;
  // The chosen platform job, 0 when none.
  qint64 JobId() const;
  // A login or the job list is waiting for the platform.
  bool Busy() const { return FBusy; }

  // The handlers of the buttons and the log link.
  void Login();
  void SelectJob();
  void ViewLog();
  // Ends the login or job list the panel waits for.
  void StopWait();

  // The log file for a time: "Log_Zelbo_yyyymmdd@hhnnss.txt" in AFolder.
  static QString LogFileName(const QString &AFolder, const QDateTime &ATime);

Q_SIGNALS:
  // At the end of every UpdateGUI (after a login, a job choice, ...).
  void Updated();
  // A login succeeded.
  void LoggedInNow();

private:
  TGPApi &Api() const;
  void BuildRows();
  // Asks user name and password, AUser and APassword preset; false on Cancel.
  bool AskCredentials(QString &AUser, QString &APassword);
  // Runs AWait with the menu locked; false when the panel was freed meanwhile.
  bool Wait(const std::function<void()> &AWait);
  // Says why the login failed; true when the user wants to try again.
  bool ExplainFailedLogin();
  QString LoginText() const;

  TFormMain &FFormMain;
  TMatJob *FMatJob = nullptr;
  bool FBusy = false;
  QPushButton *FButtonLoginNew = nullptr;
  QPushButton *FButtonLoginChange = nullptr;
  QPushButton *FButtonJobSelect = nullptr;
  QPushButton *FButtonStop = nullptr; // shown while waiting
  QPushButton *FButtonViewLog = nullptr;
  QLabel *FLabelLoginText = nullptr;
  QLabel *FLabelJobSelect = nullptr;
};
