// A program that saves a job file, its CSV table and a template over and
// over, alternating between two versions of each, until it is killed. The
// crash-safety test kills it at random moments and checks what is on disk.
//   zelbo_save_loop FOLDER

#include "Obj.DocTree.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

void Fill(TMatJob &AJob, TDocTree &ADoc, int AVersion) {
  AJob.JobData.SetValue(QStringLiteral("GpJobName"), QStringLiteral("Version %1").arg(AVersion));
  QStringList csv{QStringLiteral("album,photo,photo_id,Firstname")};
  // Versions differ in size too, so a cut file cannot pass for either.
  for (int i = 0; i < 300 + AVersion * 100; ++i)
    csv << QStringLiteral("A%1,p%2.jpg,%2,Name %3").arg(i % 7).arg(i).arg(AVersion);
  AJob.CsvList.LoadFromString(csv.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  ADoc.ClearWithNewPage();
  for (int i = 0; i < 40 + AVersion * 10; ++i) {
    PDocNode n = ADoc.InsertChildFirst(TDocItemKind::Text, ADoc.Page());
    n->Data()->Text = QStringLiteral("Text %1 of version %2").arg(i).arg(AVersion);
  }
}

} // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) return 2;
  const QString folder = QString::fromLocal8Bit(argv[1]);
  TnRecordingMessageSink sink;
  TMatJob job;
  job.SetMessageSink(&sink);
  TDocTree doc;
  doc.SetMessageSink(&sink);
  job.FileName = TJobService::JobFile(folder);
  const QString layout = folder + QStringLiteral("/Class.ZLayout");
  for (unsigned n = 0;; ++n) {
    Fill(job, doc, int(n % 2));
    if (!job.SaveToFile()) return 1;
    job.SaveCsvFile();
    doc.SaveToFile(layout);
    if (n == 1) {
      std::puts("both versions saved");
      std::fflush(stdout);
    }
  }
}
