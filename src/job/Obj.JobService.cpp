#include "Obj.JobService.h"

#include "Obj.MatJob.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"
#include "ToolClass.nStr.h"

QString TJobService::JobFile(const QString &AJobFolder) { return TnPath::Combine(AJobFolder, kJobFileName); }

bool TJobService::JobExists(const QString &AJobFolder) { return TnFile::FileExists(JobFile(AJobFolder)); }

QString TJobService::JobFolder(const QString &AWorkDir, const QString &AJobname) {
  return TnPath::IncludeTrailingPathDelimiter(TnPath::Combine(AWorkDir, AJobname));
}

void TJobService::SetNewJobDefaults(TMatJob &AJob) { SetSkipIfImageMissing(AJob, true); }

bool TJobService::NewJob(TMatJob &AJob, const QString &AWorkDir, const QString &AJobname) {
  const QString folder = TnPath::IncludeTrailingPathDelimiter(TMatJob::NewJobFolder(AWorkDir, AJobname));
  if (!TnFile::ForceDirectories(folder))
    throw EInOutError(QStringLiteral("Cannot create the job folder \"%1\".").arg(folder));
  AJob.Clear();
  SetNewJobDefaults(AJob);
  AJob.FileName = JobFile(folder);
  return AJob.SaveToFile();
}

void TJobService::LoadJob(TMatJob &AJob, const QString &AJobFolder) {
  const QString file = JobFile(AJobFolder);
  if (!TnFile::FileExists(file)) throw EInOutError(QStringLiteral("No job file \"%1\"").arg(file));
  AJob.Clear();
  AJob.LoadFromFile(file);
  AJob.LoadCsvFromFile(AJob.FilenameCsv());
}

void TJobService::InitLists(TMatJob &AJob) { AJob.Lists.Init(); }

bool TJobService::SkipIfImageMissing(const TMatJob &AJob) {
  return AJob.JobData.GetValueBoolDef(kKeySkipIfImageMissing, true);
}

void TJobService::SetSkipIfImageMissing(TMatJob &AJob, bool AValue) {
  AJob.JobData.SetValueBool(kKeySkipIfImageMissing, AValue);
}
