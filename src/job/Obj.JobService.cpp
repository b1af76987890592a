/*
 * Gives the main window, the screens, the command line and the demo job one way to name, create,
 * load and regroup a job, using only TMatJob's public data and methods. Options are name-value
 * lines in the job's JobData, read with defaults when a key is absent. The album functions read
 * each row's album from the raw row text. SplitAlbums reports albums spread over runs of rows, and
 * GroupRowsByAlbum reorders the table so that GroupJobByAlbum can save it and rebuild the lists.
 */
#include "Obj.JobService.h"

#include "Obj.MatJob.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"
#include "ToolClass.nStr.h"

#include <QHash>

namespace {

// Each row's album; split from the row text, as parsed rows would be saved re-quoted.
QStringList Albums(const TCsvList &ACsv) {
  // A negative column, when there is no album field, gives every row an empty album, as does a row
  // with too few fields.
  const int column = ACsv.IndexOfField(TFilteredLists::kFieldAlbum);
  QStringList albums;
  albums.reserve(ACsv.Count());
  for (int r = 0; r < ACsv.Count(); ++r) {
    const QStringList f = TnStringList::SplitDelimited(ACsv.Lines(r), ACsv.Delimiter(), ACsv.QuoteChar());
    albums << (column >= 0 && column < f.size() ? f[column] : QString());
  }
  return albums;
}

} // namespace

QString TJobService::JobFile(const QString &AJobFolder) { return TnPath::Combine(AJobFolder, kJobFileName); }

bool TJobService::JobExists(const QString &AJobFolder) { return TnFile::FileExists(JobFile(AJobFolder)); }

QString TJobService::JobFolder(const QString &AWorkDir, const QString &AJobname) {
  return TnPath::IncludeTrailingPathDelimiter(TnPath::Combine(AWorkDir, AJobname));
}

void TJobService::SetNewJobDefaults(TMatJob &AJob) { SetSkipIfImageMissing(AJob, true); }

bool TJobService::NewJob(TMatJob &AJob, const QString &AWorkDir, const QString &AJobname) {
  // The folder is made before AJob is cleared, so a bad name or a failed mkdir raises with the job
  // untouched.
  const QString folder = TnPath::IncludeTrailingPathDelimiter(TMatJob::NewJobFolder(AWorkDir, AJobname));
  if (!TnFile::ForceDirectories(folder))
    throw EInOutError(QStringLiteral("Cannot create the job folder \"%1\".").arg(folder));
  AJob.Clear();
  SetNewJobDefaults(AJob);
  // FileName must be set first, since SaveToFile with no argument writes to FileName and returns
  // false when it is empty.
  AJob.FileName = JobFile(folder);
  return AJob.SaveToFile();
}

void TJobService::LoadJob(TMatJob &AJob, const QString &AJobFolder) {
  const QString file = JobFile(AJobFolder);
  if (!TnFile::FileExists(file)) throw EInOutError(QStringLiteral("No job file \"%1\"").arg(file));
  // LoadFromFile sets FileName, which FilenameCsv needs to find Import/Metadata.csv, so the two
  // loads must run in this order.
  AJob.Clear();
  AJob.LoadFromFile(file);
  AJob.LoadCsvFromFile(AJob.FilenameCsv());
}

void TJobService::InitLists(TMatJob &AJob) { AJob.Lists.Init(); }

bool TJobService::SkipIfImageMissing(const TMatJob &AJob) {
  return AJob.JobData.GetValueBoolDef(kKeySkipIfImageMissing, false);
}

void TJobService::SetSkipIfImageMissing(TMatJob &AJob, bool AValue) {
  AJob.JobData.SetValueBool(kKeySkipIfImageMissing, AValue);
}

// toLongLong yields 0 for any text that is no number, including an absent key's empty value.
qint64 TJobService::GpJobId(const TMatJob &AJob) { return AJob.JobData.GetValue(kKeyGpJobId).trimmed().toLongLong(); }

void TJobService::SetGpJobId(TMatJob &AJob, qint64 AId) { AJob.JobData.SetValue(kKeyGpJobId, QString::number(AId)); }

const QStringList &TJobService::AlbumGroupingNames() {
  // Built once; the names follow the enum's declaration order, so position i is enum value i,
  // which AlbumGroupingOfName relies on.
  static const QStringList names = [] {
    QStringList n;
    for (TOutputAlbumType t :
         {TOutputAlbumType::Flat, TOutputAlbumType::Template, TOutputAlbumType::Team, TOutputAlbumType::Code})
      n << TMatJob::OutputAlbumTypeName(t);
    return n;
  }();
  return names;
}

std::optional<TOutputAlbumType> TJobService::AlbumGroupingOfName(const QString &AName) {
  const QStringList &names = AlbumGroupingNames();
  for (qsizetype i = 0; i < names.size(); ++i)
    if (AName.compare(names[i], Qt::CaseInsensitive) == 0) return TOutputAlbumType(i);
  return std::nullopt;
}

std::optional<TOutputAlbumType> TJobService::AlbumGrouping(const TMatJob &AJob) {
  return AlbumGroupingOfName(AJob.JobData.GetValue(kKeyAlbumGrouping));
}

void TJobService::SetAlbumGrouping(TMatJob &AJob, TOutputAlbumType AValue) {
  AJob.JobData.SetValue(kKeyAlbumGrouping, TMatJob::OutputAlbumTypeName(AValue));
}

QList<TSplitAlbum> TJobService::SplitAlbums(const TCsvList &ACsv) {
  const QStringList names = Albums(ACsv);
  QList<TSplitAlbum> albums;
  QHash<QString, qsizetype> indexOfKey;
  QString lastKey;
  for (qsizetype r = 0; r < names.size(); ++r) {
    const QString key = TFilteredLists::CaseKey(names[r]);
    // Only the first row of each run of equal keys counts. The r > 0 test lets row 0 count even
    // when its key equals the empty starting lastKey. Example: albums A, A, B, a, B give A and B
    // two blocks each.
    if (r > 0 && key == lastKey) continue;
    lastKey = key;
    auto it = indexOfKey.constFind(key);
    if (it == indexOfKey.constEnd()) {
      it = indexOfKey.insert(key, albums.size());
      albums.append({names[r], 0});
    }
    ++albums[*it].Blocks;
  }
  albums.removeIf([](const TSplitAlbum &A) { return A.Blocks < 2; });
  return albums;
}

QString TJobService::SplitAlbumText(const TSplitAlbum &AAlbum) {
  return QStringLiteral("Album \"%1\" appears in %2 separate blocks of the table").arg(AAlbum.Album).arg(AAlbum.Blocks);
}

void TJobService::GroupRowsByAlbum(TCsvList &ACsv) {
  const QStringList names = Albums(ACsv);
  // Equal row texts have equal albums, so the rank can be looked up by text.
  QHash<QString, int> rankOfKey;
  QHash<QString, int> rankOfText;
  for (int r = 0; r < names.size(); ++r) {
    const QString key = TFilteredLists::CaseKey(names[r]);
    // A known key keeps its rank and a new key gets the next number. Example: albums B, A, b rank
    // 0, 1, 0, so rows 1 and 3 sort before row 2.
    const int rank = rankOfKey.value(key, int(rankOfKey.size()));
    rankOfKey.insert(key, rank);
    rankOfText.insert(ACsv.Lines(r), rank);
  }
  ACsv.CustomSort(
      [&rankOfText](const QString &A, const QString &B) { return rankOfText.value(A) < rankOfText.value(B); });
}

// The order matters: the lists are rebuilt only after the table has been regrouped and saved.
void TJobService::GroupJobByAlbum(TMatJob &AJob) {
  GroupRowsByAlbum(AJob.CsvList);
  AJob.SaveCsvFile();
  InitLists(AJob);
}
