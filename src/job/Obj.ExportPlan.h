#pragma once
// The combinations of a job in walk order as the export meets them, and how
// they split into parts that several machines make at once: each part a run
// of the walk, so the parts' PDFs joined in order give the walk order.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class TFilteredLists;
class TMatJob;
enum class TOutputAlbumType;

struct TPlanEntry {
  bool HasImage = false; // false: a group without individuals
  QString FileName;
  QString Album;  // the group's album
  QString Person; // the individual's access code
  QString Template;
  QString Gallery; // the platform album by the job's grouping; empty without one
};

class TExportPlan {
public:
  // The platform album of the lists' current combination by AGrouping; empty
  // without a grouping.
  static QString GalleryName(const TFilteredLists &ALists, std::optional<TOutputAlbumType> AGrouping);

  // Walks the job's filtered lists (made by TJobService::InitLists) from the
  // first combination; the lists are left at the last.
  static TExportPlan Make(TMatJob &AJob);

  const std::vector<TPlanEntry> &Entries() const { return FEntries; }
  int Count() const { return int(FEntries.size()); }

  // AParts + 1 walk indexes: part K makes the combinations from the K-th to
  // before the next. Parts are as equal in count as whole counts allow; a
  // bound moves to the start of an album (or else of a person) when that
  // keeps every part within 10 % of the mean.
  std::vector<int> PartBounds(int AParts) const;
  // The walk indexes of part AIndex of AParts, as the export engine selects them.
  std::vector<bool> PartSelection(int AIndex, int AParts) const;

  // Identifies what the images are made from: the templates and their export
  // settings, the CSV table, the edits and the names in walk order. Parts of
  // one state of the job share it.
  QByteArray Fingerprint(const TMatJob &AJob) const;

private:
  // The index within AIndex ± ASlack, after AAfter, nearest to AIndex that
  // starts a new run of ASame; -1 when none does.
  template <typename TSame>
  int NearestStart(int AIndex, int ASlack, int AAfter, TSame &&ASame) const;

  std::vector<TPlanEntry> FEntries;
};
