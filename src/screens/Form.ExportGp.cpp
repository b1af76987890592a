// The export screen in its two modes.

#include "Form.ExportGp.h"

#include "Form.GpApi.h"
#include "Form.Review.h"
#include "Obj.ExportEngine.h"
#include "Obj.GPApi.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"
#include "ToolObj.nLang.h"
#include "ToolObj.nOpt.h"
#include "ToolObj.nTaskbarProgress.h"
#include "ToolObj.nWidgetKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using TnWidgetKit::Button;
using TnWidgetKit::Progress;
using TnWidgetKit::SetStatus;
using TnWidgetKit::StatusLine;

namespace {

// Pending events run at most this often during a run: often enough for a
// smooth window and a quick stop, rarely enough to cost the export nothing.
constexpr qint64 kEventsEveryMs = 40;
// The image made last is read from disk at most this often.
constexpr qint64 kPreviewEveryMs = 500;

// Formats a second count as zero-padded hours, minutes and seconds. For example, 3725 gives
// "01:02:05". The hours are not wrapped at a day, and the width of 2 is only a minimum, so 90000
// gives "25:00:00".
QString Clock(qint64 ASeconds) {
  return QStringLiteral("%1:%2:%3")
      .arg(ASeconds / 3600, 2, 10, QLatin1Char('0'))
      .arg(ASeconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(ASeconds % 60, 2, 10, QLatin1Char('0'));
}

// "%d" as whole number, the way the message texts are written.
QString FormatD(QString AText, int AValue) { return AText.replace(QStringLiteral("%d"), QString::number(AValue)); }

} // namespace

// Every folder, Pdf file and URL this screen opens goes through OpenUrl. The desktop's default
// handler is set here, and code that assigns OpenUrl afterwards changes what all of those calls
// do.
TFormExportGp::TFormExportGp(TFormMain &AFormMain, QWidget *AParent, bool APlatformMode)
    : TnScreenForm(AFormMain, AParent, "FormExportGp"), FPlatformMode(APlatformMode) {
  OpenUrl = [](const QUrl &AUrl) { return QDesktopServices::openUrl(AUrl); };
  BuildForm();
}

// A job that is still prepared gets the state of the skip check box written back before the screen
// goes away, just as UnPrepare does when the screen is left normally.
TFormExportGp::~TFormExportGp() {
  if (FMatJob) UnPrepare();
}

// Builds the panels top to bottom. Which of them show is decided later in UpdateGUI from the mode
// and the run state, not here.
void TFormExportGp::BuildForm() {
  QWidget *form = FLayoutForm;
  auto *page = new QVBoxLayout(form);
  // The login comes first: without it the platform run cannot start.
  page->addWidget(BuildConnect());
  if (!FPlatformMode) page->addWidget(BuildLocalInfo());
  page->addWidget(BuildOptions());  // shown while idle
  page->addWidget(BuildStopArea()); // shown while a run goes
  page->addWidget(BuildLastResult());
  // Stretch factor 1 gives the preview the height left over by the other panels. The preview stays
  // hidden until ShowPreview has an image to show.
  page->addWidget(BuildPreview(), 1);
  FLayoutPreview->hide();
  page->addStretch(0);
  BuildBlinkTimer();
}

// Builds the panel shown only while idle: a bold header, the album row, the expandable advanced
// options and the start row. Prepare hides every part except the start row in local mode.
QWidget *TFormExportGp::BuildOptions() {
  QWidget *form = FLayoutForm;
  FOptions = new QWidget(form);
  FOptions->setObjectName(QStringLiteral("LayoutOptions"));
  auto *options = new QVBoxLayout(FOptions);
  options->setContentsMargins(0, 0, 0, 0);
  FLabelOptionsHeader = StatusLine(FOptions, "LabelOptionsHeader", QStringLiteral("Output options"));
  QFont bold = FLabelOptionsHeader->font();
  bold.setBold(true);
  FLabelOptionsHeader->setFont(bold);
  options->addWidget(FLabelOptionsHeader);
  BuildAlbumRow(options);
  BuildAdvanced(options);
  BuildStartRow(options);
  return FOptions;
}

// The combo's item order is read as a TOutputAlbumType value in both directions. Prepare turns the
// enum into an index, and AlbumNamesChanged turns an index back into the enum. Reordering the
// items would therefore write a different grouping to the job.
void TFormExportGp::BuildAlbumRow(QVBoxLayout *AOptions) {
  QWidget *form = FLayoutForm;
  FAlbumRow = new QWidget(FOptions);
  auto *albumRow = new QHBoxLayout(FAlbumRow);
  albumRow->setContentsMargins(0, 0, 0, 0);
  auto *albumLabel = new QLabel(QStringLiteral("Album names"), FAlbumRow);
  albumRow->addWidget(albumLabel);
  FComboAlbumNames = new QComboBox(FAlbumRow);
  FComboAlbumNames->setObjectName(QStringLiteral("ComboBoxAlbumNames"));
  FComboAlbumNames->setAccessibleName(QStringLiteral("Album names"));
  FComboAlbumNames->addItems({QStringLiteral("Flat"), QStringLiteral("Template Album"), QStringLiteral("Teams"),
                              QStringLiteral("Access Codes")});
  albumLabel->setBuddy(FComboAlbumNames);
  albumRow->addWidget(FComboAlbumNames);
  FLabelAlbumNames = StatusLine(FAlbumRow, "LabelAlbumNames");
  albumRow->addWidget(FLabelAlbumNames, 1);
  AOptions->addWidget(FAlbumRow);
  // The form is the connection's context object, so the lambda stops being called once the form is
  // destroyed. The same pattern is used for every connection on this screen.
  QObject::connect(FComboAlbumNames, &QComboBox::currentIndexChanged, form,
                   [this](int AIndex) { AlbumNamesChanged(AIndex); });
}

// The advanced options sit behind a checkable tool button. Its arrow and the panel's visibility
// follow the check state, and the panel starts collapsed.
void TFormExportGp::BuildAdvanced(QVBoxLayout *AOptions) {
  QWidget *form = FLayoutForm;
  FExpanderAdvanced = new QToolButton(FOptions);
  FExpanderAdvanced->setObjectName(QStringLiteral("ExpanderAdvanced"));
  FExpanderAdvanced->setText(QStringLiteral("Advanced output options"));
  FExpanderAdvanced->setAccessibleName(QStringLiteral("Advanced output options"));
  FExpanderAdvanced->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FExpanderAdvanced->setArrowType(Qt::RightArrow);
  FExpanderAdvanced->setCheckable(true);
  FExpanderAdvanced->setAutoRaise(true);
  AOptions->addWidget(FExpanderAdvanced);
  FAdvanced = new QWidget(FOptions);
  FAdvanced->setObjectName(QStringLiteral("LayoutAdvanced"));
  auto *advanced = new QVBoxLayout(FAdvanced);
  auto *overwriteLabel = new QLabel(QStringLiteral("Overwrite behaviour"), FAdvanced);
  advanced->addWidget(overwriteLabel);
  FCheckOverwrite = new QCheckBox(QStringLiteral("Overwrite existing files"), FAdvanced);
  FCheckOverwrite->setObjectName(QStringLiteral("CheckBoxOverwriteExisting"));
  FCheckOverwrite->setAccessibleName(QStringLiteral("Overwrite existing files"));
  advanced->addWidget(FCheckOverwrite);
  FLabelOverwriteInfo =
      StatusLine(FAdvanced, "LabelOverwriteBehaviourInfo",
                 QStringLiteral("If not checked, no already created images will be overwritten locally and in shop"));
  FCheckOverwrite->setAccessibleDescription(FLabelOverwriteInfo->text());
  advanced->addWidget(FLabelOverwriteInfo);
  auto *skipLabel = new QLabel(QStringLiteral("Image skipping"), FAdvanced);
  advanced->addWidget(skipLabel);
  FCheckSkip =
      new QCheckBox(QStringLiteral("Skip image if a group or individual photo is missing (recommended)"), FAdvanced);
  FCheckSkip->setObjectName(QStringLiteral("CheckBoxSkipImages"));
  FCheckSkip->setAccessibleName(FCheckSkip->text());
  // Skipping starts on. Prepare then replaces this with the value stored in the job.
  FCheckSkip->setChecked(true);
  const QString skipNote = QStringLiteral("If checked, no output images will be created if a photo is missing");
  FCheckSkip->setAccessibleDescription(skipNote);
  FCheckSkip->setToolTip(skipNote);
  advanced->addWidget(FCheckSkip);
  advanced->addWidget(StatusLine(FAdvanced, "LabelSkipImagesInfo", skipNote));
  FAdvanced->hide();
  AOptions->addWidget(FAdvanced);
  QObject::connect(FExpanderAdvanced, &QToolButton::toggled, form, [this](bool AOn) {
    FExpanderAdvanced->setArrowType(AOn ? Qt::DownArrow : Qt::RightArrow);
    FAdvanced->setVisible(AOn);
  });
  // A toggle writes straight to the job, except while Prepare fills the controls (FFilling). That
  // guard keeps the job's own value from being written back while it is being loaded, and it keeps
  // a toggle with no job from doing anything.
  QObject::connect(FCheckSkip, &QCheckBox::toggled, form, [this](bool AOn) {
    if (FMatJob && !FFilling) TJobService::SetSkipIfImageMissing(*FMatJob, AOn);
  });
}

void TFormExportGp::BuildStartRow(QVBoxLayout *AOptions) {
  auto *startRow = new QHBoxLayout();
  FButtonStart = Button(FOptions, "ButtonStart", QStringLiteral("Start export..."));
  startRow->addWidget(FButtonStart);
  FLabelStart = StatusLine(FOptions, "LabelStart");
  startRow->addWidget(FLabelStart, 1);
  AOptions->addLayout(startRow);
  QObject::connect(FButtonStart, &QPushButton::clicked, FLayoutForm, [this] { Start(); });
  // Before the images go out: all of them at once, problems marked.
  QPushButton *review = Button(FOptions, "ButtonReview", QStringLiteral("Review"),
                               QStringLiteral("Every exported image of the job at once"));
  // Index 1 places Review between the start button and the start label, which is added with
  // stretch.
  startRow->insertWidget(1, review);
  QObject::connect(review, &QPushButton::clicked, FLayoutForm, [this] {
    // The review window opens only for a prepared job and only while no run is going.
    if (FMatJob && FState == TState::Idle) TFormReview::Open(FFormMain, *FMatJob);
  });
}

// In local mode the container stays empty. UpdateGUI keeps it hidden there, because it shows it
// only in platform mode and only while idle.
QWidget *TFormExportGp::BuildConnect() {
  // The login panel of the platform is placed here in platform mode.
  FLayoutConnect = new QWidget(FLayoutForm);
  FLayoutConnect->setObjectName(QStringLiteral("LayoutConnect"));
  FLayoutConnect->setAccessibleName(QStringLiteral("Login"));
  auto *connect = new QVBoxLayout(FLayoutConnect);
  connect->setContentsMargins(0, 0, 0, 0);
  if (FPlatformMode) {
    FGpApi = new TFormGpApi(FFormMain, FLayoutConnect);
    connect->addWidget(FGpApi, 0, Qt::AlignTop);
    QObject::connect(FGpApi, &TFormGpApi::Updated, FLayoutForm, [this] { UpdateGUI(); });
    // A login that happens while an upload is pending resumes it through ContinueAfterLogin. After
    // any other login, ContinueAfterLogin returns at its first check.
    QObject::connect(FGpApi, &TFormGpApi::LoggedInNow, FLayoutForm, [this] { ContinueAfterLogin(); });
  }
  return FLayoutConnect;
}

QWidget *TFormExportGp::BuildLocalInfo() {
  FLocalInfo = new QWidget(FLayoutForm);
  FLocalInfo->setObjectName(QStringLiteral("LayoutLocalInfo"));
  // As tall as the longer of its two boxes; the space below stays free.
  FLocalInfo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto *row = new QHBoxLayout(FLocalInfo);
  row->setContentsMargins(0, 0, 0, 0);
  auto *where = new QGroupBox(QStringLiteral("Where the images go"), FLocalInfo);
  where->setObjectName(QStringLiteral("GroupDestination"));
  auto *whereLayout = new QVBoxLayout(where);
  FLabelFolderExport = StatusLine(where, "LabelFolderExport");
  FLabelPdfFile = StatusLine(where, "LabelPdfFile");
  // The two path labels can be selected with the mouse, so the user can copy the paths.
  for (QLabel *path : {FLabelFolderExport, FLabelPdfFile}) {
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    whereLayout->addWidget(path);
  }
  QPushButton *open =
      Button(where, "ButtonOpenFolder", kOpenFolder, QStringLiteral("Shows the images in a file manager"));
  whereLayout->addWidget(open, 0, Qt::AlignLeft);
  whereLayout->addStretch(1);
  QObject::connect(open, &QPushButton::clicked, FLayoutForm, [this] {
    // Opens the prepared job's export folder; with no job prepared the click does nothing.
    if (FMatJob) OpenUrl(QUrl::fromLocalFile(FMatJob->FolderExport()));
  });
  auto *what = new QGroupBox(QStringLiteral("What a run makes"), FLocalInfo);
  what->setObjectName(QStringLiteral("GroupWhat"));
  auto *whatLayout = new QVBoxLayout(what);
  FLabelWhat = StatusLine(what, "LabelWhat");
  whatLayout->addWidget(FLabelWhat);
  whatLayout->addStretch(1);
  row->addWidget(where, 1);
  row->addWidget(what, 1);
  return FLocalInfo;
}

// Shows the result of the latest local run. FillLocalInfo and ShowLastResult fill it, and the Pdf
// button is enabled only while FLastPdf names a file.
QWidget *TFormExportGp::BuildLastResult() {
  auto *box = new QGroupBox(QStringLiteral("Last export"), FLayoutForm);
  box->setObjectName(QStringLiteral("GroupLastResult"));
  FLastResult = box;
  auto *layout = new QVBoxLayout(box);
  FLabelLastResult = StatusLine(box, "LabelLastResult");
  FLabelLastResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(FLabelLastResult);
  FButtonOpenPdf = Button(box, "ButtonOpenPdf", kOpenPdf);
  layout->addWidget(FButtonOpenPdf, 0, Qt::AlignLeft);
  QObject::connect(FButtonOpenPdf, &QPushButton::clicked, FLayoutForm, [this] {
    if (!FLastPdf.isEmpty()) OpenUrl(QUrl::fromLocalFile(FLastPdf));
  });
  // The platform's result is its end message and the progress lines.
  if (FPlatformMode) box->hide();
  return box;
}

// Builds the panel that shows only during a run: one line for preparing and one for uploading.
// Each line has a stop button, a stretching progress bar and a speed label, with a status text
// below the line.
QWidget *TFormExportGp::BuildStopArea() {
  QWidget *form = FLayoutForm;
  FStopArea = new QWidget(form);
  FStopArea->setObjectName(QStringLiteral("LayoutStop"));
  auto *stop = new QVBoxLayout(FStopArea);
  // Returns the row widget rather than the whole column, so the caller can hide the upload row by
  // itself in local mode.
  auto addLine = [&](QPushButton *AButton, QProgressBar *ABar, QLabel *AText, QLabel *ASpeed) {
    auto *row = new QWidget(FStopArea);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(AButton);
    l->addWidget(ABar, 1);
    l->addWidget(ASpeed);
    auto *col = new QVBoxLayout();
    col->addWidget(row);
    col->addWidget(AText);
    stop->addLayout(col);
    return row;
  };
  FButtonStopPrepare = Button(FStopArea, "ButtonStopPrepare", QStringLiteral("Stop prepare..."));
  FProgressPrepare = Progress(FStopArea, "ProgressBarPrepare", QStringLiteral("Prepare progress"));
  FLabelProgressPrepare = StatusLine(FStopArea, "LabelProgressPrepare");
  FLabelSpeedPrepare = StatusLine(FStopArea, "LabelSpeedPrepare");
  // The speed label does not wrap, so the rate and the time left stay on one line next to the bar.
  FLabelSpeedPrepare->setWordWrap(false);
  addLine(FButtonStopPrepare, FProgressPrepare, FLabelProgressPrepare, FLabelSpeedPrepare);
  FButtonStopUpload = Button(FStopArea, "ButtonStopUpload", QStringLiteral("Stop upload..."));
  FProgressUpload = Progress(FStopArea, "ProgressBarUpload", QStringLiteral("Upload progress"));
  FLabelProgressUpload = StatusLine(FStopArea, "LabelProgressUpload");
  FLabelSpeedUpload = StatusLine(FStopArea, "LabelSpeedUpload");
  FLabelSpeedUpload->setWordWrap(false);
  FUploadRow = addLine(FButtonStopUpload, FProgressUpload, FLabelProgressUpload, FLabelSpeedUpload);
  // The stop buttons are read as stop requests by the running loops.
  QObject::connect(FButtonStopPrepare, &QPushButton::clicked, form, [this] {
    // Disabling the button is what records the stop. PrepareLoop reads isEnabled before it calls
    // Run, so a click that comes before the engine loop begins still cancels the run.
    FButtonStopPrepare->setEnabled(false);
    if (FEngine) FEngine->Stop();
  });
  QObject::connect(FButtonStopUpload, &QPushButton::clicked, form, [this] {
    FButtonStopUpload->setEnabled(false);
    // The stop request goes to the shared API object, which is the same object that runs the
    // upload. Pending events are processed straight away.
    FFormMain.Globals().GPApi().Stop();
    QCoreApplication::processEvents();
  });

  return FStopArea;
}

QWidget *TFormExportGp::BuildPreview() {
  FLayoutPreview = new QWidget(FLayoutForm);
  FLayoutPreview->setObjectName(QStringLiteral("LayoutPreview"));
  auto *preview = new QVBoxLayout(FLayoutPreview);
  FPreviewImage = new QLabel(FLayoutPreview);
  FPreviewImage->setObjectName(QStringLiteral("PreviewImage"));
  FPreviewImage->setAccessibleName(QStringLiteral("Image made last"));
  FPreviewImage->setAlignment(Qt::AlignCenter);
  FPreviewImage->setMinimumSize(1, 1);
  // The Ignored size policy keeps the size of a loaded pixmap from growing the layout. ShowPreview
  // decodes each image to the label's current size instead.
  FPreviewImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  preview->addWidget(FPreviewImage, 1);
  return FLayoutPreview;
}

// Every 500 ms the timer flips the start label between bold and normal. It runs while
// PreparePlatform fetches the CSV, and it is stopped there or in ResetAfterRun.
void TFormExportGp::BuildBlinkTimer() {
  QWidget *form = FLayoutForm;
  FTimerBlink = new QTimer(form);
  FTimerBlink->setObjectName(QStringLiteral("TimerBlink"));
  FTimerBlink->setInterval(500);
  QObject::connect(FTimerBlink, &QTimer::timeout, form, [this] {
    QFont f = FLabelStart->font();
    f.setBold(!f.bold());
    FLabelStart->setFont(f);
  });
}

// ---------------------------------------------------------------- lifecycle

void TFormExportGp::Prepare(TMatJob &AMatJob) {
  // The job is kept by pointer until UnPrepare. FFilling stays true until Prepare returns, and the
  // rollback restores the previous value on any exit, so the toggle handlers ignore the values set
  // below.
  FMatJob = &AMatJob;
  const QScopedValueRollback filling(FFilling, true);
  // The local run has no albums, overwrite or skip choices and no upload, so their controls are
  // hidden in local mode.
  if (!FPlatformMode) {
    FLabelOptionsHeader->hide();
    FAlbumRow->hide();
    FExpanderAdvanced->hide();
    FAdvanced->hide();
    FLayoutConnect->hide();
    FUploadRow->hide();
    FButtonStopUpload->hide();
    FLabelProgressUpload->hide();
  }
  // A job with no grouping stored gets Flat, so the combo and the label always have a grouping to
  // show for a prepared job.
  if (AMatJob.JobData.GetValue(TJobService::kKeyAlbumGrouping).isEmpty())
    TJobService::SetAlbumGrouping(AMatJob, TOutputAlbumType::Flat);
  const std::optional<TOutputAlbumType> grouping = AMatJob.GetOutputAlbumType();
  {
    const QSignalBlocker block(FComboAlbumNames);
    // An index of -1 clears the combo when the job has no readable grouping. The blocker keeps
    // AlbumNamesChanged from running for this programmatic change.
    FComboAlbumNames->setCurrentIndex(grouping ? int(*grouping) : -1);
  }
  FCheckSkip->setChecked(TJobService::SkipIfImageMissing(AMatJob));
  // The lists are built before FillLocalInfo reads their count for the "About %1 images" text.
  TJobService::InitLists(AMatJob);
  if (!FPlatformMode) FillLocalInfo();
  if (FGpApi) {
    // The login area keeps at least the login panel's minimum height.
    FLayoutConnect->setMinimumHeight(FGpApi->minimumHeight());
    // Ends with UpdateGUI through the notification.
    FGpApi->Prepare(AMatJob);
  }
  UpdateGUI();
}

// The destination and the "what a run makes" texts are refreshed on every Prepare. The last-result
// box is reset only when a different job comes in, so a result shown for the same job survives
// leaving and re-entering the screen.
void TFormExportGp::FillLocalInfo() {
  TMatJob &job = *FMatJob;
  SetStatus(FLabelFolderExport, kMsgImagesIn.arg(TnPath::ExcludeTrailingPathDelimiter(job.FolderExport())));
  SetStatus(FLabelPdfFile, kMsgPdfIn.arg(job.PdfFilename()));
  SetStatus(FLabelWhat,
            QStringLiteral("About %1 images, one for each person or group with each of the job's templates, "
                           "JPEG quality %2 (see \"Application settings...\").\nEvery image is also a page of the "
                           "Pdf file. Images of an earlier run are replaced; an image whose photo is missing is still "
                           "made, \"Review\" shows which.")
                .arg(job.Lists.Count())
                .arg(FFormMain.Opt().ExportJpgQuality()));
  if (FLastJob == job.FileName) return;
  // A result of another job would point at the wrong files.
  FLastJob = job.FileName;
  // Counts only plain files in the export folder, to report what earlier runs left there.
  const int held = int(QDir(job.FolderExport()).entryList(QDir::Files).size());
  // FLastPdf is set only when the Pdf file exists, and that decides whether "Open Pdf" is enabled.
  FLastPdf = QFileInfo::exists(job.PdfFilename()) ? job.PdfFilename() : QString();
  QString text = kMsgNoRunYet;
  if (held > 0) text += QStringLiteral("\nThe export folder holds %1 files of earlier runs.").arg(held);
  SetStatus(FLabelLastResult, text);
  FButtonOpenPdf->setEnabled(!FLastPdf.isEmpty());
}

// Skipped images are those that already existed plus those with a missing photo. For example, Made
// 10, Existing 3, MissingPhotos 2 and AFailed 1 give {10, 5, 1}.
TFormExportGp::TRunCounts TFormExportGp::CountsOf(const TExportProgress &AProgress, int AFailed) {
  return {AProgress.Made, AProgress.Existing + AProgress.MissingPhotos, AFailed};
}

// Builds the report lines in this order: the counts, the upload line when given, the export
// folder, and in local mode a Pdf line. Without a prepared job only the first two kinds are
// returned.
QStringList TFormExportGp::RunReport(const TRunCounts &ACounts, const QString &APdf, const QString &AUpload) const {
  QStringList lines{kMsgCounts.arg(ACounts.Made).arg(ACounts.Skipped).arg(ACounts.Failed)};
  if (!AUpload.isEmpty()) lines << AUpload;
  if (!FMatJob) return lines;
  lines << kMsgImagesIn.arg(TnPath::ExcludeTrailingPathDelimiter(FMatJob->FolderExport()));
  if (FPlatformMode) return lines;
  // With no Pdf path, the reason depends on the count: no image made gives kMsgNoPdf, and anything
  // made gives the error text.
  if (!APdf.isEmpty())
    lines << kMsgPdfIn.arg(APdf);
  else
    lines << (ACounts.Made == 0 ? kMsgNoPdf : QStringLiteral("No Pdf file was written: the run ended with an error."));
  return lines;
}

void TFormExportGp::ShowLastResult(const QString &AHeadline, const QStringList &AReport, const QString &APdf) {
  FLastJob = FMatJob ? FMatJob->FileName : QString();
  FLastPdf = APdf;
  // Only the hour and minute of the run's end are shown, next to the headline.
  const QString when = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm"));
  SetStatus(FLabelLastResult, AHeadline + QStringLiteral(" (") + when + QStringLiteral(")\n") + AReport.join(u'\n'));
  FButtonOpenPdf->setEnabled(!APdf.isEmpty());
}

// Shows the run's end message with a Yes button that opens the export folder.
void TFormExportGp::ShowEndMessage(const QString &AHead, const QStringList &AReport) {
  QStringList html;
  // Quotes stay as they are: the message shows them as typed.
  for (QString line : AReport)
    html << line.replace(u'&', QStringLiteral("&amp;"))
                .replace(u'<', QStringLiteral("&lt;"))
                .replace(u'>', QStringLiteral("&gt;"));
  TnDlg &dlg = FFormMain.Dlg();
  dlg.Msg(AHead + QStringLiteral("<BR><BR>") + html.join(QStringLiteral("<BR>"))).ButtonYes(kOpenFolder).ButtonOK();
  dlg.Show();
  if (dlg.ModalResult() == TnModalResult::Yes && FMatJob) OpenUrl(QUrl::fromLocalFile(FMatJob->FolderExport()));
}

// Stores the skip choice in the job and forgets the job. A second call returns at once.
void TFormExportGp::UnPrepare() {
  if (!FMatJob) return;
  TJobService::SetSkipIfImageMissing(*FMatJob, FCheckSkip->isChecked());
  FMatJob = nullptr;
}

// Gives the description of the job's grouping for the label next to the combo. It is empty when no
// job is prepared or the job has no grouping.
QString TFormExportGp::AlbumNamesText() const {
  const std::optional<TOutputAlbumType> grouping = FMatJob ? FMatJob->GetOutputAlbumType() : std::nullopt;
  if (!grouping) return {};
  switch (*grouping) {
  case TOutputAlbumType::Flat: return QStringLiteral("All images are saved in subfolder/album named \"Zelbo\"");
  case TOutputAlbumType::Template:
    return QStringLiteral("Images are saved to folders/albums defined in album property of template");
  case TOutputAlbumType::Team: return QStringLiteral("A folder/album for each team is created");
  case TOutputAlbumType::Code: return QStringLiteral("A folder/album for each access code is created");
  }
  return {};
}

void TFormExportGp::AlbumNamesChanged(int AIndex) {
  // Changes are ignored while Prepare fills the combo, for a cleared combo (-1) and for an index
  // outside the known groupings.
  if (!FMatJob || FFilling || AIndex < 0 || AIndex >= TJobService::AlbumGroupingNames().size()) return;
  TJobService::SetAlbumGrouping(*FMatJob, TOutputAlbumType(AIndex));
  UpdateGUI();
}

// Derives the whole screen from the mode and FState. The options and the login show only while
// idle, the stop area only during a run, and the last result only in local mode while idle.
void TFormExportGp::UpdateGUI() {
  const bool idle = FState == TState::Idle;
  FLayoutConnect->setVisible(FPlatformMode && idle);
  FOptions->setVisible(idle);
  FStopArea->setVisible(!idle);
  FLastResult->setVisible(!FPlatformMode && idle);
  FLabelAlbumNames->setText(AlbumNamesText());
  if (idle) SetStatus(FLabelStart, QString());
  // A job must have a file name before it can be exported.
  FButtonStart->setEnabled(FMatJob && !FMatJob->FileName.isEmpty());
  if (FPlatformMode) {
    // Without a login token the platform run cannot start, and while idle the start label says so.
    if (FFormMain.Globals().GPApi().Token().isEmpty()) {
      FButtonStart->setEnabled(false);
      if (idle) SetStatus(FLabelStart, kMsgPleaseLogin);
    }
  } else {
    // In local mode the overwrite note is replaced by a wording that leaves out the shop.
    FLabelOverwriteInfo->setText(QStringLiteral("If not checked, no already created images will be overwritten"));
  }
  FFormMain.UpdateGUI(FPlatformMode ? kCaptionPlatform : kCaptionLocal);
}

void TFormExportGp::SetState(TState AState) {
  // Setting the current state again does nothing, so a repeated SetState(Idle) does not reset the
  // task bar or redraw a second time.
  if (AState == FState) return;
  FState = AState;
  // The result message comes after the run: the task bar is clear by then.
  if (AState == TState::Idle) FTaskbar.reset();
  // Closing and the menu follow the state; this also redraws the menu.
  FFormMain.SetAllowClose(AState == TState::Idle);
  UpdateGUI();
}

// ---------------------------------------------------------------- runs

QString TFormExportGp::StartQuestion(const QString &ADefault) const {
  // Looks up the start question under the form's object name and a fixed identifier, passing
  // ADefault along as the default text.
  return FFormMain.Globals().Lang().GetTranslateComponentAndIdent(FLayoutForm->objectName(),
                                                                  QStringLiteral("DlgOutputStart"), ADefault);
}

// Runs one export in the mode of this screen. The task-bar progress is created here and dropped
// when the state goes back to idle.
void TFormExportGp::Start() {
  if (!FMatJob || FState != TState::Idle) return;
  FTaskbar = std::make_unique<TnTaskbarProgress>();
  // A switch made in code during a wait frees the screen under the run.
  const QPointer<QWidget> alive(FLayoutForm);
  // Failures that escape a run are shown instead of being thrown on. Once ResetAfterRun has run,
  // the closing reset and SetState(Idle) below do nothing more.
  try {
    if (FPlatformMode)
      RunPlatform();
    else
      RunLocal();
  } catch (const EZelboError &e) {
    // If the screen was destroyed while the run waited, no member may be touched, so the handler
    // returns at once.
    if (!alive) return;
    ResetAfterRun();
    ShowError(e.Message());
  } catch (const std::exception &e) {
    if (!alive) return;
    ResetAfterRun();
    ShowError(QString::fromUtf8(e.what()));
  }
  if (!alive) return;
  FTaskbar.reset();
  SetState(TState::Idle);
}

// Brings the screen back to idle after a run that threw. FEngine is cleared because the engine is
// a local of the run function, and the exception has already ended it.
void TFormExportGp::ResetAfterRun() {
  FTimerBlink->stop();
  FEngine = nullptr;
  FTaskbar.reset();
  FLayoutPreview->hide();
  FButtonStopPrepare->setEnabled(false);
  FButtonStopUpload->setEnabled(false);
  SetState(TState::Idle);
}

void TFormExportGp::ShowError(const QString &AText) {
  const QString text = QStringLiteral("Export failed: ") + AText;
  SetStatus(FLabelStart, text);
  // Uses the same "heading|text" form as the other message texts.
  FFormMain.Dlg().MsgOK(QStringLiteral("Error|") + text).Show();
}

// Runs a local export. The user confirms first, the engine makes every image and the Pdf, and the
// result goes to the last-result box and an end message.
void TFormExportGp::RunLocal() {
  FProgressPrepare->setValue(0);
  FButtonStopPrepare->setEnabled(false);
  // The %d in the question becomes the number of lists; for example, 12 lists put "12" in its
  // place. Answering No returns while the screen is still idle.
  if (!FFormMain.Dlg().MsgNoYes(FormatD(StartQuestion(kMsgStart), FMatJob->Lists.Count())).Show()) return;
  SetState(TState::Preparing);
  TExportEngine engine(*FMatJob);
  // A local run always writes the Pdf, always overwrites and never skips images, whatever the
  // advanced check boxes say.
  engine.Options.MakePdf = true;
  engine.Options.Overwrite = true;
  engine.Options.SkipImagesWithMissingPhotos = false;
  // The stop button reaches the engine through FEngine. FEngine must be cleared before the engine,
  // a local, goes out of scope.
  FEngine = &engine;
  bool complete = false;
  QString error;
  try {
    complete = PrepareLoop();
  } catch (const EZelboError &e) {
    error = e.Message();
  } catch (const std::exception &e) {
    error = QString::fromUtf8(e.what());
  }
  FEngine = nullptr;
  if (!error.isEmpty()) {
    // The run stops at its first failure; what it made before stays.
    ResetAfterRun();
    // A failed local run is reported as one failure, next to what the engine had made up to that
    // point, and without a Pdf.
    const QStringList report = RunReport(CountsOf(engine.Progress(), 1), QString());
    ShowLastResult(QStringLiteral("Export failed: ") + error, report, QString());
    SetStatus(FLabelStart, QStringLiteral("Export failed: ") + error);
    ShowEndMessage(QStringLiteral("Error|Export failed: ") + error, report);
    return;
  }
  const QString pdf = engine.PdfWritten();
  SetState(TState::Idle);
  // The Pdf opens only after the screen is idle again, and only when the engine wrote one.
  if (!pdf.isEmpty()) OpenUrl(QUrl::fromLocalFile(pdf));
  const QStringList report = RunReport(CountsOf(engine.Progress(), 0), pdf);
  ShowLastResult(complete ? QStringLiteral("Completed") : QStringLiteral("Not completed"), report, pdf);
  ShowEndMessage(complete ? kMsgLocalDone : kMsgLocalStopped, report);
}

// Drives the engine through one preparation pass, while the engine's progress and waiting signals
// keep the window responsive. It returns true only when Run finished without a stop.
bool TFormExportGp::PrepareLoop() {
  TExportEngine &engine = *FEngine;
  // The minimum of 1 keeps the range valid for a job with no lists, where 0 to 0 would turn the
  // bar into a busy indicator.
  FProgressPrepare->setRange(0, std::max(1, FMatJob->Lists.Count()));
  FProgressPrepare->setValue(0);
  FButtonStopPrepare->setEnabled(true);
  SetStatus(FLabelProgressPrepare, QString());
  FLabelSpeedPrepare->clear();
  FPreviewShown.clear();
  FPreviewImage->clear();
  engine.MessageSink = &FFormMain.MessageSink();
  engine.Options.Quality = FFormMain.Opt().ExportJpgQuality();
  // The engine lives for one run; its connections end with it or the screen.
  QObject::connect(&engine, &TExportEngine::ProgressChanged, FLayoutForm,
                   [this](const TExportProgress &AProgress) { EngineProgress(AProgress, false); });
  QObject::connect(&engine, &TExportEngine::Waiting, FLayoutForm,
                   [this, &engine] { EngineProgress(engine.Progress(), false); });
  FRunClock.start();
  // Invalidating both clocks lets the first progress report through and lets the first finished
  // image show as a preview without waiting.
  FEventsClock.invalidate();
  FPreviewClock.invalidate();
  QCoreApplication::processEvents();
  // A stop pressed before the loop began (the engine forgets those).
  const bool complete = FButtonStopPrepare->isEnabled() && engine.Run();
  // A forced final update makes sure the last counts are shown even if the throttle dropped the
  // latest report.
  EngineProgress(engine.Progress(), true);
  const QString result = engine.ResultText();
  SetStatus(FLabelProgressPrepare, result);
  FLayoutPreview->hide();
  FButtonStopPrepare->setEnabled(false);
  UpdateGUI();
  return complete;
}

// Reports that come less than kEventsEveryMs after the last one are dropped unless forced. For
// example, a report 25 ms after the previous one is skipped, and one at 45 ms goes through.
void TFormExportGp::EngineProgress(const TExportProgress &AProgress, bool AForce) {
  if (!AForce && FEventsClock.isValid() && FEventsClock.elapsed() < kEventsEveryMs) return;
  FEventsClock.start();
  FProgressPrepare->setValue(std::min(AProgress.Done, FProgressPrepare->maximum()));
  // The platform run's upload is the second half of the task-bar progress.
  if (FTaskbar && AProgress.Total > 0)
    FTaskbar->SetProgress(double(AProgress.Done) / AProgress.Total * (FPlatformMode ? 0.5 : 1.0));
  if (AProgress.Done < AProgress.Total)
    SetStatus(FLabelProgressPrepare, QStringLiteral("Preparing %1 of %2").arg(AProgress.Done + 1).arg(AProgress.Total));
  FLabelSpeedPrepare->setText(SpeedText(AProgress.Done, AProgress.Total, FRunClock.elapsed()));
  // Reads a new image only when the file differs from the one already shown and kPreviewEveryMs
  // has passed since the last read.
  if (!AProgress.LastMade.isEmpty() && AProgress.LastMade != FPreviewShown &&
      (!FPreviewClock.isValid() || FPreviewClock.elapsed() >= kPreviewEveryMs)) {
    FPreviewClock.start();
    ShowPreview(AProgress.LastMade);
  }
  KeepAlive();
}

void TFormExportGp::KeepAlive() {
  // Clicks on the stop buttons and repaints come in here.
  QCoreApplication::processEvents();
}

void TFormExportGp::ShowPreview(const QString &AFileName) {
  // The name is recorded before the read, so an image that fails to decode is not tried again on
  // every later report.
  FPreviewShown = AFileName;
  FLayoutPreview->show();
  QImageReader reader(AFileName);
  const QSize area = FPreviewImage->size();
  const QSize full = reader.size();
  // Decoded at the size shown: a camera-sized page costs little this way.
  if (full.isValid() && area.width() > 1 && area.height() > 1)
    reader.setScaledSize(full.scaled(area, Qt::KeepAspectRatio));
  const QImage image = reader.read();
  // A failed read leaves the previous picture in place.
  if (image.isNull()) return;
  FPreviewImage->setPixmap(QPixmap::fromImage(image));
  FPreviewImage->setAccessibleDescription(QFileInfo(AFileName).fileName());
}

// Gives the rate and the estimated time left. For example, ADone 20 after 8000 ms is 2.5 images/s;
// with ATotal 100, 80 remain, which is 32 s and shows as "00:00:32 left". Nothing is shown before
// the first image or at zero elapsed time.
QString TFormExportGp::SpeedText(int ADone, int ATotal, qint64 AElapsedMs) {
  if (ADone <= 0 || AElapsedMs <= 0) return {};
  const double perSecond = ADone * 1000.0 / double(AElapsedMs);
  const qint64 left = qint64(std::max(0, ATotal - ADone) / perSecond + 0.5);
  return QStringLiteral("%1 images/s, %2 left").arg(perSecond, 0, 'f', 1).arg(Clock(left));
}

// ---------------------------------------------------------------- platform

void TFormExportGp::RunPlatform() {
  // Runs a platform export in stages: confirmation, album and CSV lookup, local preparation, then
  // upload. A session that ends along the way stops the run and keeps the images not yet sent.
  TGPApi &api = FFormMain.Globals().GPApi();
  FProgressPrepare->setValue(0);
  FProgressUpload->setValue(0);
  FButtonStopPrepare->setEnabled(false);
  FButtonStopUpload->setEnabled(false);
  if (!FFormMain.Dlg().MsgNoYes(FormatD(StartQuestion(kMsgStartPlatform), FMatJob->Lists.Count())).Show()) return;
  SetStatus(FLabelStart, kMsgPlatformPreparing);
  QCoreApplication::processEvents();
  // Both CSV exclude suffixes are cleared before the run.
  api.SetCSVExcludeSuffix1(QString());
  api.SetCSVExcludeSuffix2(QString());
  SetState(TState::Preparing);

  TExportEngine engine(*FMatJob);
  engine.Options.PlatformMode = true;
  // Unlike the local run, overwrite and skipping follow the advanced check boxes.
  engine.Options.Overwrite = FCheckOverwrite->isChecked();
  engine.Options.SkipImagesWithMissingPhotos = FCheckSkip->isChecked();
  FEngine = &engine;
  // Counts, the upload list and any upload kept from an ended session are cleared, so a new run
  // starts empty.
  FPrepared = {};
  api.UploadList.clear();
  FPendingUpload.clear();
  bool complete = true;
  const QPointer<QWidget> alive(FLayoutForm);
  // A platform problem ends the preparation without images; the upload that
  // follows then finds nothing to send and says so.
  const bool prepared = PreparePlatform();
  // Every wait can process events, so each step checks that the screen still exists.
  if (!alive) return;
  if (api.SessionEnded()) {
    FEngine = nullptr;
    SessionEnded();
    return;
  }
  // If PreparePlatform failed without an ended session, preparation is skipped and complete stays
  // true. The upload below then starts with an empty list.
  if (prepared) complete = PrepareLoop();
  if (!alive) return;
  FEngine = nullptr;
  // The preparation counts are kept for the report that FinishUpload shows after the upload.
  FPrepared = CountsOf(engine.Progress(), 0);
  if (!complete) {
    SetState(TState::Idle);
    FFormMain.Dlg().MsgOK(kMsgPrepareStopped).Show();
    return;
  }
  // Only images with a gallery name and a non-empty file are queued for the upload.
  for (const TExportedImage &img : engine.UploadList())
    if (!img.GalleryName.isEmpty() && TnFile::FileSize(img.FileName) > 0)
      api.UploadList.push_back({img.GalleryName, 0, img.FileName, img.PhotoType});
  SetState(TState::Uploading);
  // The upload overwrites on the platform only when the overwrite box is checked.
  FinishUpload(UploadStep(FCheckOverwrite->isChecked()));
}

// Ends an upload. After an ended session, what is still queued is kept for ContinueAfterLogin;
// otherwise the platform's counts are added to the preparation report.
void TFormExportGp::FinishUpload(bool AUploaded) {
  if (FFormMain.Globals().GPApi().SessionEnded()) {
    // What was not sent yet goes out after the next login.
    FPendingUpload = FFormMain.Globals().GPApi().UploadList;
    SessionEnded();
    return;
  }
  SetState(TState::Idle);
  const TGPApi &api = FFormMain.Globals().GPApi();
  const QString upload = kMsgUploadCounts.arg(api.NumPhotosUpLoaded()).arg(api.NumSkipped()).arg(api.NumUploadErrors());
  ShowEndMessage(AUploaded ? kMsgUploadDone : kMsgUploadStopped, RunReport(FPrepared, QString(), upload));
}

// Returns to idle and clears the progress texts and bars of the run. The message then says whether
// an upload is waiting for the next login.
void TFormExportGp::SessionEnded() {
  SetState(TState::Idle);
  // The texts of the run belong to a session that is gone.
  for (QLabel *label : {FLabelProgressPrepare, FLabelProgressUpload, FLabelSpeedPrepare, FLabelSpeedUpload})
    SetStatus(label, QString());
  FProgressPrepare->setValue(0);
  FProgressUpload->setValue(0);
  UpdateGUI();
  FFormMain.Dlg().MsgOK(FPendingUpload.empty() ? kMsgSessionEnded : kMsgSessionEndedUpload).Show();
}

void TFormExportGp::ContinueAfterLogin() {
  // Resumes only when images are pending, the screen is idle and a job is prepared. Declining
  // drops the pending images.
  if (FPendingUpload.empty() || FState != TState::Idle || !FMatJob) return;
  if (!FFormMain.Dlg().MsgNoYes(kMsgContinueUpload.arg(FPendingUpload.size())).Show()) {
    FPendingUpload.clear();
    return;
  }
  TGPApi &api = FFormMain.Globals().GPApi();
  api.UploadList = std::move(FPendingUpload);
  // The moved-from list has a valid but unspecified content, so it is cleared to mark that nothing
  // is pending.
  FPendingUpload.clear();
  FTaskbar = std::make_unique<TnTaskbarProgress>();
  SetState(TState::Uploading);
  const QPointer<QWidget> alive(FLayoutForm);
  // The platform's list of what it has keeps the files sent before the
  // session ended from going out twice.
  const bool uploaded = UploadStep(false);
  if (!alive) return;
  FinishUpload(uploaded);
  FTaskbar.reset();
}

// Gets the job's albums and, unless overwriting, its CSV from the platform. It returns false when
// the session ended, no albums came back or the CSV could not be read; the last two cases also
// show a message.
bool TFormExportGp::PreparePlatform() {
  TGPApi &api = FFormMain.Globals().GPApi();
  api.SetCurrentJobID(TJobService::GpJobId(*FMatJob));
  const QPointer<QWidget> alive(FLayoutForm);
  const bool albums = api.GetGalleries(false);
  if (!alive || api.SessionEnded()) return false;
  if (!albums) {
    FFormMain.Dlg().MsgOK(kMsgNoAlbums).Show();
    return false;
  }
  // With overwrite on, the CSV is not fetched and preparation goes ahead at once.
  if (FCheckOverwrite->isChecked()) return true;
  FTimerBlink->start();
  bool ok = true;
  // When IsTarnwick is true, the CSV fetch is skipped and ok stays true.
  if (!FFormMain.IsTarnwick()) {
    FProgressUpload->setRange(0, 100);
    // The fetch's progress is shown on the upload bar as 0 to 100. The listener is a local of this
    // block, so it exists only during GetCsv.
    const TGPApiListener listener(api, FLayoutForm, [this](double AValue) {
      FProgressUpload->setValue(int(AValue));
      QCoreApplication::processEvents();
    });
    ok = api.GetCsv(false);
  }
  if (!alive || api.SessionEnded()) return false;
  FTimerBlink->stop();
  // The blink timer can stop while the label is bold, so normal weight is set back here.
  QFont f = FLabelStart->font();
  f.setBold(false);
  FLabelStart->setFont(f);
  if (!ok) FFormMain.Dlg().MsgOK(kMsgNoCsv).Show();
  return ok;
}

// Uploads api.UploadList and returns whether the upload finished. It returns false without sending
// when the job has no platform id or the user declines.
bool TFormExportGp::UploadStep(bool AOverwrite) {
  TGPApi &api = FFormMain.Globals().GPApi();
  FProgressUpload->setRange(0, 100);
  FProgressUpload->setValue(0);
  FButtonStopUpload->setEnabled(true);
  FLabelSpeedUpload->clear();
  const qint64 jobId = TJobService::GpJobId(*FMatJob);
  if (jobId <= 0) {
    SetStatus(FLabelProgressUpload, QStringLiteral("The job is not linked to a GotPhoto job."));
    FButtonStopUpload->setEnabled(false);
    return false;
  }
  api.SetCurrentJobID(jobId);
  if (FFormMain.IsTarnwick() &&
      !FFormMain.Dlg().MsgNoYes(QStringLiteral("Confirmation|Start exporting images now?")).Show()) {
    FButtonStopUpload->setEnabled(false);
    return false;
  }
  QElapsedTimer clock;
  clock.start();
  const int total = int(api.UploadList.size());
  // The upload fills the second half of the task-bar progress, so it starts at 0.5.
  if (FTaskbar) FTaskbar->SetProgress(0.5, true);
  api.PhotoCRCCheck = false;
  api.UploadOverwrite = AOverwrite;
  const QPointer<QWidget> alive(FLayoutForm);
  bool ok = false;
  {
    const TGPApiListener listener(
        api, FLayoutForm,
        [this, &api, &clock, total](double AValue) {
          FProgressUpload->setValue(int(AValue));
          // Maps the API's 0 to 100 onto the task bar's second half. For example, 50 gives 0.75
          // and 100 gives 1.0.
          if (FTaskbar) FTaskbar->SetProgress(0.5 + AValue / 200.0);
          // The rate compares images uploaded against the list size minus the skipped ones.
          FLabelSpeedUpload->setText(SpeedText(api.NumPhotosUpLoaded(), total - api.NumSkipped(), clock.elapsed()));
          QCoreApplication::processEvents();
        },
        [this](const QString &AMessage) { SetStatus(FLabelProgressUpload, AMessage); });
    ok = api.TASK_UploadPhotos();
  }
  if (!alive) return false;
  // The status keeps the upload's outcome visible once the listener is gone.
  SetStatus(
      FLabelProgressUpload,
      ok ? QStringLiteral("Uploading of %1 images finished.").arg(api.NumPhotosUpLoaded())
         : QStringLiteral("Uploading incomplete, stopped at %1 of %2 images.").arg(api.NumPhotosUpLoaded()).arg(total));
  FButtonStopUpload->setEnabled(false);
  UpdateGUI();
  return ok;
}
