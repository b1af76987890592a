/*
 * Records one plan entry per combination of a job's filtered lists, in walk order, so that entry
 * indexes equal the walk indexes the export engine selects by. PartBounds splits those indexes
 * into contiguous parts, nudging bounds onto album or person starts. Fingerprint hashes the inputs
 * the images come from, so several machines can check that their parts belong to one state of the
 * job.
 */
#include "Obj.ExportPlan.h"

#include "Obj.MatJob.h"
#include "ToolClass.nFile.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cmath>

TExportPlan TExportPlan::Make(TMatJob &AJob) {
  TExportPlan plan;
  TFilteredLists &lists = AJob.Lists;
  // Names need only the current items, not the placeholder values.
  lists.BeginUpdate();
  // EndUpdate runs on every exit, including the early return and a raise from the walk. The lists
  // therefore never stay in update mode, where they would stop rebuilding placeholders.
  struct TEnd {
    TFilteredLists &Lists;
    ~TEnd() { Lists.EndUpdate(); }
  } end{lists};
  const std::optional<TOutputAlbumType> grouping = AJob.GetOutputAlbumType();
  // Renews the row index, so the plan reads the CSV table as it stands now rather than a cached
  // index.
  lists.FillGroupList();
  if (!lists.First()) return plan;
  lists.First();
  do {
    // Every combination gets an entry, even one without a template or without individuals
    // (HasImage false). Without this, entry indexes would drift from the walk indexes that
    // Selection and PartSelection rely on.
    TPlanEntry entry;
    const TFilteredItem *tmp = lists.TmpList.CurrentItem();
    if (tmp && lists.IndivList.Count() > 0) {
      const TFilteredItem *group = lists.GroupList.CurrentItem();
      const TFilteredItem *indiv = lists.IndivList.CurrentItem();
      entry.HasImage = true;
      entry.Template = tmp->NameValues.GetValue(QStringLiteral("Filename"));
      entry.FileName = AJob.MakeExportFilename(entry.Template);
      if (group) entry.Album = group->NameValues.GetValue(QStringLiteral("album"));
      if (indiv) entry.Person = indiv->NameValues.GetValue(QStringLiteral("Access Code"));
      entry.Gallery = GalleryName(lists, grouping);
    }
    plan.FEntries.push_back(std::move(entry));
  } while (lists.Next());
  return plan;
}

// Flat puts every image in one fixed album. The other groupings read a value of the current
// template, group or individual, and give an empty name when that list has no current item.
QString TExportPlan::GalleryName(const TFilteredLists &ALists, std::optional<TOutputAlbumType> AGrouping) {
  if (!AGrouping) return QString();
  const TFilteredItem *item = nullptr;
  QString key;
  switch (*AGrouping) {
  case TOutputAlbumType::Flat: return QStringLiteral("Zelbo");
  case TOutputAlbumType::Template:
    item = ALists.TmpList.CurrentItem();
    key = QStringLiteral("OutputAlbumName");
    break;
  case TOutputAlbumType::Team:
    item = ALists.GroupList.CurrentItem();
    key = QStringLiteral("album");
    break;
  case TOutputAlbumType::Code:
    item = ALists.IndivList.CurrentItem();
    key = QStringLiteral("Access Code");
    break;
  }
  return item ? item->NameValues.GetValue(key) : QString();
}

template <typename TSame>
int TExportPlan::NearestStart(int AIndex, int ASlack, int AAfter, TSame &&ASame) const {
  // Distances run from 0 to ASlack, with the lower index tried first at each distance, so a tie
  // goes to the earlier start. A candidate must lie after AAfter and between 1 and Count()-1,
  // because it is compared with the entry before it.
  for (int d = 0; d <= ASlack; ++d) {
    for (const int i : {AIndex - d, AIndex + d}) {
      if (i <= AAfter || i <= 0 || i >= Count()) continue;
      if (!ASame(FEntries[size_t(i - 1)], FEntries[size_t(i)])) return i;
    }
  }
  return -1;
}

std::vector<int> TExportPlan::PartBounds(int AParts) const {
  const int total = Count();
  std::vector<int> bounds(size_t(AParts) + 1, total);
  bounds[0] = 0;
  const double mean = double(total) / AParts;
  // A bound moved by at most this keeps the largest part within 10 % of the mean.
  const int slack = std::max(0, int(std::floor((1.1 * mean - std::ceil(mean)) / 2)));
  const auto sameAlbum = [](const TPlanEntry &A, const TPlanEntry &B) {
    return A.Template == B.Template && A.Album == B.Album;
  };
  const auto samePerson = [&](const TPlanEntry &A, const TPlanEntry &B) {
    return sameAlbum(A, B) && A.Person == B.Person;
  };
  for (int k = 1; k < AParts; ++k) {
    // k * total / AParts rounded to the nearest whole number. For example, 10 entries in 3 parts
    // give ideals 3 and 7, so the bounds are 0, 3, 7 and 10.
    const int ideal = int((qint64(k) * total + AParts / 2) / AParts);
    const int after = bounds[size_t(k) - 1];
    int bound = NearestStart(ideal, slack, after, sameAlbum);
    if (bound < 0) bound = NearestStart(ideal, slack, after, samePerson);
    // Album starts win over person starts, and with neither in reach the ideal index stays. The
    // max with the previous bound keeps bounds non-decreasing, so parts may be empty but never
    // overlap.
    bounds[size_t(k)] = std::max(bound < 0 ? ideal : bound, after);
  }
  return bounds;
}

std::vector<bool> TExportPlan::PartSelection(int AIndex, int AParts) const {
  const std::vector<int> bounds = PartBounds(AParts);
  std::vector<bool> selection(FEntries.size(), false);
  for (int i = bounds[size_t(AIndex)]; i < bounds[size_t(AIndex) + 1]; ++i) selection[size_t(i)] = true;
  return selection;
}

QByteArray TExportPlan::Fingerprint(const TMatJob &AJob) const {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  const auto add = [&](const QByteArray &ABytes) {
    // Each piece is preceded by its length and a colon, so the same bytes split differently
    // between pieces give a different hash.
    hash.addData(QByteArray::number(ABytes.size()) + ':');
    hash.addData(ABytes);
  };
  const auto addFile = [&](const QString &AFile) {
    QFile f(AFile);
    // A file that cannot be opened adds a fixed marker in place of its contents, so a missing file
    // still changes the hash compared with an empty one.
    add(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)"));
  };
  for (int i = 0; i < AJob.TmpList.Count(); ++i) {
    add(AJob.TmpList.AsStr(i).toUtf8());
    addFile(AJob.TmpList.FilenameWithAbsPath(i));
  }
  addFile(AJob.FilenameCsv());
  add(AJob.Edits.Text().toUtf8());
  // Without folders: machines may see the job folder under other paths.
  for (const TPlanEntry &e : FEntries) add(TnPath::ExtractFileName(e.FileName).toUtf8());
  return hash.result().toHex();
}
