// A broken or hostile platform: endless answers, huge heads, slow drips,
// stalls, wrong lengths and redirects elsewhere. The client ends each with an
// error within its limits and reads no more than its bounds allow.

#include "Obj.GPHttp.h"
#include "Obj.GPHttpConnection.h"
#include "PlatformTestSupport.h"

#include <QCoreApplication>
#include <QFile>

namespace {

using K = TFakePlatform::THostileKind;

constexpr qint64 kLimit = 256 * 1024;
// Loopback socket buffers hold a few MiB that the server may have written
// but the client never read; a client without bounds reads hundreds of MiB.
constexpr qint64 kServerSlack = 32LL << 20;

struct THostileCase {
  const char *Name;
  K Kind;
  const char *Error; // part of the error text of every kind of request
  // A photo file has a stall limit but no deadline (a large photo on a slow
  // line takes its time): what it meets instead, or null where the answer
  // would in the end arrive whole.
  const char *PhotoFileError;
};

const THostileCase kCases[] = {
    {"EndlessChunkedBody", K::EndlessChunkedBody, "larger than 262144 bytes", "larger than 262144 bytes"},
    {"EndlessHeaders", K::EndlessHeaders, "headers are too long", "headers are too long"},
    {"EndlessInterim", K::EndlessInterim, "headers are too long", "headers are too long"},
    {"EndlessTrailers", K::EndlessTrailers, "trailers are too long", "trailers are too long"},
    {"SlowDrip", K::SlowDrip, "did not arrive within 500 ms", nullptr},
    {"Stall", K::Stall, "did not arrive within 500 ms", "nothing for 500 ms"},
    {"LongerThanSent", K::LongerThanSent, "closed before the answer was complete", "closed before the answer was complete"},
    {"ChunkSizeOverflow", K::ChunkSizeOverflow, "larger than 262144 bytes", "larger than 262144 bytes"},
};

TGPHttpRequest UploadRequest(const TFakePlatform &AFake, const QString &AFile) {
  TGPHttpRequest req;
  req.Verb = "POST";
  req.Url = QUrl(AFake.UrlUpload());
  req.TimeOutMs = 500;
  req.DeadlineMs = 500;
  req.MaxAnswerBytes = kLimit;
  req.Parts.append({"type", "individual", QString(), QByteArray(), QString()});
  req.Parts.append({"file", QByteArray(), QStringLiteral("a.jpg"), "application/octet-stream", AFile});
  return req;
}

} // namespace

class GPHostileServer : public PlatformTest, public ::testing::WithParamInterface<THostileCase> {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_TRUE(Login());
    AddJobWithPhotos(2);
    Api.SetCurrentJobID(77);
    Api.SetTimeOut(500);
    Api.MaxAnswerBytes = kLimit;
    File = Dir.filePath(QStringLiteral("card.jpg"));
    testsupport::WriteFileBytes(File, PhotoBytes(1));
  }
  QString File;
};

// The upload's own connection, where the answer parser is ours.
TEST_P(GPHostileServer, UploadConnectionEndsWithAnErrorWithinItsBounds) {
  const THostileCase &c = GetParam();
  Fake.AddHostile({QStringLiteral("/upload"), c.Kind, {}});
  TGPHttpConnection connection;
  const TGPHttpResult r = connection.Execute(UploadRequest(Fake, File));
  EXPECT_TRUE(r.TransportError);
  EXPECT_TRUE(r.ErrorText.contains(QLatin1String(c.Error))) << r.ErrorText.toStdString();
  // The bound of the body plus those of head, chunk lines and trailers.
  EXPECT_LE(r.BytesRead, kLimit + 64 * 1024 + 2 * 4096);
  EXPECT_LT(Fake.HostileBytesSent(), kLimit + kServerSlack);

  // The same connection object serves the next request soundly (with time
  // to spare on a loaded machine).
  TGPHttpRequest next = UploadRequest(Fake, File);
  next.TimeOutMs = next.DeadlineMs = 10000;
  const TGPHttpResult again = connection.Execute(next);
  EXPECT_FALSE(again.TransportError) << again.ErrorText.toStdString();
  EXPECT_EQ(again.Status, 401) << "no token given, but a sound answer";
}

// The same answers to the API requests, on the request thread's connection.
TEST_P(GPHostileServer, ApiRequestFailsWithinItsBounds) {
  const THostileCase &c = GetParam();
  Fake.AddHostile({QStringLiteral("/v4/jobs?"), c.Kind, {}});
  EXPECT_FALSE(Api.GetJobs());
  EXPECT_EQ(Api.Jobs.Count(), 0);
  EXPECT_TRUE(Api.LastError().Text.contains(QLatin1String(c.Error))) << Api.LastError().Text.toStdString();
  EXPECT_LT(Fake.HostileBytesSent(), kLimit + kServerSlack);
  EXPECT_FALSE(Api.OperationInProgress());
  Api.SetTimeOut(10000);
  EXPECT_TRUE(Api.GetJobs()) << "the client is usable afterwards";
  EXPECT_EQ(Api.LastError().Kind, TGPErrorKind::None);
}

// And to the download: a photo's record, and its file. Neither photo counts
// and no file is written.
TEST_P(GPHostileServer, DownloadFailsWithinItsBounds) {
  const THostileCase &c = GetParam();
  ASSERT_TRUE(Api.GetCsv(false));
  Api.MaxPhotoBytes = kLimit;
  Fake.AddHostile({QStringLiteral("/v4/photos/p-0"), c.Kind, {}});
  if (c.PhotoFileError) Fake.AddHostile({QStringLiteral("/files/p-1"), c.Kind, {}});
  const QString target = Dir.filePath(QStringLiteral("import"));
  EXPECT_FALSE(Api.TASK_GetPhotos(target, 1));
  EXPECT_EQ(Api.NumPhotosDownLoaded(), c.PhotoFileError ? 0 : 1);
  EXPECT_FALSE(QFile::exists(target + QStringLiteral("/IMG_0.jpg")));
  EXPECT_EQ(QFile::exists(target + QStringLiteral("/IMG_1.jpg")), !c.PhotoFileError);
  EXPECT_TRUE(LogAllContains(QStringLiteral("[DTC]: exec: 0 ENetHTTPClientException: ")));
  EXPECT_TRUE(LogAllContains(QLatin1String(c.Error)));
  if (c.PhotoFileError) EXPECT_EQ(LogAllCount(QLatin1String(c.PhotoFileError)), qstrcmp(c.PhotoFileError, c.Error) == 0 ? 2 : 1);
  EXPECT_LT(Fake.HostileBytesSent(), 2 * (kLimit + kServerSlack));
}

// And to the uploads as the operation runs them: each is an error.
TEST_P(GPHostileServer, UploadCountsAnError) {
  const THostileCase &c = GetParam();
  Fake.AddHostile({QStringLiteral("/upload"), c.Kind, {}});
  Api.UploadOverwrite = true;
  Api.UploadList.push_back({QStringLiteral("Class 1A"), 0, File, QString()});
  EXPECT_FALSE(Api.TASK_UploadPhotos());
  EXPECT_EQ(Api.NumPhotosUpLoaded(), 0);
  EXPECT_EQ(Api.NumUploadErrors(), 1);
  EXPECT_TRUE(LogAllContains(QLatin1String(c.Error)));
  EXPECT_LT(Fake.HostileBytesSent(), kLimit + kServerSlack);
}

// A body that runs to the close and arrives with the head in one piece was
// once taken whole, whatever the bound.
class GPHostileBound : public PlatformTest {};

TEST_F(GPHostileBound, BodyToTheCloseBeyondTheBoundIsAnError) {
  Fake.AddHostile({QStringLiteral("/upload"), K::LargeToClose, {}});
  const QString file = Dir.filePath(QStringLiteral("card.jpg"));
  testsupport::WriteFileBytes(file, PhotoBytes(1));
  TGPHttpRequest req = UploadRequest(Fake, file);
  req.TimeOutMs = req.DeadlineMs = 10000;
  req.MaxAnswerBytes = 1000;
  TGPHttpConnection connection;
  const TGPHttpResult r = connection.Execute(req);
  EXPECT_TRUE(r.TransportError);
  EXPECT_TRUE(r.ErrorText.contains(QLatin1String("larger than 1000 bytes"))) << r.ErrorText.toStdString();
  EXPECT_TRUE(r.Body.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Answers, GPHostileServer, ::testing::ValuesIn(kCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

class GPHostileRedirect : public PlatformTest {};

// A redirect to another port is another origin: neither the login body nor
// the token goes there.
TEST_F(GPHostileRedirect, NoRequestFollowsARedirectToAnotherOrigin) {
  TFakePlatform other;
  ASSERT_TRUE(other.Start());
  Fake.AddHostile({QStringLiteral("/oauth/access_token"), K::Redirect, other.UrlAuth() + QStringLiteral("/oauth/access_token")});
  EXPECT_FALSE(Login());
  EXPECT_TRUE(LogAllContains(QStringLiteral("redirected the request to another address")));

  ASSERT_TRUE(Login());
  AddJobWithPhotos(1);
  Fake.AddHostile({QStringLiteral("/v4/jobs?"), K::Redirect, other.UrlApi() + QStringLiteral("/v4/jobs?limit=1")});
  EXPECT_FALSE(Api.GetJobs());
  EXPECT_TRUE(other.Requests().isEmpty());

  // A photo record's address answered with a redirect elsewhere: no photo.
  Api.SetCurrentJobID(77);
  ASSERT_TRUE(Api.GetCsv(false));
  Fake.AddHostile({QStringLiteral("/files/"), K::Redirect, other.BaseUrl() + QStringLiteral("/files/p-0"), 1});
  EXPECT_FALSE(Api.TASK_GetPhotos(Dir.filePath(QStringLiteral("import")), 1));
  EXPECT_TRUE(other.Requests().isEmpty());

  // A photo file may move on to an https address elsewhere, where it is fetched.
  TFakePlatform store(true);
  ASSERT_TRUE(store.Start());
  TFakePlatform::TPhoto p;
  p.Id = QStringLiteral("p-0");
  p.JobId = 77;
  p.FileName = QStringLiteral("IMG_0.jpg");
  p.Data = PhotoBytes(0);
  store.AddPhoto(p);
  QFile cert(TFakePlatform::CertificatePath());
  ASSERT_TRUE(cert.open(QIODevice::ReadOnly));
  Api.CaCertificates = QSslCertificate::fromData(cert.readAll(), QSsl::Pem);
  Fake.AddHostile({QStringLiteral("/files/p-0"), K::Redirect, store.BaseUrl() + QStringLiteral("/files/p-0")});
  EXPECT_TRUE(Api.TASK_GetPhotos(Dir.filePath(QStringLiteral("import")), 1)) << Api.LogAll.join(u'\n').toStdString();
  EXPECT_EQ(testsupport::ReadFileBytes(Dir.filePath(QStringLiteral("import/IMG_0.jpg"))), PhotoBytes(0));
  ASSERT_EQ(store.CountRequests("GET", QStringLiteral("/files/p-0")), 1);
  EXPECT_TRUE(store.Requests().first().Authorization.isEmpty());

  // A redirect within the same origin is still followed.
  Fake.AddHostile({QStringLiteral("/v4/jobs?"), K::Redirect, Fake.UrlApi() + QStringLiteral("/v4/jobs?limit=5")});
  EXPECT_TRUE(Api.GetJobs());
  EXPECT_EQ(Api.Jobs.Count(), 1);
}

// Plain http is refused towards anything but this computer, before a byte is
// sent; the test's fake platform on 127.0.0.1 is allowed.
TEST_F(GPHostileRedirect, PlainHttpOnlyTowardsLoopback) {
  for (const char *url : {"http://127.0.0.1:1/x", "http://127.8.9.10:1/x", "http://[::1]:1/x", "http://LocalHost:1/x",
                          "https://192.0.2.1/x"})
    EXPECT_TRUE(TGPHttp::RefusedUrl(QUrl(QString::fromLatin1(url))).isEmpty()) << url;
  for (const char *url : {"http://192.0.2.1/x", "http://example.test/x", "http://localhost.example.test/x",
                          "http://[::2]/x", "ftp://127.0.0.1/x", "/relative"})
    EXPECT_FALSE(TGPHttp::RefusedUrl(QUrl(QString::fromLatin1(url))).isEmpty()) << url;

  Api.UrlAuth = QStringLiteral("http://192.0.2.1:9/auth");
  EXPECT_FALSE(Login());
  EXPECT_TRUE(Api.Log.last().contains(QStringLiteral("only reached over https"))) << Api.Log.last().toStdString();

  Api.UrlAuth = Fake.UrlAuth();
  ASSERT_TRUE(Login());
  AddJobWithPhotos(0);
  Api.SetCurrentJobID(77);
  Api.UploadOverwrite = true;
  Api.UrlUpload = QStringLiteral("http://192.0.2.1:9/upload");
  const QString file = Dir.filePath(QStringLiteral("u.jpg"));
  testsupport::WriteFileBytes(file, PhotoBytes(2));
  Api.UploadList.push_back({QStringLiteral("A"), 0, file, QString()});
  EXPECT_FALSE(Api.TASK_UploadPhotos());
  EXPECT_EQ(Api.NumUploadErrors(), 1);
  EXPECT_TRUE(LogAllContains(QStringLiteral("Refused to send a request to \"http://192.0.2.1:9/upload\"")));
}

// Stop ends transfers that hang, even with the longest time-out: the tasks
// end by the cancel, not by their time-out.
TEST_F(GPHostileRedirect, StopEndsHangingTransfers) {
  ASSERT_TRUE(Login());
  AddJobWithPhotos(3);
  Api.SetCurrentJobID(77);
  ASSERT_TRUE(Api.GetCsv(false));
  Api.SetTimeOut(300000);
  int turns = 0;
  QObject::connect(&Api, &TGPApi::Progress, [this, &turns](double) {
    if (++turns == 5) Api.Stop();
  });

  Fake.AddHostile({QStringLiteral("/files/"), K::Stall, QString(), 3});
  EXPECT_FALSE(Api.TASK_GetPhotos(Dir.filePath(QStringLiteral("import")), 1));
  EXPECT_TRUE(LogAllContains(QStringLiteral("Request cancelled")));
  EXPECT_FALSE(Api.OperationInProgress());

  turns = 0;
  Fake.AddHostile({QStringLiteral("/upload"), K::Stall, QString(), 3});
  Api.UploadOverwrite = true;
  for (int i = 0; i < 3; ++i) {
    const QString file = Dir.filePath(QStringLiteral("s%1.jpg").arg(i));
    testsupport::WriteFileBytes(file, PhotoBytes(i));
    Api.UploadList.push_back({QStringLiteral("Class 1A"), 0, file, QString()});
  }
  EXPECT_FALSE(Api.TASK_UploadPhotos());
  EXPECT_EQ(LogAllCount(QStringLiteral("[UTC]: ERESTClientError: Request cancelled")), 3);
  EXPECT_TRUE(Api.Log.last().contains(QStringLiteral("Stopped, 0 / 3 Photos uploaded"))) << Api.Log.join(u'\n').toStdString();
}
