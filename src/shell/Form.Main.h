#pragma once
// The one application window: a menu of screens on the left, the screen
// shown now on the right under a caption line. Owns the application's
// globals and the one job; screens are registered with a factory and are
// switched only through NextForm.

#include "Obj.MatJob.h"
#include "ToolObj.nClipboard.h"
#include "ToolObj.nDlg.h"
#include "ToolObj.nLang.h"
#include "ToolObj.nOpt.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QKeyEvent;
class QLabel;
class QVBoxLayout;
class TFormMain;
class TFormOptions;
class TGPApi;
class TGPCredentialStore;
class TnHtmlLabel;

enum class TNextForm { NoAction, Job, ImportGp, Template, Preview, ExportGp, ExportLocal };

// A screen of the main window.
//
// Ownership: the main window owns every screen widget through Qt's parent
// ownership. A screen builds its LayoutForm as a child of the parent handed to
// its factory and keeps only a pointer to it; it never deletes it. The main
// window frees a screen object first and its widget right after, so a
// screen's destructor may still use its widgets.
class TnScreen {
public:
  virtual ~TnScreen() = default;
  // The screen's whole content, embedded into the content area while shown.
  virtual QWidget *LayoutForm() = 0;
  virtual void Prepare(TMatJob &AMatJob) = 0;
  virtual void UnPrepare() {}
  virtual void UpdateGUI() {}
  // Put on show again after another screen (screens kept alive only).
  virtual void Shown() {}
  // The settings were changed and saved.
  virtual void SettingsChanged() {}
};

// What every screen of the main window has: the window it serves and its
// whole content, a section named AName made as a child of AParent.
class TnScreenForm : public TnScreen {
public:
  QWidget *LayoutForm() override { return FLayoutForm; }

protected:
  TnScreenForm(TFormMain &AFormMain, QWidget *AParent, const char *AName);

  TFormMain &FFormMain;
  QWidget *const FLayoutForm; // owned by the main window
};

struct TnScreenEntry {
  // AParent: the parent of the screen's LayoutForm.
  std::function<std::unique_ptr<TnScreen>(TFormMain &AFormMain, QWidget *AParent)> Create;
  // Created and prepared on first use and kept to the end (the jobs screen);
  // otherwise created and prepared on every entry and freed on leaving.
  bool KeepAlive = false;
};

// The process-wide objects, created at start and freed in reverse order.
class TAppGlobals {
public:
  TAppGlobals(); // creates the globals and loads the options
  ~TAppGlobals();
  TAppGlobals(const TAppGlobals &) = delete;
  TAppGlobals &operator=(const TAppGlobals &) = delete;

  void LoadOpt();
  // The platform client takes the connection settings: environment, options
  // file, build default; the client secret from the credential store first.
  void ApplyGpConnection();
  // Raises EInOutError.
  void SaveOpt();

  TnDlg &Dlg() { return *FDlg; }
  TnOpt &Opt() { return *FOpt; }
  TnLang &Lang() { return *FLang; }
  TnClipboard &Clipboard() { return *FClipboard; }
  // The platform client and where its password is kept.
  TGPApi &GPApi() { return *FGPApi; }
  TGPCredentialStore &Credentials() { return *FCredentials; }

private:
  // Created first, freed last.
  std::unique_ptr<TGPApi> FGPApi;
  std::unique_ptr<TGPCredentialStore> FCredentials;
  std::unique_ptr<TnDlg> FDlg;
  std::unique_ptr<TnOpt> FOpt;
  std::unique_ptr<TnLang> FLang;
  std::unique_ptr<TnClipboard> FClipboard;
};

class TFormMain : public QMainWindow {
public:
  static inline const QString kTitle = QStringLiteral("Zelbo v1.10");
  static inline const QString kMsgPreparing = QStringLiteral("Preparing view, please wait...");
  static inline const QString kMsgCloseRefused =
      QStringLiteral("Information|Closing of application is possible after current process has finished.");
  static inline const QString kMsgDiscard = QStringLiteral("Confirmation|Do you really want to discard changes?");

  // AArguments: the program's arguments without the program name.
  explicit TFormMain(const QStringList &AArguments = {}, QWidget *AParent = nullptr);
  ~TFormMain() override;

  // Fusion with a dark palette for the whole application.
  static void ApplyDarkStyle();

  // --- screens ---
  void RegisterScreen(TNextForm AForm, TnScreenEntry AEntry);
  bool HasScreen(TNextForm AForm) const { return FEntries.count(AForm) > 0; }
  void NextForm(TNextForm ANextForm);
  TNextForm CurrForm() const { return FCurrForm; }
  // The screen object of AForm while it exists.
  TnScreen *Screen(TNextForm AForm) const;
  // The designer action is shown once a designer is registered.
  void RegisterDesigner(std::function<void(TFormMain &)> AOpen);

  void UpdateGUI(const QString &AScreenCaption);
  bool AllowClose() const { return FAllowClose; }
  void SetAllowClose(bool AValue);

  // --- job handling for the screens ---
  TMatJob &MatJob() { return FMatJob; }
  // Raises EArgumentError for a name that is empty or only dots after
  // cleaning, EInOutError when the folder or file cannot be written.
  void NewJob(const QString &AJobname);
  // Raises EInOutError when the job file cannot be read.
  void LoadJob(const QString &AJobname);
  void SaveJob(bool ASaveCsv);
  void SaveJobDiskSnapshot();
  void LoadJobDiskSnapshot();
  void SaveJobUndoSnapshot();
  void LoadJobUndoSnapshot();
  bool DiscardChanges(bool AShowDialog);
  const QString &JobDiskSnapshotStr() const { return FJobDiskSnapshotStr; }
  const QString &JobUndoSnapshotStr() const { return FJobUndoSnapshotStr; }
  // The folder of a job name below the working folder (with delimiter).
  QString JobFolder(const QString &AJobname) const;

  // --- globals and start-up ---
  TAppGlobals &Globals() { return *FGlobals; }
  TnDlg &Dlg() { return FGlobals->Dlg(); }
  TnOpt &Opt() { return FGlobals->Opt(); }
  // Shows core code's messages through the dialog object.
  TnMessageSink &MessageSink() { return *FMessageSink; }
  // The first program argument; "tarnwick" switches on the special mode.
  const QString &ProgramArgument() const { return FProgramArgument; }
  bool IsTarnwick() const { return FProgramArgument == QStringLiteral("tarnwick"); }
  // What the first showing of the window runs: the argument message, then
  // the jobs screen.
  void Start();
  // Opens the settings dialog; on OK writes the options file.
  bool ShowOptions();
  void ResizeFullScreen();
  void ResizeHalfScreen();
  // The Quit command: editors open over the window close first, each asking
  // about its unsaved changes as its own close box does; then the window.
  void Quit();

  static constexpr QSize kDefaultSize{1280, 720};

protected:
  void showEvent(QShowEvent *AEvent) override;
  void closeEvent(QCloseEvent *AEvent) override;
  // The Quit keys also reach the main window from the editors' windows.
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void BuildWindow();
  void CreateActions();
  QWidget *BuildMenu(QWidget *AParent);
  QWidget *BuildContent(QWidget *AParent);
  QAction *ScreenAction(TNextForm AForm) const;
  void FreeScreen(TNextForm AForm);
  void ActionChangeScreen(TNextForm AForm);
  void MarkCurrentScreen();
  void LeaveScreen(TNextForm AForm);
  void EnterScreen(TNextForm AForm);
  void Embed(TnScreen &AScreen);
  void DetachAll();
  void UpdateMenuVisibility();
  void RestoreWindowState();
  void SaveWindowState();
  // The dialogs open over this window, the last opened first.
  QList<QWidget *> OpenDialogs() const;
  bool IsQuitKey(const QKeyEvent &AEvent) const;
  // Closes the window once the event loops of the editors closed by Quit
  // have returned, so nothing closes under code still running in them.
  void CloseWhenUnwound();
  void ShowError(const QString &AMessage);

  std::unique_ptr<TAppGlobals> FGlobals;
  std::unique_ptr<TnDlgMessageSink> FMessageSink;
  TMatJob FMatJob;
  TNextForm FCurrForm = TNextForm::NoAction;
  bool FAllowClose = true;
  bool FShown = false;
  bool FSwitching = false;
  bool FStartDone = false;
  int FQuitBelowLoopLevel = -1; // while a Quit waits for editors to unwind
  QString FStartupMessage;
  QString FProgramArgument;
  QString FJobDiskSnapshotStr;
  QString FJobUndoSnapshotStr;
  std::map<TNextForm, TnScreenEntry> FEntries;
  std::map<TNextForm, std::unique_ptr<TnScreen>> FScreens;
  std::function<void(TFormMain &)> FDesignerOpen;
  TFormOptions *FFormOptions = nullptr; // owned by the window
  std::map<TNextForm, QAction *> FScreenActions;
  QList<QPair<QLabel *, QList<QAction *>>> FMenuGroups;
  QList<QPair<QAction *, QWidget *>> FMenuButtons;
  QVBoxLayout *FContentLayout = nullptr;
  // Found by tests and assistive technology through their object names.
  QAction *FActionDesigner = nullptr;
  QAction *FActionOptions = nullptr;
  QAction *FActionQuit = nullptr;
  QAction *FActionResizeFull = nullptr;
  QAction *FActionResizeHalf = nullptr;
  TnHtmlLabel *FLabelScreenCaption = nullptr;
  QWidget *FLayoutContent = nullptr;
};

// Locks the menu and refuses closing while it lives (a screen waiting for
// the platform), then restores what was allowed before. The window may be
// freed during the wait.
class TnWaitLock {
public:
  explicit TnWaitLock(TFormMain &AFormMain);
  ~TnWaitLock();
  TnWaitLock(const TnWaitLock &) = delete;
  TnWaitLock &operator=(const TnWaitLock &) = delete;

private:
  QPointer<TFormMain> FFormMain;
  bool FWasAllowed = true;
};
