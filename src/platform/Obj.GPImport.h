#pragma once
// The import run of a platform job into a job folder, without questions:
// metadata, the platform's CSV kept as downloaded, the album choice, the
// sorted job CSV with a dated backup, then the photos into "Import". The
// import screen asks its questions first; the command line passes options.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TCsvList;
class TGPApi;
class TMatJob;
class TnStringList;

class TGPImport {
public:
  TGPImport() = delete;

  struct TResult {
    bool Ok = false;
    // "caption|body", as the screen shows it.
    QString Message;
  };
  // The platform refused the token during an import: the user logs in again.
  static inline const QString kMsgSessionEnded =
      QStringLiteral("GotPhoto session ended|Your GotPhoto session has ended, the import was stopped.<BR><BR>Please "
                     "login again and start the import again.");
  static inline const QString kMsgSessionEndedPhotos =
      QStringLiteral("GotPhoto session ended|Your GotPhoto session has ended, the photo download was stopped."
                     "<BR><BR>Please login again: the download then continues where it stopped.");

  // The album choice: the albums of the metadata in row order and those to
  // tick; returns the chosen ones, or nothing for Cancel.
  using TAlbumChooser =
      std::function<std::optional<QStringList>(const QStringList &AAvailable, const QStringList &ATicked)>;
  // Changes the metadata after the album choice, before it is sorted and saved.
  using TCsvFilter = std::function<void(TCsvList &ACsv)>;

  // The job key that keeps the albums chosen for import. Older jobs kept them
  // under the export's album grouping key, where each use overwrote the
  // other; such a value is still read as the preset.
  static inline const QString AlbumChoiceKey = QStringLiteral("ImportAlbumNames");
  static inline const QString OldAlbumChoiceKey = QStringLiteral("ExportAlbumNames");
  // The albums last chosen for import (comma text), empty when none.
  static QString AlbumChoice(const TnStringList &AJobData);

  // AAlbums names the albums to import (case ignored); empty means all. A
  // chooser, when given, decides instead (the screen's dialog). The job must
  // have "GpJobID" and a file name.
  static TResult Run(TGPApi &AApi, TMatJob &AJob, const QStringList &AAlbums, const TAlbumChooser &AChooser = {},
                     const TCsvFilter &AFilter = {});

  // After a session ended during the photo download of AJob: the client
  // still holds that import's metadata and not every photo arrived.
  static bool CanContinue(const TGPApi &AApi, const TMatJob &AJob);
  // Downloads the photos of that import once more; photos already in the
  // Import folder are kept and not fetched again.
  static TResult Continue(TGPApi &AApi, TMatJob &AJob);

  // The distinct values of "Album" in row order; the first spelling wins.
  static QStringList DistinctAlbums(const TCsvList &ACsv);
  // Keeps the rows whose album is one of AAlbums (case ignored).
  static void KeepAlbums(TCsvList &ACsv, const QStringList &AAlbums);

private:
  static TResult DownloadPhotos(TGPApi &AApi, TMatJob &AJob);
};
