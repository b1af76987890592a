// Album lookup and creation, and the upload of rendered images.

#include "Obj.GPHttpConnection.h"
#include "PlatformTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QRegularExpression>
#include <QSet>

class GPApiUpload : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_TRUE(Login());
    AddJobWithPhotos(0);
    Api.SetCurrentJobID(77);
  }

  QString MakeFile(const QString &AName, int AIndex) {
    const QString f = Dir.filePath(AName);
    testsupport::WriteFileBytes(f, PhotoBytes(AIndex));
    return f;
  }

  // A photo the platform already holds in AAlbum.
  void AddPlatformPhoto(const QString &AFileName, const QString &AAlbum) {
    TFakePlatform::TPhoto p;
    p.Id = QStringLiteral("old-") + AFileName;
    p.JobId = 77;
    p.FileName = AFileName;
    p.Album = AAlbum;
    p.Data = "old";
    Fake.AddPhoto(p);
  }
};

TEST_F(GPApiUpload, AlbumsFoundOrCreatedOnce) {
  Fake.AddAlbum({501, 77, QStringLiteral("Class 1A")});
  ASSERT_TRUE(Api.GetGalleries(false));
  ASSERT_TRUE(Api.SecureGallery(QStringLiteral(" Class 1A "), false));
  EXPECT_EQ(Api.CurrentGalleryId(), 501);
  EXPECT_TRUE(Api.Log.last().endsWith(QStringLiteral("Using existing Album \"Class 1A\" (ID = 501).")));
  EXPECT_EQ(Fake.CountRequests("POST", QStringLiteral("/galleries")), 0);

  // Names are compared exactly: "class 1a" is another album.
  qint64 first = 0;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(Api.SecureGallery(QStringLiteral("class 1a"), false));
    if (i == 0) first = Api.CurrentGalleryId();
    EXPECT_EQ(Api.CurrentGalleryId(), first);
  }
  EXPECT_NE(first, 501);
  EXPECT_EQ(Fake.CountRequests("POST", QStringLiteral("/v4/jobs/77/galleries")), 1);
  const auto posts = Fake.Requests();
  QByteArray body;
  for (const auto &r : posts)
    if (r.Method == "POST" && r.Path.endsWith(QStringLiteral("/galleries"))) body = r.Body;
  EXPECT_EQ(body, QByteArray(R"j({"name":"class 1a","description":"(Zelbo)","job_id":77})j"));
  EXPECT_EQ(Api.galleries.Count(), 2);
  EXPECT_EQ(Api.galleries.GetPhotoCount(1), 0);

  // A refused creation: false and the id -1.
  Fake.AddFault({QStringLiteral("/galleries"), 1, TFakePlatform::TFaultKind::Status, 500});
  EXPECT_FALSE(Api.SecureGallery(QStringLiteral("Class 9"), false));
  EXPECT_EQ(Api.CurrentGalleryId(), -1);
  EXPECT_FALSE(Api.OperationInProgress());
}

TEST_F(GPApiUpload, CsvContainsFileNameIgnoresCaseAndFolder) {
  AddPlatformPhoto(QStringLiteral("Card_1.JPG"), QStringLiteral("Class 1A"));
  EXPECT_FALSE(Api.CsvContainsFileName(QStringLiteral("/x/card_1.jpg"), QString())) << "no CSV loaded";
  ASSERT_TRUE(Api.GetCsv(false));
  struct {
    const char *File;
    const char *Album;
    bool Result;
  } cases[] = {{"/x/card_1.jpg", "CLASS 1a", true}, {"card_1.jpg", "", true}, {"/x/card_1.jpg", "Class 1B", false},
               {"/x/card_2.jpg", "Class 1A", false}};
  for (const auto &c : cases)
    EXPECT_EQ(Api.CsvContainsFileName(QString::fromLatin1(c.File), QString::fromLatin1(c.Album)), c.Result) << c.File;
}

TEST_F(GPApiUpload, TwoAlbumsWithFilesAlreadyOnThePlatform) {
  AddPlatformPhoto(QStringLiteral("a_1.jpg"), QStringLiteral("Class 1A"));
  AddPlatformPhoto(QStringLiteral("b_2.jpg"), QStringLiteral("Class 1A")); // same name, other album below
  const auto albumsBefore = Fake.Albums();
  ASSERT_EQ(albumsBefore.size(), 1);
  ASSERT_TRUE(Api.GetGalleries(false)); // as the export does first

  struct {
    const char *Name;
    const char *Album;
    const char *Type;
  } items[] = {{"a_1.jpg", "Class 1A", "group"}, {"a_2.jpg", "Class 1A", "individual"},
               {"b_1.jpg", "Team B", ""},        {"b_2.jpg", "Team B", "individual"},
               {"A_1.JPG", "class 1a", "group"}};
  for (int i = 0; i < 5; ++i)
    Api.UploadList.push_back({QString::fromLatin1(items[i].Album), 0, MakeFile(QString::fromLatin1(items[i].Name), i),
                              QString::fromLatin1(items[i].Type)});
  Api.UploadList[4].FileName = Api.UploadList[0].FileName; // the same file listed twice

  ASSERT_TRUE(Api.TASK_UploadPhotos());
  EXPECT_EQ(Api.NumPhotosUpLoaded(), 3);
  EXPECT_EQ(Api.NumSkipped(), 2);
  EXPECT_EQ(Api.NumUploadErrors(), 0);
  EXPECT_TRUE(Api.Log.last().contains(QStringLiteral("5 / 5 Photos uploaded (2 skipped, 0 errors) (")));
  EXPECT_EQ(LogAllCount(QStringLiteral("[UP01]: Skipping")), 2);

  // "Team B" was created once; "class 1a" is a second album by exact name.
  EXPECT_EQ(Fake.CountRequests("POST", QStringLiteral("/galleries")), 2);
  qint64 teamB = 0;
  for (const auto &a : Fake.Albums())
    if (a.Name == QLatin1String("Team B")) teamB = a.Id;
  ASSERT_NE(teamB, 0);
  EXPECT_EQ(Api.UploadList[2].GalleryID, teamB);
  EXPECT_EQ(Api.UploadList[3].GalleryID, teamB);
  EXPECT_EQ(Api.UploadList[0].GalleryID, albumsBefore[0].Id);

  const auto uploads = Fake.Uploads();
  ASSERT_EQ(uploads.size(), 3);
  QMap<QString, TFakePlatform::TUpload> byName;
  for (const auto &u : uploads) byName.insert(u.FileName, u);
  EXPECT_EQ(byName.value(QStringLiteral("a_2.jpg")).Type, QStringLiteral("individual"));
  EXPECT_EQ(byName.value(QStringLiteral("b_1.jpg")).Type, QStringLiteral("individual")) << "blank type";
  EXPECT_EQ(byName.value(QStringLiteral("b_1.jpg")).GalleryId, QString::number(teamB));
  EXPECT_EQ(byName.value(QStringLiteral("b_2.jpg")).Data, PhotoBytes(3));
  for (const auto &r : Fake.Requests())
    if (r.Path.startsWith(QStringLiteral("/upload"))) {
      EXPECT_TRUE(r.ContentType.startsWith("multipart/form-data"));
    }

  // Uploaded again: the platform now lists every file, so all are skipped.
  ASSERT_TRUE(Api.TASK_UploadPhotos());
  EXPECT_EQ(Api.NumSkipped(), 5);
  EXPECT_EQ(Fake.Uploads().size(), 3);

  // With UploadOverwrite nothing is skipped and no metadata is asked for.
  const int metadataBefore = Fake.CountRequests("POST", QStringLiteral("export-metadata"));
  Api.UploadOverwrite = true;
  ASSERT_TRUE(Api.TASK_UploadPhotos());
  EXPECT_EQ(Api.NumPhotosUpLoaded(), 5);
  EXPECT_EQ(Fake.CountRequests("POST", QStringLiteral("export-metadata")), metadataBefore);
}

TEST_F(GPApiUpload, FailuresAreCountedAndReported) {
  Api.UploadOverwrite = true;
  // The first album creation fails, so "B" gets the id -1 and the platform
  // refuses its file: an error with the platform's status.
  Fake.AddFault({QStringLiteral("/galleries"), 1, TFakePlatform::TFaultKind::Status, 500});
  Api.UploadList.push_back({QStringLiteral("B"), 0, MakeFile(QStringLiteral("refused.jpg"), 1), QString()});
  Api.UploadList.push_back({QStringLiteral("A"), 0, MakeFile(QStringLiteral("ok.jpg"), 0), QString()});
  Api.UploadList.push_back({QStringLiteral("A"), 0, Dir.filePath(QStringLiteral("missing.jpg")), QString()});
  EXPECT_FALSE(Api.TASK_UploadPhotos());
  EXPECT_EQ(Api.UploadList[0].GalleryID, -1);
  EXPECT_EQ(Api.NumPhotosUpLoaded(), 1);
  EXPECT_EQ(Api.NumUploadErrors(), 2);
  EXPECT_TRUE(Api.Log.last().contains(QStringLiteral("1 / 3 Photos uploaded (0 skipped, 2 errors)")));
  EXPECT_TRUE(LogAllContains(QStringLiteral("The platform refused the upload of \"refused.jpg\": 422 Unprocessable Entity")));
  EXPECT_TRUE(LogAllContains(QStringLiteral("[UTC]: EInOutError: The file \"") + Dir.filePath(QStringLiteral("missing.jpg"))));
  EXPECT_GE(Api.Log.indexOf(QRegularExpression(QStringLiteral(".*: Uploading: Error occured\\."))), 0);

  // A refusal whose answer is not JSON is an error too.
  Api.UploadList.erase(Api.UploadList.begin(), Api.UploadList.begin() + 2);
  Api.UploadList[0].FileName = MakeFile(QStringLiteral("again.jpg"), 3);
  Fake.AddFault({QStringLiteral("/upload"), 1, TFakePlatform::TFaultKind::Status, 502});
  EXPECT_FALSE(Api.TASK_UploadPhotos());
  EXPECT_EQ(Api.NumUploadErrors(), 1);
  EXPECT_TRUE(LogAllContains(QStringLiteral("refused the upload of \"again.jpg\": 502")));

  Api.UploadList.clear();
  EXPECT_FALSE(Api.TASK_UploadPhotos());
  EXPECT_TRUE(Api.Log.last().endsWith(QStringLiteral("Error: Photo-List empty.")));
  // An upload that never started counts nothing of the one before.
  EXPECT_EQ(Api.NumPhotosUpLoaded(), 0);
  EXPECT_EQ(Api.NumUploadErrors(), 0);
}

TEST_F(GPApiUpload, StopEndsTheUploadWithTheStopLine) {
  Api.UploadOverwrite = true;
  for (int i = 0; i < 20; ++i)
    Api.UploadList.push_back({QStringLiteral("A"), 0, MakeFile(QStringLiteral("f%1.jpg").arg(i), i), QString()});
  Fake.AddFault({QStringLiteral("/upload"), 8, TFakePlatform::TFaultKind::Delay, 0, 1500});
  // The first call announces the start; the second comes from the wait.
  int calls = 0;
  QObject::connect(&Api, &TGPApi::Progress, [this, &calls](double) {
    if (++calls == 2) Api.Stop();
  });
  EXPECT_FALSE(Api.TASK_UploadPhotos());
  EXPECT_GE(calls, 2);
  EXPECT_TRUE(LogAllContains(QStringLiteral("CANCEL ")));
  EXPECT_TRUE(LogAllContains(QStringLiteral("[TUP1B]")));
  EXPECT_GE(Api.Log.indexOf(QRegularExpression(QStringLiteral(".*: Stopped, \\d+ / 20 Photos uploaded.*"))), 0);
  EXPECT_LT(Fake.Uploads().size(), 20);
  EXPECT_FALSE(Api.OperationInProgress());
}

// How the server treats its connections and frames its answers must not
// change what arrives: every file once, whole.
struct TTransportCase {
  const char *Name;
  bool CloseAfterAnswer;
  bool Chunked;
};
void PrintTo(const TTransportCase &ACase, std::ostream *AOut) { *AOut << ACase.Name; }

class GPApiUploadTransport : public GPApiUpload, public ::testing::WithParamInterface<TTransportCase> {};

TEST_P(GPApiUploadTransport, EveryFileArrivesOnceAndWhole) {
  const TTransportCase c = GetParam();
  Fake.SetCloseAfterAnswer(c.CloseAfterAnswer);
  Fake.SetChunkedAnswers(c.Chunked);
  Api.UploadOverwrite = true;
  constexpr int kFiles = 24;
  for (int i = 0; i < kFiles; ++i)
    Api.UploadList.push_back({i % 2 ? QStringLiteral("B") : QStringLiteral("A"), 0,
                              MakeFile(QStringLiteral("u%1.jpg").arg(i), i), QString()});
  // One file spans several of the blocks it is sent in.
  QByteArray large(3 * 1024 * 1024 + 17, '\0');
  for (qsizetype i = 0; i < large.size(); ++i) large[i] = char((i * 131) >> 7);
  const QString largeFile = Dir.filePath(QStringLiteral("large.jpg"));
  testsupport::WriteFileBytes(largeFile, large);
  Api.UploadList.push_back({QStringLiteral("A"), 0, largeFile, QString()});

  ASSERT_TRUE(Api.TASK_UploadPhotos()) << Api.LogAll.join(u'\n').toStdString();
  EXPECT_EQ(Api.NumPhotosUpLoaded(), kFiles + 1);
  EXPECT_EQ(Api.NumUploadErrors(), 0);

  const auto uploads = Fake.Uploads();
  ASSERT_EQ(uploads.size(), kFiles + 1) << "no file twice";
  QMap<QString, TFakePlatform::TUpload> byName;
  for (const auto &u : uploads) byName.insert(u.FileName, u);
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(byName.value(QStringLiteral("u%1.jpg").arg(i)).Data, PhotoBytes(i)) << i;
  EXPECT_EQ(byName.value(QStringLiteral("large.jpg")).Size, large.size());
  EXPECT_EQ(byName.value(QStringLiteral("large.jpg")).Crc, Crc(large));

  QSet<int> connections;
  for (const auto &r : Fake.Requests())
    if (r.Path.startsWith(QStringLiteral("/upload"))) connections.insert(r.Connection);
  if (c.CloseAfterAnswer)
    EXPECT_EQ(connections.size(), kFiles + 1);
  else
    EXPECT_LE(connections.size(), 8) << "each worker keeps its connection";
}

INSTANTIATE_TEST_SUITE_P(Server, GPApiUploadTransport,
                         ::testing::Values(TTransportCase{"KeptAlive", false, false},
                                           TTransportCase{"ClosedAfterEachAnswer", true, false},
                                           TTransportCase{"ChunkedAnswers", false, true}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// An answer that never comes, comes cut short, or a connection dropped
// without one: the file counts as an error, not as uploaded.
TEST_F(GPApiUpload, BrokenAnswersCountAsErrors) {
  struct {
    const char *Name;
    TFakePlatform::TFaultKind Kind;
    int DelayMs;
  } cases[] = {{"slower than the time-out", TFakePlatform::TFaultKind::Delay, 3000},
               {"cut short", TFakePlatform::TFaultKind::Truncate, 0},
               {"dropped", TFakePlatform::TFaultKind::Drop, 0}};
  Api.UploadOverwrite = true;
  Api.SetTimeOut(400);
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    Fake.AddFault({QStringLiteral("/upload"), 1, c.Kind, 500, c.DelayMs});
    Api.UploadList.clear();
    Api.UploadList.push_back({QStringLiteral("A"), 0, MakeFile(QStringLiteral("x%1.jpg").arg(n), n), QString()});
    ++n;
    EXPECT_FALSE(Api.TASK_UploadPhotos());
    EXPECT_EQ(Api.NumPhotosUpLoaded(), 0);
    EXPECT_EQ(Api.NumUploadErrors(), 1);
    EXPECT_TRUE(Api.Log.last().contains(QStringLiteral("0 / 1 Photos uploaded (0 skipped, 1 errors)")))
        << Api.Log.last().toStdString();
  }
  // The connection is sound again afterwards.
  Api.UploadList.clear();
  Api.UploadList.push_back({QStringLiteral("A"), 0, MakeFile(QStringLiteral("after.jpg"), 9), QString()});
  EXPECT_TRUE(Api.TASK_UploadPhotos());
  EXPECT_TRUE(LogAllContains(QStringLiteral("The answer did not arrive within 400 ms")));
}

using GPApiUploadTls = PlatformTlsTest;

TEST_F(GPApiUploadTls, UploadNeedsATrustedCertificate) {
  TrustTestRoot();
  ASSERT_TRUE(Login());
  Fake.AddJob({77, QStringLiteral("Spring School"), QStringLiteral("SPRING-77"), QString()});
  Api.SetCurrentJobID(77);
  Api.UploadOverwrite = true;
  QByteArray data(1536 * 1024, 'x'); // more than one block
  data[0] = 'J';
  const QString file = Dir.filePath(QStringLiteral("tls.jpg"));
  testsupport::WriteFileBytes(file, data);
  Api.UploadList.push_back({QStringLiteral("A"), 0, file, QString()});
  ASSERT_TRUE(Api.TASK_UploadPhotos()) << Api.LogAll.join(u'\n').toStdString();
  ASSERT_EQ(Fake.Uploads().size(), 1);
  EXPECT_EQ(Fake.Uploads()[0].Crc, Crc(data));

  // The album is known now, so only the upload itself meets the certificate.
  Api.CaCertificates.clear();
  EXPECT_FALSE(Api.TASK_UploadPhotos());
  EXPECT_EQ(Api.NumUploadErrors(), 1);
  EXPECT_EQ(Fake.Uploads().size(), 1);
  EXPECT_TRUE(LogAllContains(QStringLiteral("TLS handshake failed")));
}

// A kept-alive server that closes connections at random (also just as the
// next request arrives, which it then never handles) and whose answers reach
// the client cut at every byte boundary in turn: every file arrives exactly
// once and each one counts as uploaded, none as an error.
TEST_F(GPApiUpload, RandomClosesAndAnswersCutAnywhereGiveNoFalseErrors) {
  constexpr int kFiles = 520;
  Api.UploadOverwrite = true;
  for (int i = 0; i < kFiles; ++i)
    Api.UploadList.push_back({i % 2 ? QStringLiteral("B") : QStringLiteral("A"), 0,
                              MakeFile(QStringLiteral("r%1.jpg").arg(i), i % 40), QString()});
  Fake.SetSplitAnswers(true);
  Fake.SetRandomClosePercent(8, 26);

  EXPECT_TRUE(Api.TASK_UploadPhotos()) << Api.LogAll.join(u'\n').toStdString();
  EXPECT_EQ(Api.NumPhotosUpLoaded(), kFiles);
  EXPECT_EQ(Api.NumUploadErrors(), 0);
  EXPECT_FALSE(LogAllContains(QStringLiteral("Error occured")));

  QMap<QString, int> times;
  for (const auto &u : Fake.Uploads()) ++times[u.FileName];
  EXPECT_EQ(times.size(), kFiles);
  for (auto it = times.cbegin(); it != times.cend(); ++it) EXPECT_EQ(it.value(), 1) << it.key().toStdString();
  // The faults really happened: many closes, and more cuts than an answer has bytes.
  EXPECT_GE(Fake.RandomCloses(), kFiles / 20);
  EXPECT_GE(Fake.SplitsMade(), kFiles);
}

namespace {

qint64 ListenOverflows() {
  QFile f(QStringLiteral("/proc/net/netstat"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> lines = f.readAll().split('\n');
  for (int i = 0; i + 1 < lines.size(); ++i) {
    if (!lines[i].startsWith("TcpExt:")) continue;
    const QList<QByteArray> names = lines[i].simplified().split(' ');
    const QList<QByteArray> values = lines[i + 1].simplified().split(' ');
    const qsizetype at = names.indexOf("ListenOverflows");
    return at >= 0 && at < values.size() ? values[at].toLongLong() : -1;
  }
  return -1;
}

} // namespace

// A server whose accept queue is full drops a new connection's SYN; the
// client's system sends it again a second later. The connection must be
// awaited for the whole time-out, not given up after a wait slice (which
// made uploads to a busy server fail now and then).
TEST(GPHttpConnectionConnect, WaitsForASynThatAFullServerDroppedAtFirst) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  socklen_t length = sizeof addr;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &length), 0);
  // One waiting connection fills a queue of backlog 0.
  const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  const qint64 overflowsBefore = ListenOverflows();
  if (overflowsBefore < 0) GTEST_SKIP() << "no /proc/net/netstat";

  std::thread server([&]() {
    // Once the client's first SYN has been dropped, room is made for its retry.
    QElapsedTimer watch;
    watch.start();
    while (ListenOverflows() == overflowsBefore && watch.elapsed() < 5000) QThread::msleep(5);
    ::close(::accept(listener, nullptr, nullptr));
    pollfd ready{listener, POLLIN, 0};
    if (::poll(&ready, 1, 10000) <= 0) return; // the client gave up
    const int client = ::accept(listener, nullptr, nullptr);
    QByteArray request;
    char buf[4096];
    while (!request.contains("\r\n\r\n")) {
      const ssize_t n = ::read(client, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, n);
    }
    const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    EXPECT_EQ(::write(client, answer.constData(), size_t(answer.size())), answer.size());
    ::close(client);
  });
  TGPHttpRequest req;
  req.Url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(ntohs(addr.sin_port)));
  req.TimeOutMs = 10000;
  TGPHttpConnection connection;
  const TGPHttpResult r = connection.Execute(req);
  server.join();
  ::close(filler);
  ::close(listener);
  EXPECT_FALSE(r.TransportError) << r.ErrorText.toStdString();
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Body, "ok");
}
