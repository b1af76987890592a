#pragma once
// The parts of a job's PDF made on several machines, and their joining. A
// part run leaves its pages in "<job PDF name>.part-K-of-N.pdf" and, once it
// is complete, a record "<...>.part-K-of-N.json" beside the job, naming the
// state of the job it was made from. Joining copies every page's encoded
// image as it is into the job's PDF, in part order, which is walk order.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class TMatJob;

namespace TPdfParts {

struct TRecord {
  int Index = 0;
  int Count = 0;
  QByteArray Fingerprint; // TExportPlan::Fingerprint of the job it was made from
  int Quality = 0;
  bool SkipMissing = true;
  int Pages = 0;
  int Made = 0;
  int Existing = 0;
  int MissingPhotos = 0;
  double Seconds = 0;
};

QString PartPdf(const TMatJob &AJob, int AIndex, int ACount);
QString PartRecord(const TMatJob &AJob, int AIndex, int ACount);

// Before a part runs: a part that dies midway must not look complete.
void RemoveRecord(const TMatJob &AJob, int AIndex, int ACount);
// Written atomically; raises EInOutError when it cannot be.
void WriteRecord(const TMatJob &AJob, const TRecord &ARecord);
std::optional<TRecord> ReadRecord(const QString &AFilename);

struct TMergeResult {
  int Count = 0;        // the parts looked for
  QStringList Problems; // one line per missing, incomplete or stale part
  int Pages = 0;
  QString PdfWritten; // empty when nothing was written
};

// Joins parts 0..ACount-1 into the job's PDF; ACount 0 takes the count of the
// records found, which must agree. Writes nothing when a part has a problem
// (missing, older than the job: a fingerprint other than AFingerprint, made
// with other options than part 0) or no part has pages. Raises EInOutError when a part's PDF cannot be read or the
// PDF cannot be written.
TMergeResult Merge(const TMatJob &AJob, const QByteArray &AFingerprint, int ACount);

} // namespace TPdfParts
