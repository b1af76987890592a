// Saves killed at any moment leave the previous or the new file, never a cut
// one: a program that keeps saving a job file, its CSV table and a template
// is killed with SIGKILL at random moments and what is on disk is read back.

#include "JobTestSupport.h"
#include "Obj.DocTree.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

using namespace jobtest;

namespace {

// The version a file holds, or -1 when it is neither whole version.
int JobVersion(const QString &AFolder) {
  TnRecordingMessageSink sink;
  TMatJob job;
  job.SetMessageSink(&sink);
  TJobService::LoadJob(job, AFolder);
  const QString name = job.JobData.GetValue(S("GpJobName"));
  const int version = name == S("Version 0") ? 0 : name == S("Version 1") ? 1 : -1;
  if (!job.SaveToString().endsWith(S("EditCount=0\r\n")) || !sink.Entries().isEmpty()) return -1;
  return version;
}

int CsvVersion(const TMatJob &AJob) {
  const int rows = AJob.CsvList.Count();
  const int version = rows == 300 ? 0 : rows == 400 ? 1 : -1;
  for (int i = 0; i < rows && version >= 0; ++i)
    if (AJob.CsvList.GetValueStr(i, S("Firstname")) != S("Name %1").arg(version)) return -1;
  return version;
}

int TemplateVersion(const QString &AFile) {
  TnRecordingMessageSink sink;
  TDocTree doc;
  doc.SetMessageSink(&sink);
  doc.LoadFromFile(AFile);
  if (!sink.Entries().isEmpty()) return -1;
  int items = 0;
  int version = -1;
  for (PDocNode n = doc.DITree().First(); n; n = n->Next()) {
    if (n->Data()->Kind != TDocItemKind::Text) continue;
    const int v = n->Data()->Text.endsWith(S("version 0")) ? 0 : n->Data()->Text.endsWith(S("version 1")) ? 1 : -1;
    if (items++ == 0) version = v;
    if (v != version) return -1;
  }
  return items == 40 + version * 10 ? version : -1;
}

} // namespace

TEST(CrashSafety, SavesKilledAtRandomMomentsLeaveWholeFiles) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  constexpr int kKills = 100;
  int seen[2] = {0, 0};
  for (int k = 0; k < kKills; ++k) {
    QProcess p;
    p.start(QStringLiteral(ZELBO_SAVE_LOOP_PATH), {dir.path()});
    ASSERT_TRUE(p.waitForStarted());
    // Once both versions are on disk, kill somewhere inside the next saves.
    while (!p.readAllStandardOutput().contains("both versions saved"))
      ASSERT_TRUE(p.waitForReadyRead(60000)) << "the saving program ended early";
    QThread::usleep(QRandomGenerator::global()->bounded(40000));
    p.kill();
    ASSERT_TRUE(p.waitForFinished(60000));

    SCOPED_TRACE(k);
    const int job = JobVersion(dir.path());
    EXPECT_GE(job, 0) << "job file cut";
    TMatJob csv;
    csv.FileName = TJobService::JobFile(dir.path());
    csv.LoadCsvFromFile(csv.FilenameCsv());
    EXPECT_GE(CsvVersion(csv), 0) << "CSV cut";
    EXPECT_GE(TemplateVersion(dir.filePath(S("Class.ZLayout"))), 0) << "template cut";
    if (job >= 0) ++seen[job];
    if (HasFailure()) break;
  }
  // The kill moments varied enough to catch both versions on disk.
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
}
