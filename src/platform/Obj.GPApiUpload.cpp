// Album lookup and creation, and the image upload.

#include "Obj.GPApi.h"

#include "Obj.GPApiTasks.h"
#include "Obj.GPHttp.h"
#include "Obj.GPHttpConnection.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>

QByteArray GPJsonObjectText(const QList<QPair<QString, QJsonValue>> &AMembers);

bool TGPApi::SecureGallery(const QString &AGalleryName, bool Aforce) {
  FCurrentGalleryId = -1;
  if (FOperationInProgress && !Aforce) return false;
  FOperationInProgress = true;
  const QString name = AGalleryName.trimmed();
  bool result = false;
  try {
    bool found = false;
    if (galleries.Count() == 0) {
      galleries.SetItems(QJsonArray());
    } else if (galleries.JobId == FCurrentJobID) {
      for (int i = 0; i < galleries.Count(); ++i) {
        const QJsonValue n = galleries.Items().at(i).toObject().value(QStringLiteral("name"));
        if (n.isString() && n.toString() == name) {
          FCurrentGalleryId = galleries.GetId(i);
          if (!Aforce)
            LogMsg(QStringLiteral("Using existing Album \"%1\" (ID = %2).").arg(name).arg(FCurrentGalleryId), true, 9);
          found = true;
          result = true;
          break;
        }
      }
    }
    if (!found) {
      QByteArray body;
      if (Simulate) {
        body = QByteArrayLiteral("{\"resource_id\": \"3411700\"}");
      } else {
        TGPHttpRequest req = PrepareRequest(UrlApi, QStringLiteral("/v4/jobs/%1/galleries").arg(FCurrentJobID), "POST", true);
        req.HasBody = true;
        req.Body = GPJsonObjectText({{QStringLiteral("name"), name},
                                     {QStringLiteral("description"), QStringLiteral("(Zelbo)")},
                                     {QStringLiteral("job_id"), double(FCurrentJobID)}});
        const TGPHttpResult r = ExecuteShared(req);
        CheckStatus(r, 201);
        body = r.Body;
      }
      const QJsonValue id = QJsonDocument::fromJson(body).object().value(QStringLiteral("resource_id"));
      qint64 newId = 0;
      if (!id.isUndefined() && TGPJsonList::TryJsonInt(id, newId)) {
        FCurrentGalleryId = newId;
        if (!Aforce)
          LogMsg(QStringLiteral("Using newly created Album \"%1\" (ID = %2).").arg(name).arg(newId), true, 9);
        QJsonObject entry;
        entry.insert(QStringLiteral("id"), QString::number(newId));
        entry.insert(QStringLiteral("name"), name);
        entry.insert(QStringLiteral("description"), QJsonValue(QJsonValue::Null));
        entry.insert(QStringLiteral("job_id"), QString::number(FCurrentJobID));
        entry.insert(QStringLiteral("photo_count"), QStringLiteral("0"));
        galleries.Append(entry);
        galleries.JobId = FCurrentJobID;
        result = true;
      } else {
        LogMsg(QStringLiteral("Album \"%1\" could not be created.").arg(name), true, 9);
      }
    }
  } catch (const std::exception &e) {
    LogException(e, 1, QStringLiteral("SGL"));
    result = false;
  }
  if (!Aforce) FOperationInProgress = false;
  return result;
}

bool TGPApi::CsvContainsFileName(const QString &AFileName, const QString &AGalleryName) {
  try {
    if (Csv.Count() == 0) return false;
    const QString name = TnPath::ExtractFileName(AFileName).toUpper();
    const QString album = AGalleryName.toUpper();
    for (int i = 0; i < Csv.Count(); ++i) {
      if (Csv.GetValueStr(i, QStringLiteral("photo")).toUpper() != name) continue;
      if (album.isEmpty() || Csv.GetValueStr(i, QStringLiteral("album")).toUpper() == album) return true;
    }
  } catch (const std::exception &e) {
    LogException(e, 1, QStringLiteral("CCF2"));
  }
  return false;
}

bool TGPApi::TASK_UploadPhotos() {
  // A refused start leaves the running operation's counters alone.
  if (FOperationInProgress) {
    LogMsg(QStringLiteral("Exit (In Progress)."), false, 1);
    RaiseProgress(100);
    return false;
  }
  fSkipped.store(0);
  FOperationInProgress = true;
  fStop.store(false);
  if (UploadList.empty()) {
    LogMsg(QStringLiteral("Error: Photo-List empty."), true, 9);
    FOperationInProgress = false;
    RaiseProgress(100);
    return false;
  }
  LogMsg(QStringLiteral("Upload start."), true, 9);
  RaiseProgress(0);

  const int listLength = int(UploadList.size());
  QElapsedTimer watch;
  int toUpload = listLength;
  int started = 0;
  auto tasks = std::make_shared<TGPTaskSet>(listLength);
  std::vector<char> startedFlags(size_t(listLength), 0);
  try {
    if (!UploadOverwrite) GetCsv(true);
    watch.start();
    FNumPhotosUpLoaded.store(0);
    fUpTaskErrors.store(0);
    for (TGPUploadListItem &item : UploadList) {
      SecureGallery(item.GalleryName, true);
      item.GalleryID = FCurrentGalleryId;
      if (item.phototype.trimmed().isEmpty()) item.phototype = QStringLiteral("individual");
    }
    GetGalleries(true);
    for (int i = 0; i < listLength; ++i) {
      const TGPUploadListItem &item = UploadList[size_t(i)];
      if (!UploadOverwrite && CsvContainsFileName(item.FileName, item.GalleryName)) {
        fSkipped.fetch_add(1);
        --toUpload;
        tasks->MarkSkipped(i);
        startedFlags[size_t(i)] = 1;
        LogProgress(fSkipped.load(), listLength, FNumPhotosUpLoaded.load(), toUpload, watch.elapsed(),
                    QStringLiteral("Skipping"), true, 9, QStringLiteral("UP01"));
        RaiseProgress((FNumPhotosUpLoaded.load() + fSkipped.load()) * 100.0 / listLength);
        continue;
      }
      const QString fileName = item.FileName.trimmed();
      const QString photoType = item.phototype;
      const QString url = UrlUpload;
      const QString token = FToken;
      const qint64 galleryId = item.GalleryID;
      const bool simulate = Simulate;
      const int timeOut = FTimeOut;
      const QList<QSslCertificate> cas = CaCertificates;
      std::shared_ptr<TGPShared> shared = FShared;
      std::atomic<int> *uploaded = &FNumPhotosUpLoaded;
      std::atomic<int> *errors = &fUpTaskErrors;
      startedFlags[size_t(i)] = 1;
      ++started;
      tasks->Start(*FThreadpool, i, [=]() {
        try {
          QByteArray answer;
          if (simulate) {
            QThread::msleep(500 + QRandomGenerator::global()->bounded(200));
            answer = QByteArrayLiteral("{\"resource_id\": \"77000001\"}");
          } else {
            if (!QFileInfo(fileName).isFile())
              throw EInOutError(QStringLiteral("The file \"%1\" could not be read: it does not exist").arg(fileName));
            TGPHttpRequest req;
            req.Verb = "POST";
            req.Url = QUrl(url);
            req.SetHeader("Accept", "application/json");
            req.SetHeader("Authorization", "Bearer " + token.toUtf8());
            req.TimeOutMs = timeOut;
            req.CaCertificates = cas;
            req.Parts.append({"type", photoType.toUtf8(), QString(), QByteArray(), QString()});
            req.Parts.append({"gallery_id", QByteArray::number(galleryId), QString(), QByteArray(), QString()});
            req.Parts.append({"file", QByteArray(), TnPath::ExtractFileName(fileName), "application/octet-stream", fileName});
            const TGPHttpResult r = TGPHttpConnection::ForThread().Execute(req);
            if (r.TransportError && r.ErrorClass == QLatin1String("EInOutError")) throw EInOutError(r.ErrorText);
            if (r.TransportError) throw EGPRequestError(r.ErrorText);
            answer = r.Body;
          }
          QJsonParseError err{};
          const QJsonDocument doc = QJsonDocument::fromJson(answer, &err);
          if (err.error != QJsonParseError::NoError)
            throw EConvertError(QStringLiteral("The upload answer for \"%1\" is not JSON: %2")
                                    .arg(fileName, QString::fromUtf8(answer.left(200))));
          if (doc.isObject() && doc.object().contains(QStringLiteral("resource_id"))) uploaded->fetch_add(1);
        } catch (const std::exception &e) {
          errors->fetch_add(1);
          const QString text = GPErrorClassName(e) + QStringLiteral(": ") + GPErrorMessage(e);
          shared->Post([text](TGPApi &AApi) {
            AApi.LogMsg(QStringLiteral("Uploading: Error occured."), true, 9);
            AApi.LogMsg(text, false, 1, QStringLiteral("UTC"));
          });
        }
        // No pause after the transfer: with eight workers a fixed 50 ms pause
        // made the upload of many files more than half again slower.
      });
    }
  } catch (const std::exception &e) {
    LogException(e, 1, QStringLiteral("TUP1A"));
  }
  for (int i = 0; i < listLength; ++i)
    if (!startedFlags[size_t(i)]) tasks->MarkNotStarted(i);
  // Only an error above leaves entries neither started nor skipped.
  LogMsg(QStringLiteral("%1 upload-tasks started (1).").arg(started), false, 1);

  bool result = false;
  int lastUploaded = -1;
  const auto counts = [&]() {
    return QStringLiteral("%1 / %2 Photos uploaded (%3 skipped, %4 errors)")
        .arg(FNumPhotosUpLoaded.load() + fSkipped.load())
        .arg(listLength)
        .arg(fSkipped.load())
        .arg(fUpTaskErrors.load());
  };
  for (;;) {
    WaitTurn(50);
    if (tasks->AllEnded()) {
      DrainPosted();
      const QString waitError = tasks->WaitError();
      if (!waitError.isEmpty()) {
        LogMsg(waitError, false, 1, QStringLiteral("TUP1B"));
        if (fStop.load()) WaitTurn(250);
        LogMsg(QStringLiteral("Stopped, ") + counts() + QStringLiteral(" (%1).").arg(FormatElapsed(watch.elapsed())),
               true, 9);
        fStop.store(false);
        break;
      }
      // Tasks count before they end, so the grace wait has nothing left to wait for.
      fStop.store(false);
      result = FNumPhotosUpLoaded.load() == toUpload;
      LogMsg(counts() + QStringLiteral(" (%1).").arg(FormatElapsed(watch.elapsed())), true, 9);
      RaiseProgress((FNumPhotosUpLoaded.load() + fSkipped.load()) * 100.0 / listLength);
      break;
    }
    if (fStop.load())
      for (int i : tasks->CancelOpen()) LogMsg(QStringLiteral("CANCEL %1.").arg(i), false, 1);
    const int n = FNumPhotosUpLoaded.load();
    if (n != lastUploaded) {
      lastUploaded = n;
      LogProgress(n + fSkipped.load(), listLength, n, toUpload, watch.elapsed(), QStringLiteral("Uploading"), true, 9);
    }
    RaiseProgress((n + fSkipped.load()) * 100.0 / listLength);
  }
  FOperationInProgress = false;
  RaiseProgress(100);
  return result;
}
