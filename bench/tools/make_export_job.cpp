// Makes the job the export comparison runs on: PEOPLE people in 4 albums, one
// 24-megapixel individual photo each and a 24-megapixel group photo per album,
// and the composite template only. Also writes "people.txt" beside the job
// folder: one line per person with the group photo, the individual photo,
// the name, the album and the access code (tab-separated), for the commands
// that make the same composite with other tools.
//
// make_export_job WORKDIR [PEOPLE]

#include "ExportJobOptions.h"
#include "Obj.CsvList.h"
#include "Obj.DemoJob.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"
#include "ToolClass.nFile.h"

#include <QFile>
#include <QGuiApplication>
#include <QMap>

#include <cstdio>

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fputs("usage: make_export_job WORKDIR [PEOPLE]\n", stderr);
    return 2;
  }
  const int people = args.size() > 2 ? args[2].toInt() : 200;
  const QString folder = TDemoJob::Create(args[1], ExportJobOptions(people));

  TMatJob job;
  TJobService::LoadJob(job, folder);
  const TCsvList &csv = job.CsvList;
  QMap<QString, QString> groupPhoto;
  auto importName = [&](int ARow) {
    return job.MakeImportFilename(csv.GetValueStr(ARow, QStringLiteral("photo")),
                                  csv.GetValueStr(ARow, QStringLiteral("photo_id")));
  };
  for (int i = 0; i < csv.Count(); ++i)
    if (csv.GetValueStr(i, QStringLiteral("Type")) == QLatin1String("group"))
      groupPhoto[csv.GetValueStr(i, QStringLiteral("album"))] = importName(i);
  QStringList lines;
  for (int i = 0; i < csv.Count(); ++i) {
    if (csv.GetValueStr(i, QStringLiteral("Type")) != QLatin1String("individual")) continue;
    const QString album = csv.GetValueStr(i, QStringLiteral("album"));
    lines << QStringList{groupPhoto.value(album), importName(i),
                         csv.GetValueStr(i, QStringLiteral("Firstname")) + u' ' + csv.GetValueStr(i, QStringLiteral("Lastname")),
                         album, csv.GetValueStr(i, QStringLiteral("Access Code"))}
                 .join(u'\t');
  }
  QFile list(TnPath::Combine(args[1], QStringLiteral("people.txt")));
  if (!list.open(QIODevice::WriteOnly)) return 1;
  list.write((lines.join(u'\n') + u'\n').toUtf8());
  std::printf("%s\n", folder.toLocal8Bit().constData());
  return 0;
}
