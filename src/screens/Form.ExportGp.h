#pragma once
// The export screen: makes every output image of the job in one run, either
// into the job's Export folder with a PDF of all images (local mode) or for
// the upload into albums of the linked platform job (platform mode). The
// images are made by the parallel export engine; the screen keeps the window
// alive while it runs and shows progress, speed and the image made last.

#include "Form.Main.h"
#include "Obj.GPApi.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;
class TExportEngine;
class TFormGpApi;
class TnTaskbarProgress;
struct TExportProgress;

class TFormExportGp final : public TnScreenForm {
public:
  enum class TState { Idle = 0, Preparing = 1, Uploading = 2 };

  static inline const QString kCaptionPlatform = QStringLiteral("Export images to GotPhoto");
  static inline const QString kCaptionLocal = QStringLiteral("Export images to disk");
  static inline const QString kMsgStart = QStringLiteral("Confirmation|Start creation of estimated %d images now?");
  static inline const QString kMsgStartPlatform = QStringLiteral(
      "Confirmation|Start creation of estimated %d images now?<BR><BR>Waiting for GotPhoto preparing the upload "
      "process can take up to two minutes, the user interface will be not accessible until finished.");
  static inline const QString kMsgLocalDone = QStringLiteral("Success|Process completed.");
  static inline const QString kMsgLocalStopped = QStringLiteral("Incomplete|Process was not completed.");
  static inline const QString kMsgPrepareStopped = QStringLiteral("Incomplete|Preparing was not completed.");
  static inline const QString kMsgUploadDone = QStringLiteral("Success|Upload completed.");
  static inline const QString kMsgUploadStopped = QStringLiteral("Incomplete|Upload was not completed.");
  static inline const QString kMsgNoAlbums =
      QStringLiteral("Problem with GotPhoto|Can not access GotPhoto albums. Process stopped.");
  static inline const QString kMsgNoCsv =
      QStringLiteral("Problem with GotPhoto|Can not download csv file from GotPhoto. Process stopped.");
  static inline const QString kMsgSessionEnded = QStringLiteral(
      "GotPhoto session ended|Your GotPhoto session has ended, the export was stopped.<BR><BR>Please login again.");
  static inline const QString kMsgSessionEndedUpload =
      QStringLiteral("GotPhoto session ended|Your GotPhoto session has ended, the upload was stopped.<BR><BR>Please "
                     "login again: the upload then continues where it stopped.");
  // %1: the number of images of the stopped upload.
  static inline const QString kMsgContinueUpload =
      QStringLiteral("Confirmation|Continue the stopped upload of %1 images now?<BR><BR>Images GotPhoto already "
                     "has are not sent again.");
  static inline const QString kMsgPleaseLogin = QStringLiteral("Please login to GotPhoto");
  static inline const QString kMsgPlatformPreparing =
      QStringLiteral("Gotphoto is preparing data, please wait, it can take up to two minutes...");
  static inline const QString kOpenFolder = QStringLiteral("Open export folder");
  static inline const QString kOpenPdf = QStringLiteral("Open Pdf file");
  // %1 made, %2 skipped (existing or photos missing), %3 failed.
  static inline const QString kMsgCounts = QStringLiteral("%1 images made, %2 skipped, %3 failed.");
  // %1 sent, %2 the platform had already, %3 failed.
  static inline const QString kMsgUploadCounts =
      QStringLiteral("Upload: %1 images sent, %2 already in GotPhoto, %3 failed.");
  static inline const QString kMsgImagesIn = QStringLiteral("Images: \"%1\"");
  static inline const QString kMsgPdfIn = QStringLiteral("Pdf file including all images: \"%1\"");
  static inline const QString kMsgNoPdf = QStringLiteral("No image was made, so no Pdf file was written.");
  static inline const QString kMsgNoRunYet = QStringLiteral("No export was made since the job was opened.");

  // What one run did with the combinations of the job.
  struct TRunCounts {
    int Made = 0;
    int Skipped = 0; // existing images kept, combinations with a photo missing
    int Failed = 0;  // an error ends the run, so at most the one it met
  };

  // APlatformMode: the export to the platform; otherwise the local export.
  TFormExportGp(TFormMain &AFormMain, QWidget *AParent, bool APlatformMode);
  ~TFormExportGp() override;

  void Prepare(TMatJob &AMatJob) override;
  void UnPrepare() override;
  void UpdateGUI() override;

  bool PlatformMode() const { return FPlatformMode; }
  TState State() const { return FState; }
  // The button's action: the run of the screen's mode.
  void Start();
  // The grouping explanation shown for the job's grouping.
  QString AlbumNamesText() const;
  // The login panel of the platform mode (null in local mode).
  TFormGpApi *GpApi() const { return FGpApi; }

  // How finished files are opened (the PDF, the export folder); the system's
  // handler unless replaced.
  std::function<bool(const QUrl &)> OpenUrl;
  // The lines of a run's end message and of the screen's last result: the
  // counts, AUpload when given, and where the images and the PDF are.
  QStringList RunReport(const TRunCounts &ACounts, const QString &APdf, const QString &AUpload = {}) const;

private:
  void BuildForm();
  QWidget *BuildOptions();
  void BuildAlbumRow(QVBoxLayout *AOptions);
  void BuildAdvanced(QVBoxLayout *AOptions);
  void BuildStartRow(QVBoxLayout *AOptions);
  QWidget *BuildConnect();
  // Local mode: where the images go and what a run makes; the last result.
  QWidget *BuildLocalInfo();
  QWidget *BuildLastResult();
  void FillLocalInfo();
  void ShowLastResult(const QString &AHeadline, const QStringList &AReport, const QString &APdf);
  // The end message (AHead "Title|first line") with the report and the button
  // that opens the export folder.
  void ShowEndMessage(const QString &AHead, const QStringList &AReport);
  static TRunCounts CountsOf(const TExportProgress &AProgress, int AFailed);
  QWidget *BuildStopArea();
  QWidget *BuildPreview();
  void BuildBlinkTimer();
  void SetState(TState AState);
  void RunLocal();
  void RunPlatform();
  // True when the loop was not stopped.
  bool PrepareLoop();
  bool PreparePlatform();
  // AOverwrite: send files the platform has already.
  bool UploadStep(bool AOverwrite);
  void EngineProgress(const TExportProgress &AProgress, bool AForce);
  void KeepAlive();
  void ShowPreview(const QString &AFileName);
  void ResetAfterRun();
  // After the upload: the result message, or the end of the session.
  void FinishUpload(bool AUploaded);
  // The platform refused the token during a run: idle, texts cleared, say so.
  void SessionEnded();
  void ContinueAfterLogin();
  void ShowError(const QString &AText);
  void AlbumNamesChanged(int AIndex);
  QString StartQuestion(const QString &ADefault) const;
  static QString SpeedText(int ADone, int ATotal, qint64 AElapsedMs);

  const bool FPlatformMode;
  TMatJob *FMatJob = nullptr;
  TState FState = TState::Idle;
  TExportEngine *FEngine = nullptr; // while a run prepares
  QWidget *FOptions = nullptr;
  QLabel *FLabelOptionsHeader = nullptr;
  QWidget *FAlbumRow = nullptr;
  QComboBox *FComboAlbumNames = nullptr;
  QLabel *FLabelAlbumNames = nullptr;
  QToolButton *FExpanderAdvanced = nullptr;
  QWidget *FAdvanced = nullptr;
  QCheckBox *FCheckOverwrite = nullptr;
  QLabel *FLabelOverwriteInfo = nullptr;
  QCheckBox *FCheckSkip = nullptr;
  QPushButton *FButtonStart = nullptr;
  QLabel *FLabelStart = nullptr;
  QWidget *FLayoutConnect = nullptr;
  QWidget *FLocalInfo = nullptr; // local mode only
  QLabel *FLabelFolderExport = nullptr;
  QLabel *FLabelPdfFile = nullptr;
  QLabel *FLabelWhat = nullptr;
  QWidget *FLastResult = nullptr;
  QLabel *FLabelLastResult = nullptr;
  QPushButton *FButtonOpenPdf = nullptr;
  QString FLastPdf;
  QString FLastJob;             // the job file the last result belongs to
  TRunCounts FPrepared;         // of the last prepare loop, for the platform's end message
  TFormGpApi *FGpApi = nullptr; // owned by FLayoutConnect
  // The upload a refused token stopped; sent after the next login.
  std::vector<TGPUploadListItem> FPendingUpload;
  QWidget *FStopArea = nullptr;
  QPushButton *FButtonStopPrepare = nullptr;
  QProgressBar *FProgressPrepare = nullptr;
  QLabel *FLabelProgressPrepare = nullptr;
  QLabel *FLabelSpeedPrepare = nullptr;
  QWidget *FUploadRow = nullptr;
  QPushButton *FButtonStopUpload = nullptr;
  QProgressBar *FProgressUpload = nullptr;
  QLabel *FLabelProgressUpload = nullptr;
  QLabel *FLabelSpeedUpload = nullptr;
  QWidget *FLayoutPreview = nullptr;
  QLabel *FPreviewImage = nullptr;
  QTimer *FTimerBlink = nullptr;
  std::unique_ptr<TnTaskbarProgress> FTaskbar; // while a run goes
  QElapsedTimer FRunClock;
  QElapsedTimer FEventsClock;
  QElapsedTimer FPreviewClock;
  QString FPreviewShown;
  bool FFilling = false;
};
