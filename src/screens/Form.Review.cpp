/*
 * Shows every composite image of a job as a grid of icons in a dialog. A TCompositeWalk fills the
 * grid a part at a time from a zero-interval timer, so the grid can be scrolled before the walk
 * ends. A check box limits the grid to images with problems, and a status line keeps the counts
 * current as rows come in or change. The dialog can also write all images to a PDF contact sheet,
 * with a progress dialog that can stop it. Double-clicking an image closes the dialog and shows
 * that combination on the preview screen.
 */
#include "Form.Review.h"

#include "Form.Main.h"
#include "Form.Preview.h"
#include "Obj.CompositeList.h"
#include "Obj.ContactSheet.h"
#include "Obj.MatJob.h"
#include "Obj.ReviewModel.h"
#include "Obj.nErrors.h"
#include "ToolObj.nDlg.h"
#include "ToolObj.nWidgetKit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFormReview::TFormReview(TFormMain &AFormMain, TMatJob &AMatJob)
    : QDialog(&AFormMain), FFormMain(AFormMain), FMatJob(AMatJob) {
  setObjectName(QStringLiteral("FormReview"));
  setWindowTitle(kCaption);
  setAccessibleName(kCaption);
  auto *column = new QVBoxLayout(this);

  auto *top = new QHBoxLayout();
  column->addLayout(top);
  FCheckProblems = new QCheckBox(QStringLiteral("Only problems"), this);
  FCheckProblems->setObjectName(QStringLiteral("CheckOnlyProblems"));
  FCheckProblems->setAccessibleName(FCheckProblems->text());
  top->addWidget(FCheckProblems);
  FLabelCount = TnWidgetKit::StatusLine(this, "LabelReviewCount");
  top->addWidget(FLabelCount, 1);
  QPushButton *save = TnWidgetKit::Button(this, "ButtonSaveContactSheet", QStringLiteral("Save contact sheet..."),
                                          QStringLiteral("Every image of the job on printable pages, as a PDF"));
  QPushButton *close = TnWidgetKit::Button(this, "ButtonReviewClose", QStringLiteral("Close"));

  FView = new QListView(this);
  FView->setObjectName(QStringLiteral("ReviewGrid"));
  FView->setAccessibleName(QStringLiteral("Composites"));
  FView->setViewMode(QListView::IconMode);
  FView->setMovement(QListView::Static);
  FView->setResizeMode(QListView::Adjust);
  FView->setUniformItemSizes(true);
  FView->setIconSize(TReviewModel::kIconSize);
  // Each grid cell is the icon plus 24 pixels across and 40 down, which leaves room beside and
  // below the icon for its elided text.
  FView->setGridSize(TReviewModel::kIconSize + QSize(24, 40));
  FView->setSelectionMode(QAbstractItemView::SingleSelection);
  FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  FView->setTextElideMode(Qt::ElideRight);
  FModel = new TReviewModel(FView);
  FView->setModel(FModel);
  column->addWidget(FView, 1);
  // The dialog's commands in the platform's order.
  auto *buttons = new QDialogButtonBox(this);
  buttons->addButton(save, QDialogButtonBox::ActionRole);
  buttons->addButton(close, QDialogButtonBox::RejectRole);
  column->addWidget(buttons);

  QObject::connect(FCheckProblems, &QCheckBox::toggled, this, [this](bool AOn) { SetOnlyProblems(AOn); });
  QObject::connect(save, &QPushButton::clicked, this, [this] { SaveContactSheet(); });
  QObject::connect(close, &QPushButton::clicked, this, &QDialog::reject);
  QObject::connect(FView, &QListView::doubleClicked, this, [this](const QModelIndex &AIndex) {
    // A row the model has no composite for is ignored.
    if (const TComposite *c = FModel->CompositeAt(AIndex.row())) OpenInPreview(*c);
  });
  QObject::connect(FModel, &QAbstractItemModel::rowsInserted, this, [this] { UpdateCount(); });
  QObject::connect(FModel, &QAbstractItemModel::dataChanged, this, [this] { UpdateCount(); });

  StartWalk();
  // As large as the window it opens over lets it be seen whole.
  resize(QSize(1000, 700).boundedTo(AFormMain.size() - QSize(40, 40)).expandedTo(QSize(480, 360)));
}

TFormReview::~TFormReview() = default;

void TFormReview::StartWalk() {
  FWalk = std::make_unique<TCompositeWalk>(FMatJob, true);
  // From here until EndComposites the model is not AllIn, so the status line adds that the rest of
  // the job is still being looked over.
  FModel->BeginComposites();
  // The first screen at once; the rest in short turns that keep the grid
  // scrolling meanwhile.
  WalkOn(kFirstPart);
  // WalkOn frees FWalk when the whole job fit in the first part, and then no timer is made.
  if (!FWalk) return;
  FWalkTimer = new QTimer(this);
  FWalkTimer->setObjectName(QStringLiteral("TimerReviewWalk"));
  QObject::connect(FWalkTimer, &QTimer::timeout, this, [this] {
    QElapsedTimer turn;
    turn.start();
    while (FWalk && turn.elapsed() < kTurnMs) WalkOn(kPart);
  });
  FWalkTimer->start(0);
}

void TFormReview::WalkOn(int ACount) {
  std::vector<TComposite> part;
  const bool more = FWalk->More(part, ACount);
  FModel->AddComposites(std::move(part));
  if (!more) {
    // Freeing the walk ends the timer's loop, which tests FWalk first. Stopping the timer keeps it
    // from firing with nothing to do.
    FWalk.reset();
    if (FWalkTimer) FWalkTimer->stop();
    FModel->EndComposites();
  }
  UpdateCount();
}

TFormReview *TFormReview::Open(TFormMain &AFormMain, TMatJob &AMatJob) {
  auto *review = new TFormReview(AFormMain, AMatJob);
  // Closing frees the dialog, so the returned pointer must not be used after it closes.
  review->setAttribute(Qt::WA_DeleteOnClose);
  review->setWindowModality(Qt::ApplicationModal);
  review->show();
  return review;
}

void TFormReview::SetOnlyProblems(bool AOn) {
  // The check box is set only when a caller other than its own toggled signal asks, so the box and
  // the model filter stay in step.
  if (FCheckProblems->isChecked() != AOn) FCheckProblems->setChecked(AOn);
  FModel->SetOnlyProblems(AOn);
  UpdateCount();
}

void TFormReview::UpdateCount() {
  // This is the total of all composites, not only the rows the filter leaves shown.
  const int total = int(FModel->Composites().size());
  const int problems = FModel->ProblemCount();
  QString text = QStringLiteral("%1 images, %2 with problems").arg(total).arg(problems);
  if (FModel->OnlyProblems()) text += QStringLiteral(" (only problems shown)");
  if (!FModel->AllIn()) text += QStringLiteral("; looking over the rest of the job...");
  TnWidgetKit::SetStatus(FLabelCount, text);
}

void TFormReview::SaveContactSheet() {
  TnDlg &dlg = FFormMain.Dlg();
  // If the user cancels the file dialog, nothing is made.
  if (!dlg.FileSaveAs(QStringLiteral("Save contact sheet"), TContactSheet::DefaultFilename(FMatJob),
                      QStringLiteral("PDF file|*.pdf"), QStringLiteral(".pdf")))
    return;
  const QString file = dlg.ResultStr;
  TContactSheet sheet(FMatJob);
  TnDlgMessageSink sink(dlg);
  sheet.MessageSink = &sink;
  // The range 0 to 1 holds only until the first OnProgress call sets the real total.
  QProgressDialog progress(QStringLiteral("Making the contact sheet..."), QStringLiteral("Stop"), 0, 1, this);
  progress.setObjectName(QStringLiteral("ProgressContactSheet"));
  progress.setAccessibleName(QStringLiteral("Contact sheet progress"));
  progress.setWindowModality(Qt::WindowModal);
  // The progress dialog appears only if making the sheet takes longer than 300 ms.
  progress.setMinimumDuration(300);
  sheet.OnProgress = [&](int ADone, int ATotal) {
    progress.setMaximum(ATotal);
    progress.setValue(ADone);
    if (progress.wasCanceled()) sheet.Stop();
  };
  sheet.OnIdle = [&] {
    // Running events while the sheet is made keeps the Stop button usable.
    QCoreApplication::processEvents();
    if (progress.wasCanceled()) sheet.Stop();
  };
  bool written = false;
  try {
    written = sheet.Write(file);
  } catch (const EZelboError &e) {
    // The progress dialog is closed before the error message so it does not stay over the message.
    progress.close();
    dlg.MsgOK(QStringLiteral("Error|Cannot save the contact sheet: ") + e.Message()).Show();
    return;
  }
  progress.close();
  // A success message is shown only when Write returns true.
  if (written)
    dlg.MsgOK(QStringLiteral("Contact sheet|The contact sheet of %1 images was saved to<BR>\"%2\".")
                  .arg(sheet.Entries().size())
                  .arg(file))
        .Show();
}

void TFormReview::OpenInPreview(const TComposite &AComposite) {
  // The position and the main form are copied out first, because the timer's lambda must not touch
  // this dialog once it has been closed and freed.
  const std::array<int, 5> position = AComposite.Position;
  TFormMain &main = FFormMain;
  close();
  // After the click that asked for it has been handled: switching screens
  // runs events, which free the review and its view.
  QTimer::singleShot(0, &main, [&main, position] {
    main.NextForm(TNextForm::Preview);
    // The cast yields null when the preview screen is missing or of another type, and then no
    // combination is shown.
    if (auto *preview = dynamic_cast<TFormPreview *>(main.Screen(TNextForm::Preview)))
      preview->ShowCombination(position);
  });
}
