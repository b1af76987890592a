// zelbo-cli platform: jobs, link and import against the fake platform.

#include "FakePlatform.h"
#include "Obj.MatJob.h"
#include "TestSupport.h"
#include "ToolClass.nStr.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TRun {
  int ExitCode;
  QString Out;
  QString Err;
};

class CliPlatform : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Fake.Start());
    ASSERT_TRUE(Dir.isValid());
    Fake.AddJob({77, QStringLiteral("Spring School"), QStringLiteral("SPRING-77"), QStringLiteral("2024-03-01T10:00:00+01:00")});
    Fake.AddJob({78, QStringLiteral("Autumn School"), QStringLiteral("AUTUMN-78"), QStringLiteral("2024-09-01T10:00:00+01:00")});
    for (int i = 0; i < 6; ++i) {
      TFakePlatform::TPhoto p;
      p.Id = QStringLiteral("p-%1").arg(i);
      p.JobId = 77;
      p.FileName = QStringLiteral("IMG_%1.jpg").arg(i);
      p.Album = i % 2 ? QStringLiteral("Class 1B") : QStringLiteral("Class 1A");
      p.Data = "photo-" + QByteArray::number(i);
      Fake.AddPhoto(p);
    }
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
    TMatJob job;
    job.FileName = JobDir + QStringLiteral("/Job.ZelboJob");
    ASSERT_TRUE(job.SaveToFile());
  }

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
  EXPECT_EQ(r.Out, QStringLiteral("78\tAutumn School (AUTUMN-78)\n77\tSpring School (SPRING-77)\n"));

  r = Run({QStringLiteral("link"), JobDir, QStringLiteral("77")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  TMatJob job;
  job.LoadFromFile(JobDir + QStringLiteral("/Job.ZelboJob"));
  EXPECT_EQ(job.JobData.GetValue(QStringLiteral("GpJobID")), QStringLiteral("77"));
  EXPECT_EQ(job.JobData.GetValue(QStringLiteral("GpJobInternalName")), QStringLiteral("SPRING-77"));
  EXPECT_EQ(job.JobData.GetValue(QStringLiteral("GpUserName")), Fake.User);

  r = Run({QStringLiteral("import"), JobDir, QStringLiteral("--albums"), QStringLiteral("class 1b"), QStringLiteral("--quiet")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Out, QStringLiteral("Finished: All 3 photos processed.\n"));
  job.LoadFromFile(JobDir + QStringLiteral("/Job.ZelboJob"));
  EXPECT_EQ(job.CsvList.Count(), 0) << "the job file alone does not load the CSV";
  ASSERT_TRUE(job.LoadCsvFile());
  EXPECT_EQ(job.CsvList.Count(), 3);
  for (int i = 1; i < 6; i += 2)
    EXPECT_EQ(testsupport::ReadFileBytes(job.MakeImportFilename(QStringLiteral("IMG_%1.jpg").arg(i), QStringLiteral("p-%1").arg(i))),
              "photo-" + QByteArray::number(i));

  EXPECT_EQ(Run({QStringLiteral("link"), JobDir, QStringLiteral("99")}).ExitCode, 1);
  EXPECT_EQ(Run({QStringLiteral("link"), JobDir}).ExitCode, 2);
  EXPECT_EQ(Run({QStringLiteral("frobnicate")}).ExitCode, 2);
}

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
  EXPECT_FALSE(text.contains(QStringLiteral("GpPassword")));
  EXPECT_FALSE(text.contains(Fake.Password));
  EXPECT_TRUE(text.contains(QStringLiteral("GpJobID=77")));
}

TEST_F(CliPlatform, FailedLoginAndMissingConfiguration) {
  Env.insert(QStringLiteral("ZELBO_GP_PASSWORD"), QStringLiteral("wrong"));
  TRun r = Run({QStringLiteral("jobs")});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(r.Err.contains(QStringLiteral("login as \"") + Fake.User + QStringLiteral("\" failed")));
  EXPECT_FALSE(r.Err.contains(QStringLiteral("wrong")));

  Env.remove(QStringLiteral("ZELBO_GP_URL_AUTH"));
  Env.remove(QStringLiteral("ZELBO_GP_URL_API"));
  r = Run({QStringLiteral("jobs")});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(r.Err.contains(QStringLiteral("not configured")));
}

TEST_F(CliPlatform, UploadRendersTheJobIntoTeamAlbums) {
  QProcess demo;
  demo.setProcessEnvironment(Env);
  demo.start(QStringLiteral(ZELBO_CLI_PATH), {QStringLiteral("demo"), Dir.filePath(QStringLiteral("work"))});
  ASSERT_TRUE(demo.waitForFinished(120000));
  ASSERT_EQ(demo.exitCode(), 0);
  const QString out = QString::fromLocal8Bit(demo.readAllStandardOutput());
  const qsizetype a = out.indexOf(u'"'), b = out.indexOf(u'"', a + 1);
  ASSERT_GT(b, a);
  const QString jobDir = out.mid(a + 1, b - a - 1);

  ASSERT_EQ(Run({QStringLiteral("link"), jobDir, QStringLiteral("78")}).ExitCode, 0);
  TRun r = Run({QStringLiteral("upload"), jobDir, QStringLiteral("--album-names"), QStringLiteral("Team"), QStringLiteral("--quiet")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  const auto uploads = Fake.Uploads();
  ASSERT_FALSE(uploads.isEmpty());
  EXPECT_EQ(r.Out, QStringLiteral("Finished: Uploading of %1 images finished.\n").arg(uploads.size()));
  const QStringList exported = QDir(jobDir + QStringLiteral("/Export")).entryList(QDir::Files | QDir::NoDotAndDotDot);
  QSet<QString> albumIds;
  for (const auto &al : Fake.Albums())
    if (al.JobId == 78) albumIds.insert(QString::number(al.Id));
  EXPECT_GE(albumIds.size(), 2) << "one album per team";
  for (const auto &u : uploads) {
    EXPECT_TRUE(exported.contains(u.FileName)) << u.FileName.toStdString();
    EXPECT_TRUE(albumIds.contains(u.GalleryId)) << u.GalleryId.toStdString();
  }

  // The platform now holds every image, so a second run uploads none.
  r = Run({QStringLiteral("upload"), jobDir, QStringLiteral("--quiet")});
  EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(Fake.Uploads().size(), uploads.size());
  EXPECT_EQ(Run({QStringLiteral("upload"), jobDir, QStringLiteral("--album-names"), QStringLiteral("Nope")}).ExitCode, 2);
}
