/*
 * Names a job's per-part PDF and JSON record files, writes and reads those records, and joins
 * finished parts into the job's PDF. Merge first settles the part count, either given or taken
 * from the record files that RecordCounts finds. It then reads each record through ReadRecord and
 * checks its index, count and fingerprint, and compares its options with the first record it
 * accepted. Only when no problem was collected does it open a TPdfOutput on the job's PDF and feed
 * it the pages that CopyPages, through PageImage, takes from each part PDF in part order.
 */
#include "Obj.PdfParts.h"

#include "Obj.MatJob.h"
#include "Obj.OutputImage.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <podofo/podofo.h>

#include <algorithm>

namespace TPdfParts {

namespace {

// The job's PDF name without ".pdf".
QString PdfBase(const TMatJob &AJob) { return AJob.PdfFilename().chopped(4); }

// Example: a job PDF named "a.pdf", index 2 and count 5 give "a.part-2-of-5", to which PartPdf and
// PartRecord append ".pdf" or ".json".
QString PartBase(const TMatJob &AJob, int AIndex, int ACount) {
  return PdfBase(AJob) + QStringLiteral(".part-%1-of-%2").arg(AIndex).arg(ACount);
}

// The counts N of the records beside the job.
QSet<int> RecordCounts(const TMatJob &AJob) {
  // Only the file name is matched, because entryList gives bare names; escaping keeps dots or
  // brackets in the job's name literal.
  const QString base = TnPath::ExtractFileName(PdfBase(AJob));
  // The anchored pattern must match the whole name, so "a.part-0-of-3.json.bak" is not counted;
  // capture 1 is the count N.
  const QRegularExpression pattern(QRegularExpression::anchoredPattern(
      QRegularExpression::escape(base) + QStringLiteral("\\.part-\\d+-of-(\\d+)\\.json")));
  QSet<int> counts;
  for (const QString &name : QDir(AJob.FolderJob()).entryList(QDir::Files)) {
    const QRegularExpressionMatch m = pattern.match(name);
    // Example: "a.part-0-of-3.json" and "a.part-1-of-4.json" give {3, 4}, which Merge reports as
    // mixed splits; several records of one split collapse into one entry.
    if (m.hasMatch()) counts.insert(m.captured(1).toInt());
  }
  return counts;
}

// The page's one image, its encoded bytes as the PDF holds them.
QByteArray RawStream(const PoDoFo::PdfObject &AObject) {
  // GetStream is reached through a const_cast because the object is const here; only a
  // PdfMemStream is accepted, and any other stream kind fails the cast and raises the error.
  const auto *stream = dynamic_cast<const PoDoFo::PdfMemStream *>(const_cast<PoDoFo::PdfObject &>(AObject).GetStream());
  if (!stream) throw EInOutError(QStringLiteral("an image of the PDF part has no stream"));
  // The QByteArray copies the bytes, so the result outlives the loaded part document.
  return QByteArray(stream->Get(), qsizetype(stream->GetLength()));
}

// A page passes only when its resources hold exactly one XObject, and that XObject is a dictionary
// with a stream. A filter or colour space given as an array rather than a name leaves Jpeg or Gray
// false. The soft mask's bytes, when present, become Alpha.
TPdfPage PageImage(const PoDoFo::PdfPage &APage) {
  using namespace PoDoFo;
  PdfObject *resources = APage.GetResources();
  PdfObject *xobjects = resources ? resources->GetIndirectKey(PdfName("XObject")) : nullptr;
  // Zero XObjects and two XObjects are both rejected, as are pages without resources.
  if (!xobjects || !xobjects->IsDictionary() || xobjects->GetDictionary().GetKeys().size() != 1)
    throw EInOutError(QStringLiteral("a page of the PDF part is not one image"));
  // The single key of the dictionary names the image, whatever it is called.
  PdfObject *image = xobjects->GetIndirectKey(xobjects->GetDictionary().GetKeys().begin()->first);
  if (!image || !image->IsDictionary() || !image->HasStream())
    throw EInOutError(QStringLiteral("a page of the PDF part is not one image"));
  const PdfObject *filter = image->GetIndirectKey(PdfName::KeyFilter);
  const PdfObject *space = image->GetIndirectKey(PdfName("ColorSpace"));
  TPdfPage page;
  page.Width = int(image->GetIndirectKeyAsLong(PdfName("Width")));
  page.Height = int(image->GetIndirectKeyAsLong(PdfName("Height")));
  page.Jpeg = filter && filter->IsName() && filter->GetName() == PdfName("DCTDecode");
  page.Gray = space && space->IsName() && space->GetName() == PdfName("DeviceGray");
  page.Colour = RawStream(*image);
  if (const PdfObject *mask = image->GetIndirectKey(PdfName("SMask"))) page.Alpha = RawStream(*mask);
  return page;
}

// Loads one part PDF, checks its page count against the record, then appends each page's image to
// AOutput in page order. PoDoFo errors and this file's own format errors both leave as EInOutError
// naming the part.
void CopyPages(TPdfOutput &AOutput, const QString &APart, int AExpected) {
  try {
    // The reader would print every trailer it reads on standard output.
    PoDoFo::PdfError::EnableDebug(false);
    PoDoFo::PdfError::EnableLogging(false);
    PoDoFo::PdfMemDocument part;
    part.Load(QFile::encodeName(APart).constData());
    // On a mismatch the error is thrown before the loop, so no page of this part reaches AOutput.
    if (part.GetPageCount() != AExpected)
      throw EInOutError(QStringLiteral("the PDF part \"%1\" has %2 pages, its record says %3")
                            .arg(APart)
                            .arg(part.GetPageCount())
                            .arg(AExpected));
    for (int i = 0; i < part.GetPageCount(); ++i) AOutput.AddPage(PageImage(*part.GetPage(i)));
  } catch (const PoDoFo::PdfError &e) {
    // ErrorName can give null; the fallback keeps the message readable.
    const char *name = PoDoFo::PdfError::ErrorName(e.GetError());
    throw EInOutError(
        QStringLiteral("Cannot read the PDF part \"%1\": %2").arg(APart, QString::fromUtf8(name ? name : "PDF error")));
  } catch (const EInOutError &e) {
    // Errors from the count check or from PageImage get the part's name added; this handler does
    // not see the PdfError case, which has already been turned into EInOutError.
    throw EInOutError(QStringLiteral("Cannot join the PDF part \"%1\": %2").arg(APart, e.Message()));
  }
}

} // namespace

QString PartPdf(const TMatJob &AJob, int AIndex, int ACount) {
  return PartBase(AJob, AIndex, ACount) + QStringLiteral(".pdf");
}

QString PartRecord(const TMatJob &AJob, int AIndex, int ACount) {
  return PartBase(AJob, AIndex, ACount) + QStringLiteral(".json");
}

// A missing record is not an error; only an existing record that cannot be removed throws.
void RemoveRecord(const TMatJob &AJob, int AIndex, int ACount) {
  const QString file = PartRecord(AJob, AIndex, ACount);
  if (QFile::exists(file) && !QFile::remove(file)) throw EInOutError(QStringLiteral("Cannot remove \"%1\"").arg(file));
}

// Uses the same keys that ReadRecord reads back; the fingerprint is stored as Latin-1 text.
void WriteRecord(const TMatJob &AJob, const TRecord &ARecord) {
  const QJsonObject o{{QStringLiteral("part"), ARecord.Index},
                      {QStringLiteral("parts"), ARecord.Count},
                      {QStringLiteral("job"), QString::fromLatin1(ARecord.Fingerprint)},
                      {QStringLiteral("quality"), ARecord.Quality},
                      {QStringLiteral("skip_missing"), ARecord.SkipMissing},
                      {QStringLiteral("pages"), ARecord.Pages},
                      {QStringLiteral("made"), ARecord.Made},
                      {QStringLiteral("existing"), ARecord.Existing},
                      {QStringLiteral("missing_photos"), ARecord.MissingPhotos},
                      {QStringLiteral("seconds"), ARecord.Seconds}};
  const QString file = PartRecord(AJob, ARecord.Index, ARecord.Count);
  QSaveFile out(file);
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed open,
  // write or commit leaves any earlier record untouched.
  if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(o).toJson()) < 0 || !out.commit())
    throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(file, out.errorString()));
}

// Reads at most 1 MiB, so a larger file is cut and then fails to parse. It gives none when the
// file cannot be opened, is not a JSON object, or lacks a valid part, parts or pages.
std::optional<TRecord> ReadRecord(const QString &AFilename) {
  QFile f(AFilename);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(f.read(1 << 20));
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  TRecord r;
  r.Index = o.value(QStringLiteral("part")).toInt(-1);
  r.Count = o.value(QStringLiteral("parts")).toInt(-1);
  r.Fingerprint = o.value(QStringLiteral("job")).toString().toLatin1();
  r.Quality = o.value(QStringLiteral("quality")).toInt();
  // A missing "skip_missing" reads as true, the same as TRecord's default.
  r.SkipMissing = o.value(QStringLiteral("skip_missing")).toBool(true);
  r.Pages = o.value(QStringLiteral("pages")).toInt(-1);
  r.Made = o.value(QStringLiteral("made")).toInt();
  r.Existing = o.value(QStringLiteral("existing")).toInt();
  r.MissingPhotos = o.value(QStringLiteral("missing_photos")).toInt();
  r.Seconds = o.value(QStringLiteral("seconds")).toDouble();
  // The -1 defaults make a missing "part", "parts" or "pages" fail here; pages 0 is allowed, for a
  // part that made no pages.
  if (r.Index < 0 || r.Count <= 0 || r.Pages < 0) return std::nullopt;
  return r;
}

// Returns early with Problems filled, or with Count, Pages and possibly PdfWritten set.
TMergeResult Merge(const TMatJob &AJob, const QByteArray &AFingerprint, int ACount) {
  TMergeResult result;
  // A count of 0 or less means the count is inferred from the records beside the job.
  if (ACount <= 0) {
    const QSet<int> counts = RecordCounts(AJob);
    if (counts.isEmpty()) {
      result.Problems << QStringLiteral("no part of the job is complete: no part record beside the job");
      return result;
    }
    if (counts.size() > 1) {
      QList<int> list(counts.begin(), counts.end());
      std::sort(list.begin(), list.end());
      QStringList texts;
      for (int n : list) texts << QString::number(n);
      result.Problems << QStringLiteral("parts of different splits lie beside the job (of %1 parts); name the count "
                                        "with --parts")
                             .arg(texts.join(QStringLiteral(", ")));
      return result;
    }
    // Exactly one count remains, and it is used as N.
    ACount = *counts.begin();
  }
  result.Count = ACount;
  std::vector<TRecord> records;
  // Every index 0..N-1 is checked and every problem is collected. Example: N=3 with part 1 missing
  // and part 2 stale gives two problem lines and no PDF.
  for (int k = 0; k < ACount; ++k) {
    const std::optional<TRecord> r = ReadRecord(PartRecord(AJob, k, ACount));
    // The index and count inside the record must match its file name. Options are compared with
    // the first accepted record, so each later part must match it on quality and skipping.
    if (!r || r->Index != k || r->Count != ACount)
      result.Problems << QStringLiteral("part %1/%2 is missing or incomplete").arg(k).arg(ACount);
    else if (r->Fingerprint != AFingerprint)
      result.Problems
          << QStringLiteral("part %1/%2 is older than the job: the job changed after it was made").arg(k).arg(ACount);
    else if (!records.empty() &&
             (r->Quality != records.front().Quality || r->SkipMissing != records.front().SkipMissing))
      result.Problems << QStringLiteral("part %1/%2 was made with other options (quality %3, %4) than part %5/%2")
                             .arg(k)
                             .arg(ACount)
                             .arg(r->Quality)
                             .arg(r->SkipMissing ? QStringLiteral("skipping missing photos")
                                                 : QStringLiteral("not skipping"))
                             .arg(records.front().Index);
    else
      records.push_back(*r);
  }
  // Any problem stops the join before the output file is touched.
  if (!result.Problems.isEmpty()) return result;
  TPdfOutput output(AJob.PdfFilename());
  for (const TRecord &r : records)
    if (r.Pages > 0) CopyPages(output, PartPdf(AJob, r.Index, r.Count), r.Pages);
  result.Pages = output.PageCount();
  // PdfWritten is filled only when Finish reports true; otherwise it stays empty.
  if (output.Finish()) result.PdfWritten = output.Filename();
  return result;
}

} // namespace TPdfParts
