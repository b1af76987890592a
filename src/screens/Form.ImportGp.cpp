// The import screen.

#include "Form.ImportGp.h"

#include "Form.GpApi.h"
#include "Obj.CsvList.h"
#include "Obj.GPApi.h"
#include "Obj.GPImport.h"
#include "Obj.nStringList.h"
#include "ToolClass.nFile.h"
#include "ToolObj.nTaskbarProgress.h"
#include "ToolObj.nWidgetKit.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// The start and stop buttons stand out in their colour.
QPushButton *ColouredButton(QWidget *AParent, const char *AName, const QString &ACaption, const QString &AColor) {
  // The disabled style replaces the colour with grey, so a disabled start button does not look
  // ready.
  QPushButton *b = TnWidgetKit::Button(AParent, AName, ACaption);
  b->setMinimumWidth(200);
  b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; padding: 6px 12px; }"
                                  "QPushButton:disabled { background-color: #3A3A3A; color: #7F7F7F; }")
                       .arg(AColor));
  return b;
}

} // namespace

// Three sections stacked in one column: connection panel, start row, stop area with progress. The
// panel's Updated signal refreshes this screen, so both stay in step.
TFormImportGp::TFormImportGp(TFormMain &AFormMain, QWidget *AParent)
    : TnScreenForm(AFormMain, AParent, "FormImportGp") {
  QWidget *form = FLayoutForm;
  auto *column = TnWidgetKit::Column(form, 16);

  FLayoutConnect = TnWidgetKit::Section(form, "LayoutConnect");
  FLayoutConnect->setAccessibleName(QStringLiteral("GotPhoto connection"));
  auto *connect = TnWidgetKit::Column(FLayoutConnect);
  // Parented to FLayoutConnect, which owns and frees it.
  FGpApi = new TFormGpApi(FFormMain, FLayoutConnect);
  connect->addWidget(FGpApi, 0, Qt::AlignTop);
  QObject::connect(FGpApi, &TFormGpApi::Updated, form, [this] { UpdateGUI(); });
  column->addWidget(FLayoutConnect);

  FLayoutStart = TnWidgetKit::Section(form, "LayoutStart");
  auto *start = TnWidgetKit::Row(FLayoutStart);
  FButtonStart = ColouredButton(FLayoutStart, "ButtonStart", kButtonStart, QStringLiteral("#52B250"));
  FLabelStart = new QLabel(FLayoutStart);
  FLabelStart->setObjectName(QStringLiteral("LabelStart"));
  FLabelStart->setTextInteractionFlags(Qt::TextSelectableByMouse);
  start->addWidget(FButtonStart);
  start->addWidget(FLabelStart, 1);
  column->addWidget(FLayoutStart);

  FLayoutStop = TnWidgetKit::Section(form, "LayoutStop");
  auto *stop = TnWidgetKit::Column(FLayoutStop);
  FButtonStop = ColouredButton(FLayoutStop, "ButtonStop", kButtonStop, QStringLiteral("#CB525D"));
  stop->addWidget(FButtonStop, 0, Qt::AlignLeft);
  // The message line lies on the bar.
  auto *bar = new QGridLayout();
  // The range 0..100 matches the whole percent that ShowProgress computes.
  FProgressBar = new QProgressBar(FLayoutStop);
  FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  FProgressBar->setAccessibleName(QStringLiteral("Import progress"));
  FProgressBar->setRange(0, 100);
  FProgressBar->setTextVisible(false);
  FProgressBar->setMinimumHeight(28);
  FLabelProgress = new QLabel(FLayoutStop);
  FLabelProgress->setObjectName(QStringLiteral("LabelProgress"));
  FLabelProgress->setAlignment(Qt::AlignCenter);
  // The label lies over the bar in the same grid cell; being transparent to the mouse, it does not
  // catch clicks meant for the area below.
  FLabelProgress->setAttribute(Qt::WA_TransparentForMouseEvents);
  FLabelProgress->setAccessibleName(QStringLiteral("Import status"));
  bar->addWidget(FProgressBar, 0, 0);
  bar->addWidget(FLabelProgress, 0, 0);
  stop->addLayout(bar);
  column->addWidget(FLayoutStop);
  column->addStretch(1);

  // Each connection uses the form as context, so all of them end when the form is freed.
  QObject::connect(FButtonStart, &QPushButton::clicked, form, [this] { StartImport(); });
  QObject::connect(FButtonStop, &QPushButton::clicked, form, [this] { StopImport(); });
  // The flag is set only when the session closes during a run, and stays set until ContinueImport
  // takes it.
  QObject::connect(&Api(), &TGPApi::SessionClosed, form,
                   [this] { FSessionEndedInRun = FSessionEndedInRun || FProcessing; });
  // Any successful login calls ContinueImport, which offers a resume only after a session that
  // ended during a run.
  QObject::connect(FGpApi, &TFormGpApi::LoggedInNow, form, [this] { ContinueImport(); });
  // Hidden until SetProcessing(true).
  FLayoutStop->hide();
}

TFormImportGp::~TFormImportGp() = default;

TGPApi &TFormImportGp::Api() { return FFormMain.Globals().GPApi(); }

void TFormImportGp::Prepare(TMatJob &AMatJob) {
  FMatJob = &AMatJob;
  // Keeps the connection section from shrinking below the panel's own minimum height.
  FLayoutConnect->setMinimumHeight(FGpApi->minimumHeight());
  FGpApi->Prepare(AMatJob);
}

void TFormImportGp::UpdateGUI() {
  // Closing the window is refused while importing or while the panel waits for the platform.
  FFormMain.SetAllowClose(!FProcessing && !FGpApi->Busy());
  FFormMain.UpdateGUI(kCaption);
  FLayoutConnect->setEnabled(!FProcessing);
  FLayoutStart->setVisible(!FProcessing);
  FLayoutStop->setVisible(FProcessing);
  const QString folder = FMatJob ? FMatJob->FolderImport() : QString();
  // Starting needs a token, a chosen platform job and a non-empty import folder.
  FButtonStart->setEnabled(FGpApi->LoggedIn() && FGpApi->JobId() != 0 && !folder.isEmpty());
  FLabelStart->setText(folder);
  FLabelStart->setAccessibleName(QStringLiteral("Import folder ") + folder);
}

void TFormImportGp::SetProcessing(bool AValue) {
  // Skips the UpdateGUI when nothing changes.
  if (FProcessing == AValue) return;
  FProcessing = AValue;
  UpdateGUI();
}

void TFormImportGp::ShowProgress(double AValue) {
  // Rounds to a whole percent and clamps. For example, 42.6 gives 43, 150 gives 100, and -3
  // becomes -2 by truncation, then 0.
  const int percent = qBound(0, int(AValue + 0.5), 100);
  if (FProgressBar->value() != percent) {
    FProgressBar->setValue(percent);
    FProgressBar->setAccessibleDescription(QStringLiteral("%1 %").arg(percent));
  }
  if (FTaskbar) FTaskbar->SetProgress(percent / 100.0);
  // The import runs inside this call chain, so processing events here keeps the window painted and
  // lets a Stop click through.
  QCoreApplication::processEvents();
}

void TFormImportGp::ShowMessage(const QString &AText) {
  TnWidgetKit::SetStatus(FLabelProgress, AText);
  FLabelProgress->setAccessibleName(AText);
  FProgressBar->setAccessibleName(QStringLiteral("Import progress: ") + AText);
}

// The client ends its current work; processing events lets its return reach the running import.
void TFormImportGp::StopImport() {
  Api().Stop();
  QCoreApplication::processEvents();
}

void TFormImportGp::ContinueImport() {
  // The flag is cleared whatever follows, so each ended run is offered for resumption at most
  // once.
  const bool ended = std::exchange(FSessionEndedInRun, false);
  if (!ended || !FMatJob || FProcessing || !TGPImport::CanContinue(Api(), *FMatJob)) return;
  TnDlg &dlg = FFormMain.Dlg();
  if (!dlg.MsgNoYes(kAskContinue).Show()) return;
  // Watches the form, which a switch made in code can free during the long call below.
  const QPointer<QWidget> alive(FLayoutForm);
  FProgressBar->setValue(0);
  ShowMessage(QString());
  SetProcessing(true);
  FTaskbar = std::make_unique<TnTaskbarProgress>();
  const QString message = RunWithProgress([this] { return TGPImport::Continue(Api(), *FMatJob).Message; });
  // The form is gone; no member may be touched.
  if (!alive) return;
  FTaskbar.reset();
  SetProcessing(false);
  dlg.MsgOK(message).Show();
}

// Cancel sets ACancelled and yields no list. OK yields the ticked names, possibly none.
std::optional<QStringList> TFormImportGp::ChooseAlbums(const QStringList &AAvailable, const QStringList &ATicked,
                                                       bool &ACancelled) {
  TnDlg &dlg = FFormMain.Dlg();
  const bool ok = dlg.Msg(kAskAlbums)
                      .ButtonOK(kButtonAlbumsOK)
                      .ButtonCancel(kButtonAlbumsCancel)
                      .InputList(TnStringList::JoinDelimited(AAvailable, u',', u'"'), -1)
                      .CheckedItems(TnStringList::JoinDelimited(ATicked, u',', u'"'))
                      .ShowSearchBox(TFormGpApi::kSearchPrompt)
                      .SizeToMainFormH(90)
                      .AllowResize()
                      .Show();
  if (!ok) {
    ACancelled = true;
    return std::nullopt;
  }
  return dlg.ResultStringList; // empty: the run says nothing was selected
}

// The exclusion suffixes and the job id go to the client before the question, so they are set even
// when the user answers "No".
void TFormImportGp::StartImport() {
  if (!FMatJob || FProcessing || FGpApi->JobId() == 0) return;
  TnDlg &dlg = FFormMain.Dlg();
  TGPApi &api = Api();
  api.SetCSVExcludeSuffix1(QStringLiteral("_MM"));
  api.SetCSVExcludeSuffix2(QStringLiteral("_MISC"));
  api.SetCurrentJobID(FGpApi->JobId());
  if (!dlg.MsgNoYes(kAskStart).Show()) return;

  FProgressBar->setValue(0);
  SetProcessing(true);
  ShowMessage(kPreparing);
  // Lets the stop area and "preparing" text paint before the next dialog or wait.
  QCoreApplication::processEvents();

  // Every way out (a "No", a message, an error) leaves the screen idle,
  // unless the screen was freed during a wait by a switch made in code.
  const QPointer<QWidget> alive(FLayoutForm);
  // The destructor runs on every return below. alive is declared before idle, so it is still alive
  // when idle's destructor reads it. The stop area stays until the end message is closed, because
  // idle resets the screen only at scope end.
  struct TIdle {
    TFormImportGp &Screen;
    const QPointer<QWidget> &Alive;
    ~TIdle() {
      if (!Alive) return;
      Screen.FTaskbar.reset();
      Screen.SetProcessing(false);
    }
  } idle{*this, alive};
  FTaskbar = std::make_unique<TnTaskbarProgress>();
  FTaskbar->SetProgress(0);

  // With more than one CSV entry in the job, the user must confirm a new import; "No" returns and
  // idle resets the screen.
  if (FMatJob->CsvList.Count() > 1 && !dlg.MsgNoYes(kAskReimport).Show()) return;
  // The dialog's modal loop may have freed the form.
  if (!alive) return;

  bool cancelled = false;
  // If the form is gone, the chooser marks the run cancelled and returns no list, so no dialog
  // opens over a freed screen.
  const TGPImport::TAlbumChooser chooser = [this, &alive, &cancelled](const QStringList &AAvailable,
                                                                      const QStringList &ATicked) {
    if (!alive) {
      cancelled = true;
      return std::optional<QStringList>();
    }
    return ChooseAlbums(AAvailable, ATicked, cancelled);
  };
  // cancelled is passed by reference, so RunImport sees a cancel the chooser made during the run.
  const QString message = RunImport(chooser, cancelled);
  // The form is gone; no member may be touched.
  if (!alive) return;
  // The album choice and the new CSV belong to the job from now on.
  FFormMain.SaveJob(false);
  FTaskbar.reset();
  // An empty message, as a cancelled run gives, shows no dialog.
  if (!message.isEmpty()) dlg.MsgOK(message).Show();
}

TGPImport::TCsvFilter TFormImportGp::JobCsvFilter() const {
  // Outside that mode, an empty filter is handed to the run.
  if (!FFormMain.IsTarnwick()) return {};
  // The trailing delimiter is removed before the name is taken from the job folder path.
  const QString folderName = TnPath::ExtractPathname(TnPath::ExcludeTrailingPathDelimiter(FMatJob->FolderJob()));
  // The name is captured by value, so the filter stays valid after this call returns.
  return [folderName](TCsvList &ACsv) { TarnwickFilter(ACsv, folderName); };
}

QString TFormImportGp::RunImport(const TGPImport::TAlbumChooser &AChooser, const bool &ACancelled) {
  return RunWithProgress([&] {
    const TGPImport::TResult r = TGPImport::Run(Api(), *FMatJob, {}, AChooser, JobCsvFilter());
    // A cancel made in the album choice drops the run's message, so StartImport shows nothing.
    return ACancelled ? QString() : r.Message;
  });
}

QString TFormImportGp::RunWithProgress(const std::function<QString()> &AWork) {
  // For the length of the call, the listener sends the client's progress to the bar and its
  // messages to the label.
  const TGPApiListener listener(
      Api(), FLayoutForm, [this](double AValue) { ShowProgress(AValue); },
      [this](const QString &AText) { ShowMessage(AText); });
  try {
    return AWork();
  } catch (const std::exception &e) {
    // Any standard exception becomes a "Title|text" message and is shown like any other result.
    return QStringLiteral("Problem|") + QString::fromUtf8(e.what());
  }
}

void TFormImportGp::TarnwickFilter(TCsvList &ACsv, const QString &AJobFolderName) {
  // Characters from index 11 onward: a 15-character folder name gives its last 4.
  const QString institution = AJobFolderName.mid(11, 999);
  static const QStringList groupEnds{QStringLiteral("_1.jpg"), QStringLiteral("_1_Team.jpg"), QStringLiteral("_2.jpg"),
                                     QStringLiteral("_2_Team.jpg")};
  static const QStringList indivEnds{QStringLiteral("_1_100.jpg"), QStringLiteral("_2_100.jpg")};
  int n = 0;
  int i = 0;
  // i advances only past kept rows, because Delete shifts the following rows up.
  while (i < ACsv.Count()) {
    const QString album = ACsv.GetValueStr(i, QStringLiteral("Album"));
    // n counts kept group rows in a run of consecutive rows with the same album. Since deleted
    // rows are gone, row i-1 is always the last kept row.
    if (i == 0 || album != ACsv.GetValueStr(i - 1, QStringLiteral("Album"))) n = 0;
    ACsv.SetValueStr(i, QStringLiteral("Institution"), institution);
    QString group = ACsv.GetValueStr(i, QStringLiteral("Group"));
    // "_team" is removed from every group name, case-sensitively.
    ACsv.SetValueStr(i, QStringLiteral("Group"), group.remove(QStringLiteral("_team"), Qt::CaseSensitive));
    const QString type = ACsv.GetValueStr(i, QStringLiteral("Type"));
    const QString photo = ACsv.GetValueStr(i, QStringLiteral("Photo"));
    bool keep = false;
    // A group row is kept if its photo ends with a group ending, ignoring case, and fewer than two
    // were kept in this album run. For example, "_1.jpg", "_2.jpg" and "_1_Team.jpg" in one album
    // keep only the first two.
    if (type == QLatin1String("group") && n < 2 &&
        std::any_of(groupEnds.begin(), groupEnds.end(),
                    [&](const QString &AEnd) { return photo.endsWith(AEnd, Qt::CaseInsensitive); })) {
      keep = true;
      ++n;
    } else if (type == QLatin1String("individual") &&
               std::any_of(indivEnds.begin(), indivEnds.end(),
                           [&](const QString &AEnd) { return photo.endsWith(AEnd, Qt::CaseSensitive); })) {
      keep = true;
    }
    if (keep)
      ++i;
    else
      ACsv.Delete(i);
  }
}
