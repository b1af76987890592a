#pragma once
// A stand-in for the photo platform: real HTTP (or HTTPS with the test
// certificate) on 127.0.0.1, served from a thread of its own so that a client
// blocking the test's thread is still answered. It keeps jobs, albums and
// photos, records every request and upload, and injects faults on request.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class TFakePlatformThread;

class TFakePlatform {
public:
  struct TJob {
    qint64 Id = 0;
    QString Name;
    QString InternalName;
    QString Created; // empty: the member is left out
  };
  struct TAlbum {
    qint64 Id = 0;
    qint64 JobId = 0;
    QString Name;
  };
  struct TPhoto {
    QString Id;
    qint64 JobId = 0;
    QString FileName;
    QString Album;
    QString Type = QStringLiteral("individual");
    QString Firstname;
    QString Lastname;
    QString AccessCode;
    QByteArray Data;     // served unless FilePath is set
    QString FilePath;    // served from disk (large benchmark sets)
    quint32 Crc = 0;     // of the content; computed by AddPhoto when Data is given
    std::optional<QString> CrcText; // overrides the record's "file_crc"
  };
  struct TRequest {
    QByteArray Method;
    QString Path; // with the query
    QByteArray Authorization;
    QByteArray ContentType;
    QByteArray UserAgent;
    QByteArray Body; // the first 64 KiB
    int Connection = 0; // the connection it came on, numbered from 1 as accepted
  };
  struct TUpload {
    QString Type;
    QString GalleryId;
    QString FileName;
    QByteArray Data;   // files up to 1 MiB
    qint64 Size = 0;   // of every file
    quint32 Crc = 0;   // CRC-32 of every file
  };
    // Overlong: the whole body under a length beyond it, then the close.
  enum class TFaultKind { Status, Drop, Truncate, Delay, Overlong };
  struct TFault {
    QString PathContains;
    int Times = 1;
    TFaultKind Kind = TFaultKind::Status;
    int Status = 500;
    int DelayMs = 0;
  };

  // Answers of a broken or hostile server, for requests whose path contains
  // PathContains (checked before the faults above).
  enum class THostileKind {
    EndlessChunkedBody, // chunks for as long as the client reads
    EndlessHeaders,     // header lines for as long as the client reads
    EndlessInterim,     // "100 Continue" answers for as long as the client reads
    EndlessTrailers,    // a last chunk, then trailer lines without end
    SlowDrip,           // a sound answer, one byte every 50 ms
    Stall,              // the head and a few bytes, then nothing on an open connection
    LongerThanSent,     // a length beyond the bytes sent, then the connection closes
    ShorterThanSent,    // a length short of the bytes sent
    ChunkSizeOverflow,  // a chunk size near the 64-bit limit
    LargeToClose,       // a body of 4000 bytes without a length, with the head, then the close
    Redirect,           // 307 to RedirectTo
  };
  struct THostile {
    QString PathContains;
    THostileKind Kind = THostileKind::Stall;
    QString RedirectTo;
    int Times = 1;
  };
  void AddHostile(const THostile &AHostile);
  // Bytes the hostile answers have sent so far.
  qint64 HostileBytesSent() const { return FHostileBytes.load(); }

  // ACertName: another certificate of the test data ("NAME-cert.pem" and
  // "NAME-key.pem") instead of the one for 127.0.0.1 and localhost.
  explicit TFakePlatform(bool ATls = false, const QString &ACertName = QString());
  ~TFakePlatform();
  TFakePlatform(const TFakePlatform &) = delete;
  TFakePlatform &operator=(const TFakePlatform &) = delete;

  // Listens on an ephemeral port of 127.0.0.1; false when that failed.
  bool Start(quint16 APort = 0);
  quint16 Port() const { return FPort; }
  QString BaseUrl() const;
  QString UrlAuth() const { return BaseUrl() + QStringLiteral("/auth"); }
  QString UrlApi() const { return BaseUrl(); }
  QString UrlUpload() const { return BaseUrl() + QStringLiteral("/upload"); }
  // The certificate the HTTPS server presents (trusted by no one but the tests).
  static QString CertificatePath();
  static QString KeyPath();
  static QString DataFile(const QString &AName);

  // --- configuration ---
  QString User = QStringLiteral("photographer");
  QString Password = QStringLiteral("s3cret-Pass");
  QString ClientId = QStringLiteral("client123");
  QString ClientSecret = QStringLiteral("0123456789abcdef0123456789abcdef");
  QString Token = QStringLiteral("tok-9f8e7d6c5b4a3210");

  void AddJob(const TJob &AJob);
  void AddAlbum(const TAlbum &AAlbum);
  // Adds the album of the photo when the job has none of that name.
  void AddPhoto(const TPhoto &APhoto);
  void SetGermanHeaders(bool AValue);
  // The metadata export answers "not ready" (202) to the first AAttempts - 1 requests.
  void SetMetadataReadyAfter(int AAttempts);
  void AddFault(const TFault &AFault);
  // Drops the faults not used up yet.
  void ClearFaults();
  // Every (100 / APercent)-th photo (by insertion order) answers the first
  // request for its record or its file with status 503.
  void SetFailFirstPercent(int APercent);
  // Closes every connection after its answer without announcing it, as a
  // server ending idle kept-alive connections does.
  void SetCloseAfterAnswer(bool AValue);
  // Sends answers in chunks of a few bytes instead of with a length.
  void SetChunkedAnswers(bool AValue);
  // Writes every answer in two pieces a moment apart, cut one byte further
  // on each time, so that the client meets every cut between two reads.
  void SetSplitAnswers(bool AValue);
  // Closes kept-alive connections at random (APercent of the chances): right
  // after an answer, or when the next request arrives, which is then never
  // handled (no answer byte goes out). Repeatable for one seed.
  void SetRandomClosePercent(int APercent, quint32 ASeed = 1);
  int RandomCloses() const;
  int SplitsMade() const;

  // --- records ---
  QList<TRequest> Requests() const;
  int CountRequests(const QByteArray &AMethod, const QString &APathContains) const;
  QList<TUpload> Uploads() const;
  QList<TAlbum> Albums() const;
  QByteArray MetadataCsv(qint64 AJobId) const;

private:
  friend class TFakePlatformThread;
  struct TAnswer {
    int Status = 200;
    QByteArray ContentType = "application/json";
    QByteArray Body;
    QString BodyFile;
    TFaultKind Fault = TFaultKind::Status;
    bool Faulted = false;
    int DelayMs = 0;
    bool CloseAfter = false;
    bool Chunked = false;
    std::optional<THostile> Hostile;
  };
  TAnswer Handle(const QByteArray &AMethod, const QString &APath, const QMap<QByteArray, QByteArray> &AHeaders,
                 QByteArrayView ABody, int AConnection);
  TAnswer Answer(const QByteArray &AMethod, const QString &APath, const QMap<QByteArray, QByteArray> &AHeaders,
                 QByteArrayView ABody); // under the lock
  TAnswer Route(const QByteArray &AMethod, const QString &APath, const QMap<QByteArray, QByteArray> &AHeaders,
                QByteArrayView ABody);
  bool TakeFirstFailure(const QString &AKey);
  qsizetype NextSplit(qsizetype ASize); // 0: send whole
  bool TakeRandomClose();

  bool FTls;
  QString FCertName;
  quint16 FPort = 0;
  std::unique_ptr<TFakePlatformThread> FThread;

  mutable QMutex FMutex;
  QList<TJob> FJobs;
  QList<TAlbum> FAlbums;
  QList<TPhoto> FPhotos;
  bool FGerman = false;
  int FMetadataReadyAfter = 1;
  QMap<qint64, int> FMetadataAttempts;
  QList<TFault> FFaults;
  QList<THostile> FHostiles;
  std::atomic<qint64> FHostileBytes{0};
  int FFailFirstPercent = 0;
  bool FCloseAfterAnswer = false;
  bool FChunked = false;
  bool FSplitAnswers = false;
  qint64 FSplitsMade = 0;
  int FRandomClosePercent = 0;
  int FRandomCloses = 0;
  QRandomGenerator FRandom;
  QMap<QString, bool> FFailedOnce;
  QList<TRequest> FRequests;
  QList<TUpload> FUploads;
  qint64 FNextId = 9000001;
};
