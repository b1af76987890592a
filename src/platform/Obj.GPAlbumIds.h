#pragma once
// The platform albums of a job, found or created once before the job's parts
// upload, so two parts never race to create one album. The ids are kept in
// the job folder ("Job.ZelboAlbums"), apart from the job file, which the
// parts never write.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class TGPApi;
class TMatJob;

class TGPAlbumIds {
public:
  qint64 JobId = 0;
  QString Grouping;          // the job's "ExportAlbumNames" they were made for
  QMap<QString, qint64> Ids; // album name → id

  static QString FileName(const TMatJob &AJob);
  // None when the job folder holds no record or one that cannot be read.
  static std::optional<TGPAlbumIds> Load(const TMatJob &AJob);
  // Atomic; raises EInOutError when it cannot be written.
  void Save(const TMatJob &AJob) const;

  // Finds or creates every album of ANames in the API's current job (whose
  // albums GetGalleries has read); the names that failed.
  QStringList Secure(TGPApi &AApi, const QStringList &ANames);
};
