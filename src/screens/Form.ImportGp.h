#pragma once
// The import screen: brings a platform job's metadata and photos into the
// job. The login panel sits at its top; the import itself runs on the
// user-interface thread, which the platform client keeps responsive by
// running pending events while it waits, so "Stop import..." is served.

#include "Form.Main.h"
#include "Obj.GPImport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class TCsvList;
class TFormGpApi;
class TnTaskbarProgress;
class TGPApi;

class TFormImportGp final : public TnScreenForm {
public:
  static inline const QString kCaption = QStringLiteral("Import photos and data from GotPhoto");
  static inline const QString kButtonStart = QStringLiteral("Import photos and data...");
  static inline const QString kButtonStop = QStringLiteral("Stop import...");
  static inline const QString kAskStart =
      QStringLiteral("Confirmation|Start import process now?<BR><BR>Waiting for GotPhoto preparing the download "
                     "process can take up to one minute, the user interface will be not accessible until finished.");
  static inline const QString kPreparing =
      QStringLiteral("Gotphoto is preparing data, please wait, it can take up to two minutes...");
  static inline const QString kAskReimport =
      QStringLiteral("Information|Job already contains data. <BR><BR>Reimporting csv and images from GotPhoto will "
                     "overwrite any edited data. <BR><BR>Do you want to overwrite current csv data and images?");
  static inline const QString kAskAlbums = QStringLiteral("Album selection|Check albums you want to import to Zelbo.");
  static inline const QString kButtonAlbumsOK = QStringLiteral("Start import");
  static inline const QString kButtonAlbumsCancel = QStringLiteral("Cancel");
  static inline const QString kAskContinue =
      QStringLiteral("Confirmation|Continue the stopped photo download now?<BR><BR>Photos already in the import "
                     "folder are not downloaded again.");

  TFormImportGp(TFormMain &AFormMain, QWidget *AParent);
  ~TFormImportGp() override;

  void Prepare(TMatJob &AMatJob) override;
  void UpdateGUI() override;

  // The handlers of "Import photos and data..." and "Stop import...".
  void StartImport();
  void StopImport();
  // After a login that follows a session ended during the photo download:
  // offers to download the rest.
  void ContinueImport();

  bool Processing() const { return FProcessing; }
  TFormGpApi &GpApi() { return *FGpApi; }

  // The rows the special "tarnwick" mode keeps of the chosen albums: per
  // album the first two group photos of the first or second pose and the
  // individual photos of those poses at full size; every row gets the
  // institution from the job folder's name (without its first 11
  // characters) and loses "_team" in its group.
  static void TarnwickFilter(TCsvList &ACsv, const QString &AJobFolderName);

private:
  void SetProcessing(bool AValue);
  std::optional<QStringList> ChooseAlbums(const QStringList &AAvailable, const QStringList &ATicked, bool &ACancelled);
  // The job's own CSV rule, if this installation has one.
  TGPImport::TCsvFilter JobCsvFilter() const;
  // The import with this screen listening; the message to show, empty when the album choice was cancelled.
  QString RunImport(const TGPImport::TAlbumChooser &AChooser, const bool &ACancelled);
  // Runs AWork with the platform's progress shown on this screen; an error
  // becomes a "Problem|..." message.
  QString RunWithProgress(const std::function<QString()> &AWork);
  void ShowProgress(double AValue);
  void ShowMessage(const QString &AText);
  TGPApi &Api();

  TMatJob *FMatJob = nullptr;
  bool FProcessing = false;
  bool FSessionEndedInRun = false; // the platform refused the token during a run
  QWidget *FLayoutConnect = nullptr;
  QWidget *FLayoutStart = nullptr;
  QWidget *FLayoutStop = nullptr;
  QPushButton *FButtonStart = nullptr;
  QPushButton *FButtonStop = nullptr;
  QLabel *FLabelStart = nullptr;
  QProgressBar *FProgressBar = nullptr;
  QLabel *FLabelProgress = nullptr;
  TFormGpApi *FGpApi = nullptr;                // owned by FLayoutConnect
  std::unique_ptr<TnTaskbarProgress> FTaskbar; // while an import runs
};
