/*
 * Builds the main window: a side menu of actions grouped by task, and a content area that embeds
 * one screen's widget at a time. Screens come from factories registered through RegisterScreen.
 * NextForm leaves the current screen (UnPrepare, save, free unless kept alive), detaches every
 * widget, then creates or reshows the next screen and marks its menu entry. The job file is
 * written only when the job's serialized text differs from a disk snapshot. An undo snapshot taken
 * at each switch lets DiscardChanges roll back. Quit closes open dialogs first and closes the
 * window only after their event loops have unwound.
 */
#include "Form.Main.h"

#include "Obj.GPApi.h"
#include "Obj.GPCredentials.h"
#include "Obj.JobService.h"

#include "Form.Options.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFMXTools.h"
#include "ToolClass.nFile.h"
#include "ToolClass.nStr.h"
#include "ToolObj.nSystemClipboard.h"
#include "ToolObj.nWidgetKit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDataStream>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

// --- TAppGlobals ---

TAppGlobals::TAppGlobals()
    : FGPApi(std::make_unique<TGPApi>()), FCredentials(std::make_unique<TGPCredentialStore>()),
      FDlg(std::make_unique<TnDlg>()), FOpt(std::make_unique<TnOpt>()), FLang(std::make_unique<TnLang>()),
      FClipboard(std::make_unique<TnSystemClipboard>()) {
  // The file name is set here, before LoadOpt reads it.
  FOpt->SetFilename(TnOpt::DefaultFilename());
}

TAppGlobals::~TAppGlobals() = default;

// Whatever the options held, both CSV exclusion suffixes end up empty and simulation is off.
void TAppGlobals::LoadOpt() {
  FOpt->LoadWithDefaults();
  ApplyGpConnection();
  FGPApi->SetCSVExcludeSuffix1(QString());
  FGPApi->SetCSVExcludeSuffix2(QString());
  FGPApi->Simulate = false;
}

// When the environment variable is set, the stored secret is not applied; otherwise a nonempty
// stored secret replaces the one the connection settings gave.
void TAppGlobals::ApplyGpConnection() {
  FGPApi->LoadConnectionSettings(*FOpt);
  if (!qEnvironmentVariableIsEmpty("ZELBO_GP_CLIENT_SECRET")) return;
  if (const QString secret = FCredentials->ClientSecret(); !secret.isEmpty()) FGPApi->ClientSecret = secret;
}

void TAppGlobals::SaveOpt() { FOpt->SaveToFile(); }

// --- TFormMain ---

TnScreenForm::TnScreenForm(TFormMain &AFormMain, QWidget *AParent, const char *AName)
    : FFormMain(AFormMain), FLayoutForm(TnWidgetKit::Section(AParent, AName)) {}

// An options file that fails to load does not stop start-up: defaults are supplied, and the error
// is kept for Start to show once the window is up. Both snapshots start as the text of the empty
// job, so nothing counts as changed yet.
TFormMain::TFormMain(const QStringList &AArguments, QWidget *AParent)
    : QMainWindow(AParent), FGlobals(std::make_unique<TAppGlobals>()) {
  QString optError;
  try {
    FGlobals->LoadOpt();
  } catch (const EZelboError &e) {
    optError = e.Message();
    FGlobals->Opt().SupplyDefaults(); // work on with the defaults
  }
  Dlg().MainForm = this;
  Dlg().ButtonStyleLookup = QStringLiteral("tintedbutton");
  FMessageSink = std::make_unique<TnDlgMessageSink>(Dlg());
  FMatJob.SetMessageSink(FMessageSink.get());
  FProgramArgument = AArguments.value(0);

  BuildWindow();
  FAllowClose = true;
  FCurrForm = TNextForm::NoAction;
  FJobDiskSnapshotStr = FMatJob.SaveToString();
  FJobUndoSnapshotStr = FJobDiskSnapshotStr;

  UpdateGUI(QString());
  RestoreWindowState();
  if (!optError.isEmpty()) FStartupMessage = QStringLiteral("Error|") + optError;
}

TFormMain::~TFormMain() {
  // Screens go before their widgets, which the window's own destruction frees.
  FScreens.clear();
}

void TFormMain::ApplyDarkStyle() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette p;
  const QColor window(0x2B, 0x2B, 0x2B);
  const QColor base(0x1E, 0x1E, 0x1E);
  const QColor text(0xE6, 0xE6, 0xE6);
  const QColor disabled(0x7F, 0x7F, 0x7F);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Link, QColor(0x64, 0x85, 0xC3));
  p.setColor(QPalette::Highlight, QColor(0x31, 0x6A, 0xC5));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::PlaceholderText, disabled);
  p.setColor(QPalette::Disabled, QPalette::Text, disabled);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
  p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
  QApplication::setPalette(p);
  // Fusion's pressed look is barely darker than a released button in this
  // palette; a toggle that is on must be visible at a glance.
  qApp->setStyleSheet(QStringLiteral("QToolButton:checked, QPushButton:checked { background-color: #316AC5;"
                                     " color: #FFFFFF; border: 1px solid #7FA7E6; border-radius: 3px; }"));
}

// CreateActions must come first, since BuildMenu looks the actions up. UpdateMenuVisibility
// applies the registration so far; RegisterScreen repeats it as each screen arrives.
void TFormMain::BuildWindow() {
  setWindowTitle(kTitle);
  setObjectName(QStringLiteral("FormMain"));
  CreateActions();

  auto *central = new QWidget(this); // owned by the window
  setCentralWidget(central);
  auto *outer = new QHBoxLayout(central);
  outer->setContentsMargins(8, 8, 8, 8);
  auto *splitter = new QSplitter(Qt::Horizontal, central);
  splitter->setHandleWidth(16);
  splitter->setChildrenCollapsible(false);
  outer->addWidget(splitter);
  splitter->addWidget(BuildMenu(splitter));
  splitter->addWidget(BuildContent(splitter));
  // Only the content grows with the window; the menu keeps its fixed width.
  splitter->setStretchFactor(1, 1);
  UpdateMenuVisibility();
}

// Screen actions get Ctrl+1 through Ctrl+6 in table order: Job Ctrl+1, ExportGp Ctrl+6. This
// relies on Key_1 to Key_6 being consecutive codes.
void TFormMain::CreateActions() {
  const auto makeAction = [this](const QString &AText, const QString &AName) {
    auto *action = new QAction(AText, this); // owned by the window
    action->setIconText(AText);              // menu buttons keep the "..." of dialog actions
    action->setObjectName(AName);
    addAction(action); // shortcuts work wherever the focus is
    return action;
  };
  const std::tuple<TNextForm, QString, QString> screens[] = {
      {TNextForm::Job, QStringLiteral("Manage jobs"), QStringLiteral("ActionJob")},
      {TNextForm::ImportGp, QStringLiteral("GotPhoto Import"), QStringLiteral("ActionImportApi")},
      {TNextForm::Template, QStringLiteral("Template selection"), QStringLiteral("ActionTemplate")},
      {TNextForm::Preview, QStringLiteral("Preview output"), QStringLiteral("ActionPreview")},
      {TNextForm::ExportLocal, QStringLiteral("Export to local drive"), QStringLiteral("ActionExportLocal")},
      {TNextForm::ExportGp, QStringLiteral("GotPhoto Export"), QStringLiteral("ActionExportApi")}};
  int key = Qt::Key_1;
  for (const auto &[form, text, name] : screens) {
    QAction *action = makeAction(text, name);
    FScreenActions[form] = action;
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(key++)));
    QObject::connect(action, &QAction::triggered, this, [this, f = form] { ActionChangeScreen(f); });
  }
  FActionDesigner = makeAction(QStringLiteral("Template designer..."), QStringLiteral("ActionDesigner"));
  FActionOptions = makeAction(QStringLiteral("Application settings..."), QStringLiteral("ActionOptions"));
  FActionQuit = makeAction(QStringLiteral("Quit"), QStringLiteral("ActionQuit"));
  // Not added to the window and without shortcuts, these are reached only through the logo's
  // context menu.
  FActionResizeFull = new QAction(QStringLiteral("Resize application to full screen"), this);
  FActionResizeFull->setObjectName(QStringLiteral("ActionResizeFull"));
  FActionResizeHalf = new QAction(QStringLiteral("Resize application to half screen"), this);
  FActionResizeHalf->setObjectName(QStringLiteral("ActionResizeHalf"));

  QList<QKeySequence> prefs = QKeySequence::keyBindings(QKeySequence::Preferences);
  // Ctrl+, is added only when the platform's Preferences bindings lack it, so it is never listed
  // twice.
  if (!prefs.contains(QKeySequence(Qt::CTRL | Qt::Key_Comma))) prefs.append(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  FActionOptions->setShortcuts(prefs);
  QObject::connect(FActionOptions, &QAction::triggered, this, [this] { ShowOptions(); });
  QObject::connect(FActionDesigner, &QAction::triggered, this, [this] {
    if (FDesignerOpen) FDesignerOpen(*this);
  });
  // The platform's Quit binding is Ctrl+Q on most desktops; listing it twice
  // makes the shortcut ambiguous and then it does nothing.
  QList<QKeySequence> quit = QKeySequence::keyBindings(QKeySequence::Quit);
  if (!quit.contains(QKeySequence(Qt::CTRL | Qt::Key_Q))) quit.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
  FActionQuit->setShortcuts(quit);
  QObject::connect(FActionQuit, &QAction::triggered, this, [this] { Quit(); });
  // The application-wide filter lets Quit's keys work in dialogs above this window; see
  // eventFilter.
  qApp->installEventFilter(this);
  QObject::connect(FActionResizeFull, &QAction::triggered, this, [this] { ResizeFullScreen(); });
  QObject::connect(FActionResizeHalf, &QAction::triggered, this, [this] { ResizeHalfScreen(); });
}

// at throws for a form without an action, such as NoAction.
QAction *TFormMain::ScreenAction(TNextForm AForm) const { return FScreenActions.at(AForm); }

QWidget *TFormMain::BuildMenu(QWidget *AParent) {
  auto *menu = new QFrame(AParent);
  menu->setObjectName(QStringLiteral("LayoutMenu"));
  menu->setFixedWidth(161);
  menu->setStyleSheet(QStringLiteral("#LayoutMenu { background-color: #1B1B1B; border-radius: 4px; }"
                                     "QToolButton { text-align: left; padding: 6px; border: none; color: #E6E6E6; }"
                                     "QToolButton:hover, QToolButton:focus { background-color: #3A3A3A; }"
                                     "QToolButton[current=\"true\"] { background-color: #316AC5; color: #FFFFFF; }"
                                     "QToolButton:disabled { color: #6A6A6A; }"
                                     "QLabel { color: #909090; }"));
  auto *menuLayout = new QVBoxLayout(menu);
  menuLayout->setContentsMargins(8, 8, 8, 8);
  menuLayout->setSpacing(2);
  // Buttons and labels are remembered so that UpdateMenuVisibility can hide a button along with
  // its action, and a label whose actions are all hidden.
  const auto addGroup = [&](const QString &ALabel, const QList<QAction *> &AActions) {
    auto *label = new QLabel(ALabel, menu);
    label->setContentsMargins(0, 8, 0, 2);
    menuLayout->addWidget(label);
    for (QAction *action : AActions) {
      auto *button = new QToolButton(menu);
      button->setDefaultAction(action);
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
      button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      button->setFocusPolicy(Qt::StrongFocus);
      button->setObjectName(QStringLiteral("Button") + action->objectName());
      menuLayout->addWidget(button);
      FMenuButtons.append({action, button});
    }
    FMenuGroups.append({label, AActions});
  };
  addGroup(QStringLiteral("Jobs"), {ScreenAction(TNextForm::Job)});
  addGroup(QStringLiteral("Import"), {ScreenAction(TNextForm::ImportGp)});
  addGroup(QStringLiteral("Edit"), {ScreenAction(TNextForm::Template), ScreenAction(TNextForm::Preview)});
  addGroup(QStringLiteral("Export"), {ScreenAction(TNextForm::ExportLocal), ScreenAction(TNextForm::ExportGp)});
  // The stretch pushes the Tools and Options groups and the logo to the bottom.
  menuLayout->addStretch(1);
  addGroup(QStringLiteral("Tools"), {FActionDesigner});
  addGroup(QStringLiteral("Options"), {FActionOptions, FActionQuit});
  auto *logo = new QLabel(QStringLiteral("ZELBO"), menu);
  logo->setObjectName(QStringLiteral("ImageLogo"));
  logo->setAlignment(Qt::AlignCenter);
  logo->setStyleSheet(QStringLiteral("color: #6485C3; font-size: 22px; font-weight: bold; padding: 12px;"));
  logo->setContextMenuPolicy(Qt::ActionsContextMenu);
  logo->addAction(FActionResizeFull);
  logo->addAction(FActionResizeHalf);
  menuLayout->addWidget(logo);
  return menu;
}

QWidget *TFormMain::BuildContent(QWidget *AParent) {
  auto *content = new QWidget(AParent);
  auto *contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  FLabelScreenCaption = new TnHtmlLabel(content);
  FLabelScreenCaption->setObjectName(QStringLiteral("LabelScreenCaption"));
  FLabelScreenCaption->SetBaseFont(14, 0xFFFFFFFFu);
  contentLayout->addWidget(FLabelScreenCaption);
  FLayoutContent = new QWidget(content);
  FLayoutContent->setObjectName(QStringLiteral("LayoutContent"));
  FContentLayout = new QVBoxLayout(FLayoutContent);
  FContentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->addWidget(FLayoutContent, 1);
  return content;
}

void TFormMain::UpdateMenuVisibility() {
  for (const auto &[form, action] : FScreenActions) action->setVisible(HasScreen(form));
  FActionDesigner->setVisible(bool(FDesignerOpen));
  for (const auto &[action, button] : FMenuButtons) button->setVisible(action->isVisible());
  for (const auto &[label, actions] : FMenuGroups)
    label->setVisible(std::any_of(actions.begin(), actions.end(), [](QAction *a) { return a->isVisible(); }));
}

// NoAction is never registered; registering a form again replaces its entry.
void TFormMain::RegisterScreen(TNextForm AForm, TnScreenEntry AEntry) {
  if (AForm == TNextForm::NoAction) return;
  FEntries[AForm] = std::move(AEntry);
  UpdateMenuVisibility();
}

void TFormMain::RegisterDesigner(std::function<void(TFormMain &)> AOpen) {
  FDesignerOpen = std::move(AOpen);
  UpdateMenuVisibility();
}

TnScreen *TFormMain::Screen(TNextForm AForm) const {
  const auto it = FScreens.find(AForm);
  return it == FScreens.end() ? nullptr : it->second.get();
}

// Job needs only FAllowClose. Import and template also need a loaded job, meaning a nonempty file
// name. Preview and both exports additionally need images in the CSV and a nonempty template list.
// The caption is HTML, so & and < in the folder name are escaped.
void TFormMain::UpdateGUI(const QString &AScreenCaption) {
  const bool on = FAllowClose;
  const bool loaded = !FMatJob.FileName.isEmpty();
  const bool output = loaded && FMatJob.ImageCountCsv() > 0 && FMatJob.TmpList.Count() > 0;
  ScreenAction(TNextForm::Job)->setEnabled(on);
  ScreenAction(TNextForm::ImportGp)->setEnabled(on && loaded);
  ScreenAction(TNextForm::Template)->setEnabled(on && loaded);
  ScreenAction(TNextForm::ExportGp)->setEnabled(on && output);
  ScreenAction(TNextForm::Preview)->setEnabled(on && output);
  ScreenAction(TNextForm::ExportLocal)->setEnabled(on && output);
  FActionDesigner->setEnabled(on);
  FActionOptions->setEnabled(on);

  QString folder = TnPath::ExtractPathname(TnPath::ExtractFilePath(FMatJob.FileName));
  folder.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
  FLabelScreenCaption->SetText(AScreenCaption + QStringLiteral(" <FONT size=\"9\" color=\"#909090\"><SUB> ") + folder +
                               QStringLiteral("</SUB></FONT>"));
}

// False disables every screen action, the designer and the options through UpdateGUI.
void TFormMain::SetAllowClose(bool AValue) {
  FAllowClose = AValue;
  UpdateGUI(QString());
}

// The previous value is restored on destruction, so nested locks unwind in turn: the inner one
// restores false, the outer one true.
TnWaitLock::TnWaitLock(TFormMain &AFormMain) : FFormMain(&AFormMain), FWasAllowed(AFormMain.AllowClose()) {
  AFormMain.SetAllowClose(false);
}

TnWaitLock::~TnWaitLock() {
  if (FFormMain) FFormMain->SetAllowClose(FWasAllowed);
}

void TFormMain::ActionChangeScreen(TNextForm AForm) {
  NextForm(AForm);
  // A refused switch must not leave the clicked entry marked.
  MarkCurrentScreen();
}

// The entry of the screen shown stands out; its buttons stay plain push
// buttons for assistive technology.
void TFormMain::MarkCurrentScreen() {
  const auto current = FScreenActions.find(FCurrForm);
  const QAction *shown = current == FScreenActions.end() ? nullptr : current->second;
  for (const auto &[action, button] : FMenuButtons) {
    const bool on = action == shown;
    if (button->property("current").toBool() == on) continue;
    button->setProperty("current", on);
    button->style()->unpolish(button);
    button->style()->polish(button);
  }
}

// Returns at once on the same screen, during a switch, or for an unregistered target.
// processEvents lets the caption paint before the leave. The undo snapshot is taken after the
// leave has saved. FCurrForm stays NoAction until EnterScreen succeeds, so a failed entry leaves
// no screen current.
void TFormMain::NextForm(TNextForm ANextForm) {
  if (ANextForm == FCurrForm || FSwitching) return;
  if (ANextForm != TNextForm::NoAction && !HasScreen(ANextForm)) return;
  // Pending events run below; a menu click among them must not switch again.
  const QScopedValueRollback switching(FSwitching, true);
  FLabelScreenCaption->SetText(kMsgPreparing);
  QCoreApplication::processEvents();
  LeaveScreen(FCurrForm);
  DetachAll();
  QCoreApplication::processEvents();
  SaveJobUndoSnapshot();
  FCurrForm = TNextForm::NoAction;
  EnterScreen(ANextForm);
  MarkCurrentScreen();
}

// SaveJob(false) writes the job file only when it changed and does not save the CSV.
void TFormMain::LeaveScreen(TNextForm AForm) {
  if (AForm == TNextForm::NoAction) return;
  const auto it = FScreens.find(AForm);
  if (it == FScreens.end()) return;
  it->second->UnPrepare();
  SaveJob(false);
  // A screen without KeepAlive is destroyed here and built afresh, with Prepare, on its next
  // visit.
  if (!FEntries[AForm].KeepAlive) FreeScreen(AForm);
}

void TFormMain::FreeScreen(TNextForm AForm) {
  const auto it = FScreens.find(AForm);
  if (it == FScreens.end()) return;
  // The screen goes first: its destructor may still use its widgets.
  QWidget *form = it->second ? it->second->LayoutForm() : nullptr;
  FScreens.erase(it);
  if (form) {
    FContentLayout->removeWidget(form);
    delete form;
  }
}

// A new screen is prepared with the job; a kept one only gets Shown. FScreens[AForm] creates an
// empty slot. On any exception, FreeScreen removes it again (a null screen gives no widget to
// delete), the menu is refreshed and the message shown.
void TFormMain::EnterScreen(TNextForm AForm) {
  if (AForm == TNextForm::NoAction) return;
  try {
    std::unique_ptr<TnScreen> &screen = FScreens[AForm];
    if (!screen) {
      screen = FEntries[AForm].Create(*this, FLayoutContent);
      screen->Prepare(FMatJob);
    } else
      screen->Shown();
    Embed(*screen);
    FCurrForm = AForm;
    screen->UpdateGUI();
  } catch (const std::exception &e) {
    FreeScreen(AForm);
    UpdateGUI(QString());
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TFormMain::Embed(TnScreen &AScreen) {
  QWidget *form = AScreen.LayoutForm();
  FContentLayout->addWidget(form);
  form->show();
}

// Kept-alive screens stay in FScreens with their widgets hidden, out of the layout.
void TFormMain::DetachAll() {
  for (const auto &[f, screen] : FScreens) {
    QWidget *form = screen->LayoutForm();
    if (!form) continue;
    FContentLayout->removeWidget(form);
    form->hide();
  }
}

// --- job handling ---

QString TFormMain::JobFolder(const QString &AJobname) const {
  return TJobService::JobFolder(FGlobals->Opt().FolderMain(), AJobname);
}

// The token is cleared and both snapshots match the new job, so it starts unchanged.
void TFormMain::NewJob(const QString &AJobname) {
  TJobService::NewJob(FMatJob, FGlobals->Opt().FolderMain(), AJobname);
  Opt().SetLastJob(TnPath::ExtractPathname(FMatJob.FolderJob()));
  FGlobals->GPApi().SetToken(QString());
  SaveJobDiskSnapshot();
  SaveJobUndoSnapshot();
}

void TFormMain::LoadJob(const QString &AJobname) {
  FGlobals->GPApi().SetToken(QString());
  TJobService::LoadJob(FMatJob, JobFolder(AJobname));
  Opt().SetLastJob(TnPath::ExtractPathname(FMatJob.FolderJob()));
  SaveJobDiskSnapshot();
  // A password that older versions kept in the job file moves to the
  // credential store; the job now differs from the file, so the next save
  // drops it from there.
  FGlobals->Credentials().TakeFromJobData(FMatJob.JobData);
  SaveJobUndoSnapshot();
}

// The snapshot moves only if the write succeeds, so a failed write is tried again on the next
// save. CSV errors are shown, not thrown.
void TFormMain::SaveJob(bool ASaveCsv) {
  const QString current = FMatJob.SaveToString();
  if (current != FJobDiskSnapshotStr && FMatJob.SaveToFile()) FJobDiskSnapshotStr = current;
  if (ASaveCsv && !FMatJob.FileName.isEmpty()) {
    try {
      FMatJob.SaveCsvFile();
    } catch (const EZelboError &e) {
      ShowError(e.Message());
    }
  }
}

void TFormMain::SaveJobDiskSnapshot() { FJobDiskSnapshotStr = FMatJob.SaveToString(); }
void TFormMain::SaveJobUndoSnapshot() { FJobUndoSnapshotStr = FMatJob.SaveToString(); }

// The current file name is kept across the reload, and credentials are taken from the job data
// again, as in LoadJob.
void TFormMain::LoadJobDiskSnapshot() {
  const QString filename = FMatJob.FileName;
  FMatJob.LoadFromString(FJobDiskSnapshotStr, filename);
  FGlobals->Credentials().TakeFromJobData(FMatJob.JobData);
}

void TFormMain::LoadJobUndoSnapshot() {
  const QString filename = FMatJob.FileName;
  FMatJob.LoadFromString(FJobUndoSnapshotStr, filename);
}

// The OK button is the one that keeps the changes: a true result from Show returns false with the
// job untouched. Otherwise the job goes back to the undo snapshot of the last switch.
bool TFormMain::DiscardChanges(bool AShowDialog) {
  if (AShowDialog &&
      Dlg().Msg(kMsgDiscard).ButtonOK(QStringLiteral("Don't discard")).ButtonCancel(QStringLiteral("Discard")).Show())
    return false;
  LoadJobUndoSnapshot();
  return true;
}

// --- start, settings, end ---

void TFormMain::showEvent(QShowEvent *AEvent) {
  QMainWindow::showEvent(AEvent);
  // Only the first show starts the program.
  if (FShown) return;
  FShown = true;
  // After the window is on screen, so the messages open over it.
  QMetaObject::invokeMethod(
      this, [this] { Start(); }, Qt::QueuedConnection);
}

// The job screen is opened through its action, so the switch runs as a menu click would.
void TFormMain::Start() {
  if (FStartDone) return;
  FStartDone = true;
  if (!FStartupMessage.isEmpty()) Dlg().MsgOK(FStartupMessage).Show();
  if (!FProgramArgument.isEmpty())
    Dlg()
        .MsgOK(QStringLiteral("Command line parameter|Program startet with parameter %1.").arg(FProgramArgument))
        .Show();
  ScreenAction(TNextForm::Job)->trigger();
}

// The dialog is built once and kept as a child of the window. If saving fails, the error is shown,
// yet every open screen is still told the settings changed.
bool TFormMain::ShowOptions() {
  if (!FFormOptions) {
    FFormOptions = new TFormOptions(Dlg(), Opt(), this);
    FFormOptions->AddPlatformSection(*FGlobals);
  }
  if (!FFormOptions->ShowDialog()) return false;
  try {
    FGlobals->SaveOpt();
  } catch (const EZelboError &e) {
    ShowError(e.Message());
  }
  for (const auto &[f, screen] : FScreens) screen->SettingsChanged();
  return true;
}

// Leaving the screen through NoAction saves the job before the window state and options are saved.
void TFormMain::closeEvent(QCloseEvent *AEvent) {
  if (!FAllowClose) {
    Dlg().MsgOK(kMsgCloseRefused).Show();
    AEvent->ignore();
    return;
  }
  NextForm(TNextForm::NoAction);
  SaveWindowState();
  try {
    FGlobals->SaveOpt();
  } catch (const EZelboError &e) {
    ShowError(e.Message());
  }
  AEvent->accept();
}

void TFormMain::ResizeFullScreen() {
  if (const QScreen *s = screen()) setGeometry(s->availableGeometry());
}

// On a 1920×1040 available area, the window becomes 960×520, centred.
void TFormMain::ResizeHalfScreen() {
  const QScreen *s = screen();
  if (!s) return;
  const QRect desktop = s->availableGeometry();
  QRect r(0, 0, desktop.width() / 2, desktop.height() / 2);
  r.moveCenter(desktop.center());
  setGeometry(r);
}

namespace {

// The frame a saved geometry puts the window in (the leading fields of Qt's
// format); empty when the bytes are not one.
QRect SavedFrame(const QByteArray &AGeometry) {
  // Reads only the leading fields and the frame. A short stream or a different marker gives an
  // empty QRect, which the caller treats as no saved position.
  QDataStream in(AGeometry);
  in.setVersion(QDataStream::Qt_5_0);
  quint32 magic = 0;
  quint16 major = 0, minor = 0;
  QRect frame;
  in >> magic >> major >> minor >> frame;
  return in.status() == QDataStream::Ok && magic == 0x1D9D0CB ? frame : QRect();
}

// Enough of the frame on some screen to grab it by its title.
bool ReachableOnAScreen(const QRect &AFrame) {
  // At least 64 wide and 32 tall on a single screen; a frame spanning two screens counts only by
  // its part on each.
  constexpr int kMinVisible = 64;
  for (const QScreen *s : QGuiApplication::screens()) {
    const QRect seen = s->availableGeometry().intersected(AFrame);
    if (seen.width() >= kMinVisible && seen.height() >= kMinVisible / 2) return true;
  }
  return false;
}

} // namespace

void TFormMain::RestoreWindowState() {
  // restoreGeometry runs only after the frame check passes; otherwise the window gets the default
  // size, centred on the primary screen.
  const QByteArray geometry = QByteArray::fromBase64(Opt().WindowGeometry().toLatin1());
  const QRect frame = SavedFrame(geometry);
  // A window left on a screen that is gone now starts centred at the default size.
  if (frame.isValid() && ReachableOnAScreen(frame) && restoreGeometry(geometry)) return;
  QRect r(QPoint(0, 0), kDefaultSize);
  if (const QScreen *s = QGuiApplication::primaryScreen()) r.moveCenter(s->availableGeometry().center());
  setGeometry(r);
}

void TFormMain::SaveWindowState() { Opt().SetWindowGeometry(QString::fromLatin1(saveGeometry().toBase64())); }

// --- quitting ---

QList<QWidget *> TFormMain::OpenDialogs() const {
  // Visible dialogs among the window's descendants, in reverse of findChildren's order.
  QList<QWidget *> open;
  for (QDialog *d : findChildren<QDialog *>())
    if (d->isVisible()) open.prepend(d);
  return open;
}

// Only an exact match with one of Quit's shortcuts counts.
bool TFormMain::IsQuitKey(const QKeyEvent &AEvent) const {
  const QKeySequence pressed(AEvent.keyCombination());
  for (const QKeySequence &key : FActionQuit->shortcuts())
    if (key.matches(pressed) == QKeySequence::ExactMatch) return true;
  return false;
}

// The filter sees every object in the application, so other events and non-widgets pass straight
// on, as do keys when Quit is disabled.
bool TFormMain::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (AEvent->type() != QEvent::KeyPress || !AWatched->isWidgetType())
    return QMainWindow::eventFilter(AWatched, AEvent);
  const QWidget *w = static_cast<QWidget *>(AWatched)->window();
  // Only the windows over this one: in the window itself the action's own shortcut runs.
  bool over = false;
  for (const QWidget *p = w->parentWidget(); p && !over; p = p->parentWidget()) over = p == this;
  if (!over || !FActionQuit->isEnabled() || !IsQuitKey(*static_cast<QKeyEvent *>(AEvent)))
    return QMainWindow::eventFilter(AWatched, AEvent);
  Quit();
  return true;
}

// With no dialogs, or while closing is not allowed, it just calls close(), which closeEvent may
// refuse. A dialog that refuses to close stops the quit. Each modal dialog closed was running a
// nested loop. At level 3 with two modal dialogs, the mark is 3 − 2 + 1 = 2; with none modal it is
// level + 1, so only the dialogs must go.
void TFormMain::Quit() {
  const QList<QWidget *> dialogs = OpenDialogs();
  if (dialogs.isEmpty() || !FAllowClose) {
    close();
    return;
  }
  const int level = QThread::currentThread()->loopLevel();
  int modal = 0;
  for (QWidget *d : dialogs) {
    // Closing one dialog may already have closed another.
    if (!d->isVisible()) continue;
    const bool ownLoop = d->isModal();
    if (!d->close()) return; // kept editing
    modal += ownLoop ? 1 : 0;
  }
  // The loop of the outermost editor runs one level below the innermost one's.
  FQuitBelowLoopLevel = modal > 0 ? level - modal + 1 : level + 1;
  QTimer::singleShot(0, this, [this] { CloseWhenUnwound(); });
}

// Checks every 50 ms until no dialog is visible and the loop level is below the mark, then clears
// the mark and closes.
void TFormMain::CloseWhenUnwound() {
  constexpr int kRetryMs = 50;
  if (!OpenDialogs().isEmpty() || QThread::currentThread()->loopLevel() >= FQuitBelowLoopLevel) {
    QTimer::singleShot(kRetryMs, this, [this] { CloseWhenUnwound(); });
    return;
  }
  FQuitBelowLoopLevel = -1;
  close();
}

void TFormMain::ShowError(const QString &AMessage) { Dlg().MsgOK(QStringLiteral("Error|") + AMessage).Show(); }
