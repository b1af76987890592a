#pragma once
// The preview screen: steps through the job's output combinations, shows
// each composite as it will be made, keeps per-image edits of the template,
// saves single images, opens photos in the external editor and edits the
// job's CSV table.

#include "Form.DocEdit.h"
#include "Form.Main.h"
#include "Obj.DecodeAhead.h"
#include "Obj.FilteredLists.h"

#include <QHash>

#include <array>
#include <memory>
#include <vector>

class QLabel;
class QListView;
class QPushButton;
class QVBoxLayout;
class TFilteredListModel;

class TFormPreview final : public TnScreenForm {
public:
  static inline const QString kCaption = QStringLiteral("Preview output images");

  TFormPreview(TFormMain &AFormMain, QWidget *AParent);
  ~TFormPreview() override;

  void Prepare(TMatJob &AMatJob) override;
  void UnPrepare() override;
  void UpdateGUI() override;

  // Shows the current combination: template, edits, placeholders.
  void Refresh();
  void PreviewNext();
  // Steps back through the walk "Preview next" steps forward.
  void PreviewPrevious();
  // Makes the combination current whose template, group, individual, group
  // photo and individual photo stand at these places of their lists.
  void ShowCombination(const std::array<int, 5> &APosition);
  void SaveImage();
  void SetEditing(bool AOn);
  bool Editing() const { return FEditing; }
  void SaveChanges();
  void ResetChanges();
  void ClearAllChanges();
  void EditCsv();
  // Opens the selected group (or individual) photo in the photo editor.
  void EditPhoto(bool AGroupPhoto);

  // "12 of 340": the combination shown and how many there are.
  QString PositionText() const;
  // The walk index of the combination shown; -1 when it is none of the walk's.
  int PositionIndex() const;
  // The photos of the combination the template needs but the job lacks.
  QStringList MissingPhotos() const;

  // While an image is shown, the photos of the next and the previous are
  // decoded on a worker thread (on unless switched off).
  void SetDecodeAhead(bool AOn);
  TDecodeAhead &DecodeAhead() { return *FDecodeAhead; }

  TFormDocEdit &Preview() { return *FPreview; }
  TDocTree &Doc() { return FDoc; }

private:
  enum TGrid { GridTmp, GridGroup, GridIndiv, GridGroupPhoto, GridIndivPhoto, GridCount };
  void BuildList(int AGrid, QVBoxLayout *ALists);
  void BuildButtons(QVBoxLayout *ARight);
  void BuildStatus(QVBoxLayout *ARight);
  void BuildPreview(QVBoxLayout *ARight);
  TFilteredList &ListOf(int AGrid) const;
  QString ValueOf(int AGrid, int ARow) const;
  void ListChanged(TFilteredList &AList);
  void GridSelected(int AGrid, int ARow);
  void SelectGridRow(int AGrid, int ARow);
  void CountCombinations();
  void UpdateStatus();
  void ShowError(const QString &AText);
  void ScheduleDecodeAhead();
  // A message about what the user just did, shown until another combination is.
  void ShowMessage(const QString &AText);
  // The photo as the CSV table names it, for the file it resolves to.
  QString CsvPhotoName(const QString &APath) const;

  TMatJob *FMatJob = nullptr;
  // The context of the connections to the job's lists while prepared.
  std::unique_ptr<QObject> FListening;
  TDocTree FDoc;
  std::unique_ptr<TFormDocEdit> FPreview; // freed before FDoc
  std::array<QListView *, GridCount> FGrids{};
  std::array<TFilteredListModel *, GridCount> FModels{};
  QPushButton *FButtonNext = nullptr;
  QPushButton *FButtonPrevious = nullptr;
  QPushButton *FButtonEdit = nullptr;
  QPushButton *FButtonEditOK = nullptr;
  QPushButton *FButtonEditReset = nullptr;
  QPushButton *FButtonEditClearAll = nullptr;
  QLabel *FLabelPosition = nullptr;
  QLabel *FLabelMissing = nullptr;
  QLabel *FLabelMessage = nullptr;
  QString FMessageKey; // the combination the message is about
  QString FTemplateName;
  QString FPlaceholders;
  QString FLayers;
  // The position of every combination, from one walk per job state.
  QHash<QString, int> FPositions;
  std::vector<std::array<int, 5>> FWalk; // the walk's combinations in order
  int FTotal = 0;
  bool FEditing = false;
  bool FSelecting = false;
  bool FJumping = false; // one refresh at the end
  bool FDecodeAheadOn = true;
  bool FDecodeAheadDue = false;
  std::unique_ptr<TDecodeAhead> FDecodeAhead;
  // Stands at the neighbours of the combination shown, for their photos.
  std::unique_ptr<TFilteredLists> FAheadLists;
};
