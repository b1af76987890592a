// The job's metadata export and the photo download.

#include "Obj.GPApi.h"

#include "Obj.GPApiTasks.h"
#include "Obj.GPHttp.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"
#include "ToolClass.nStr.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QThread>
#include <QThreadPool>

#include <optional>

#include <zlib.h>

namespace {

// zlib's crc32 takes its length as uInt, so the buffer is fed in pieces of at most 1 GiB. A buffer
// of 2.5 GiB takes calls of 1, 1 and 0.5 GiB. An empty buffer returns the start value of crc32(0,
// Z_NULL, 0). Only the simulated download uses it, to compare the byte it wrote with the record's
// checksum.
quint32 Crc32Of(const QByteArray &AData) {
  uLong crc = crc32(0L, Z_NULL, 0);
  qsizetype pos = 0;
  while (pos < AData.size()) {
    const uInt chunk = uInt(qMin<qsizetype>(AData.size() - pos, 1 << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef *>(AData.constData() + pos), chunk);
    pos += chunk;
  }
  return quint32(crc);
}

// CRC-32 of a file, read in blocks; nullopt when it cannot be read.
std::optional<quint32> Crc32OfFile(const QString &AFileName) {
  QFile f(AFileName);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  // Reads blocks of 1 MiB, so a photo of up to MaxPhotoBytes never sits in memory whole. An empty
  // file skips the loop and returns the start value.
  uLong crc = crc32(0L, Z_NULL, 0);
  QByteArray buf;
  while (!f.atEnd()) {
    buf = f.read(1 << 20);
    // An empty read before the end counts as a failure only when the device reports an error;
    // otherwise the checksum so far is returned.
    if (buf.isEmpty()) return f.error() == QFileDevice::NoError ? std::optional<quint32>(quint32(crc)) : std::nullopt;
    crc = crc32(crc, reinterpret_cast<const Bytef *>(buf.constData()), uInt(buf.size()));
  }
  return quint32(crc);
}

void WriteFileAtomic(const QString &AFileName, const QByteArray &AData) {
  // QSaveFile writes to a temporary file and commit moves it onto AFileName. A failed open, a
  // short write or a failed commit leaves any earlier file untouched and raises EInOutError.
  QSaveFile f(AFileName);
  if (!TnFile::OpenSaveFile(f) || f.write(AData) != AData.size() || !f.commit())
    throw EInOutError(QStringLiteral("The photo \"%1\" could not be written: %2").arg(AFileName, f.errorString()));
}

} // namespace

QString TGPApi::MapCsvHeader(const QString &AHeader) {
  static const char *const kMap[][2] = {
      {"photo id", "photo_id"},
      {"Foto ID", "photo_id"},
      {"foto", "photo"},
      {"art", "type"},
      {"album", "album"},
      {"vorname", "firstname"},
      {"nachname", "lastname"},
      {"geschlecht", "gender"},
      {"geburtsdatum", "birthdate"},
      {"einrichtung", "institution"},
      {"bezeichner", "identifier"},
      {"gruppe", "group"},
      {"lehrer", "teacher"},
      {"g\xc3\xbcltig bis", "expires"},
      {"stra\xc3\x9f"
       "e",
       "street"},
      {"plz", "zip"},
      {"ort", "city"},
      {"staat", "state"},
      {"zugangscode", "access code"},
      {"barcode", "barcode"},
  };
  QString s = AHeader;
  // Each alias is replaced wherever it occurs in the whole header line, case-insensitively and in
  // table order, so "photo id" and "Foto ID" run before "foto". For example, the lower-cased
  // header "foto id,vorname,nachname" becomes "photo_id,firstname,lastname". The table holds UTF-8
  // bytes, hence fromUtf8.
  for (const auto &m : kMap) s.replace(QString::fromUtf8(m[0]), QString::fromUtf8(m[1]), Qt::CaseInsensitive);
  return s;
}

QString TGPApi::PhotoTargetFileName(const QString &AFolder, const QString &AFileName, const QString &APhotoId,
                                    bool ASaveAsPhotoID, int ARow) {
  // With ASaveAsPhotoID the name is the platform name's stem, an underscore, a short hash of the
  // photo id and the extension; otherwise the platform's name is kept as it is.
  const QString name = ASaveAsPhotoID ? TnPath::ExtractFileNameWithoutExt(AFileName) + u'_' +
                                            TnStr::HashShort32(APhotoId) + TnPath::ExtractFileExt(AFileName)
                                      : AFileName;
  // A platform name is a bare file name; anything that could climb out of
  // the target folder is refused.
  const bool escapes = AFileName.contains(u'/') || AFileName.contains(u'\\') ||
                       AFileName.contains(QLatin1String("..")) || name.isEmpty() || name == QLatin1String(".") ||
                       TnPath::IsRooted(name);
  // The separator and ".." tests look at the platform's raw name; the empty, "." and rooted tests
  // look at the final name. Any "..", as in "a..jpg", is refused, and the exception leaves
  // ReadGPPhotoRecord and the download task.
  if (escapes) {
    // A negative ARow leaves the row out of the message; download tasks count rows from 0.
    const QString where = ARow >= 0 ? QStringLiteral(" of CSV row %1").arg(ARow) : QString();
    throw EArgumentError(QStringLiteral("The photo file name \"%1\"%2 would lead out of the folder \"%3\"")
                             .arg(AFileName, where, AFolder));
  }
  return TnPath::Combine(AFolder, name);
}

// ---------------------------------------------------------------- metadata

bool TGPApi::GetCsv(bool Aforce) {
  // A call without Aforce is refused at once while another operation runs. A forced call skips
  // this check, BeginOperation and its own progress reports, leaving them to its caller.
  if (FOperationInProgress && !Aforce) {
    RaiseProgress(100);
    return false;
  }
  if (FCurrentJobID <= 0) {
    LogMsg(QStringLiteral("Error: No Job selected."), true, 9);
    if (!Aforce) RaiseProgress(100);
    return false;
  }
  // BeginOperation forgets an earlier Stop and the last error; the rollback then marks the client
  // busy until any return.
  if (!Aforce) BeginOperation();
  const QScopedValueRollback busy(FOperationInProgress, true);
  LogMsg(QStringLiteral("Loading Data ..."), true, 9);
  bool result = false;
  int attempts = 0;
  // Up to five attempts, each a fresh request; the loop ends at the first success.
  for (int k = 1; k <= 5 && !result; ++k) {
    attempts = k;
    try {
      if (!Aforce) RaiseProgress(10.0 * k);
      WaitTurn(100);
      frequestCompleted = false;
      frequestCompletedWithError = false;
      QElapsedTimer watch;
      watch.start();
      StartCsvRequest(k);
      int n = 0;
      // The answer arrives through CsvRequestCompleted, run on this thread by the hand-backs
      // served inside WaitTurn. The wait gives up after 360000 ms or at a stop. In simulation and
      // with GetCSVAsync off, StartCsvRequest normally completes before returning, so this loop
      // does not run.
      while (watch.elapsed() < 360000 && !frequestCompleted && !fStop.load()) {
        ++n;
        // Progress counts 10 per attempt plus a tenth per waiting slice: attempt 2 after 30 slices
        // of 250 ms shows 23.
        RaiseProgress(10.0 * k + n / 10.0);
        LogMsg(QStringLiteral("AsyncWait: cnt=%1 ms=%2").arg(n).arg(watch.elapsed()), false, 1, QStringLiteral("GCSV"));
        WaitTurn(250);
      }
      // Abandon is the background request's Cancel flag and marks the attempt as given up. The
      // next attempt is a new object, so a late answer of this one is ignored.
      if (!frequestCompleted && FCurrentCsvAttempt) FCurrentCsvAttempt->Abandon.store(true);
      result = frequestCompleted && !frequestCompletedWithError;
      // A failed answer is followed by a growing pause before the next attempt: 250 ms after the
      // first, 750 ms after the third.
      if (frequestCompleted && frequestCompletedWithError) WaitTurn(250 * k);
      if (!result) LogMsg(QStringLiteral("GetCSV loop (%1) (-).").arg(k), false, 1);
    } catch (const std::exception &e) {
      LogException(e, 1, QStringLiteral("GCSV"));
    }
    if (fStop.load()) {
      // A forced call leaves the stop and the flag to the operation around it.
      if (!Aforce) {
        fStop.store(false);
        RaiseProgress(100);
      }
      return result;
    }
  }
  // Dropping the current attempt makes CsvRequestCompleted ignore any hand-back still queued for
  // it.
  FCurrentCsvAttempt.reset();
  LogMsg(QStringLiteral("GetCSV finished (%1) %2")
             .arg(attempts)
             .arg(result ? QStringLiteral("(+).") : QStringLiteral("(-).")),
         false, 1);
  if (!Aforce) RaiseProgress(100);
  return result;
}

void TGPApi::StartCsvRequest(int AAttempt) {
  // Each attempt is a new object held by FCurrentCsvAttempt. CsvRequestCompleted compares by
  // pointer, so only the newest attempt's answer is taken.
  auto attempt = std::make_shared<TCsvAttempt>();
  attempt->Number = AAttempt;
  FCurrentCsvAttempt = attempt;
  Csv.SetDelimiter(u',');
  // The simulated answer sets the completion flag directly; it bypasses CsvRequestCompleted and so
  // the row exclusion.
  if (Simulate) {
    TGPHttp::ProcessingSleep(250);
    LoadCsvAnswer(SampleCsv());
    frequestCompleted = true;
    LogMsg(QStringLiteral("Data loaded (%1 entries). -+- TEST -+-").arg(Csv.Count()), true, 9);
    return;
  }
  try {
    attempt->Request =
        PrepareRequest(UrlApi, QStringLiteral("/v4/jobs/%1/export-metadata").arg(FCurrentJobID), "POST", true);
    attempt->Request.HasBody = true;
    // The export gets twice the usual limits: with the default FTimeOut of 30000 ms, that is 60000
    // ms both for stalls and in total.
    attempt->Request.TimeOutMs = 2 * FTimeOut;
    attempt->Request.DeadlineMs = 2 * FTimeOut;
    // An empty or scheme-less UrlApi gives an unusable URL; the exception is logged under GEA2 and
    // no request is made.
    if (!attempt->Request.Url.isValid() || attempt->Request.Url.scheme().isEmpty())
      throw EGPRequestError(QStringLiteral("The platform connection is not configured (URL \"%1\")")
                                .arg(attempt->Request.Url.toString()));
    if (!GetCSVAsync) {
      // A refused address is logged here. ExecuteAside then runs the request on the client's own
      // request thread, serving hand-backs while it waits and taking fStop as its cancel flag.
      if (const QString refused = TGPHttp::RefusedUrl(attempt->Request.Url); !refused.isEmpty())
        LogMsg(refused, true, 9);
      attempt->Result = TGPHttp::ExecuteAside(
          *FRequestThread, attempt->Request, [this] { DrainPosted(); }, &fStop);
      if (attempt->Result.TransportError) LogMsg(attempt->Result.ErrorText, false, 1, QStringLiteral("GEA1"));
      CsvRequestCompleted(attempt);
      return;
    }
    // The pooled task holds the shared state and the attempt, not this object. Everything it does
    // to the client is posted and runs on the calling thread when hand-backs are served.
    std::shared_ptr<TGPShared> shared = FShared;
    QThreadPool::globalInstance()->start([shared, attempt]() {
      shared->Post([n = attempt->Number](TGPApi &AApi) {
        AApi.LogMsg(QStringLiteral("CSV Async START (%1).").arg(n), false, 1, QStringLiteral("GEA"));
      });
      // The cancel flag is the attempt's own Abandon, not fStop, so GetCsv giving up on this
      // attempt is what cancels it.
      attempt->Request.Cancel = &attempt->Abandon;
      attempt->Result = TGPHttp::Execute(attempt->Request);
      if (attempt->Result.TransportError)
        shared->Post([text = attempt->Result.ErrorText](TGPApi &AApi) {
          AApi.LogMsg(QStringLiteral("ENetHTTPClientException: ") + text, false, 1, QStringLiteral("GEA1"));
        });
      shared->Post(
          [](TGPApi &AApi) { AApi.LogMsg(QStringLiteral("CSV Async STOP."), false, 1, QStringLiteral("GEA")); });
      shared->Post([attempt](TGPApi &AApi) { AApi.CsvRequestCompleted(attempt); });
    });
  } catch (const std::exception &e) {
    LogException(e, 1, QStringLiteral("GEA2"));
  }
}

void TGPApi::CsvRequestCompleted(const std::shared_ptr<TCsvAttempt> &AAttempt) {
  LogMsg(QStringLiteral("CSV Async finished."), false, 1, QStringLiteral("CAF"));
  // A late answer of an abandoned attempt must not touch a later one.
  if (AAttempt != FCurrentCsvAttempt) return;
  // A 401 ends the session before the failure is noted below.
  if (AAttempt->Result.Status == 401) TokenRefused();
  // On success, a failure while reading the body is logged, and the attempt still counts as
  // completed without error.
  if (AAttempt->Result.Status == 200 && !AAttempt->Result.TransportError) {
    try {
      LoadCsvAnswer(AAttempt->Result.Body);
      LogMsg(QStringLiteral("Data loaded (%1 entries).").arg(Csv.Count()), true, 9);
      DropExcludedRows();
    } catch (const std::exception &e) {
      LogException(e, 1, QStringLiteral("CAF"));
    }
    frequestCompletedWithError = false;
  } else {
    const TGPHttpResult &r = AAttempt->Result;
    if (r.TransportError)
      NoteError(r.Kind, r.ErrorText);
    else
      NoteError(r.Status == 401 ? TGPErrorKind::Unauthorized : TGPErrorKind::Status,
                QString::number(r.Status) + u' ' + r.StatusText);
    frequestCompletedWithError = true;
  }
  // Set last, after the error flag, because GetCsv reads the error flag once it sees completion.
  frequestCompleted = true;
}

void TGPApi::LoadCsvAnswer(const QByteArray &ABody) {
  QString text = QString::fromUtf8(ABody);
  // A UTF-8 byte order mark would otherwise become part of the first header name and keep it from
  // matching.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  Csv.SetDelimiter(u',');
  Csv.LoadFromString(text);
  Csv.DequoteHeader(u'"');
  // Header names are lower-cased before mapping, so the lookups of "photo" and "photo_id" work
  // whatever case the export uses.
  Csv.SetHeader(MapCsvHeader(Csv.Header().toLower()));
}

void TGPApi::DropExcludedRows() {
  const int before = Csv.Count();
  // The suffix is matched against the photo's name without extension; the setters store suffixes
  // upper-cased and trimmed. With "_B", "img_12_b.jpg" becomes "IMG_12_B" and its row is dropped;
  // an empty suffix drops nothing.
  Csv.DeleteWhere([this](int AIndex) {
    const QString photo = TnPath::ExtractFileNameWithoutExt(Csv.GetValueStr(AIndex, QStringLiteral("photo")).toUpper());
    for (const QString &suffix : {FCSVExcludeSuffix1, FCSVExcludeSuffix2})
      if (!suffix.isEmpty() && photo.endsWith(suffix, Qt::CaseInsensitive)) return true;
    return false;
  });
  const int dropped = before - Csv.Count();
  if (dropped > 0)
    LogMsg(QStringLiteral("CSV: New Count %1 - %2 files excluded (\"%3\" / \"%4\").")
               .arg(Csv.Count())
               .arg(dropped)
               .arg(FCSVExcludeSuffix1, FCSVExcludeSuffix2),
           false, 9);
}

// ---------------------------------------------------------------- photo records

std::optional<TGPPhotoRecord> ReadGPPhotoRecord(const QByteArray &ABody, const QString &AFolder,
                                                const QString &APhotoId, bool ASaveAsPhotoID, int ARow,
                                                const std::function<void(const QString &AFileName)> &AOnNoCrc) {
  // Text that is not JSON gives nullopt, which the task treats like a missing record. A JSON
  // answer without "file_name" or "url.original" as strings raises EConvertError instead.
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(ABody, &err);
  if (err.error != QJsonParseError::NoError || doc.isNull()) return std::nullopt;
  const QJsonValue record = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());

  TGPPhotoRecord out;
  const QJsonValue nameValue = TGPJsonList::ValueAtPath(record, QStringLiteral("file_name"));
  if (!nameValue.isString())
    throw EConvertError(QStringLiteral("The photo record of \"%1\" has no \"file_name\"").arg(APhotoId));
  out.FileName = TGPApi::PhotoTargetFileName(AFolder, nameValue.toString(), APhotoId, ASaveAsPhotoID, ARow);

  const QString crcText = TGPJsonList::ValueAtPath(record, QStringLiteral("file_crc")).toString().trimmed();
  // The checksum is a hex string: "1a2b3c4d" gives 0x1A2B3C4D with CrcOk true, and text that is
  // not hex gives 0 with CrcOk false. An empty value leaves Expected 0 and CrcOk at the record's
  // default.
  out.Expected = crcText.isEmpty() ? 0 : crcText.toUInt(&out.CrcOk, 16);
  // AOnNoCrc learns the target file of each photo whose checksum could not be read.
  if (!out.CrcOk && AOnNoCrc) AOnNoCrc(out.FileName);

  // The dotted path reads "original" inside the record's "url" object.
  const QJsonValue urlValue = TGPJsonList::ValueAtPath(record, QStringLiteral("url.original"));
  if (!urlValue.isString())
    throw EConvertError(QStringLiteral("The photo record of \"%1\" has no \"url.original\"").arg(APhotoId));
  out.Url = urlValue.toString();
  return out;
}

// ---------------------------------------------------------------- photos

namespace {

// What a download task needs, copied when the task is made so that it never
// reads settings the calling thread may change.
struct TDownTaskParams {
  int Row = 0;
  QString Folder;
  QString PhotoId;
  QString UrlApi;
  QString Token;
  bool Simulate = false;
  QByteArray SimulatedRecord;
  bool PhotoCRCCheck = true;
  bool SaveAsPhotoID = false;
  bool DownloadOverwrite = true;
  int TimeOut = 30000;
  qint64 MaxAnswerBytes = 0;
  qint64 MaxPhotoBytes = 0;
  // Points at the client's fStop, so a Stop reaches every task's requests; everything else in the
  // struct is a copy.
  const std::atomic<bool> *Cancel = nullptr;
  QList<QSslCertificate> CaCertificates;
};

// How a task reports: log lines and its checksum flag go to the calling
// thread, the counters are shared atomics.
struct TDownTaskSink {
  std::function<void(const QString &AText, const QString &ACode)> Log;
  std::function<void(bool AMatch)> SetFlag;
  // The platform refused the token: the session has ended.
  std::function<void()> TokenRefused;
  // Done and Skipped point at the client's atomics, which tasks increment directly; Log, SetFlag
  // and TokenRefused post work back to the calling thread.
  std::atomic<int> *Done = nullptr;
  std::atomic<int> *Skipped = nullptr;
};

// The photo's record; nullopt when the platform gave none (the photo stays
// uncounted for a later pass).
std::optional<QByteArray> FetchPhotoRecord(const TDownTaskParams &p, const TDownTaskSink &ASink) {
  // In simulation the record built on the calling thread is returned without a request.
  if (p.Simulate) return p.SimulatedRecord;
  TGPHttpRequest req;
  // The photo id is percent-encoded, so an id "a b" is asked for as "/v4/photos/a%20b".
  req.Url = QUrl(p.UrlApi + QStringLiteral("/v4/photos/") + QString::fromLatin1(QUrl::toPercentEncoding(p.PhotoId)));
  req.SetHeader("Accept", "application/json");
  req.SetHeader("Content-Type", "application/json");
  req.SetTaskLimits(p.Token, p.TimeOut, p.MaxAnswerBytes, p.Cancel, p.CaCertificates);
  const TGPHttpResult r = TGPHttp::Execute(req);
  if (r.TransportError) {
    // A record that broke off is no record: the photo stays uncounted.
    ASink.Log(QStringLiteral("exec: %1 %2: %3").arg(p.Row).arg(r.ErrorClass, r.ErrorText), QStringLiteral("DTC"));
    return std::nullopt;
  }
  // Any status but 200 leaves the photo uncounted; a 401 also ends the session on the calling
  // thread.
  if (r.Status != 200) {
    ASink.Log(QStringLiteral("DTask Status: %1: %2").arg(p.Row).arg(r.Status), QStringLiteral("DTC"));
    if (r.Status == 401) ASink.TokenRefused();
    return std::nullopt;
  }
  return r.Body;
}

std::optional<TGPPhotoRecord> ParsePhotoRecord(const QByteArray &ABody, const TDownTaskParams &p,
                                               const TDownTaskSink &ASink) {
  return ReadGPPhotoRecord(ABody, p.Folder, p.PhotoId, p.SaveAsPhotoID, p.Row, [&](const QString &AFileName) {
    ASink.Log(QStringLiteral("CRC empty: %1 - %2 ").arg(p.Row).arg(TnPath::ExtractFileName(AFileName)), QString());
  });
}

struct TExistingFile {
  bool Skip = false;    // the file on disk is the photo: no transfer
  bool Matches = false; // it matches a real checksum: never replace it by a worse one
};

TExistingFile CheckExistingFile(const TGPPhotoRecord &ARecord, const TDownTaskParams &p, const TDownTaskSink &ASink) {
  TExistingFile out;
  // Without overwrite, an existing file whose checksum equals the expected one is kept and
  // skipped; an unreadable file counts as checksum 0. Matches also needs a checksum the record
  // really gave.
  if (!p.DownloadOverwrite) {
    quint32 computed = 0;
    if (TnFile::FileExists(ARecord.FileName)) {
      if (const auto c = Crc32OfFile(ARecord.FileName)) computed = *c;
      out.Matches = ARecord.CrcOk && computed == ARecord.Expected;
      out.Skip = computed == ARecord.Expected;
    }
    // The log line shows both checksums as signed 32-bit numbers.
    ASink.Log(QStringLiteral("%1 %2 %3 %4")
                  .arg(out.Skip ? QStringLiteral("skip") : QStringLiteral("overwrite"), ARecord.FileName)
                  .arg(qint32(ARecord.Expected))
                  .arg(qint32(computed)),
              QString());
  } else if (TnFile::FileExists(ARecord.FileName)) {
    // With overwrite the photo is always fetched again; Matches only keeps a good file from being
    // replaced by a transfer that does not match.
    const auto c = Crc32OfFile(ARecord.FileName);
    out.Matches = ARecord.CrcOk && c && *c == ARecord.Expected;
  }
  return out;
}

// Streams the photo into AFile (a temporary file beside its target) and
// takes its checksum as the bytes pass; nullopt when the transfer failed.
std::optional<quint32> TransferPhoto(const TGPPhotoRecord &ARecord, const TDownTaskParams &p,
                                     const TDownTaskSink &ASink, QSaveFile &AFile) {
  TGPHttpRequest get;
  get.Url = QUrl(ARecord.Url);
  // A stall limit, not a deadline: a large photo on a slow line takes its time.
  get.TimeOutMs = p.TimeOut;
  get.MaxAnswerBytes = p.MaxPhotoBytes;
  get.Cancel = p.Cancel;
  get.CaCertificates = p.CaCertificates;
  // The address is the platform's file store, which may send the photo on
  // to another https address (never with a token).
  get.Redirects = TGPHttpRequest::TRedirects::HttpsElsewhere;
  // The checksum grows piece by piece as the body arrives, so the file is never read back. The
  // sink reports a short write by returning false.
  uLong crc = crc32(0L, Z_NULL, 0);
  get.BodySink = [&AFile, &crc](QByteArrayView APiece) {
    crc = crc32(crc, reinterpret_cast<const Bytef *>(APiece.data()), uInt(APiece.size()));
    return AFile.write(APiece.data(), APiece.size()) == APiece.size();
  };
  const TGPHttpResult r = TGPHttp::Execute(get);
  // Any 2xx status counts as a transfer. Anything else, or a transport error, gives nullopt, and
  // RunDownTask then discards the temporary file.
  if (r.TransportError || r.Status < 200 || r.Status > 299) {
    ASink.Log(r.TransportError ? QStringLiteral("%1: %2").arg(r.ErrorClass, r.ErrorText)
                               : QStringLiteral("Transfer status %1 for row %2").arg(r.Status).arg(p.Row),
              QStringLiteral("DTC2"));
    return std::nullopt;
  }
  return quint32(crc);
}

void RunSimulatedDownload(const TGPPhotoRecord &ARecord, const TDownTaskParams &p, const TDownTaskSink &ASink) {
  // Sleeps 250 to 749 ms and writes one byte as "DLTST" plus the photo id in the folder, not under
  // the record's file name. It then flags whether that byte's checksum equals the sample record's.
  QThread::msleep(250 + QRandomGenerator::global()->bounded(500));
  const QByteArray data(1, 'x');
  WriteFileAtomic(TnPath::Combine(p.Folder, QStringLiteral("DLTST") + p.PhotoId + QStringLiteral(".jpg")), data);
  ASink.Done->fetch_add(1);
  ASink.SetFlag(Crc32Of(data) == ARecord.Expected);
}

void RunDownTask(const TDownTaskParams &p, const TDownTaskSink &ASink) {
  // Each step that yields nothing ends the task without counting the photo, so the next pass
  // retries it; exceptions leave the task.
  const std::optional<QByteArray> body = FetchPhotoRecord(p, ASink);
  if (!body) return;
  const std::optional<TGPPhotoRecord> record = ParsePhotoRecord(*body, p, ASink);
  if (!record) return;
  const TExistingFile existing = CheckExistingFile(*record, p, ASink);
  // A skipped file counts both as downloaded and as skipped, with a good checksum flag.
  if (existing.Skip) {
    ASink.Done->fetch_add(1);
    ASink.Skipped->fetch_add(1);
    ASink.SetFlag(true);
    return;
  }
  if (p.Simulate) return RunSimulatedDownload(*record, p, ASink);
  // No pauses around the file work: the pool's eight threads already bound
  // the transfers, and fixed pauses only lengthen a large import.
  QSaveFile file(record->FileName);
  if (!TnFile::OpenSaveFile(file))
    throw EInOutError(
        QStringLiteral("The photo \"%1\" could not be written: %2").arg(record->FileName, file.errorString()));
  const std::optional<quint32> crc = TransferPhoto(*record, p, ASink, file);
  const bool match = crc && *crc == record->Expected;
  // A failed transfer writes nothing, and a good file is never replaced by
  // one that does not match.
  if (crc && (match || !existing.Matches)) {
    if (!file.commit())
      throw EInOutError(
          QStringLiteral("The photo \"%1\" could not be written: %2").arg(record->FileName, file.errorString()));
  } else {
    file.cancelWriting();
  }
  // With PhotoCRCCheck, a mismatch stays uncounted and is retried next pass. Without it the photo
  // counts, but its flag is 0, so FinishDownload still reports it.
  if (crc && (match || !p.PhotoCRCCheck)) {
    ASink.Done->fetch_add(1);
    ASink.SetFlag(match);
  }
}

} // namespace

bool TGPApi::TASK_GetPhotos(const QString &Apath, int ACompleteDownloadLoopTries) {
  // Unlike GetCsv it has no forced mode and does not call BeginOperation; it clears fStop itself
  // below.
  if (FOperationInProgress) return false;
  const QScopedValueRollback busy(FOperationInProgress, true);
  if (FCurrentJobID <= 0) {
    LogMsg(QStringLiteral("Error: No Job selected."), true, 9);
    return false;
  }
  if (Csv.Count() == 0) {
    LogMsg(QStringLiteral("No Photo-IDs loaded, please load CSV first."), true, 9);
    return false;
  }
  LogMsg(QStringLiteral("Downloading ..."), true, 9);
  fStop.store(false);
  // size is at least 1 here, which the progress divisions rely on.
  const int size = Csv.Count();
  QElapsedTimer watch;
  watch.start();
  const QString folder = TnPath::IncludeTrailingPathDelimiter(Apath);
  std::shared_ptr<TGPTaskSet> tasks;

  // Every pass starts a task for every row again, including photos an earlier pass fetched; with
  // DownloadOverwrite off those are found on disk and skipped. For example, 100 rows with 97 done
  // after pass 1 run a second pass of 100 tasks.
  for (int pass = 1; pass <= ACompleteDownloadLoopTries; ++pass) {
    LogMsg(QStringLiteral("Download Loop %1 (%2).").arg(pass).arg(ACompleteDownloadLoopTries), false, 1);
    FNumPhotosDownLoaded.store(0);
    fSkipped.store(0);
    if (pass == 1) {
      TnFile::ForceDirectories(folder);
      // FCrcs gets one flag per row on the first pass and is cleared each pass, so FinishDownload
      // judges the last pass alone.
      FCrcs.assign(size_t(size), 0);
    } else {
      // Cancels whatever the previous set still holds open before the new set replaces it.
      if (tasks) tasks->CancelOpen();
      WaitTurn(25);
    }
    std::fill(FCrcs.begin(), FCrcs.end(), 0);
    tasks = std::make_shared<TGPTaskSet>(size);
    StartDownloadTasks(*tasks, folder);
    // A failed or stopped pass ends the whole download with false, clearing the stop for the next
    // operation.
    if (!WaitForDownloadPass(*tasks, size, watch)) {
      fStop.store(false);
      return false;
    }
    // Tasks hand their counts back before they end, so nothing is late here.
    if (FNumPhotosDownLoaded.load() >= size) break;
    if (pass < ACompleteDownloadLoopTries) {
      LogMsg(QStringLiteral("%1 / %2 Photos (%3 skipped): Incomplete, retry # %4  (%5) ")
                 .arg(FNumPhotosDownLoaded.load())
                 .arg(size)
                 .arg(fSkipped.load())
                 .arg(pass)
                 .arg(FormatElapsed(watch.elapsed())),
             true, 9);
      WaitTurn(100);
    }
  }
  fStop.store(false);
  return FinishDownload(size, watch.elapsed());
}

void TGPApi::StartDownloadTasks(TGPTaskSet &ATasks, const QString &AFolder) {
  const int size = ATasks.Count();
  int row = 0;
  try {
    for (; row < size; ++row) {
      // Each task gets its own copy of the settings as they are now, so a change during the run
      // reaches only the next run.
      TDownTaskParams p;
      p.Row = row;
      p.Folder = AFolder;
      p.PhotoId = Csv.GetValueStr(row, QStringLiteral("photo_id"));
      p.UrlApi = UrlApi;
      p.Token = FToken;
      p.Simulate = Simulate;
      if (Simulate) p.SimulatedRecord = SamplePhotoRecord(p.PhotoId);
      p.PhotoCRCCheck = PhotoCRCCheck;
      p.SaveAsPhotoID = SaveAsPhotoID;
      p.DownloadOverwrite = DownloadOverwrite;
      p.TimeOut = FTimeOut;
      p.MaxAnswerBytes = MaxAnswerBytes;
      p.MaxPhotoBytes = MaxPhotoBytes;
      p.Cancel = &fStop; // the pool, and with it every task, ends before this object
      p.CaCertificates = CaCertificates;
      std::shared_ptr<TGPShared> shared = FShared;
      TDownTaskSink sink;
      sink.Log = [shared](const QString &AText, const QString &ACode) {
        shared->Post([AText, ACode](TGPApi &AApi) { AApi.LogMsg(AText, false, 1, ACode); });
      };
      // The bound check covers a hand-back that arrives after a later run resized FCrcs.
      sink.SetFlag = [shared, row](bool AValue) {
        shared->Post([row, AValue](TGPApi &AApi) {
          if (size_t(row) < AApi.FCrcs.size()) AApi.FCrcs[size_t(row)] = AValue ? 1 : 0;
        });
      };
      sink.TokenRefused = [shared] { shared->Post([](TGPApi &AApi) { AApi.TokenRefused(); }); };
      sink.Done = &FNumPhotosDownLoaded;
      sink.Skipped = &fSkipped;
      // The task holds copies of p and sink; the sink holds the shared state, never this object.
      ATasks.Start(*FThreadpool, row, [p, sink]() { RunDownTask(p, sink); });
    }
  } catch (const std::exception &e) {
    // A failure while preparing a row logs TGP1 and marks that row and every later one as not
    // started; the rows before it keep running.
    LogException(e, 1, QStringLiteral("TGP1"));
    for (int rest = row; rest < size; ++rest) ATasks.MarkNotStarted(rest);
  }
}

bool TGPApi::WaitForDownloadPass(TGPTaskSet &ATasks, int ASize, const QElapsedTimer &AWatch) {
  int lastDone = -1;
  // Polls in 50 ms slices; the hand-backs served in each slice apply the tasks' flags and log
  // lines.
  while (!ATasks.AllEnded()) {
    WaitTurn(50);
    // On a stop, each task the set still holds open is cancelled and its index logged.
    if (fStop.load())
      for (int i : ATasks.CancelOpen()) LogMsg(QStringLiteral("CANCEL %1.").arg(i), false, 1);
    const int n = FNumPhotosDownLoaded.load();
    // A progress line is written only when the count has changed.
    if (n != lastDone) {
      lastDone = n;
      const int sk = fSkipped.load();
      // The shown time drops 20 ms per skipped photo, and the rate counts only transferred photos.
      // At 50 done with 10 skipped after 60000 ms, it reports 40 of 90 in 59800 ms.
      LogProgress(n, ASize, n - sk, ASize - sk, AWatch.elapsed() - 20 * sk, QStringLiteral("Downloading"), true, 9);
    }
    RaiseProgress(n * 100.0 / ASize);
  }
  // The last hand-backs are applied here so that FinishDownload reads complete flags.
  DrainPosted();
  QString waitError = ATasks.WaitError();
  // Running transfers end at the stop by themselves, maybe before the wait
  // has cancelled anything: the pass was stopped all the same.
  if (waitError.isEmpty() && fStop.load()) waitError = QStringLiteral("EOperationCancelled: Operation cancelled");
  if (waitError.isEmpty()) return true;
  LogMsg(waitError, false, 1, QStringLiteral("TGP2"));
  return false;
}

bool TGPApi::FinishDownload(int ASize, qint64 AElapsedMs) {
  // Every row whose flag is 0 fails the download, whether its checksum differed or it was never
  // counted.
  bool result = true;
  for (size_t i = 0; i < FCrcs.size(); ++i)
    if (!FCrcs[i]) {
      result = false;
      LogMsg(QStringLiteral("CRC false: %1").arg(i), false, 1);
    }
  LogMsg(QStringLiteral("%1 / %2 Photos (%3 skipped)  (%4, %5")
             .arg(FNumPhotosDownLoaded.load())
             .arg(ASize)
             .arg(fSkipped.load())
             .arg(FormatElapsed(AElapsedMs), result ? QStringLiteral("CRC OK).") : QStringLiteral("Error).")),
         true, 9);
  // For example, 95 of 100 photos leave the progress at 95.
  RaiseProgress(FNumPhotosDownLoaded.load() * 100.0 / ASize);
  return result;
}
