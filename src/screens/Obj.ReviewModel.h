#pragma once
// The composites of a job as a list model for an icon view: the person's
// name under each, a small image decoded in the background at reduced scale
// only when the view asks for it (so it fills in as the user scrolls), texts
// that do not fit found in the background, and a filter that leaves only the
// combinations with a problem.

#include "Obj.CompositeList.h"

#include <QAbstractListModel>
#include <QCache>
#include <QPixmap>
#include <QSize>

#include <memory>
#include <vector>

class TReviewModel final : public QAbstractListModel {
public:
  enum TRole {
    ProblemRole = Qt::UserRole + 1, // bool
    IndexRole,                      // int: the combination's place in walk order
    ThumbnailLoadedRole             // bool: its own image is shown
  };

  static constexpr QSize kIconSize{120, 150};

  explicit TReviewModel(QObject *AParent = nullptr);
  ~TReviewModel() override;

  // Composites with their render input are looked over for texts that do
  // not fit, on a thread of low priority; each found becomes a problem.
  void SetComposites(std::vector<TComposite> AComposites);
  // The same a part at a time, as a walk of the job finds them: Begin
  // empties the model, Add appends (indexes go on from the last), End says
  // that all are in.
  void BeginComposites();
  void AddComposites(std::vector<TComposite> AMore);
  void EndComposites();
  bool AllIn() const { return FAllIn; }
  // Every composite in and every one with a render input looked over.
  bool TextsChecked() const { return FTextsChecked; }
  const std::vector<TComposite> &Composites() const { return FComposites; }
  void SetOnlyProblems(bool AOn);
  bool OnlyProblems() const { return FOnlyProblems; }
  // Kept as problems arrive: the count line asks on every part and every image.
  int ProblemCount() const { return FProblemCount; }
  // Null for a row outside the model.
  const TComposite *CompositeAt(int ARow) const;
  // The row of a combination; -1 when filtered out.
  int RowOf(int AIndex) const;

  int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
  QVariant data(const QModelIndex &AIndex, int ARole) const override;
  Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

private:
  class TLoader;
  class TTextScan;

  void Request(int AIndex) const;
  void Loaded(int AIndex, const QImage &AImage, const QString &AError);
  void AddProblem(int AIndex, const QString &AProblem);
  QPixmap Placeholder(const QString &AText) const;
  void Rebuild();
  bool Shown(const TComposite &AComposite) const { return !FOnlyProblems || AComposite.HasProblem(); }

  std::vector<TComposite> FComposites;
  std::vector<int> FRows; // the shown combinations, ascending
  bool FOnlyProblems = false;
  mutable QCache<int, QPixmap> FCache;
  mutable QHash<QString, QPixmap> FPlaceholders;
  std::unique_ptr<TLoader> FLoader;
  std::unique_ptr<TTextScan> FTextScan;
  int FProblemCount = 0;
  bool FAllIn = true;
  bool FTextsChecked = true;
  int FGeneration = 0; // of the composites, so that a late finding of older ones is dropped
};
