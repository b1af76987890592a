#pragma once
// What every driver of a job does with job folders — the main window, the
// screens, the command line and the demo job — so each of them names the job
// file, creates, loads and prepares a job the same way.

#include <QString>

class TMatJob;

class TJobService {
public:
  TJobService() = delete;

  static inline const QString kJobFileName = QStringLiteral("Job.ZelboJob");
  static inline const QString kKeySkipIfImageMissing = QStringLiteral("SkipIfImageMissing");

  // The job file of a job folder.
  static QString JobFile(const QString &AJobFolder);
  static bool JobExists(const QString &AJobFolder);
  // The folder of a job name below the working folder, with delimiter; the
  // name as it is (for names listed from disk).
  static QString JobFolder(const QString &AWorkDir, const QString &AJobname);

  // What a new job holds before anything else is set.
  static void SetNewJobDefaults(TMatJob &AJob);
  // Creates the cleaned job folder below AWorkDir (see TMatJob::NewJobFolder)
  // and writes a new job file there; AJob becomes that job. Raises
  // EArgumentError for an empty name or one of dots only, EInOutError when the
  // folder cannot be made. A failed write of the job file is reported through
  // the job's message sink and returns false.
  static bool NewJob(TMatJob &AJob, const QString &AWorkDir, const QString &AJobname);
  // Loads the job file of AJobFolder and its CSV table (an absent table is
  // empty). Raises EInOutError when there is no job file or it cannot be read.
  static void LoadJob(TMatJob &AJob, const QString &AJobFolder);
  // Builds the filtered lists of the loaded job for a walk over its output.
  static void InitLists(TMatJob &AJob);

  // The export options kept in the job.
  static bool SkipIfImageMissing(const TMatJob &AJob);
  static void SetSkipIfImageMissing(TMatJob &AJob, bool AValue);
};
