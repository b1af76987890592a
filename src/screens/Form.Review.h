#pragma once
// "Review": every composite of the job at once as a grid of small images,
// with the problems (missing photos, skipped or unreadable images) marked
// and a filter that leaves only them; a double click opens the combination
// in the preview, and the contact sheet of the job can be saved from here.

#include <QDialog>

class QCheckBox;
class QLabel;
class QListView;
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

private:
  void UpdateCount();

  TFormMain &FFormMain;
  TMatJob &FMatJob;
  TReviewModel *FModel = nullptr;
  QListView *FView = nullptr;
  QCheckBox *FCheckProblems = nullptr;
  QLabel *FLabelCount = nullptr;
};
