// zelbo-cli platform: jobs, link and import against the fake platform.

#include "CliTestSupport.h"
#include "FakePlatform.h"
#include "Obj.MatJob.h"
#include "TestSupport.h"
#include "ToolClass.nStr.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Result of one CLI run: exit code and the whole of stdout and stderr.
struct TRun {
  int ExitCode;
  QString Out;
  QString Err;
};

// Each test gets a running fake platform with two jobs and six photos in job 77, a temporary
// folder, an environment that points the CLI at the fake, and a saved empty job.
class CliPlatform : public ::testing::Test {
protected:
  void SetUp() override {
    // The fake must be listening before its URLs are read into the environment below.
    ASSERT_TRUE(Fake.Start());
    ASSERT_TRUE(Dir.isValid());
    Fake.AddJob({77, QStringLiteral("Spring School"), QStringLiteral("SPRING-77"), QStringLiteral("2024-03-01T10:00:00+01:00")});
    Fake.AddJob({78, QStringLiteral("Autumn School"), QStringLiteral("AUTUMN-78"), QStringLiteral("2024-09-01T10:00:00+01:00")});
    // Even indices go to album "Class 1A" and odd ones to "Class 1B"; each photo's bytes are
    // "photo-" plus its index, so imported files can be checked byte for byte.
    for (int i = 0; i < 6; ++i) {
      TFakePlatform::TPhoto p;
      p.Id = QStringLiteral("p-%1").arg(i);
      p.JobId = 77;
      p.FileName = QStringLiteral("IMG_%1.jpg").arg(i);
      p.Album = i % 2 ? QStringLiteral("Class 1B") : QStringLiteral("Class 1A");
      p.Data = "photo-" + QByteArray::number(i);
      Fake.AddPhoto(p);
    }
    // The fake's URLs, client id and secret, user and password replace any real settings, and the
    // documents folder lies inside the temporary folder.
    Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("ZELBO_DOCUMENTS"), Dir.filePath(QStringLiteral("docs")));
    Env.insert(QStringLiteral("ZELBO_GP_URL_AUTH"), Fake.UrlAuth());
    Env.insert(QStringLiteral("ZELBO_GP_URL_API"), Fake.UrlApi());
    Env.insert(QStringLiteral("ZELBO_GP_URL_UPLOAD"), Fake.UrlUpload());
    Env.insert(QStringLiteral("ZELBO_GP_CLIENT_ID"), Fake.ClientId);
    Env.insert(QStringLiteral("ZELBO_GP_CLIENT_SECRET"), Fake.ClientSecret);
    Env.insert(QStringLiteral("ZELBO_GP_USER"), Fake.User);
    Env.insert(QStringLiteral("ZELBO_GP_PASSWORD"), Fake.Password);
    Env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); // no system credential store in tests

    JobDir = Dir.filePath(QStringLiteral("Job"));
    ASSERT_TRUE(QDir().mkpath(JobDir));
    // A default job saved to disk gives link and import a job file to read and update.
    TMatJob job;
    job.FileName = JobDir + QStringLiteral("/Job.ZelboJob");
    ASSERT_TRUE(job.SaveToFile());
  }

  // Prefixes every argument list with "platform"; closing stdin means a prompt reading it meets
  // end of input instead of waiting until the 120 s limit.
  TRun Run(const QStringList &AArgs) {
    QProcess p;
    p.setProcessEnvironment(Env);
    p.start(QStringLiteral(ZELBO_CLI_PATH), QStringList{QStringLiteral("platform")} + AArgs);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
  }

  TFakePlatform Fake;
  QTemporaryDir Dir;
  QProcessEnvironment Env;
  QString JobDir;
};

} // namespace

TEST_F(CliPlatform, JobsLinkAndImport) {
  TRun r = Run({QStringLiteral("jobs")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  // One line per job: id, a tab, the name and the internal name in parentheses; job 78 is listed
  // before job 77.
  EXPECT_EQ(r.Out, QStringLiteral("78\tAutumn School (AUTUMN-78)\n77\tSpring School (SPRING-77)\n"));

  // link stores the platform job id, its internal name and the user name in the job's data.
  r = Run({QStringLiteral("link"), JobDir, QStringLiteral("77")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  TMatJob job;
  job.LoadFromFile(JobDir + QStringLiteral("/Job.ZelboJob"));
  EXPECT_EQ(job.JobData.GetValue(QStringLiteral("GpJobID")), QStringLiteral("77"));
  EXPECT_EQ(job.JobData.GetValue(QStringLiteral("GpJobInternalName")), QStringLiteral("SPRING-77"));
  EXPECT_EQ(job.JobData.GetValue(QStringLiteral("GpUserName")), Fake.User);

  // The album is given in lower case yet matches "Class 1B", and that album holds three of the six
  // photos.
  r = Run({QStringLiteral("import"), JobDir, QStringLiteral("--albums"), QStringLiteral("class 1b"), QStringLiteral("--quiet")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Out, QStringLiteral("Finished: All 3 photos processed.\n"));
  job.LoadFromFile(JobDir + QStringLiteral("/Job.ZelboJob"));
  EXPECT_EQ(job.CsvList.Count(), 0) << "the job file alone does not load the CSV";
  ASSERT_TRUE(job.LoadCsvFile());
  EXPECT_EQ(job.CsvList.Count(), 3);
  // i = 1, 3, 5 are the photos of "Class 1B"; each file must hold exactly the fake's bytes.
  for (int i = 1; i < 6; i += 2)
    EXPECT_EQ(testsupport::ReadFileBytes(job.MakeImportFilename(QStringLiteral("IMG_%1.jpg").arg(i), QStringLiteral("p-%1").arg(i))),
              "photo-" + QByteArray::number(i));

  // An unknown job id fails with exit 1; a missing job id and an unknown subcommand are usage
  // errors with exit 2.
  EXPECT_EQ(Run({QStringLiteral("link"), JobDir, QStringLiteral("99")}).ExitCode, 1);
  EXPECT_EQ(Run({QStringLiteral("link"), JobDir}).ExitCode, 2);
  EXPECT_EQ(Run({QStringLiteral("frobnicate")}).ExitCode, 2);
}

// The job file holds id, user and password, and the environment no longer gives user or password,
// so the import can only log in with the job file's values.
TEST_F(CliPlatform, PasswordFromAnOldJobFileIsUsedAndDropped) {
  TMatJob job;
  job.LoadFromFile(JobDir + QStringLiteral("/Job.ZelboJob"));
  job.JobData.SetValue(QStringLiteral("GpJobID"), QStringLiteral("77"));
  job.JobData.SetValue(QStringLiteral("GpUserName"), Fake.User);
  job.JobData.SetValue(QStringLiteral("GpPassword"), Fake.Password);
  ASSERT_TRUE(job.SaveToFile());
  Env.remove(QStringLiteral("ZELBO_GP_USER"));
  Env.remove(QStringLiteral("ZELBO_GP_PASSWORD"));

  const TRun r = Run({QStringLiteral("import"), JobDir, QStringLiteral("--quiet")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  const QString text = QString::fromUtf8(testsupport::ReadFileBytes(JobDir + QStringLiteral("/Job.ZelboJob")));
  // After a successful run the job file keeps the link but no longer holds the password key or the
  // password text.
  EXPECT_FALSE(text.contains(QStringLiteral("GpPassword")));
  EXPECT_FALSE(text.contains(Fake.Password));
  EXPECT_TRUE(text.contains(QStringLiteral("GpJobID=77")));
}

TEST_F(CliPlatform, FailedLoginAndMissingConfiguration) {
  // A wrong password must fail the login without echoing the wrong value on stderr.
  Env.insert(QStringLiteral("ZELBO_GP_PASSWORD"), QStringLiteral("wrong"));
  TRun r = Run({QStringLiteral("jobs")});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(r.Err.contains(QStringLiteral("login as \"") + Fake.User + QStringLiteral("\" failed")));
  EXPECT_FALSE(r.Err.contains(QStringLiteral("wrong")));

  // Without the auth and API URLs the CLI reports that the platform is not configured.
  Env.remove(QStringLiteral("ZELBO_GP_URL_AUTH"));
  Env.remove(QStringLiteral("ZELBO_GP_URL_API"));
  r = Run({QStringLiteral("jobs")});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(r.Err.contains(QStringLiteral("not configured")));
}

// A failed login says why, and nothing secret.
TEST_F(CliPlatform, FailedLoginSaysWhy) {
  // A second fake whose only role is to be the redirect target; it must receive no request at all,
  // so the redirect is never followed.
  TFakePlatform other;
  ASSERT_TRUE(other.Start());
  using K = TFakePlatform::THostileKind;
  // Each case: a name for the trace, a change to the setup, and the reason text the error must
  // contain.
  struct {
    const char *Name;
    std::function<void()> Arrange;
    const char *Reason;
  } cases[] = {
      {"wrong password", [&] { Env.insert(QStringLiteral("ZELBO_GP_PASSWORD"), QStringLiteral("wrong-pass")); },
       "refused the credentials or the session (401 Unauthorized)"},
      {"plain http elsewhere", [&] { Env.insert(QStringLiteral("ZELBO_GP_URL_AUTH"), QStringLiteral("http://192.0.2.1:9/auth")); },
       "only reached over https"},
      {"redirect to another origin",
       [&] { Fake.AddHostile({QStringLiteral("/oauth/"), K::Redirect, other.UrlAuth() + QStringLiteral("/oauth/access_token")}); },
       "redirected the request to another address"},
      {"answer too large", [&] { Fake.AddHostile({QStringLiteral("/oauth/"), K::EndlessHeaders, {}}); },
       "answer is too large (The answer's headers are too long)"},
  };
  // Each case starts from this copy so environment changes do not carry over; behaviour added to
  // Fake with AddHostile is not undone by this reset.
  const QProcessEnvironment sound = Env;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    Env = sound;
    c.Arrange();
    const TRun r = Run({QStringLiteral("jobs")});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("login as \"") + Fake.User + QStringLiteral("\" failed: "))) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(QLatin1String(c.Reason))) << r.Err.toStdString();
    // None of the secrets may appear in the error text, nor the wrong password of the first case.
    for (const QString &secret : {Fake.Password, Fake.ClientSecret, Fake.Token, QStringLiteral("wrong-pass")})
      EXPECT_FALSE(r.Err.contains(secret)) << r.Err.toStdString();
  }
  EXPECT_TRUE(other.Requests().isEmpty());
}

TEST_F(CliPlatform, UploadRendersTheJobIntoTeamAlbums) {
  QProcess demo;
  demo.setProcessEnvironment(Env);
  // The demo job is made with the same environment, so it is created under the fixture's folders.
  demo.start(QStringLiteral(ZELBO_CLI_PATH), {QStringLiteral("demo"), Dir.filePath(QStringLiteral("work"))});
  ASSERT_TRUE(demo.waitForFinished(120000));
  ASSERT_EQ(demo.exitCode(), 0);
  const QString out = QString::fromLocal8Bit(demo.readAllStandardOutput());
  // The job path is read as the text between the first two double quotes of the demo's output.
  const qsizetype a = out.indexOf(u'"'), b = out.indexOf(u'"', a + 1);
  ASSERT_GT(b, a);
  const QString jobDir = out.mid(a + 1, b - a - 1);

  ASSERT_EQ(Run({QStringLiteral("link"), jobDir, QStringLiteral("78")}).ExitCode, 0);
  // With album names "Team" the upload creates the albums on the platform itself; at least two
  // albums of job 78 are expected.
  TRun r = Run({QStringLiteral("upload"), jobDir, QStringLiteral("--album-names"), QStringLiteral("Team"), QStringLiteral("--quiet")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  const auto uploads = Fake.Uploads();
  ASSERT_FALSE(uploads.isEmpty());
  // The printed count must equal the uploads the fake received.
  EXPECT_EQ(r.Out, QStringLiteral("Finished: Uploading of %1 images finished.\n").arg(uploads.size()));
  const QStringList exported = QDir(jobDir + QStringLiteral("/Export")).entryList(QDir::Files | QDir::NoDotAndDotDot);
  QSet<QString> albumIds;
  for (const auto &al : Fake.Albums())
    if (al.JobId == 78) albumIds.insert(QString::number(al.Id));
  EXPECT_GE(albumIds.size(), 2) << "one album per team";
  // Every uploaded file is one of the exported images and went into an album of job 78.
  for (const auto &u : uploads) {
    EXPECT_TRUE(exported.contains(u.FileName)) << u.FileName.toStdString();
    EXPECT_TRUE(albumIds.contains(u.GalleryId)) << u.GalleryId.toStdString();
  }

  // The platform now holds every image, so a second run uploads none.
  r = Run({QStringLiteral("upload"), jobDir, QStringLiteral("--quiet")});
  EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(Fake.Uploads().size(), uploads.size());
  // An unknown --album-names value is a usage error with exit 2.
  EXPECT_EQ(Run({QStringLiteral("upload"), jobDir, QStringLiteral("--album-names"), QStringLiteral("Nope")}).ExitCode, 2);
}

// Ctrl+C at the hidden password prompt ends the program and leaves the
// terminal echoing again. The prompt runs on a pseudo-terminal of the test's.
TEST_F(CliPlatform, InterruptAtThePasswordPromptRestoresEcho) {
  int master = -1;
  int slave = -1;
  // The slave side becomes the child's terminal; the test reads the prompt and types through the
  // master side.
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  // The terminal must start with echo on, so turning it off and back on can be seen.
  ASSERT_TRUE(before.c_lflag & ECHO);

  // Without a password in the environment the CLI has to ask for one.
  Env.remove(QStringLiteral("ZELBO_GP_PASSWORD"));
  // The environment and arguments are built before fork so the child allocates nothing; envp
  // points into envBytes, which must outlive execve.
  std::vector<QByteArray> envBytes;
  for (const QString &e : Env.toStringList()) envBytes.push_back(e.toLocal8Bit());
  std::vector<char *> envp;
  for (QByteArray &e : envBytes) envp.push_back(e.data());
  envp.push_back(nullptr);
  QByteArray program(ZELBO_CLI_PATH);
  QByteArray platform("platform");
  QByteArray jobs("jobs");
  char *argv[] = {program.data(), platform.data(), jobs.data(), nullptr};

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    execve(argv[0], argv, envp.data());
    // Reached only when execve fails; _exit skips the parent's exit handlers and test framework
    // state copied by fork.
    _exit(127);
  }

  // Wait for the prompt, then type Ctrl+C.
  QByteArray shown;
  QElapsedTimer watch;
  watch.start();
  // Reads the master in 200 ms polls until the prompt text shows up or 60 s pass.
  while (!shown.contains("Password for") && watch.elapsed() < 60000) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 200) > 0) {
      char buf[512];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) shown.append(buf, n);
    }
  }
  ASSERT_TRUE(shown.contains("Password for")) << shown.toStdString();
  termios atPrompt{};
  // Terminal settings belong to the terminal, so reading them on the slave shows what the child
  // has set.
  ASSERT_EQ(tcgetattr(slave, &atPrompt), 0);
  EXPECT_FALSE(atPrompt.c_lflag & ECHO) << "the password is not shown";
  ASSERT_EQ(write(master, "\x03", 1), 1);

  int status = 0;
  pid_t done = 0;
  watch.restart();
  while ((done = waitpid(child, &status, WNOHANG)) == 0 && watch.elapsed() < 20000) usleep(20000);
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  EXPECT_EQ(done, child) << "Ctrl+C did not end the prompt";
  // The child must have ended by SIGINT itself, not by an exit code.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  // Echo is on again after the child ended.
  EXPECT_TRUE(after.c_lflag & ECHO);
  close(master);
  close(slave);
}

// A job uploaded in four parts: platform prepare makes every album once, the
// parts upload into those albums and never make one; a part that failed
// midway is run again alone and sends only what is missing, so every file
// arrives once.
TEST_F(CliPlatform, FourPartsUploadEveryFileOnceIntoAlbumsMadeOnce) {
  const QString jobDir = clitest::SmallDemo(Dir.filePath(QStringLiteral("work")));
  ASSERT_EQ(Run({QStringLiteral("link"), jobDir, QStringLiteral("78")}).ExitCode, 0);
  // Before prepare there are no prepared albums, so a part refuses to run with exit 1.
  EXPECT_EQ(Run({QStringLiteral("upload"), jobDir, QStringLiteral("--shard"), QStringLiteral("0/4")}).ExitCode, 1)
      << "a part needs the prepared albums";
  TRun r = Run({QStringLiteral("prepare"), jobDir, QStringLiteral("--album-names"), QStringLiteral("Team")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  // Album creations are counted as POST requests to /galleries; the count is checked again at the
  // end.
  const int albumsMade = Fake.CountRequests("POST", QStringLiteral("/galleries"));
  QSet<QString> albumNames;
  for (const auto &al : Fake.Albums())
    if (al.JobId == 78) albumNames.insert(al.Name);
  EXPECT_EQ(albumsMade, 3) << "one album per class";
  EXPECT_EQ(albumNames.size(), 3);
  // prepare writes the albums file; the job file's bytes are kept to show the parts never change
  // it.
  EXPECT_TRUE(QFile::exists(jobDir + QStringLiteral("/Job.ZelboAlbums")));
  const QByteArray jobFile = testsupport::ReadFileBytes(jobDir + QStringLiteral("/Job.ZelboJob"));

  // Part 2 fails on its first file.
  Fake.AddFault({QStringLiteral("/upload"), 1, TFakePlatform::TFaultKind::Status, 500, 0});
  // --json makes the summary machine-readable for clitest::Summary.
  const QStringList part2{QStringLiteral("upload"), jobDir, QStringLiteral("--shard"), QStringLiteral("2/4"),
                          QStringLiteral("--json"), QStringLiteral("--quiet")};
  r = Run(part2);
  EXPECT_EQ(r.ExitCode, 1);
  QJsonObject summary = clitest::Summary(r.Out);
  EXPECT_FALSE(summary.value(QStringLiteral("complete")).toBool()) << r.Out.toStdString();
  EXPECT_GE(summary.value(QStringLiteral("failed")).toInt(), 1) << r.Out.toStdString();
  // Only part 2 has run so far, so this is what part 2 sent before its failure.
  const int sentBefore = int(Fake.Uploads().size());

  for (const char *part : {"0/4", "1/4", "3/4"}) {
    r = Run({QStringLiteral("upload"), jobDir, QStringLiteral("--shard"), QLatin1String(part), QStringLiteral("--quiet")});
    EXPECT_EQ(r.ExitCode, 0) << part << r.Err.toStdString();
    // Each part's output starts with "Part n/4: ".
    EXPECT_TRUE(r.Out.startsWith(QStringLiteral("Part %1: ").arg(QLatin1String(part)))) << r.Out.toStdString();
  }
  r = Run(part2);
  EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  summary = clitest::Summary(r.Out);
  // The rerun of part 2 sends just the failed file and counts everything it sent before as
  // existing.
  EXPECT_EQ(summary.value(QStringLiteral("made")).toInt(), 1) << "only the failed file again";
  EXPECT_EQ(summary.value(QStringLiteral("existing")).toInt(), sentBefore) << r.Out.toStdString();

  // Sorted names sent to the fake must equal the sorted non-empty exported files, so no file is
  // missing or sent twice.
  QStringList sent;
  for (const auto &u : Fake.Uploads()) sent << u.FileName;
  QStringList images;
  for (const QFileInfo &fi : QDir(jobDir + QStringLiteral("/Export")).entryInfoList(QDir::Files))
    if (fi.size() > 0) images << fi.fileName();
  sent.sort();
  images.sort();
  EXPECT_EQ(sent, images) << "every image sent, each once";
  // No part created an album and the job file is byte for byte as it was after prepare.
  EXPECT_EQ(Fake.CountRequests("POST", QStringLiteral("/galleries")), albumsMade) << "no part made an album";
  EXPECT_EQ(testsupport::ReadFileBytes(jobDir + QStringLiteral("/Job.ZelboJob")), jobFile) << "parts leave the job file alone";
}
