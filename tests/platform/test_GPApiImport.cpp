// The metadata export and the photo download, alone and as the import run.

#include "PlatformTestSupport.h"

#include "Obj.GPImport.h"
#include "Obj.MatJob.h"
#include "Obj.nErrors.h"
#include "Obj.nStringList.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>

namespace {

// Photo builds a fake photo belonging to job 77, the job that MakeJob links. Fields not set here
// keep their defaults.
TFakePlatform::TPhoto Photo(const QString &AId, const QString &AFileName, const QString &AAlbum, const QByteArray &AData) {
  TFakePlatform::TPhoto p;
  p.Id = AId;
  p.JobId = 77;
  p.FileName = AFileName;
  p.Album = AAlbum;
  p.Data = AData;
  return p;
}

} // namespace

// Every test in this fixture starts logged in. SetUp asserts the login, so a failing login stops
// the test early.
class GPApiImport : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_TRUE(Login());
  }

  // A job folder "Job" in the temporary folder linked to platform job 77.
  void MakeJob(TMatJob &AJob) {
    // The job file is placed inside the new folder, and GpJobID links it to platform job 77.
    const QString folder = Dir.filePath(QStringLiteral("Job"));
    ASSERT_TRUE(QDir().mkpath(folder));
    AJob.FileName = folder + QStringLiteral("/Job.ZelboJob");
    AJob.JobData.SetValue(QStringLiteral("GpJobID"), QStringLiteral("77"));
  }

  // ImportFile gives the path where the import stores photo AIndex, using the name IMG_n.jpg and
  // the ID p-n that the tests give their photos.
  QString ImportFile(const TMatJob &AJob, int AIndex) const {
    return AJob.MakeImportFilename(QStringLiteral("IMG_%1.jpg").arg(AIndex), QStringLiteral("p-%1").arg(AIndex));
  }
};

// PhotoTargetFileName must give the same name as the job's MakeImportFilename for awkward names:
// several dots, no extension, a leading dot, non-ASCII. A name with a path part or ".." throws
// EArgumentError whichever way the flag is set.
TEST_F(GPApiImport, DownloadNamesEqualTheJobsImportNames) {
  TMatJob job;
  MakeJob(job);
  for (const char *name : {"CAM20032_1.png", "a.b.jpg", "noext", ".hidden", "Ünïcode name.JPG"}) {
    const QString n = QString::fromUtf8(name);
    EXPECT_EQ(TGPApi::PhotoTargetFileName(job.FolderImport(), n, QStringLiteral("203075263"), true, 4),
              job.MakeImportFilename(n, QStringLiteral("203075263"), 4))
        << name;
  }
  for (const char *name : {"../up.jpg", "sub/x.jpg", "sub\\x.jpg", ".."}) {
    EXPECT_THROW(TGPApi::PhotoTargetFileName(job.FolderImport(), QString::fromUtf8(name), QStringLiteral("1"), true, 4),
                 EArgumentError)
        << name;
    EXPECT_THROW(TGPApi::PhotoTargetFileName(job.FolderImport(), QString::fromUtf8(name), QStringLiteral("1"), false, 4),
                 EArgumentError)
        << name;
  }
}

// The metadata export gets English headers even when the platform sends German ones. A row is
// dropped when its photo's base name ends in an exclude suffix, ignoring case. "A_1_MM.jpg" and
// "b_misc.png" go, while "MM_1.jpg" stays because "MM" is at its start.
TEST_F(GPApiImport, GermanAndEnglishHeadersMapAlikeAndExcludedRowsGo) {
  Fake.AddJob({77, QStringLiteral("J"), QStringLiteral("J-77"), QString()});
  Fake.AddPhoto(Photo(QStringLiteral("a"), QStringLiteral("A_1_MM.jpg"), QStringLiteral("X"), "1"));
  Fake.AddPhoto(Photo(QStringLiteral("b"), QStringLiteral("b_misc.png"), QStringLiteral("X"), "2"));
  Fake.AddPhoto(Photo(QStringLiteral("c"), QStringLiteral("MM_1.jpg"), QStringLiteral("X"), "3"));
  Api.SetCurrentJobID(77);
  ASSERT_TRUE(Api.GetCsv(false));
  const QString english = Api.Csv.Header();
  // The header ends with a comma, just as each CSV line does.
  EXPECT_EQ(english, QStringLiteral("photo,photo_id,type,indexphoto,album,firstname,lastname,gender,birthdate,"
                                    "institution,identifier,group,teacher,expires,street,zip,city,state,"
                                    "access code,barcode,"));
  EXPECT_EQ(Api.Csv.Count(), 3);
  // A value that contains a comma still reads back as one field.
  EXPECT_EQ(Api.Csv.GetValueStr(0, QStringLiteral("institution")), QStringLiteral("School, North"));

  Fake.SetGermanHeaders(true);
  Api.SetCSVExcludeSuffix1(QStringLiteral("_MM"));
  Api.SetCSVExcludeSuffix2(QStringLiteral("_MISC"));
  ASSERT_TRUE(Api.GetCsv(false));
  EXPECT_EQ(Api.Csv.Header(), english);
  ASSERT_EQ(Api.Csv.Count(), 1);
  EXPECT_EQ(Api.Csv.GetValueStr(0, QStringLiteral("photo")), QStringLiteral("MM_1.jpg"));
  // The log line gives the new row count, the number excluded, and both suffixes.
  EXPECT_TRUE(Api.Log.last().contains(QStringLiteral("CSV: New Count 1 - 2 files excluded (\"_MM\" / \"_MISC\").")));
}

// GetCsv repeats the export request until the platform reports it ready. Ready after 3 requests
// means three POSTs and "finished (3) (+)". Never ready means giving up after 5 and returning
// false.
TEST_F(GPApiImport, MetadataRetriedUntilReadyAndRefusedWithoutJob) {
  // Without a current job, no export request is sent at all.
  EXPECT_FALSE(Api.GetCsv(false));
  EXPECT_EQ(Fake.CountRequests("POST", QStringLiteral("export-metadata")), 0);

  AddJobWithPhotos(2);
  Fake.SetMetadataReadyAfter(3);
  Api.SetCurrentJobID(77);
  QList<double> progress;
  QObject::connect(&Api, &TGPApi::Progress, [&progress](double AValue) { progress << AValue; });
  ASSERT_TRUE(Api.GetCsv(false));
  EXPECT_EQ(Api.Csv.Count(), 2);
  EXPECT_EQ(Fake.CountRequests("POST", QStringLiteral("/v4/jobs/77/export-metadata")), 3);
  EXPECT_TRUE(LogAllContains(QStringLiteral("GetCSV finished (3) (+).")));
  // Each export answer logs the CAF line once, so three requests give three lines.
  EXPECT_EQ(LogAllCount(QStringLiteral("[CAF]: CSV Async finished.")), 3);
  ASSERT_FALSE(progress.isEmpty());
  // Progress reaches exactly 100 at the end.
  EXPECT_EQ(progress.last(), 100.0);
  EXPECT_FALSE(Api.OperationInProgress());

  // Not ready five times: false.
  Fake.SetMetadataReadyAfter(100);
  EXPECT_FALSE(Api.GetCsv(false));
  EXPECT_TRUE(LogAllContains(QStringLiteral("GetCSV finished (5) (-).")));
}

// The setup has 30 photos. The record of p-5 fails twice with status 500, and photo 9 carries a
// wrong checksum text. Files 0 to 2 already exist with the right bytes, and file 3 holds stale
// bytes.
TEST_F(GPApiImport, FullImportWithRetriesWrongChecksumAndExistingFiles) {
  const int n = 30;
  AddJobWithPhotos(0);
  for (int i = 0; i < n; ++i) {
    TFakePlatform::TPhoto p = Photo(QStringLiteral("p-%1").arg(i), QStringLiteral("IMG_%1.jpg").arg(i),
                                    i % 2 ? QStringLiteral("Class 1B") : QStringLiteral("Class 1A"), PhotoBytes(i));
    p.Lastname = QStringLiteral("L%1").arg(i, 2, 10, QLatin1Char('0'));
    if (i == 9) p.CrcText = QStringLiteral("deadbeef");
    Fake.AddPhoto(p);
  }
  Fake.AddFault({QStringLiteral("/v4/photos/p-5"), 2, TFakePlatform::TFaultKind::Status, 500});
  TMatJob job;
  MakeJob(job);
  ASSERT_TRUE(QDir().mkpath(job.FolderImport()));
  // Files 0 to 2 already match, so no file request for p-0 is ever sent, as checked below. File
  // 3's stale bytes must be replaced.
  for (int i = 0; i < 3; ++i) testsupport::WriteFileBytes(ImportFile(job, i), PhotoBytes(i));
  testsupport::WriteFileBytes(ImportFile(job, 3), "stale");

  // An empty album list imports every album.
  const TGPImport::TResult r = TGPImport::Run(Api, job, {});
  EXPECT_FALSE(r.Ok);
  // Ok is false and the message says Stopped, even though every file ends up correct, as the loop
  // below shows.
  EXPECT_EQ(r.Message, QStringLiteral("Stopped|30 of 30 photos processed."));
  EXPECT_EQ(Api.NumPhotosDownLoaded(), n);
  EXPECT_EQ(Api.NumSkipped(), n - 2) << "the last pass skips every matching file";
  EXPECT_TRUE(LogAllContains(QStringLiteral("Download Loop 3 (3).")));
  // Three passes give two retry lines, and the wrong checksum of photo 9 is logged once.
  EXPECT_EQ(LogAllCount(QStringLiteral("Incomplete, retry #")), 2);
  EXPECT_EQ(LogAllCount(QStringLiteral("CRC false: ")), 1);
  EXPECT_TRUE(Api.Log.last().contains(QStringLiteral("30 / 30 Photos (28 skipped)")));
  EXPECT_TRUE(Api.Log.last().endsWith(QStringLiteral("Error).")));
  EXPECT_EQ(Fake.CountRequests("GET", QStringLiteral("/files/p-0")), 0);
  // Every file ends with the platform's bytes, including the stale file 3 and p-5 after its failed
  // attempts.
  for (int i = 0; i < n; ++i) EXPECT_EQ(testsupport::ReadFileBytes(ImportFile(job, i)), PhotoBytes(i)) << i;
  EXPECT_EQ(QDir(job.FolderImport()).entryList(QDir::Files).filter(QStringLiteral("IMG_")).size(), n);

  // The job's CSV: sorted by album, type, last name; raw copy and dated backup beside it.
  EXPECT_EQ(job.CsvList.Count(), n);
  EXPECT_EQ(job.CsvList.GetValueStr(0, QStringLiteral("Album")), QStringLiteral("Class 1A"));
  EXPECT_EQ(job.CsvList.GetValueStr(0, QStringLiteral("Lastname")), QStringLiteral("L00"));
  EXPECT_EQ(job.CsvList.GetValueStr(n - 1, QStringLiteral("Lastname")), QStringLiteral("L29"));
  const QStringList files = QDir(job.FolderImport()).entryList(QDir::Files);
  EXPECT_TRUE(files.contains(QStringLiteral("Metadata.csv")));
  EXPECT_TRUE(files.contains(QStringLiteral("Metadata.gporiginal.csv")));
  // Exactly one backup exists, named Metadata.csv_ followed by eight digits, "@" and six digits.
  EXPECT_EQ(files.filter(QRegularExpression(QStringLiteral("^Metadata\\.csv_\\d{8}@\\d{6}$"))).size(), 1);
  TnStringList albums;
  // ImportAlbumNames holds the imported albums as comma text, in album order.
  albums.SetCommaText(job.JobData.GetValue(QStringLiteral("ImportAlbumNames")));
  EXPECT_EQ(albums.Lines(), (QStringList{QStringLiteral("Class 1A"), QStringLiteral("Class 1B")}));
}

// After a full import, a second run for one album finds its files present and fetches none of them
// again.
TEST_F(GPApiImport, ReimportOfOneAlbumSkipsMatchingFiles) {
  AddJobWithPhotos(6);
  TMatJob job;
  MakeJob(job);
  TGPImport::TResult r = TGPImport::Run(Api, job, {});
  ASSERT_TRUE(r.Ok) << r.Message.toStdString();
  EXPECT_EQ(r.Message, QStringLiteral("Finished|All 6 photos processed."));
  const int fileRequests = Fake.CountRequests("GET", QStringLiteral("/files/"));
  EXPECT_EQ(fileRequests, 6);

  // "class 1b" matches "Class 1B" ignoring case. The stored choice uses the platform's spelling,
  // and CsvList holds only that album's rows.
  r = TGPImport::Run(Api, job, {QStringLiteral("class 1b")});
  ASSERT_TRUE(r.Ok) << r.Message.toStdString();
  EXPECT_EQ(job.CsvList.Count(), 3);
  EXPECT_EQ(Api.NumSkipped(), 3);
  EXPECT_EQ(Fake.CountRequests("GET", QStringLiteral("/files/")), fileRequests);
  EXPECT_EQ(job.JobData.GetValue(QStringLiteral("ImportAlbumNames")), QStringLiteral("Class 1B"));
  // The export's album grouping is left alone.
  EXPECT_EQ(job.JobData.GetValue(QStringLiteral("ExportAlbumNames")), QString());

  // The screen's chooser sees every album with the last choice ticked.
  QStringList seenAvailable, seenTicked;
  // The chooser receives every album and the previous choice ticked. Returning an empty optional
  // cancels the run, so Ok is false.
  r = TGPImport::Run(Api, job, {}, [&](const QStringList &AAvailable, const QStringList &ATicked) {
    seenAvailable = AAvailable;
    seenTicked = ATicked;
    return std::optional<QStringList>();
  });
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(seenAvailable, (QStringList{QStringLiteral("Class 1A"), QStringLiteral("Class 1B")}));
  EXPECT_EQ(seenTicked, QStringList{QStringLiteral("Class 1B")});

  // A job of older versions kept the choice under the grouping key: read as
  // the preset unless it names a grouping.
  TnStringList old;
  old.SetValue(QStringLiteral("ExportAlbumNames"), QStringLiteral("Class 1A"));
  EXPECT_EQ(TGPImport::AlbumChoice(old), QStringLiteral("Class 1A"));
  old.SetValue(QStringLiteral("ExportAlbumNames"), QStringLiteral("team"));
  EXPECT_EQ(TGPImport::AlbumChoice(old), QString());

  // A name matching no album ends with the "Album selection" message and leaves the job's CSV
  // untouched.
  r = TGPImport::Run(Api, job, {QStringLiteral("No such album")});
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Message, QStringLiteral("Album selection|No albums were selected for import."));
  EXPECT_EQ(job.CsvList.Count(), 3) << "the job's CSV stays as it was";
}

// Photo 2 has an empty checksum, which never verifies while the check is on. With three passes it
// is retried twice and logged as "CRC empty", so the call fails with three of the four downloaded.
TEST_F(GPApiImport, EmptyChecksumNeverCountsWithCheckOn) {
  AddJobWithPhotos(0);
  for (int i = 0; i < 4; ++i) {
    TFakePlatform::TPhoto p = Photo(QStringLiteral("p-%1").arg(i), QStringLiteral("IMG_%1.jpg").arg(i), QStringLiteral("A"), PhotoBytes(i));
    if (i == 2) p.CrcText = QString();
    Fake.AddPhoto(p);
  }
  Api.SetCurrentJobID(77);
  ASSERT_TRUE(Api.GetCsv(false));
  EXPECT_FALSE(Api.TASK_GetPhotos(Dir.path(), 3));
  EXPECT_EQ(Api.NumPhotosDownLoaded(), 3);
  EXPECT_EQ(LogAllCount(QStringLiteral("Incomplete, retry #")), 2);
  EXPECT_TRUE(LogAllContains(QStringLiteral("CRC empty: ")));
  // Without SaveAsPhotoID the platform's name is used as it is.
  EXPECT_EQ(testsupport::ReadFileBytes(Dir.filePath(QStringLiteral("IMG_1.jpg"))), PhotoBytes(1));
}

TEST_F(GPApiImport, HostileNamesAndBrokenTransfersWriteNothingBad) {
  AddJobWithPhotos(0);
  Fake.AddPhoto(Photo(QStringLiteral("p-0"), QStringLiteral("IMG_0.jpg"), QStringLiteral("A"), PhotoBytes(0)));
  Fake.AddPhoto(Photo(QStringLiteral("p-1"), QStringLiteral("IMG_1.jpg"), QStringLiteral("A"), PhotoBytes(1)));
  Api.SetCurrentJobID(77);
  ASSERT_TRUE(Api.GetCsv(false));
  const QString target = Dir.filePath(QStringLiteral("in"));
  ASSERT_TRUE(QDir().mkpath(target));
  const QString good = target + QStringLiteral("/IMG_0.jpg");
  testsupport::WriteFileBytes(good, PhotoBytes(0));

  // A cut-short answer and an error status: the good file stays, no file appears.
  Fake.AddFault({QStringLiteral("/files/p-0"), 1, TFakePlatform::TFaultKind::Truncate});
  Fake.AddFault({QStringLiteral("/files/p-1"), 1, TFakePlatform::TFaultKind::Status, 500});
  // With overwrite on, p-0 would replace the good file. A broken transfer must still leave it
  // untouched.
  Api.DownloadOverwrite = true;
  EXPECT_FALSE(Api.TASK_GetPhotos(target, 1));
  EXPECT_EQ(testsupport::ReadFileBytes(good), PhotoBytes(0));
  EXPECT_FALSE(QFile::exists(target + QStringLiteral("/IMG_1.jpg")));
  EXPECT_EQ(Api.NumPhotosDownLoaded(), 0);
  EXPECT_EQ(LogAllCount(QStringLiteral("[DTC2]")), 2);

  // A platform name with a path fails the download instead of leaving the folder.
  Fake.AddPhoto(Photo(QStringLiteral("p-2"), QStringLiteral("../evil.jpg"), QStringLiteral("A"), "x"));
  // The CSV is loaded again so the new photo's row is included.
  ASSERT_TRUE(Api.GetCsv(false));
  EXPECT_FALSE(Api.TASK_GetPhotos(target, 3));
  EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("evil.jpg"))));
  EXPECT_TRUE(LogAllContains(QStringLiteral("[TGP2]: EArgumentError: The photo file name \"../evil.jpg\"")));
  EXPECT_FALSE(Api.OperationInProgress());
}

TEST_F(GPApiImport, StopDuringDownloadCancelsWaitingTasks) {
  AddJobWithPhotos(30);
  // The first eight file answers are slow, so downloads are still waiting when Stop arrives.
  Fake.AddFault({QStringLiteral("/files/"), 8, TFakePlatform::TFaultKind::Delay, 0, 1500});
  Api.SetCurrentJobID(77);
  ASSERT_TRUE(Api.GetCsv(false));
  bool stopped = false;
  // The first Progress signal calls Stop, and later signals do nothing.
  QObject::connect(&Api, &TGPApi::Progress, [this, &stopped](double) {
    if (!stopped) {
      stopped = true;
      Api.Stop();
    }
  });
  EXPECT_FALSE(Api.TASK_GetPhotos(Dir.path(), 3));
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(LogAllContains(QStringLiteral("CANCEL ")));
  EXPECT_TRUE(LogAllContains(QStringLiteral("[TGP2]")));
  EXPECT_GE(Api.Log.indexOf(QRegularExpression(QStringLiteral(".*: Stop signalled\\."))), 0);
  // No line may hold the " Photos (" summary, so a stopped download writes no summary line.
  for (const QString &l : Api.Log) EXPECT_FALSE(l.contains(QStringLiteral(" Photos (")));
  // Fewer than 30 files exist, which shows the waiting tasks were cancelled instead of run.
  EXPECT_LT(QDir(Dir.path()).entryList(QDir::Files).size(), 30);
  EXPECT_FALSE(Api.OperationInProgress());
}

// While a download runs, every other operation entered from a Progress handler returns false and
// logs "Exit (In Progress)". The album-creating call sends no POST, and the outer download still
// succeeds.
TEST_F(GPApiImport, OneOperationAtATime) {
  AddJobWithPhotos(4);
  Api.SetCurrentJobID(77);
  ASSERT_TRUE(Api.GetCsv(false));
  Api.UploadList.push_back({QStringLiteral("Class 1A"), 0, Dir.filePath(QStringLiteral("x.jpg")), QString()});
  QList<bool> refused;
  const QMetaObject::Connection listening = QObject::connect(&Api, &TGPApi::Progress, [this, &refused](double) {
    // Only the first Progress signal makes the calls, so each refusal is recorded exactly once.
    if (!refused.isEmpty()) return;
    refused << Api.GetJobs() << Api.GetGalleries(false) << Api.GetCsv(false) << Api.TASK_UploadPhotos()
            << Api.TASK_GetPhotos(QStringLiteral("/nonexistent"), 1) << Api.SecureGallery(QStringLiteral("N"), false);
  });
  EXPECT_TRUE(Api.TASK_GetPhotos(Dir.path(), 1));
  EXPECT_EQ(refused, (QList<bool>{false, false, false, false, false, false}));
  EXPECT_TRUE(LogAllContains(QStringLiteral("Exit (In Progress).")));
  EXPECT_EQ(Fake.CountRequests("POST", QStringLiteral("/galleries")), 0);
  // The handler captures the local list by reference, so it is disconnected before any further
  // call can emit Progress.
  QObject::disconnect(listening);
  EXPECT_FALSE(Api.OperationInProgress());
  EXPECT_TRUE(Api.GetGalleries(false));
}

// A photo record whose answer broke off (the whole record arrived, but less
// than its announced length) is no record: the photo counts as missing and
// no file is written.
TEST_F(GPApiImport, RecordThatBrokeOffCountsAsMissing) {
  AddJobWithPhotos(2);
  Api.SetCurrentJobID(77);
  ASSERT_TRUE(Api.GetCsv(false));
  // The record of p-0 arrives shorter than its announced length and is treated as no record.
  Fake.AddFault({QStringLiteral("/v4/photos/p-0"), 1, TFakePlatform::TFaultKind::Overlong});
  const QString target = Dir.filePath(QStringLiteral("in"));
  EXPECT_FALSE(Api.TASK_GetPhotos(target, 1));
  // Only p-1 is downloaded. No file request is made for p-0, and its file never appears.
  EXPECT_EQ(Api.NumPhotosDownLoaded(), 1);
  EXPECT_FALSE(QFile::exists(target + QStringLiteral("/IMG_0.jpg")));
  EXPECT_EQ(testsupport::ReadFileBytes(target + QStringLiteral("/IMG_1.jpg")), PhotoBytes(1));
  EXPECT_EQ(Fake.CountRequests("GET", QStringLiteral("/files/p-0")), 0);
  EXPECT_TRUE(LogAllContains(QStringLiteral("[DTC]: exec: 0 ")));
}

// The platform refuses the token during the photo download: the session
// ends with its own message, and after a new login the import continues
// without fetching again a photo that is already there.
TEST_F(GPApiImport, RefusedTokenEndsTheDownloadAndALoginContinuesIt) {
  // Of 12 photos, only the record of p-9 is refused with status 401. This ends the session partway
  // through the download.
  AddJobWithPhotos(12);
  TMatJob job;
  MakeJob(job);
  // Rows are sorted by album, type and name; the record of the last row is
  // refused once. (One refusal only: with a second one the download may stop
  // before asking for it, and the continuation would meet it.)
  Fake.AddFault({QStringLiteral("/v4/photos/p-9"), 1, TFakePlatform::TFaultKind::Status, 401});
  const TGPImport::TResult first = TGPImport::Run(Api, job, {});
  EXPECT_FALSE(first.Ok);
  // The run ends with the session-ended message and the token is cleared. CanContinue must still
  // allow a continuation.
  EXPECT_EQ(first.Message, TGPImport::kMsgSessionEndedPhotos);
  EXPECT_TRUE(Api.SessionEnded());
  EXPECT_TRUE(Api.Token().isEmpty());
  ASSERT_TRUE(TGPImport::CanContinue(Api, job));

  QList<int> there;
  // Requests for one photo's file (p-1 must not count p-10).
  const auto fileGets = [this](int AIndex) {
    int n = 0;
    for (const TFakePlatform::TRequest &r : Fake.Requests()) n += r.Path == QStringLiteral("/files/p-%1").arg(AIndex);
    return n;
  };
  QMap<int, int> fetched;
  // This records which files already exist and how many file requests each photo had before the
  // continuation.
  for (int i = 0; i < 12; ++i) {
    if (QFile::exists(ImportFile(job, i))) there << i;
    fetched[i] = fileGets(i);
  }
  EXPECT_FALSE(there.isEmpty());
  EXPECT_LT(there.size(), 12);

  ASSERT_TRUE(Login());
  // After a new login, Continue finishes the import. Each file present before is fetched zero more
  // times, and each missing one exactly once.
  const TGPImport::TResult second = TGPImport::Continue(Api, job);
  EXPECT_TRUE(second.Ok) << second.Message.toStdString();
  EXPECT_EQ(second.Message, QStringLiteral("Finished|All 12 photos processed."));
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(testsupport::ReadFileBytes(ImportFile(job, i)), PhotoBytes(i)) << i;
    const int more = fileGets(i) - fetched[i];
    EXPECT_EQ(more, there.contains(i) ? 0 : 1) << i;
  }
  // Once the import has finished, nothing remains to continue.
  EXPECT_FALSE(TGPImport::CanContinue(Api, job));
}
