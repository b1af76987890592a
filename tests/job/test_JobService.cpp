// The job service: job folders and files as every driver makes and reads them.

#include "JobTestSupport.h"
#include "Obj.JobService.h"
#include "Obj.nErrors.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace jobtest;

// NewJob trims the name and turns ":" and "/" into "_", so " 2024 Hill: A/B " becomes the folder
// "2024 Hill_ A_B". The job file Job.ZelboJob is made inside that folder.
TEST(JobService, NewJobMakesTheCleanedFolderWithTheDefaults) {
  QTemporaryDir work;
  TnRecordingMessageSink sink;
  TMatJob job;
  job.SetMessageSink(&sink);
  // A value set before NewJob must not survive. The file written holds only the defaults:
  // SkipIfImageMissing=True and the two zero counts.
  job.JobData.SetValue(S("GpJobName"), S("from before"));
  ASSERT_TRUE(TJobService::NewJob(job, work.path(), S(" 2024 Hill: A/B ")));
  const QString folder = work.filePath(S("2024 Hill_ A_B"));
  EXPECT_EQ(QDir::cleanPath(job.FileName), QDir::cleanPath(folder + S("/Job.ZelboJob")));
  EXPECT_TRUE(TJobService::JobExists(folder));
  EXPECT_EQ(testsupport::ReadFileBytes(job.FileName), QByteArray("SkipIfImageMissing=True\r\nTmpCount=0\r\nEditCount=0\r\n"))
      << "a new job forgets the previous one";
  EXPECT_TRUE(TJobService::SkipIfImageMissing(job));

  // Empty, blank and ".." names raise EArgumentError. The check after the loop shows that no
  // rejected name left a file directly in the work folder.
  for (const char *bad : {"", "  ", ".."}) {
    TMatJob other;
    EXPECT_THROW(TJobService::NewJob(other, work.path(), S(bad)), EArgumentError) << bad;
  }
  EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList()) << "nothing written beside the job folders";
}

TEST(JobService, LoadJobReadsJobAndTableOrSaysThereIsNone) {
  QTemporaryDir work;
  TMatJob job;
  ASSERT_TRUE(TJobService::NewJob(job, work.path(), S("A")));
  job.CsvList.LoadFromString(CsvText({{"1A", "individual", "c1", "p1.jpg"}}));
  job.SaveCsvFile();
  TJobService::SetSkipIfImageMissing(job, false);
  ASSERT_TRUE(job.SaveToFile());

  const QString folder = TJobService::JobFolder(work.path(), S("A"));
  TMatJob loaded;
  // The target starts with a two-row table so the test can tell that LoadJob replaces it with the
  // saved one-row table.
  loaded.CsvList.LoadFromString(CsvText({{"X", "group", "x", "x.jpg"}, {"Y", "group", "y", "y.jpg"}}));
  TJobService::LoadJob(loaded, folder);
  EXPECT_EQ(loaded.FileName, job.FileName);
  EXPECT_EQ(loaded.ImageCountCsv(), 1);
  EXPECT_FALSE(TJobService::SkipIfImageMissing(loaded));

  // With the CSV file gone, LoadJob must empty the table rather than keep the one loaded before.
  ASSERT_TRUE(QFile::remove(loaded.FilenameCsv()));
  TJobService::LoadJob(loaded, folder);
  EXPECT_EQ(loaded.ImageCountCsv(), 0) << "no table left over from before";

  try {
    // A folder without a job file raises EInOutError, and its message begins with "No job file".
    TJobService::LoadJob(loaded, work.filePath(S("missing")));
    FAIL() << "no error for a folder without job file";
  } catch (const EInOutError &e) {
    EXPECT_TRUE(e.Message().startsWith(S("No job file"))) << e.Message().toStdString();
  }
}

// Older files lack the key and read as false, while NewJob writes True.
TEST(JobService, SkipKeyAbsentFromAnOlderJobFileReadsFalse) {
  TMatJob job;
  job.LoadFromString(S("TmpCount=0\r\nEditCount=0\r\n"), S("Job.ZelboJob"));
  EXPECT_FALSE(TJobService::SkipIfImageMissing(job));
  job.LoadFromString(S("SkipIfImageMissing=True\r\nTmpCount=0\r\n"), S("Job.ZelboJob"));
  EXPECT_TRUE(TJobService::SkipIfImageMissing(job));
}

TEST(JobService, AlbumsInSeveralBlocksAreFoundAndGroupedStably) {
  TCsvList csv;
  csv.LoadFromString(CsvText({{"1A", "group", "", "g.jpg"},
                              {"1A", "individual", "a", "a.jpg"},
                              {"2B", "individual", "b", "b.jpg"},
                              {"1a", "individual", "c", "c.jpg"},
                              {"2B", "individual", "d", "d.jpg"},
                              {"3C", "individual", "e", "e.jpg"},
                              {"1A", "individual", "f", "f.jpg"}}));
  // Albums match without regard to case, so "1a" joins "1A". That puts 1A in three blocks (rows
  // 0–1, 3, 6) and 2B in two (rows 2, 4). 3C is one block and is not reported, and the reports
  // follow first appearance.
  const QList<TSplitAlbum> split = TJobService::SplitAlbums(csv);
  ASSERT_EQ(split.size(), 2);
  EXPECT_EQ(TJobService::SplitAlbumText(split[0]), S("Album \"1A\" appears in 3 separate blocks of the table"));
  EXPECT_EQ(TJobService::SplitAlbumText(split[1]), S("Album \"2B\" appears in 2 separate blocks of the table"));

  // Rows are regrouped so each album is contiguous, albums in order of first appearance and rows
  // within an album in their old order. After that no album is split.
  TJobService::GroupRowsByAlbum(csv);
  QStringList codes;
  for (int r = 0; r < csv.Count(); ++r) codes << csv.GetValueStr(r, S("Access Code"));
  EXPECT_EQ(codes, (QStringList{"", "a", "c", "f", "b", "d", "e"}));
  EXPECT_TRUE(TJobService::SplitAlbums(csv).isEmpty());
}
