/*
 * Keeps a job's album name to id map in a JSON file in the job folder. Load and Save round-trip
 * it, with ids stored as decimal strings, and Secure adds ids that the API finds or creates, one
 * name at a time.
 */
#include "Obj.GPAlbumIds.h"

#include "Obj.GPApi.h"
#include "Obj.MatJob.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

QString TGPAlbumIds::FileName(const TMatJob &AJob) {
  return TnPath::Combine(AJob.FolderJob(), QStringLiteral("Job.ZelboAlbums"));
}

std::optional<TGPAlbumIds> TGPAlbumIds::Load(const TMatJob &AJob) {
  QFile f(FileName(AJob));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  // Reads at most 64 MiB. Albums whose id does not parse to a positive number are dropped, and a
  // missing or non-positive job_id rejects the whole file.
  const QJsonDocument doc = QJsonDocument::fromJson(f.read(64 << 20));
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  TGPAlbumIds ids;
  ids.JobId = o.value(QStringLiteral("job_id")).toString().toLongLong();
  ids.Grouping = o.value(QStringLiteral("grouping")).toString();
  const QJsonObject albums = o.value(QStringLiteral("albums")).toObject();
  for (auto it = albums.begin(); it != albums.end(); ++it) {
    const qint64 id = it.value().toString().toLongLong();
    if (id > 0) ids.Ids.insert(it.key(), id);
  }
  if (ids.JobId <= 0) return std::nullopt;
  return ids;
}

void TGPAlbumIds::Save(const TMatJob &AJob) const {
  QJsonObject albums;
  // Ids are written as strings so all 64 bits survive, since Qt keeps JSON numbers as doubles.
  for (auto it = Ids.begin(); it != Ids.end(); ++it) albums.insert(it.key(), QString::number(it.value()));
  const QJsonObject o{{QStringLiteral("job_id"), QString::number(JobId)},
                      {QStringLiteral("grouping"), Grouping},
                      {QStringLiteral("albums"), albums}};
  const QString file = FileName(AJob);
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(o).toJson()) < 0 || !out.commit())
    throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(file, out.errorString()));
}

QStringList TGPAlbumIds::Secure(TGPApi &AApi, const QStringList &ANames) {
  QStringList failed;
  for (const QString &name : ANames) {
    // A name counts as secured only if SecureGallery succeeds and leaves a positive current album
    // id; an earlier id for the same name is overwritten.
    if (AApi.SecureGallery(name, false) && AApi.CurrentGalleryId() > 0)
      Ids.insert(name, AApi.CurrentGalleryId());
    else
      failed << name;
  }
  return failed;
}
