#pragma once
// What every driver of a job does with job folders — the main window, the
// screens, the command line and the demo job — so each of them names the job
// file, creates, loads and prepares a job the same way.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TCsvList;
class TMatJob;
enum class TOutputAlbumType;

// An album whose rows come in more than one run of the table: every run
// becomes a group of its own in the walk.
struct TSplitAlbum {
  QString Album; // as first written
  int Blocks = 0;
};

class TJobService {
public:
  TJobService() = delete;

  static inline const QString kJobFileName = QStringLiteral("Job.ZelboJob");
  static inline const QString kKeySkipIfImageMissing = QStringLiteral("SkipIfImageMissing");
  static inline const QString kKeyGpJobId = QStringLiteral("GpJobID");
  static inline const QString kKeyAlbumGrouping = QStringLiteral("ExportAlbumNames");

  // The job file of a job folder.
  static QString JobFile(const QString &AJobFolder);
  static bool JobExists(const QString &AJobFolder);
  // The folder of a job name below the working folder, with delimiter; the
  // name as it is (for names listed from disk).
  static QString JobFolder(const QString &AWorkDir, const QString &AJobname);

  // What a new job holds before anything else is set.
  static void SetNewJobDefaults(TMatJob &AJob);
  // Creates the cleaned job folder below AWorkDir (see TMatJob::NewJobFolder)
  // and writes a new job file there; AJob becomes that job. Raises
  // EArgumentError for an empty name or one of dots only, EInOutError when the
  // folder cannot be made. A failed write of the job file is reported through
  // the job's message sink and returns false.
  static bool NewJob(TMatJob &AJob, const QString &AWorkDir, const QString &AJobname);
  // Loads the job file of AJobFolder and its CSV table (an absent table is
  // empty). Raises EInOutError when there is no job file or it cannot be read.
  static void LoadJob(TMatJob &AJob, const QString &AJobFolder);
  // Builds the filtered lists of the loaded job for a walk over its output.
  static void InitLists(TMatJob &AJob);

  // The export options kept in the job. A job file without the skip key
  // comes from an installation that exported every combination: false.
  static bool SkipIfImageMissing(const TMatJob &AJob);
  static void SetSkipIfImageMissing(TMatJob &AJob, bool AValue);
  // The linked platform job; 0 when none is (or the value is no number).
  static qint64 GpJobId(const TMatJob &AJob);
  static void SetGpJobId(TMatJob &AJob, qint64 AId);
  // How the export names its albums. The stored names, in the order of
  // TOutputAlbumType; a name is recognised with case ignored.
  static const QStringList &AlbumGroupingNames();
  static std::optional<TOutputAlbumType> AlbumGroupingOfName(const QString &AName);
  // None when the job holds no known name.
  static std::optional<TOutputAlbumType> AlbumGrouping(const TMatJob &AJob);
  static void SetAlbumGrouping(TMatJob &AJob, TOutputAlbumType AValue);

  // --- album runs of the table ---
  // Albums that appear in more than one block of consecutive rows, in the
  // order of their first row; album names compare with case ignored, as the
  // walk's grouping does.
  static QList<TSplitAlbum> SplitAlbums(const TCsvList &ACsv);
  // "Album "X" appears in N separate blocks of the table"
  static QString SplitAlbumText(const TSplitAlbum &AAlbum);
  // Brings every album's rows together, albums in the order of their first
  // row and rows of an album in table order; rows keep their text.
  static void GroupRowsByAlbum(TCsvList &ACsv);
  // GroupRowsByAlbum on the job's table, written to its file (raises
  // EInOutError when it cannot be), and the lists read anew.
  static void GroupJobByAlbum(TMatJob &AJob);
};
