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
#include <QScopedValueRollback>
#include <QThread>
#include <QThreadPool>

QByteArray GPJsonObjectText(const QList<QPair<QString, QJsonValue>> &AMembers);

// Sets FCurrentGalleryId to the album named AGalleryName (trimmed) in job FCurrentJobID. It reuses
// a cached entry of that job, or else creates the album by POST (or takes a fixed simulated
// answer) and appends it to the cache. The id is reset to -1 first, so every failure leaves -1.
// Aforce lets the call run inside another operation and suppresses the "Using ..." log lines.
bool TGPApi::SecureGallery(const QString &AGalleryName, bool Aforce) {
  FCurrentGalleryId = -1;
  if (FOperationInProgress && !Aforce) return false;
  // Restores the previous FOperationInProgress on every exit, including exceptions. A forced call
  // inside a running operation therefore leaves the flag true.
  const QScopedValueRollback busy(FOperationInProgress, true);
  const QString name = AGalleryName.trimmed();
  bool result = false;
  try {
    bool found = false;
    // An empty cache is reset to an empty array. A cache holding another job's galleries is not
    // searched.
    if (galleries.Count() == 0) {
      galleries.SetItems(QJsonArray());
    } else if (galleries.JobId == FCurrentJobID) {
      for (int i = 0; i < galleries.Count(); ++i) {
        const QJsonValue n = galleries.Items().at(i).toObject().value(QStringLiteral("name"));
        // The match is exact and case-sensitive on the trimmed name, and the first match wins.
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
        TGPHttpRequest req =
            PrepareRequest(UrlApi, QStringLiteral("/v4/jobs/%1/galleries").arg(FCurrentJobID), "POST", true);
        req.HasBody = true;
        req.Body = GPJsonObjectText({{QStringLiteral("name"), name},
                                     {QStringLiteral("description"), QStringLiteral("(Zelbo)")},
                                     {QStringLiteral("job_id"), double(FCurrentJobID)}});
        const TGPHttpResult r = ExecuteShared(req);
        // The creation expects status 201.
        CheckStatus(r, 201);
        body = r.Body;
      }
      qint64 newId = 0;
      // Without a resource id in the answer, result stays false and FCurrentGalleryId stays -1.
      if (ResourceIdFromAnswer(body, newId)) {
        FCurrentGalleryId = newId;
        if (!Aforce)
          LogMsg(QStringLiteral("Using newly created Album \"%1\" (ID = %2).").arg(name).arg(newId), true, 9);
        // The new entry copies the platform's gallery shape, with ids as strings and photo_count
        // "0", so later lookups in this run find it without another request.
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
    // Any exception, including a refused status, is logged under SGL and yields false.
    LogException(e, 1, QStringLiteral("SGL"));
    result = false;
  }
  return result;
}

// Maps each upper-cased CSV photo name to the set of upper-cased albums it appears in, so each
// test is one hash lookup. For example, CAM002_1.jpg listed in Class 1A and Class 1B gives
// "CAM002_1.JPG" -> {"CLASS 1A", "CLASS 1B"}.
TGPApi::TCsvFileIndex TGPApi::CsvFileIndex() const {
  TCsvFileIndex index;
  index.reserve(Csv.Count());
  for (int i = 0; i < Csv.Count(); ++i)
    index[Csv.GetValueStr(i, QStringLiteral("photo")).toUpper()].insert(
        Csv.GetValueStr(i, QStringLiteral("album")).toUpper());
  return index;
}

// Builds the whole index for a single query, whereas StartUploadTasks builds it once for all
// files.
bool TGPApi::CsvContainsFileName(const QString &AFileName, const QString &AGalleryName) {
  try {
    return CsvContainsFileName(CsvFileIndex(), AFileName, AGalleryName);
  } catch (const std::exception &e) {
    LogException(e, 1, QStringLiteral("CCF2"));
  }
  return false;
}

// Compares case-insensitively, on the name that ExtractFileName leaves. An empty AGalleryName
// accepts the file in any album.
bool TGPApi::CsvContainsFileName(const TCsvFileIndex &AIndex, const QString &AFileName, const QString &AGalleryName) {
  const auto albums = AIndex.constFind(TnPath::ExtractFileName(AFileName).toUpper());
  if (albums == AIndex.constEnd()) return false;
  return AGalleryName.isEmpty() || albums->contains(AGalleryName.toUpper());
}

namespace {

// What an upload task needs, copied when it is made.
struct TUpTaskParams {
  QString FileName;
  QString PhotoType;
  QString Url;
  QString Token;
  qint64 GalleryId = 0;
  bool Simulate = false;
  int TimeOut = 30000;
  qint64 MaxAnswerBytes = 0;
  // The transfer is handed this flag so that it can notice a stop.
  const std::atomic<bool> *Cancel = nullptr;
  QList<QSslCertificate> CaCertificates;
};

// The platform's answer to one upload; raises when the file was not sent or
// the platform refused it. ATokenRefused: the platform refused the token.
QByteArray SendUpload(const TUpTaskParams &p, bool &ATokenRefused) {
  // Simulation sleeps 500 to 699 ms per file (bounded(200) gives 0 to 199) and answers with a
  // fixed resource id. It never reads the file.
  if (p.Simulate) {
    QThread::msleep(500 + QRandomGenerator::global()->bounded(200));
    return QByteArrayLiteral("{\"resource_id\": \"77000001\"}");
  }
  // A missing file fails as EInOutError before any request is made.
  if (!QFileInfo(p.FileName).isFile())
    throw EInOutError(QStringLiteral("The file \"%1\" could not be read: it does not exist").arg(p.FileName));
  TGPHttpRequest req;
  req.Verb = "POST";
  req.Url = QUrl(p.Url);
  req.SetHeader("Accept", "application/json");
  req.SetTaskLimits(p.Token, p.TimeOut, p.MaxAnswerBytes, p.Cancel, p.CaCertificates);
  // Sends three multipart fields in order: type, gallery_id, and the file, which is named by its
  // bare file name and read from p.FileName.
  req.Parts.append({"type", p.PhotoType.toUtf8(), QString(), QByteArray(), QString()});
  req.Parts.append({"gallery_id", QByteArray::number(p.GalleryId), QString(), QByteArray(), QString()});
  req.Parts.append({"file", QByteArray(), TnPath::ExtractFileName(p.FileName), "application/octet-stream", p.FileName});
  // Each pool thread uses its own connection, obtained from ForThread.
  const TGPHttpResult r = TGPHttpConnection::ForThread().Execute(req);
  // A transport error keeps the EInOutError class when the connection reported it; any other
  // transport error becomes EGPRequestError.
  if (r.TransportError && r.ErrorClass == QLatin1String("EInOutError")) throw EInOutError(r.ErrorText);
  if (r.TransportError) throw EGPRequestError(r.ErrorText);
  // Set before the status check throws, so the caller's catch can see it.
  ATokenRefused = r.Status == 401;
  if (r.Status < 200 || r.Status > 299)
    throw EGPRequestError(QStringLiteral("The platform refused the upload of \"%1\": %2 %3")
                              .arg(TnPath::ExtractFileName(p.FileName))
                              .arg(r.Status)
                              .arg(r.StatusText));
  return r.Body;
}

// Runs on a pool thread. An accepted upload raises AUploaded. On an exception it raises AErrors
// and posts the token notice and the log lines, so those TGPApi calls run on the calling thread
// when it drains. An answer without resource_id counts as neither. Exceptions derived from
// std::exception never reach the task set, so such a task still ends Done.
void RunUpTask(const TUpTaskParams &p, const std::shared_ptr<TGPShared> &AShared, std::atomic<int> &AUploaded,
               std::atomic<int> &AErrors) {
  bool tokenRefused = false;
  try {
    if (GPUploadAccepted(SendUpload(p, tokenRefused), p.FileName)) AUploaded.fetch_add(1);
  } catch (const std::exception &e) {
    AErrors.fetch_add(1);
    if (tokenRefused) AShared->Post([](TGPApi &AApi) { AApi.TokenRefused(); });
    const QString text = GPErrorClassName(e) + QStringLiteral(": ") + GPErrorMessage(e);
    AShared->Post([text](TGPApi &AApi) {
      AApi.LogMsg(QStringLiteral("Uploading: Error occured."), true, 9);
      AApi.LogMsg(text, false, 1, QStringLiteral("UTC"));
    });
  }
  // No pause after the transfer: with eight workers a fixed 50 ms pause
  // made the upload of many files more than half again slower.
}

} // namespace

// Uploads every UploadList entry that is not already in the platform's CSV, unless UploadOverwrite
// is set. It returns true only when every file that was not skipped was accepted. Example: 10
// entries with 3 skipped give toUpload 7; with 6 accepted and 1 error the result is false.
bool TGPApi::TASK_UploadPhotos() {
  // A refused start leaves the running operation's counters alone.
  if (FOperationInProgress) {
    LogMsg(QStringLiteral("Exit (In Progress)."), false, 1);
    RaiseProgress(100);
    return false;
  }
  // This run's counts from its start, also when it ends before the first file.
  fSkipped.store(0);
  FNumPhotosUpLoaded.store(0);
  fUpTaskErrors.store(0);
  bool result = false;
  {
    const QScopedValueRollback busy(FOperationInProgress, true);
    // Clears any stop left over from before, so only a stop during this run cancels it.
    fStop.store(false);
    if (UploadList.empty()) {
      LogMsg(QStringLiteral("Error: Photo-List empty."), true, 9);
    } else {
      LogMsg(QStringLiteral("Upload start."), true, 9);
      RaiseProgress(0);
      const int listLength = int(UploadList.size());
      QElapsedTimer watch;
      int toUpload = listLength;
      int started = 0;
      int reached = 0; // entries before this one were started or skipped
      // Has a slot for every entry, whether it ends up started, skipped or never started.
      auto tasks = std::make_shared<TGPTaskSet>(listLength);
      try {
        // The CSV of files already on the platform is needed before the skip test.
        if (!UploadOverwrite) GetCsv(true);
        watch.start();
        ResolveUploadAlbums();
        GetGalleries(true);
        started = StartUploadTasks(*tasks, toUpload, reached, watch);
      } catch (const std::exception &e) {
        LogException(e, 1, QStringLiteral("TUP1A"));
      }
      // Only an error above leaves entries neither started nor skipped.
      for (int i = reached; i < listLength; ++i) tasks->MarkNotStarted(i);
      LogMsg(QStringLiteral("%1 upload-tasks started (1).").arg(started), false, 1);
      // MarkNotStarted above is what lets AllEnded become true. Without it, an early error would
      // leave this wait running forever. The busy flag stays set until every task has ended.
      result = WaitForUploads(*tasks, toUpload, watch);
    }
  }
  // Also reached when the list was empty.
  RaiseProgress(100);
  return result;
}

// An entry without an album id gets whatever SecureGallery finds or creates. After a failure the
// id is -1, so the next call looks it up again. The forced call is needed because the upload
// already holds FOperationInProgress. Entries with an empty type become "individual".
void TGPApi::ResolveUploadAlbums() {
  for (TGPUploadListItem &item : UploadList) {
    // An album prepared before (for the parts of a job) is not looked up again.
    if (item.GalleryID <= 0) {
      SecureGallery(item.GalleryName, true);
      item.GalleryID = FCurrentGalleryId;
    }
    if (item.phototype.trimmed().isEmpty()) item.phototype = QStringLiteral("individual");
  }
}

// Starts one pool task per entry not found in the CSV and marks found entries as skipped, lowering
// AToUpload by one for each. The loop's increment sets AReached to i+1 only after entry i is
// handled, so an exception leaves AReached at the first entry that was not handled.
int TGPApi::StartUploadTasks(TGPTaskSet &ATasks, int &AToUpload, int &AReached, const QElapsedTimer &AWatch) {
  const int listLength = int(UploadList.size());
  int started = 0;
  // One look-up table for all files: the test stays linear in files and rows.
  TCsvFileIndex present;
  // If building the index fails, present stays empty and no file is skipped.
  if (!UploadOverwrite) {
    try {
      present = CsvFileIndex();
    } catch (const std::exception &e) {
      LogException(e, 1, QStringLiteral("CCF2"));
    }
  }
  for (int i = 0; i < listLength; AReached = ++i) {
    const TGPUploadListItem &item = UploadList[size_t(i)];
    if (!UploadOverwrite && CsvContainsFileName(present, item.FileName, item.GalleryName)) {
      fSkipped.fetch_add(1);
      --AToUpload;
      ATasks.MarkSkipped(i);
      LogProgress(fSkipped.load(), listLength, FNumPhotosUpLoaded.load(), AToUpload, AWatch.elapsed(),
                  QStringLiteral("Skipping"), true, 9, QStringLiteral("UP01"));
      RaiseProgress((FNumPhotosUpLoaded.load() + fSkipped.load()) * 100.0 / listLength);
      continue;
    }
    // Everything the task needs is copied into p and the lambda. The task reads neither UploadList
    // nor the client's plain fields from its thread; it shares only the atomic counters, fStop and
    // the shared queue.
    TUpTaskParams p;
    p.FileName = item.FileName.trimmed();
    p.PhotoType = item.phototype;
    p.Url = UrlUpload;
    p.Token = FToken;
    p.GalleryId = item.GalleryID;
    p.Simulate = Simulate;
    p.TimeOut = FTimeOut;
    p.MaxAnswerBytes = MaxAnswerBytes;
    p.Cancel = &fStop; // the pool, and with it every task, ends before this object
    p.CaCertificates = CaCertificates;
    std::shared_ptr<TGPShared> shared = FShared;
    std::atomic<int> *uploaded = &FNumPhotosUpLoaded;
    std::atomic<int> *errors = &fUpTaskErrors;
    ++started;
    ATasks.Start(*FThreadpool, i, [p, shared, uploaded, errors]() { RunUpTask(p, shared, *uploaded, *errors); });
  }
  return started;
}

// Polls in 50 ms turns until every task has ended. While fStop is set, each turn cancels the open
// tasks, and since CancelOpen returns each index only once, every CANCEL line appears once. A
// progress line is logged only when the upload count changes. With the earlier example, the final
// line reads "9 / 10 Photos uploaded (3 skipped, 1 errors)".
bool TGPApi::WaitForUploads(TGPTaskSet &ATasks, int AToUpload, const QElapsedTimer &AWatch) {
  const int listLength = int(UploadList.size());
  const auto counts = [&]() {
    return QStringLiteral("%1 / %2 Photos uploaded (%3 skipped, %4 errors)")
        .arg(FNumPhotosUpLoaded.load() + fSkipped.load())
        .arg(listLength)
        .arg(fSkipped.load())
        .arg(fUpTaskErrors.load());
  };
  int lastUploaded = -1;
  for (;;) {
    WaitTurn(50);
    if (ATasks.AllEnded()) {
      // Runs the last posted error lines before the summary, so they are logged ahead of it.
      DrainPosted();
      QString waitError = ATasks.WaitError();
      // Running transfers end at the stop by themselves, maybe before the
      // wait has cancelled anything: the run was stopped all the same.
      if (waitError.isEmpty() && fStop.load()) waitError = QStringLiteral("EOperationCancelled: Operation cancelled");
      if (!waitError.isEmpty()) {
        LogMsg(waitError, false, 1, QStringLiteral("TUP1B"));
        if (fStop.load()) WaitTurn(250);
        LogMsg(QStringLiteral("Stopped, ") + counts() + QStringLiteral(" (%1).").arg(FormatElapsed(AWatch.elapsed())),
               true, 9);
        fStop.store(false);
        return false;
      }
      // Tasks count before they end, so the grace wait has nothing left to wait for.
      fStop.store(false);
      LogMsg(counts() + QStringLiteral(" (%1).").arg(FormatElapsed(AWatch.elapsed())), true, 9);
      RaiseProgress((FNumPhotosUpLoaded.load() + fSkipped.load()) * 100.0 / listLength);
      return FNumPhotosUpLoaded.load() == AToUpload;
    }
    if (fStop.load())
      for (int i : ATasks.CancelOpen()) LogMsg(QStringLiteral("CANCEL %1.").arg(i), false, 1);
    const int n = FNumPhotosUpLoaded.load();
    if (n != lastUploaded) {
      lastUploaded = n;
      LogProgress(n + fSkipped.load(), listLength, n, AToUpload, AWatch.elapsed(), QStringLiteral("Uploading"), true,
                  9);
    }
    RaiseProgress((n + fSkipped.load()) * 100.0 / listLength);
  }
}

// A non-JSON answer throws, quoting at most its first 200 bytes. Valid JSON without a top-level
// resource_id yields false.
bool GPUploadAccepted(const QByteArray &AAnswer, const QString &AFileName) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(AAnswer, &err);
  if (err.error != QJsonParseError::NoError)
    throw EConvertError(QStringLiteral("The upload answer for \"%1\" is not JSON: %2")
                            .arg(AFileName, QString::fromUtf8(AAnswer.left(200))));
  return doc.isObject() && doc.object().contains(QStringLiteral("resource_id"));
}
