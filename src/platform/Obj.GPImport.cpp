/*
 * Imports a platform job into its job folder. Run checks that the job has a platform job ID and a
 * CSV file name, then loads the metadata into AApi.Csv and saves it as downloaded. It narrows the
 * rows to the chosen albums, applies the filter, then sorts and saves the job CSV with a
 * time-stamped copy. Last it downloads the photos. DownloadPhotos is shared by Run and Continue,
 * and Continue relies on AApi still holding the Csv and job ID that Run set. Every result carries
 * a "caption|body" message, and album names are compared without regard to case.
 */
#include "Obj.GPImport.h"

#include "Obj.CsvList.h"
#include "Obj.GPApi.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"

#include <QDateTime>
#include <QSet>

// The upper-cased name is the key and the first spelling is kept, so rows "Team A", "team a", "B"
// give "Team A", "B".
QStringList TGPImport::DistinctAlbums(const TCsvList &ACsv) {
  QStringList out;
  QSet<QString> seen;
  for (int i = 0; i < ACsv.Count(); ++i) {
    const QString album = ACsv.GetValueStr(i, QStringLiteral("Album"));
    if (seen.contains(album.toUpper())) continue;
    seen.insert(album.toUpper());
    out << album;
  }
  return out;
}

// Deletes each row whose upper-cased album is missing from the set, so with AAlbums "a" the rows
// "A" and "a" both stay.
void TGPImport::KeepAlbums(TCsvList &ACsv, const QStringList &AAlbums) {
  QSet<QString> keep;
  for (const QString &a : AAlbums) keep.insert(a.toUpper());
  ACsv.DeleteWhere(
      [&](int AIndex) { return !keep.contains(ACsv.GetValueStr(AIndex, QStringLiteral("Album")).toUpper()); });
}

TGPImport::TResult TGPImport::Run(TGPApi &AApi, TMatJob &AJob, const QStringList &AAlbums,
                                  const TAlbumChooser &AChooser, const TCsvFilter &AFilter) {
  TResult r;
  const qint64 jobId = TJobService::GpJobId(AJob);
  if (jobId <= 0) {
    r.Message = QStringLiteral("Problem|No platform job is linked to this job.");
    return r;
  }
  if (AJob.FilenameCsv().isEmpty()) {
    r.Message = QStringLiteral("Problem|The job has no folder.");
    return r;
  }
  AApi.SetCSVExcludeSuffix1(QStringLiteral("_MM"));
  AApi.SetCSVExcludeSuffix2(QStringLiteral("_MISC"));
  AApi.SetCurrentJobID(jobId);
  // Metadata of an earlier import is no longer this import's.
  AApi.Csv.Clear();

  // A refused session takes precedence over the generic download failure, so the user is told to
  // log in again.
  if (!AApi.GetCsv(false)) {
    r.Message = AApi.SessionEnded() ? kMsgSessionEnded
                                    : QStringLiteral("Problem|Downloading Csv file from GotPhoto failed. <BR><BR>"
                                                     "Download process stopped.");
    return r;
  }
  try {
    const QString csvFile = AJob.FilenameCsv();
    const QString rawFile = TnPath::ChangeFileExt(csvFile, QStringLiteral(".gporiginal.csv"));
    TnFile::ForceDirectoriesOfFile(rawFile);
    // Saved before the header is dequoted and before any album choice or filter, so this file
    // keeps every downloaded row.
    AApi.Csv.SaveToFile(rawFile);
    AApi.Csv.DequoteHeader(u'"');

    const QStringList available = DistinctAlbums(AApi.Csv);
    QStringList chosen;
    if (AChooser) {
      TnStringList ticked;
      ticked.SetCommaText(AlbumChoice(AJob.JobData));
      // The preset ticks are the stored choice, or every album when none is stored.
      const std::optional<QStringList> answer = AChooser(available, ticked.Count() ? ticked.Lines() : available);
      if (!answer) {
        r.Message = QStringLiteral("Album selection|Cancelled.");
        return r;
      }
      chosen = *answer;
    } else if (AAlbums.isEmpty()) {
      chosen = available;
    } else {
      // Keeps the platform's row order rather than the order of AAlbums, trims the wanted names
      // and adds each album once.
      for (const QString &a : available)
        for (const QString &want : AAlbums)
          if (a.compare(want.trimmed(), Qt::CaseInsensitive) == 0 && !chosen.contains(a)) chosen << a;
    }
    if (chosen.isEmpty()) {
      r.Message = QStringLiteral("Album selection|No albums were selected for import.");
      return r;
    }
    TnStringList albums(chosen);
    // Stored before the filter runs, so the next import presets exactly the albums the user chose.
    AJob.JobData.SetValue(AlbumChoiceKey, albums.CommaText());
    KeepAlbums(AApi.Csv, chosen);
    if (AFilter) AFilter(AApi.Csv);

    TnFile::ForceDirectoriesOfFile(csvFile);
    AApi.Csv.SortCsv(QStringLiteral("album,type,lastname,firstname"));
    AApi.Csv.SaveToFile(csvFile);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd@HHmmss"));
    AApi.Csv.SaveToFile(TnPath::ChangeFileExt(csvFile, TnPath::ExtractFileExt(csvFile) + u'_' + stamp));
    // The job reloads its CSV from the file just written.
    AJob.LoadCsvFile();
  } catch (const EZelboError &e) {
    r.Message = QStringLiteral("Problem|") + e.Message();
    return r;
  }

  return DownloadPhotos(AApi, AJob);
}

TGPImport::TResult TGPImport::DownloadPhotos(TGPApi &AApi, TMatJob &AJob) {
  TResult r;
  AApi.PhotoCRCCheck = false;
  AApi.SaveAsPhotoID = true;
  // A photo already in the folder is not fetched again.
  AApi.DownloadOverwrite = false;
  r.Ok = AApi.TASK_GetPhotos(AJob.FolderImport(), 3);
  if (AApi.SessionEnded())
    r.Message = kMsgSessionEndedPhotos;
  else
    r.Message = r.Ok ? QStringLiteral("Finished|All %1 photos processed.").arg(AApi.NumPhotosDownLoaded())
                     : QStringLiteral("Stopped|%1 of %2 photos processed.")
                           .arg(AApi.NumPhotosDownLoaded())
                           .arg(AApi.Csv.Count());
  return r;
}

bool TGPImport::CanContinue(const TGPApi &AApi, const TMatJob &AJob) {
  // Continue needs AApi to still hold this job's metadata and fewer photos downloaded than
  // metadata rows.
  return AApi.CurrentJobID() > 0 && AApi.CurrentJobID() == TJobService::GpJobId(AJob) && AApi.Csv.Count() > 0 &&
         AApi.NumPhotosDownLoaded() < AApi.Csv.Count();
}

TGPImport::TResult TGPImport::Continue(TGPApi &AApi, TMatJob &AJob) {
  if (!CanContinue(AApi, AJob)) return {false, QStringLiteral("Problem|There is no stopped import to continue.")};
  return DownloadPhotos(AApi, AJob);
}

QString TGPImport::AlbumChoice(const TnStringList &AJobData) {
  const QString own = AJobData.GetValue(AlbumChoiceKey);
  if (!own.isEmpty()) return own;
  // The old key also holds the export's grouping name, which is no album choice.
  const QString old = AJobData.GetValue(OldAlbumChoiceKey);
  // An old value that equals a grouping type name (case ignored) is not an album list, so no
  // preset is returned.
  for (TOutputAlbumType t :
       {TOutputAlbumType::Flat, TOutputAlbumType::Template, TOutputAlbumType::Team, TOutputAlbumType::Code})
    if (old.compare(TMatJob::OutputAlbumTypeName(t), Qt::CaseInsensitive) == 0) return QString();
  return old;
}
