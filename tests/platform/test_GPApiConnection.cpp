// Settings, logging, login, job and album lists, secrets and TLS.

#include "PlatformTestSupport.h"

#include "Obj.GPCredentials.h"
#include "Obj.nErrors.h"
#include "Obj.nStringList.h"
#include "ToolObj.nOpt.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

// The table shows the clamp ranges. The timeout is kept between 0 and 300000. Both load limits are
// kept between 1 and 10000000. For example, -5 gives timeout 0 and limits 1, while 400000 gives
// timeout 300000 but limits 400000, since it is still under their cap.
TEST(GPApiSettings, SettersClampAndTrim) {
  TGPApi api;
  struct {
    int In;
    int TimeOut;
    int MaxLoaded;
  } cases[] = {{400000, 300000, 400000}, {299999, 299999, 299999}, {-5, 0, 1},
               {0, 0, 1},               {20000000, 300000, 10000000}};
  // Each input goes through all three setters, so one row checks all three clamps. The value is
  // streamed into each expectation to name the failing row.
  for (const auto &c : cases) {
    api.SetTimeOut(c.In);
    api.SetMaxJobsLoaded(c.In);
    api.SetMaxGalleriesLoaded(c.In);
    EXPECT_EQ(api.TimeOut(), c.TimeOut) << c.In;
    EXPECT_EQ(api.MaxJobsLoaded(), c.MaxLoaded) << c.In;
    EXPECT_EQ(api.MaxGalleriesLoaded(), c.MaxLoaded) << c.In;
  }
  // Both credentials are stored trimmed at both ends, tabs included: "  anna " becomes "anna" and
  // " pw\t" becomes "pw". The call reports success here.
  EXPECT_TRUE(api.SetUserCredentials(QStringLiteral("  anna "), QStringLiteral(" pw\t")));
  EXPECT_EQ(api.username(), QStringLiteral("anna"));
  EXPECT_EQ(api.password(), QStringLiteral("pw"));
  // The exclude suffix is stored trimmed and upper-cased, so " _mm " reads back as "_MM".
  api.SetCSVExcludeSuffix1(QStringLiteral(" _mm "));
  EXPECT_EQ(api.CSVExcludeSuffix1(), QStringLiteral("_MM"));
}

// For each connection setting, a set environment variable wins over the option. When the variable
// is unset, the option's value is used instead.
TEST(GPApiSettings, ConnectionFromEnvironmentOverOptions) {
  // Restores the variables it changes.
  struct TEnvGuard {
    QList<QPair<const char *, QByteArray>> Saved;
    void Set(const char *AName, const QByteArray &AValue) {
      Saved.append({AName, qgetenv(AName)});
      // A null QByteArray means "unset" both here and in the saved list. Passing QByteArray()
      // removes the variable rather than setting it to an empty string.
      if (AValue.isNull()) qunsetenv(AName);
      else qputenv(AName, AValue);
    }
    ~TEnvGuard() {
      for (const auto &s : Saved)
        if (s.second.isNull()) qunsetenv(s.first);
        else qputenv(s.first, s.second);
    }
  } env;
  env.Set("ZELBO_GP_URL_API", "http://127.0.0.1:9/from-env");
  env.Set("ZELBO_GP_URL_AUTH", QByteArray());
  env.Set("ZELBO_GP_CLIENT_ID", QByteArray());
  TnOpt opt;
  opt.SetAsStrDefSection(TnOpt::KeyGpUrlApi, QStringLiteral("http://127.0.0.1:9/from-options"));
  opt.SetAsStrDefSection(TnOpt::KeyGpUrlAuth, QStringLiteral("http://127.0.0.1:9/auth-options"));
  opt.SetAsStrDefSection(TnOpt::KeyGpClientId, QStringLiteral("opt-id"));
  TGPApi api;
  api.LoadConnectionSettings(opt);
  // Only the API URL comes from the environment. The auth URL and client ID fall back to the
  // options because their variables were removed above.
  EXPECT_EQ(api.UrlApi, QStringLiteral("http://127.0.0.1:9/from-env"));
  EXPECT_EQ(api.UrlAuth, QStringLiteral("http://127.0.0.1:9/auth-options"));
  EXPECT_EQ(api.ClientId, QStringLiteral("opt-id"));
  EXPECT_TRUE(api.IsConfigured());
}

// Setting the current job to the ID it already has keeps the loaded albums and CSV. Only a
// different ID clears both and resets the current album to -1.
TEST(GPApiSettings, ChangingTheJobClearsAlbumsAndCsv) {
  TGPApi api;
  api.SetCurrentJobID(5);
  api.galleries.SetItems(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("1")}}});
  // The CSV text is one header line plus one data row, so Count() is 1: the header is not counted
  // as a row.
  api.Csv.LoadFromString(QStringLiteral("photo,\r\na.jpg,\r\n"));
  api.SetCurrentJobID(5);
  EXPECT_EQ(api.galleries.Count(), 1);
  EXPECT_EQ(api.Csv.Count(), 1);
  api.SetCurrentJobID(6);
  EXPECT_EQ(api.galleries.Count(), 0);
  EXPECT_EQ(api.Csv.Count(), 0);
  EXPECT_EQ(api.CurrentGalleryId(), -1);
}

// Every LogMsg line goes to LogAll with a timestamp and the bracketed tag. When the second
// argument is true, the line also goes to Log without the tag and is emitted as Message. With
// false it reaches LogAll only.
TEST(GPApiLogging, LinesOfBothLogsAndProgress) {
  TGPApi api;
  QStringList messages;
  QObject::connect(&api, &TGPApi::Message, [&messages](const QString &AText) { messages << AText; });
  // The size is taken first, so whatever the constructor already logged is ignored by the index
  // checks below.
  const qsizetype before = api.LogAll.size();
  api.LogMsg(QStringLiteral("hello"), true, 9, QStringLiteral("GTJ"));
  api.LogMsg(QStringLiteral("quiet"), false, 1, QStringLiteral("GTJ"));
  ASSERT_EQ(api.LogAll.size(), before + 2);
  // LogAll lines start with a date and time stamp followed by ": ", in the digit layout this
  // pattern demands.
  const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}: "));
  EXPECT_TRUE(stamp.match(api.LogAll[before]).hasMatch());
  EXPECT_TRUE(api.LogAll[before].endsWith(QStringLiteral(": [GTJ]: hello")));
  ASSERT_EQ(api.Log.size(), 1);
  EXPECT_TRUE(api.Log[0].endsWith(QStringLiteral(": hello")));
  EXPECT_FALSE(api.Log[0].contains(QStringLiteral("GTJ")));
  EXPECT_EQ(messages, QStringList{QStringLiteral("hello")});

  // Done, Total and Elapsed feed only the "Time left" estimate. In row two, 6 of 10 done after
  // 60000 ms projects 100000 ms in all, so 40000 ms remain, shown as 00:00:40. Row one shows no
  // estimate at 5 of 10. In row three, 1000 ms for 6 of 10 leaves under a second, so none is
  // shown. Row four, with a zero total, must still give the plain text.
  struct {
    int Done;
    int Total;
    qint64 Elapsed;
    const char *Text;
  } cases[] = {{5, 10, 60000, "Downloading 3 of 9."},
               {6, 10, 60000, "Downloading 3 of 9, Time left: 00:00:40."},
               {6, 10, 1000, "Downloading 3 of 9."}, // under about two seconds left
               {0, 0, 0, "Downloading 3 of 9."}};
  for (const auto &c : cases) {
    // The leading 3 and 9 form the visible "3 of 9" counter in every row, whatever the estimate
    // inputs are.
    api.LogProgress(3, 9, c.Done, c.Total, c.Elapsed, QStringLiteral("Downloading"), false, 1);
    EXPECT_TRUE(api.LogAll.last().endsWith(QString::fromLatin1(c.Text))) << api.LogAll.last().toStdString();
  }
}

// Numeric fields are read from a JSON number or from a string of digits: "203075263" and 12 both
// come back as ints. GetStr follows a dotted path into nested objects, as in "url.original".
TEST(GPApiJson, FieldsAsNumbersOrDigitStringsAndDottedPaths) {
  TGPGalleries g;
  g.SetItems(QJsonDocument::fromJson(R"([{"id":"203075263","name":"A","photo_count":4,"url":{"original":"u"}},
                                         {"id":12,"name":null,"description":"d"}])")
                 .array());
  EXPECT_EQ(g.GetId(0), 203075263);
  EXPECT_EQ(g.GetId(1), 12);
  EXPECT_EQ(g.GetPhotoCount(0), 4);
  EXPECT_EQ(g.GetStr(0, QStringLiteral("url.original")), QStringLiteral("u"));
  // Reading a field the item lacks throws EConvertError, as for the description of item 0 and the
  // count of item 1. An index outside 0..Count()-1 throws EListError, for -1 as well as one past
  // the end.
  EXPECT_THROW(g.GetDescription(0), EConvertError);
  EXPECT_THROW(g.GetPhotoCount(1), EConvertError);
  EXPECT_THROW(g.GetName(2), EListError);
  EXPECT_THROW(g.GetId(-1), EListError);
}

// SortJsonArray orders by the named date field, newest first. Items whose field is missing or null
// go last, with no fixed order between them. That is why the last two IDs are checked with qMin
// and qMax.
TEST(GPApiJson, SortNewestFirstWithMissingDatesLast) {
  QJsonArray jobs = QJsonDocument::fromJson(R"([{"id":1,"created":"2021-12-15T08:12:16-05:00"},
                                                {"id":2},
                                                {"id":3,"created":"2022-02-15T06:57:37-05:00"},
                                                {"id":4,"created":null}])")
                        .array();
  TGPApi::SortJsonArray(jobs, QStringLiteral("created"));
  ASSERT_EQ(jobs.size(), 4);
  EXPECT_EQ(jobs[0].toObject().value(QStringLiteral("id")).toInt(), 3);
  EXPECT_EQ(jobs[1].toObject().value(QStringLiteral("id")).toInt(), 1);
  const int a = jobs[2].toObject().value(QStringLiteral("id")).toInt();
  const int b = jobs[3].toObject().value(QStringLiteral("id")).toInt();
  EXPECT_EQ(qMin(a, b), 2);
  EXPECT_EQ(qMax(a, b), 4);
}

// With Simulate set and no URLs configured, each call still succeeds from built-in data. That data
// is two jobs, two albums, and a CSV with a photo_id column.
TEST(GPApiSimulation, AnswersWithoutNetwork) {
  TGPApi api;
  api.Simulate = true; // no URLs at all
  ASSERT_TRUE(api.GetToken());
  EXPECT_FALSE(api.Token().isEmpty());
  ASSERT_TRUE(api.GetJobs());
  EXPECT_EQ(api.Jobs.Count(), 2);
  // The album and CSV calls need a current job, so the first simulated job is selected before
  // them.
  api.SetCurrentJobID(api.Jobs.GetIdPrivate(0));
  ASSERT_TRUE(api.GetGalleries(false));
  EXPECT_EQ(api.galleries.Count(), 2);
  ASSERT_TRUE(api.GetCsv(false));
  EXPECT_GT(api.Csv.Count(), 0);
  EXPECT_GE(api.Csv.IndexOfField(QStringLiteral("photo_id")), 0);
}

using GPApiLogin = PlatformTest;

// A login sends exactly one POST to the token path with no Authorization header and the fixed
// User-Agent. Its JSON body lists its members in a fixed order.
TEST_F(GPApiLogin, TokenRequestBodyAndSuccess) {
  ASSERT_TRUE(Login());
  EXPECT_EQ(Api.Token(), Fake.Token);
  const auto reqs = Fake.Requests();
  ASSERT_EQ(reqs.size(), 1);
  EXPECT_EQ(reqs[0].Method, "POST");
  EXPECT_EQ(reqs[0].Path, QStringLiteral("/auth/oauth/access_token"));
  EXPECT_TRUE(reqs[0].Authorization.isEmpty());
  EXPECT_EQ(reqs[0].UserAgent, "ZelboRest 1.33debug231116");
  // Members in their fixed order.
  const QByteArray body = reqs[0].Body;
  // Each key must start after the previous one in the raw body. A missing key yields -1 and fails
  // the check as well.
  const QList<QByteArray> order{"grant_type", "username", "password", "client_id", "client_secret", "scope"};
  qsizetype last = -1;
  for (const QByteArray &m : order) {
    const qsizetype at = body.indexOf("\"" + m + "\":");
    EXPECT_GT(at, last) << m.constData();
    last = at;
  }
  // The scope is sent as a single comma-separated string, not as a JSON array.
  EXPECT_TRUE(body.contains("\"core.jobs.write,core.jobs.read\""));
}

// Each failure path must leave Token() empty: refused credentials, a 200 answer without a token,
// dropped connections, and an unconfigured client.
TEST_F(GPApiLogin, FailuresLeaveNoToken) {
  Api.SetUserCredentials(Fake.User, QStringLiteral("wrong"));
  EXPECT_FALSE(Login());
  EXPECT_TRUE(Api.Token().isEmpty());
  // A refusal is logged under the GTK tag as the exception class followed by the HTTP status line.
  EXPECT_TRUE(LogAllContains(QStringLiteral("[GTK]: ERESTClientError: 401 Unauthorized")));

  // A token answer without "access_token".
  Fake.AddFault({QStringLiteral("access_token"), 1, TFakePlatform::TFaultKind::Status, 200});
  Api.SetUserCredentials(Fake.User, Fake.Password);
  EXPECT_FALSE(Login());
  EXPECT_TRUE(Api.Token().isEmpty());

  // Connections dropped without an answer (the client may try once more by itself).
  Fake.AddFault({QStringLiteral("access_token"), 100, TFakePlatform::TFaultKind::Drop});
  // Even with the client's own extra attempt, every connection of this login is dropped, so it
  // fails without a token.
  EXPECT_FALSE(Login());
  EXPECT_TRUE(Api.Token().isEmpty());

  // A fresh TGPApi has no connection settings. GetToken therefore refuses before any request and
  // says so in Log.
  TGPApi unconfigured;
  EXPECT_FALSE(unconfigured.GetToken());
  EXPECT_TRUE(unconfigured.Log.last().contains(QStringLiteral("not configured")));
}

// The login's outcome and message follow from the one error record.
TEST_F(GPApiLogin, OutcomeAndMessageFollowTheLastError) {
  using O = TGPApi::TLoginOutcome;
  using K = TGPErrorKind;
  // Each case sets up one condition, logs in, and checks that four things agree: the boolean
  // result, LoginOutcome, the kind of LastError, and the readable LoginError text.
  const struct {
    const char *Name;
    std::function<void()> Arrange;
    O Outcome;
    K Kind;
    const char *Message; // LoginError
  } cases[] = {
      {"success", [] {}, O::LoggedIn, K::None, ""},
      {"wrong password", [this] { Api.Setpassword(QStringLiteral("wrong")); }, O::Refused, K::Unauthorized,
       "The user credentials were incorrect."},
      {"no client secret", [this] { Api.ClientSecret.clear(); }, O::NotConfigured, K::NotConfigured,
       "The platform connection is not configured: the client secret is missing."},
      {"answer without token",
       [this] { Fake.AddFault({QStringLiteral("access_token"), 1, TFakePlatform::TFaultKind::Status, 200}); },
       O::Failed, K::NoToken, "The answer of the platform holds no access token."},
      {"server error", [this] { Fake.AddFault({QStringLiteral("access_token"), 1}); }, O::Failed, K::Status,
       "500 Internal Server Error"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // Credentials and the client secret are restored at the top of each case, so one case's
    // Arrange cannot leak into the next.
    Api.SetUserCredentials(Fake.User, Fake.Password);
    Api.ClientSecret = Fake.ClientSecret;
    c.Arrange();
    // Login() is true only for the LoggedIn outcome; every other outcome must report false.
    EXPECT_EQ(Login(), c.Outcome == O::LoggedIn);
    EXPECT_EQ(Api.LoginOutcome(), c.Outcome);
    EXPECT_EQ(Api.LastError().Kind, c.Kind);
    EXPECT_EQ(Api.LoginError(), QString::fromUtf8(c.Message));
    // Clearing the token forgets the login altogether.
    Api.SetToken(QString());
    EXPECT_EQ(Api.LoginOutcome(), O::None);
  }
  // The status of a refusal stays the error's text; the platform's words are kept beside it.
  Api.Setpassword(QStringLiteral("wrong"));
  EXPECT_FALSE(Login());
  // For a refusal, LastError().Text keeps the bare status line, while LoginError gives the
  // sentence from the table above.
  EXPECT_EQ(Api.LastError().Text, QStringLiteral("401 Unauthorized"));
}

// A Stop ends the login or the job list while the platform is silent, and a
// Stop pressed while nothing ran does not stop the next operation.
TEST_F(GPApiLogin, StopEndsAWaitAndIsForgottenByTheNextOperation) {
  // Three photos are added so that the photos operation at the end has files to fetch after its
  // Stop.
  AddJobWithPhotos(3);
  const struct {
    const char *Path;
    bool Login;
  } waits[] = {{"access_token", true}, {"/v4/jobs", false}};
  for (const auto &w : waits) {
    SCOPED_TRACE(w.Path);
    if (!w.Login) ASSERT_TRUE(Login());
    const int before = Fake.Requests().size();
    // The first request matching the path is answered only after a long delay, so the call is
    // still waiting when Stop arrives.
    Fake.AddFault({QLatin1String(w.Path), 1, TFakePlatform::TFaultKind::Delay, 0, 10000});
    QTimer poll;
    poll.setInterval(5);
    // The timer can fire while GetToken or GetJobs blocks, so those calls run an event loop of
    // their own. Stop is sent only once the fake has recorded the new request, which proves the
    // wait has begun.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (Fake.Requests().size() <= before) return;
      poll.stop();
      Api.Stop();
    });
    poll.start();
    EXPECT_FALSE(w.Login ? Api.GetToken() : Api.GetJobs());
    // A stopped wait ends with kind Cancelled, a stopped login also reports Stopped, and the
    // operation flag is released either way.
    EXPECT_EQ(Api.LastError().Kind, TGPErrorKind::Cancelled);
    if (w.Login) EXPECT_EQ(Api.LoginOutcome(), TGPApi::TLoginOutcome::Stopped);
    EXPECT_FALSE(Api.OperationInProgress());
  }
  ASSERT_TRUE(Login());
  Api.SetCurrentJobID(77);
  // Each operation starts right after a Stop issued while nothing ran. All must succeed, which
  // shows such a Stop is not carried into the next operation.
  const std::pair<const char *, std::function<bool()>> operations[] = {
      {"login", [this] { return Api.GetToken(); }},
      {"job list", [this] { return Api.GetJobs(); }},
      {"albums", [this] { return Api.GetGalleries(false); }},
      {"metadata", [this] { return Api.GetCsv(false); }},
      {"photos", [this] { return Api.TASK_GetPhotos(Dir.filePath(QStringLiteral("in")), 1); }},
  };
  for (const auto &[name, run] : operations) {
    SCOPED_TRACE(name);
    Api.Stop();
    EXPECT_TRUE(run());
  }
}

TEST_F(GPApiLogin, JobsNewestFirstAndAlbums) {
  // Job 11 is older, job 12 is undated, and job 203075263 is newest. The sorted list is therefore
  // 203075263, 11, 12.
  Fake.AddJob({11, QStringLiteral("Old"), QStringLiteral("O-11"), QStringLiteral("2021-12-15T08:12:16-05:00")});
  Fake.AddJob({12, QStringLiteral("Undated"), QStringLiteral("U-12"), QString()});
  Fake.AddJob({203075263, QStringLiteral("New"), QStringLiteral("N-13"), QStringLiteral("2022-02-15T06:57:37-05:00")});
  Fake.AddAlbum({501, 203075263, QStringLiteral("Class 1A")});
  Fake.AddAlbum({502, 203075263, QStringLiteral("Class 1B")});
  // Album 503 belongs to job 11 and must not appear among the albums of job 203075263.
  Fake.AddAlbum({503, 11, QStringLiteral("Other job")});

  // Without a token, GetJobs fails before sending any request.
  EXPECT_FALSE(Api.GetJobs()) << "no token yet";
  ASSERT_TRUE(Login());
  Api.SetMaxJobsLoaded(50);
  ASSERT_TRUE(Api.GetJobs());
  ASSERT_EQ(Api.Jobs.Count(), 3);
  EXPECT_EQ(Api.Jobs.GetIdPrivate(0), 203075263);
  EXPECT_EQ(Api.Jobs.GetNamePrivate(1), QStringLiteral("Old"));
  EXPECT_EQ(Api.Jobs.GetInternalNamePrivate(2), QStringLiteral("U-12"));
  // The limit set by SetMaxJobsLoaded goes into the query as limit=50.
  EXPECT_EQ(Fake.CountRequests("GET", QStringLiteral("/v4/jobs?limit=50")), 1);
  const auto reqs = Fake.Requests();
  // API requests carry the token as a Bearer Authorization header.
  EXPECT_EQ(reqs.last().Authorization, "Bearer " + Fake.Token.toUtf8());

  // Without a current job, GetGalleries refuses and logs the reason as the last Log line.
  EXPECT_FALSE(Api.GetGalleries(false)) << "no job selected";
  EXPECT_TRUE(Api.Log.last().endsWith(QStringLiteral("Error: No Job selected.")));
  Api.SetCurrentJobID(203075263);
  ASSERT_TRUE(Api.GetGalleries(false));
  ASSERT_EQ(Api.galleries.Count(), 2);
  EXPECT_EQ(Api.galleries.GetName(1), QStringLiteral("Class 1B"));
  EXPECT_EQ(Api.galleries.JobId, 203075263);
  EXPECT_TRUE(Api.Log.last().endsWith(QStringLiteral("2 Albums loaded.")));

  // An error status: false, the operation flag free again.
  Fake.AddFault({QStringLiteral("/galleries"), 1, TFakePlatform::TFaultKind::Status, 500});
  // A 500 answer on the albums path fails this call but releases the operation flag, so GetJobs
  // still runs afterwards.
  EXPECT_FALSE(Api.GetGalleries(false));
  EXPECT_TRUE(LogAllContains(QStringLiteral("[GGL]: ERESTClientError: 500 Internal Server Error")));
  EXPECT_FALSE(Api.OperationInProgress());
  EXPECT_TRUE(Api.GetJobs());
}

// Secrets must not reach the saved log. The token line shows only a shortened prefix, and the
// password, the client secret and a wrong password tried earlier are all absent from the file.
TEST_F(GPApiLogin, SavedLogHoldsNoSecrets) {
  ASSERT_TRUE(Login());
  Api.SetUserCredentials(Fake.User, QStringLiteral("another-Secret"));
  // The login with the wrong password is logged as well. The saved file must not contain that
  // password either.
  EXPECT_FALSE(Login());
  Api.SetUserCredentials(Fake.User, Fake.Password);
  ASSERT_TRUE(Login());
  Api.GetJobs();
  // Even a line that quotes a secret by accident is cleaned on saving.
  Api.LogMsg(QStringLiteral("echo ") + Fake.Password + u' ' + Fake.ClientSecret, false, 1);
  const QString file = Dir.filePath(QStringLiteral("Log_Zelbo_test.txt"));
  Api.SaveLogAllToFile(file);
  const QString saved = QString::fromUtf8(testsupport::ReadFileBytes(file));
  EXPECT_TRUE(saved.contains(QStringLiteral("Token received: tok-...")));
  for (const QString &secret : {Fake.Token, Fake.Password, Fake.ClientSecret, QStringLiteral("another-Secret")})
    EXPECT_FALSE(saved.contains(secret)) << secret.toStdString();
  // The full token is kept out of LogAll in memory too, not only out of the saved file.
  for (const QString &line : Api.LogAll) EXPECT_FALSE(line.contains(Fake.Token));
}

// In SessionOnly mode the store does not use the system store. TakeFromJobData moves GpPassword
// out of the job data and returns it, keeping it under the GpUserName value.
TEST(GPCredentialStore, SessionStoreTakesThePasswordOutOfTheJob) {
  TGPCredentialStore store(TGPCredentialStore::TMode::SessionOnly);
  EXPECT_FALSE(store.UsesSystemStore());
  TnStringList data;
  data.SetValue(QStringLiteral("GpUserName"), QStringLiteral("anna"));
  data.SetValue(QStringLiteral("GpPassword"), QStringLiteral("pw-1"));
  EXPECT_EQ(store.TakeFromJobData(data), QStringLiteral("pw-1"));
  EXPECT_LT(data.IndexOfName(QStringLiteral("GpPassword")), 0);
  EXPECT_EQ(store.Password(QStringLiteral("anna")), QStringLiteral("pw-1"));
  // A second take finds no GpPassword and returns an empty string.
  EXPECT_TRUE(store.TakeFromJobData(data).isEmpty());
  // After Remove, the store has no password for that user.
  store.Remove(QStringLiteral("anna"));
  EXPECT_TRUE(store.Password(QStringLiteral("anna")).isEmpty());
}

using GPApiTls = PlatformTlsTest;

// After TrustTestRoot the fixture's Api logs in over TLS. A second TGPApi with the same URLs and
// credentials, but no extra trust, must fail the handshake. It ends without a token and logs under
// GTK.
TEST_F(GPApiTls, TrustedTestRootLogsInAndUntrustedFails) {
  TrustTestRoot();
  ASSERT_TRUE(Login()) << Api.LogAll.join(u'\n').toStdString();
  EXPECT_EQ(Api.Token(), Fake.Token);

  TGPApi untrusting;
  untrusting.UrlAuth = Fake.UrlAuth();
  untrusting.UrlApi = Fake.UrlApi();
  untrusting.UrlUpload = Fake.UrlUpload();
  untrusting.ClientId = Fake.ClientId;
  untrusting.ClientSecret = Fake.ClientSecret;
  untrusting.SetUserCredentials(Fake.User, Fake.Password);
  EXPECT_FALSE(untrusting.GetToken()) << "the test certificate is trusted by no one by default";
  EXPECT_TRUE(untrusting.Token().isEmpty());
  EXPECT_TRUE(untrusting.LogAll.last().contains(QStringLiteral("[GTK]")));
}

namespace {

// An HTTP proxy that takes CONNECT requests and tunnels each to the port it
// names on 127.0.0.1, whatever the host; it records the targets asked for.
class TConnectProxy : public QThread {
public:
  // Ready is released once the server listens. The starting thread acquires it before reading
  // Port.
  QSemaphore Ready;
  // Port is written on the proxy thread before Ready is released. After acquire, the test sees the
  // final value.
  quint16 Port = 0;

  // Returns a copy under the mutex, because the proxy thread appends targets while the test reads
  // them.
  QStringList Targets() const {
    QMutexLocker lock(&FMutex);
    return FTargets;
  }

protected:
  // The server lives on this thread's stack and the thread's event loop runs until quit(). The
  // server and every socket it creates therefore belong to this thread.
  void run() override {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    Port = server.serverPort();
    // Each signal drains all pending connections, since several may be queued at once.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server]() {
      while (QTcpSocket *client = server.nextPendingConnection()) Tunnel(client);
    });
    Ready.release();
    exec();
  }

private:
  void Tunnel(QTcpSocket *AClient) {
    // The upstream socket is a child of the client, so deleting the client also deletes the
    // upstream.
    auto *upstream = new QTcpSocket(AClient);
    // The head buffer is shared through a pointer, so the copied lambda keeps adding to the same
    // bytes across readyRead calls.
    auto head = std::make_shared<QByteArray>();
    QObject::connect(AClient, &QTcpSocket::readyRead, AClient, [this, AClient, upstream, head]() {
      if (upstream->state() == QAbstractSocket::ConnectedState) return void(upstream->write(AClient->readAll()));
      *head += AClient->readAll();
      const qsizetype end = head->indexOf("\r\n\r\n");
      // Nothing happens until the full head is in. Data arriving while the upstream is still
      // connecting is only buffered, so the request is handled once.
      if (end < 0 || upstream->state() != QAbstractSocket::UnconnectedState) return;
      // A line such as "CONNECT platform.test:8443 HTTP/1.1" splits on spaces into method, target
      // and version. Only the target's port is used; its host is ignored.
      const QList<QByteArray> line = head->left(head->indexOf("\r\n")).split(' ');
      const QByteArray target = line.value(1);
      {
        QMutexLocker lock(&FMutex);
        FTargets << QString::fromLatin1(line.value(0) + ' ' + target);
      }
      // Bytes that arrived after the blank line, such as an early TLS handshake, are kept and sent
      // upstream once it connects.
      const QByteArray rest = head->mid(end + 4);
      QObject::connect(upstream, &QTcpSocket::connected, AClient, [AClient, upstream, rest]() {
        // The 200 reply is written first, so the client sees the tunnel open before any platform
        // bytes.
        AClient->write("HTTP/1.1 200 Connection established\r\n\r\n");
        if (!rest.isEmpty()) upstream->write(rest);
      });
      // The port is the text after the last colon, so "platform.test:8443" connects to 8443 on
      // 127.0.0.1.
      upstream->connectToHost(QHostAddress::LocalHost, quint16(target.mid(target.lastIndexOf(':') + 1).toUInt()));
    });
    QObject::connect(upstream, &QTcpSocket::readyRead, AClient, [AClient, upstream]() { AClient->write(upstream->readAll()); });
    // When the platform side closes, the client is closed as well. The client's own disconnect
    // then schedules its deletion and that of its upstream child.
    QObject::connect(upstream, &QTcpSocket::disconnected, AClient, &QTcpSocket::disconnectFromHost);
    QObject::connect(AClient, &QTcpSocket::disconnected, AClient, &QObject::deleteLater);
  }

  mutable QMutex FMutex;
  QStringList FTargets;
};

// Sets an environment variable for one scope.
class TEnvScope {
public:
  // The constructor records whether the variable was set, so the destructor can tell "unset" apart
  // from "set to empty".
  TEnvScope(const char *AName, const QByteArray &AValue) : FName(AName), FHad(qEnvironmentVariableIsSet(AName)) {
    FOld = qgetenv(AName);
    qputenv(AName, AValue);
  }
  ~TEnvScope() {
    // Restores the previous value, or removes the variable if it was not set before.
    if (FHad) qputenv(FName, FOld);
    else qunsetenv(FName);
  }

private:
  const char *FName;
  bool FHad;
  QByteArray FOld;
};

} // namespace

// The system's proxy setting is honoured for https: the login, the job list
// and an upload all go through the proxy's tunnel to the platform, whose
// name the proxy resolves. This computer is never reached through a proxy.
TEST(GPApiProxy, HttpsGoesThroughTheSystemsHttpProxy) {
  TFakePlatform fake(true, QStringLiteral("proxy-test")); // a certificate for platform.test
  ASSERT_TRUE(fake.Start());
  fake.AddJob({77, QStringLiteral("Spring School"), QStringLiteral("SPRING-77"), QString()});
  TConnectProxy proxy;
  proxy.start();
  // Waits until the proxy listens, so its Port is valid for the variable below.
  proxy.Ready.acquire();
  const TEnvScope https("https_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.Port));
  const TEnvScope noProxy("no_proxy", "");

  TGPApi api;
  const QString base = QStringLiteral("https://platform.test:%1").arg(fake.Port());
  api.UrlAuth = base + QStringLiteral("/auth");
  api.UrlApi = base;
  api.UrlUpload = base + QStringLiteral("/upload");
  api.ClientId = fake.ClientId;
  api.ClientSecret = fake.ClientSecret;
  api.SetUserCredentials(fake.User, fake.Password);
  QFile cert(TFakePlatform::DataFile(QStringLiteral("proxy-test-cert.pem")));
  ASSERT_TRUE(cert.open(QIODevice::ReadOnly));
  // The fake's certificate is trusted through this api's CaCertificates only.
  api.CaCertificates = QSslCertificate::fromData(cert.readAll(), QSsl::Pem);

  ASSERT_TRUE(api.GetToken()) << api.LogAll.join(u'\n').toStdString();
  ASSERT_TRUE(api.GetJobs()) << api.LogAll.join(u'\n').toStdString();
  EXPECT_EQ(api.Jobs.Count(), 1);
  api.SetCurrentJobID(77);
  api.UploadOverwrite = true;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("p.jpg"));
  testsupport::WriteFileBytes(file, "photo");
  // One file is queued for album A, and the fake must receive exactly one upload through the
  // tunnel.
  api.UploadList.push_back({QStringLiteral("A"), 0, file, QString()});
  EXPECT_TRUE(api.TASK_UploadPhotos()) << api.LogAll.join(u'\n').toStdString();
  ASSERT_EQ(fake.Uploads().size(), 1);

  const QStringList targets = proxy.Targets();
  ASSERT_FALSE(targets.isEmpty());
  // Every tunnel request named the platform host and port, which shows all three operations used
  // the proxy and that the name was resolved only beyond it.
  for (const QString &t : targets) EXPECT_EQ(t, QStringLiteral("CONNECT platform.test:%1").arg(fake.Port()));

  // The fake platform on 127.0.0.1 is reached directly.
  const int before = int(proxy.Targets().size());
  TGPApi local;
  TFakePlatform direct;
  ASSERT_TRUE(direct.Start());
  local.UrlAuth = direct.UrlAuth();
  local.UrlApi = direct.UrlApi();
  local.UrlUpload = direct.UrlUpload();
  local.ClientId = direct.ClientId;
  local.ClientSecret = direct.ClientSecret;
  local.SetUserCredentials(direct.User, direct.Password);
  EXPECT_TRUE(local.GetToken());
  EXPECT_EQ(proxy.Targets().size(), before);
  // quit() ends the proxy's event loop and wait() joins the thread before the proxy object is
  // destroyed.
  proxy.quit();
  proxy.wait();
}
