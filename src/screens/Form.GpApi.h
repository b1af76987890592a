#pragma once
// The photo platform login panel, placed at the top of the import and the
// export screen: login and change of user, the choice of the platform job
// and the communication log.
//
// Use from a screen:
//
//   FGpApi = std::make_unique<TFormGpApi>(FFormMain, holder);  // in the constructor
//   holderLayout->addWidget(FGpApi->LayoutGpConnect(), 0, Qt::AlignTop);
//   FGpApi->SetOnUpdateGUI([this] { UpdateGUI(); });            // in Prepare
//   FGpApi->Prepare(AMatJob);
//   ... FGpApi->LoggedIn(), FGpApi->JobId() decide what the screen offers;
//   ... FGpApi->LayoutGpConnect()->setEnabled(false) while a run is going;
//   FGpApi->SetOnUpdateGUI({});                                  // in UnPrepare
//
// The panel works on the main window's platform client, credential store,
// dialogs and settings. The user name and the chosen platform job are job
// values ("GpUserName", "GpJobID", "GpJobName", "GpJobInternalName"); the
// password is kept in the credential store only, never in the job.
//
// Ownership: the panel owns its widget LayoutGpConnect (created as a child of
// the parent handed to the constructor) and deletes it when it is destroyed,
// unless Qt has freed it with its parent before.

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QWidget;
class TFormMain;
class TGPApi;
class TMatJob;

class TFormGpApi {
public:
  static inline const QString kRowLogin = QStringLiteral("Login to GotPhoto");
  static inline const QString kRowJob = QStringLiteral("Select GotPhoto job");
  static inline const QString kButtonLogin = QStringLiteral("Login...");
  static inline const QString kButtonChange = QStringLiteral("Change User...");
  static inline const QString kButtonJob = QStringLiteral("Select job...");
  static inline const QString kLinkLog = QStringLiteral("View communication log...");
  static inline const QString kLoggedIn = QStringLiteral("You are logged in with username \"%1\".");
  static inline const QString kNotLoggedIn = QStringLiteral("You are not logged in, please login first.");
  static inline const QString kJobSelected = QStringLiteral("Selected job \"%1\".");
  static inline const QString kNoJob = QStringLiteral("No job selected.");
  static inline const QString kAskUser = QStringLiteral("Login|Enter User Name");
  static inline const QString kAskPassword = QStringLiteral("Login|Enter Password");
  static inline const QString kAskJob = QStringLiteral("GotPhoto|Select Job");
  static inline const QString kSearchPrompt = QStringLiteral("Search...");
  static inline const QString kLogSaved =
      QStringLiteral("Connection log|Extended log informations are saved to file \"%1\"");

  TFormGpApi(TFormMain &AFormMain, QWidget *AParent);
  ~TFormGpApi();
  TFormGpApi(const TFormGpApi &) = delete;
  TFormGpApi &operator=(const TFormGpApi &) = delete;

  // The panel's widget, 569 by 120 at its smallest.
  QWidget *LayoutGpConnect() const { return FLayout; }

  // Takes the job and hands its user name and the stored password to the
  // client. A password an older job file still holds moves to the store.
  void Prepare(TMatJob &AMatJob);
  // Buttons and texts from the client's token and the job; then OnUpdateGUI.
  void UpdateGUI();
  // Raised at the end of every UpdateGUI (after a login, a job choice, ...).
  void SetOnUpdateGUI(std::function<void()> AOnUpdateGUI) { FOnUpdateGUI = std::move(AOnUpdateGUI); }

  // "name (internal name)" of the chosen platform job.
  QString JobCaption() const;
  bool LoggedIn() const;
  // The chosen platform job, 0 when none.
  qint64 JobId() const;

  // The handlers of the buttons and the log link.
  void Login();
  void SelectJob();
  void ViewLog();

  // The log file for a time: "Log_Zelbo_yyyymmdd@hhnnss.txt" in AFolder.
  static QString LogFileName(const QString &AFolder, const QDateTime &ATime);

private:
  TGPApi &Api() const;

  TFormMain &FFormMain;
  TMatJob *FMatJob = nullptr;
  std::function<void()> FOnUpdateGUI;
  bool FBusy = false;
  QPointer<QWidget> FLayout;
  QPushButton *FButtonLoginNew = nullptr;
  QPushButton *FButtonLoginChange = nullptr;
  QPushButton *FButtonJobSelect = nullptr;
  QPushButton *FButtonViewLog = nullptr;
  QLabel *FLabelLoginText = nullptr;
  QLabel *FLabelJobSelect = nullptr;
};
