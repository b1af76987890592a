#pragma once
// "Review": every composite of the job at once as a grid of small images,
// with the problems (missing photos, skipped or unreadable images) marked
// and a filter that leaves only them; a double click opens the combination
// in the preview, and the contact sheet of the job can be saved from here.

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QListView;
class QTimer;
class TCompositeWalk;
class TFormMain;
class TMatJob;
class TReviewModel;
struct TComposite;

class TFormReview final : public QDialog {
public:
  static inline const QString kCaption = QStringLiteral("Review");

  TFormReview(TFormMain &AFormMain, TMatJob &AMatJob);
  ~TFormReview() override;

  // Opens the review of the main window's job over it; it closes itself.
  static TFormReview *Open(TFormMain &AFormMain, TMatJob &AMatJob);

  TReviewModel &Model() { return *FModel; }
  QListView *View() { return FView; }
  void SetOnlyProblems(bool AOn);
  // Asks for the file and writes the contact sheet.
  void SaveContactSheet();
  // Closes the review and then shows the combination in the preview screen.
  void OpenInPreview(const TComposite &AComposite);

  // Every combination of the job is in the grid (the walk runs in turns).
  bool AllIn() const { return !FWalk; }

private:
  // Combinations found before the first paint, then per step of a turn.
  static constexpr int kFirstPart = 60;
  static constexpr int kPart = 25;
  static constexpr int kTurnMs = 8;

  void StartWalk();
  void WalkOn(int ACount);
  void UpdateCount();

  TFormMain &FFormMain;
  TMatJob &FMatJob;
  TReviewModel *FModel = nullptr;
  QListView *FView = nullptr;
  QCheckBox *FCheckProblems = nullptr;
  QLabel *FLabelCount = nullptr;
  std::unique_ptr<TCompositeWalk> FWalk;
  QTimer *FWalkTimer = nullptr;
};
