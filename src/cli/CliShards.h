#pragma once
// One job made by many machines: the part of the job a machine exports
// (--shard), and the joining of the parts' PDFs (merge).

#include <QString>
#include <QStringList>

#include <optional>

class TExportEngine;
class TMatJob;

namespace cli {

// Part Index of Count (0 <= Index < Count).
struct TShard {
  int Index = 0;
  int Count = 1;
  QString Text() const { return QStringLiteral("%1/%2").arg(Index).arg(Count); }
};

// "K/N", or "N" with the index from the scheduler: SLURM_ARRAY_TASK_ID less
// SLURM_ARRAY_TASK_MIN (a Slurm array), else JOB_COMPLETION_INDEX (a
// Kubernetes Indexed Job). Raises TUsageError for anything else.
TShard ParseShard(const QString &AValue);

// What a run of the export tells a scheduler: one line, or JSON.
struct TRunSummary {
  std::optional<TShard> Part;
  int Made = 0;
  int Existing = 0;
  int Skipped = 0; // for missing photos
  int Failed = 0;  // combinations not done
  double Seconds = 0;
  bool Complete = false;
  QString Pdf;
  QString Error;
  QString Line() const;
  QString Json() const;
};

// Exports part AShard of the job with AEngine (set up as for the whole job):
// only the part's images, its pages into a PDF part, then the part's record.
// Prints the summary; the exit status.
int RunExportPart(TMatJob &AJob, TExportEngine &AEngine, const TShard &AShard, bool AQuiet, bool AJson);

// zelbo-cli merge JOBDIR [--parts N]
int RunMerge(const QStringList &AArgs);

} // namespace cli
