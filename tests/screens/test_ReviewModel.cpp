// The review grid: its model under Qt's item model tester while images load
// in the background and the filter changes, images decoded small and true to
// their files, an unreadable file turned into a problem, and a double click
// that opens its combination in the preview.

#include "Form.Preview.h"
#include "Form.Review.h"
#include "NameTemplate.h"
#include "Obj.DemoJob.h"
#include "Obj.DocTree.h"
#include "Obj.ReviewModel.h"
#include "ShellTestSupport.h"
#include "TestSupport.h"
#include "ToolObj.nScreens.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Runs the event loop in slices of up to 20 ms until ACondition holds, which lets background work
// deliver its results. Returns false once AMs (20 s by default) pass without it holding.
bool WaitFor(const std::function<bool()> &ACondition, int AMs = 20000) {
  QDeadlineTimer deadline(AMs);
  while (!ACondition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The hue steps by 60 degrees per seed (seed 2 gives 120). The white 150×200 rectangle at (50,60)
// gives scaled copies an edge to compare.
QImage Picture(int ASeed, QSize ASize = {400, 500}) {
  QImage image(ASize, QImage::Format_RGB32);
  image.fill(QColor::fromHsv(ASeed * 60 % 360, 200, 220));
  QPainter(&image).fillRect(50, 60, 150, 200, Qt::white);
  return image;
}

// Three readable images (the second in landscape), one file that is no
// image, one skipped person.
std::vector<TComposite> Composites(const QTemporaryDir &ADir) {
  std::vector<TComposite> list;
  for (int i = 0; i < 5; ++i) {
    TComposite c;
    c.Index = i;
    c.Name = QStringLiteral("Person %1").arg(i);
    c.Code = QStringLiteral("C%1").arg(i);
    c.Album = QStringLiteral("A");
    c.FileName = ADir.filePath(QStringLiteral("%1.jpg").arg(i));
    // Every row starts Exported. Only row 4 is switched to Skipped, which makes it a problem from
    // the start; row 3's problem appears only when decoding it fails.
    c.State = TCompositeState::Exported;
    if (i < 3) {
      EXPECT_TRUE(Picture(i, i == 1 ? QSize(500, 300) : QSize(400, 500)).save(c.FileName, "JPG", 95));
    }
    if (i == 3) testsupport::WriteFileBytes(c.FileName, "not an image");
    if (i == 4) {
      c.State = TCompositeState::Skipped;
      c.Problems << TnCompositeList::SkippedText({QStringLiteral("p4.jpg")});
    }
    list.push_back(c);
  }
  return list;
}

// Returns the mean absolute difference per colour channel over A's area, on a 0–255 scale. B must
// be at least as large as A. Example: images that differ by 6 in red alone at every pixel give 6
// per pixel, divided by 3, which is 2.
double MeanDifference(const QImage &A, const QImage &B) {
  double sum = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) {
      const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
      sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    }
  return sum / (3.0 * A.width() * A.height());
}

} // namespace

TEST(ReviewModel, LoadsSmallImagesInTheBackgroundAndFiltersProblems) {
  QTemporaryDir dir;
  TReviewModel model;
  // In Fatal mode, any breach of the item model contract aborts the test. This includes breaches
  // during the row insertions and removals caused by the filter and by background results.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.SetComposites(Composites(dir));
  ASSERT_EQ(model.rowCount(), 5);
  EXPECT_EQ(model.index(2).data().toString(), QStringLiteral("Person 2"));
  // Row 4 is already a problem through its Skipped state, before any image has been read.
  EXPECT_EQ(model.index(4).data(TReviewModel::ProblemRole).toBool(), true);
  EXPECT_TRUE(model.index(4).data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("Skipped")));

  // Asking for the picture starts the decoding; the answer comes later.
  for (int row = 0; row < 4; ++row) model.index(row).data(Qt::DecorationRole);
  // The unreadable file turns up under the filter when it is found out.
  model.SetOnlyProblems(true);
  // At first only row 4 passes the filter, because row 3's file has not been decoded yet.
  EXPECT_EQ(model.rowCount(), 1);
  // Once decoding row 3 fails, the filtered model grows to two rows. Row 3 comes first, as
  // IndexRole 3 at row 0 shows next.
  ASSERT_TRUE(WaitFor([&] { return model.rowCount() == 2; })) << "the unreadable file did not become a problem";
  EXPECT_EQ(model.index(0).data(TReviewModel::IndexRole).toInt(), 3);
  EXPECT_TRUE(model.index(0).data(Qt::ToolTipRole).toString().contains(QStringLiteral("cannot be read")));
  // ProblemCount covers rows 3 and 4 here, matching the two filtered rows.
  EXPECT_EQ(model.ProblemCount(), 2);

  model.SetOnlyProblems(false);
  // With the filter off, decoration is requested for the three readable rows, and the test waits
  // until each reports ThumbnailLoadedRole.
  for (int row = 0; row < 3; ++row) model.index(row).data(Qt::DecorationRole);
  ASSERT_TRUE(WaitFor([&] {
    for (int row = 0; row < 3; ++row)
      if (!model.index(row).data(TReviewModel::ThumbnailLoadedRole).toBool()) return false;
    return true;
  }));
  // Each picture fills the box of the grid's cells as far as its shape
  // lets it, centred; the rest of the box shows the view through.
  for (int row = 0; row < 3; ++row) {
    const QImage shown = model.index(row).data(Qt::DecorationRole).value<QPixmap>().toImage().convertToFormat(
        QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), TReviewModel::kIconSize) << row;
    const QImage file(dir.filePath(QStringLiteral("%1.jpg").arg(row)));
    // fitted is the file's size scaled into kIconSize while keeping its aspect ratio. box centres
    // it, and integer halving puts any odd leftover pixel on the right or bottom.
    const QSize fitted = file.size().scaled(TReviewModel::kIconSize, Qt::KeepAspectRatio);
    const QRect box(QPoint((shown.width() - fitted.width()) / 2, (shown.height() - fitted.height()) / 2), fitted);
    const QImage expected =
        file.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
    // Only the inside of the box, shrunk by one pixel on each side, is compared, so smoothed edges
    // do not count. The mean channel difference must stay under 4 of 255.
    EXPECT_LT(MeanDifference(shown.copy(box.adjusted(1, 1, -1, -1)), expected.copy(1, 1, fitted.width() - 2,
                                                                                      fitted.height() - 2)),
              4.0)
        << row;
    // Row 1 is 500×300, so it leaves an empty band above it. The pixel at the top centre must be
    // fully transparent.
    if (row == 1) {
      EXPECT_LT(fitted.height(), shown.height());
      EXPECT_EQ(qAlpha(shown.pixel(shown.width() / 2, 0)), 0) << "above a landscape picture";
    }
  }
}

TEST(ReviewModel, TextsThatDoNotFitTurnUpUnderTheFilter) {
  // A name box at 300 DPI: "Ann" fits, four hundred of them do not; the
  // images are not opened for it.
  QTemporaryDir dir;
  const QString layout = dir.filePath(QStringLiteral("Names.ZLayout"));
  testsupport::SaveNameTemplate(layout);
  std::vector<TComposite> list;
  // The middle name repeats "Ann" 400 times (1200 characters). Name keeps the first 20 for
  // display, while the full text goes into the Lastname placeholder that the template lays out.
  for (const QString &name : {QStringLiteral("Ann"), QStringLiteral("Ann").repeated(400), QStringLiteral("Bo")}) {
    TComposite c;
    c.Index = int(list.size());
    c.Name = name.left(20);
    c.FileName = dir.filePath(QStringLiteral("%1.jpg").arg(c.Index));
    EXPECT_TRUE(Picture(c.Index).save(c.FileName, "JPG", 90));
    c.State = TCompositeState::Exported;
    // Each composite carries a render description that points at the saved name template, so the
    // model can measure the text without opening the JPEGs.
    auto render = std::make_shared<TCompositeRender>();
    render->Template = layout;
    render->Placeholders.SetValue(QStringLiteral("Lastname"), name);
    c.Render = std::move(render);
    list.push_back(c);
  }

  TReviewModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // The filter is on before the list arrives, so the row count is checked only after TextsChecked
  // reports that the measuring has finished.
  model.SetOnlyProblems(true);
  model.SetComposites(list);
  ASSERT_TRUE(WaitFor([&] { return model.TextsChecked(); }));
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.index(0).data(TReviewModel::IndexRole).toInt(), 1);
  // The cut-off text is reported under the field name "Name" through TextCutText.
  EXPECT_EQ(model.CompositeAt(0)->Problems, QStringList{TnCompositeList::TextCutText({QStringLiteral("Name")})});
  EXPECT_EQ(model.ProblemCount(), 1);
  model.SetOnlyProblems(false);
  EXPECT_EQ(model.rowCount(), 3);
}

// Fixture for the review dialog: OpenJob writes a demo job with two albums, loads it into a main
// window that is not shown, and switches to AScreen.
class ReviewDialog : public shelltest::TShellTest {
protected:
  // The demo job in the main window, on the screen AScreen.
  TFormMain &OpenJob(int APeoplePerAlbum, TNextForm AScreen) {
    TDemoJob::TOptions options;
    options.Albums = 2;
    options.PeoplePerAlbum = APeoplePerAlbum;
    options.PhotosPerPerson = 1;
    options.IdCardTemplate = false;
    TDemoJob::Create(WorkDir(), options);
    TFormMain &form = MakeForm();
    TnScreens::RegisterAll(form);
    form.LoadJob(TDemoJob::kFolderName);
    form.NextForm(AScreen);
    return form;
  }
};

TEST_F(ReviewDialog, DoubleClickOpensTheCombinationInThePreview) {
  TFormMain &form = OpenJob(2, TNextForm::ExportLocal);
  // Two albums of two people each give four combinations.
  TFormReview *review = TFormReview::Open(form, form.MatJob());
  ASSERT_EQ(review->Model().rowCount(), 4);
  // Every control reads out a name.
  for (const char *name : {"CheckOnlyProblems", "ButtonSaveContactSheet", "ButtonReviewClose", "ReviewGrid"})
    EXPECT_FALSE(shelltest::Control<QWidget>(review, name)->accessibleName().isEmpty()) << name;

  const QModelIndex third = review->Model().index(2);
  const QString name = third.data().toString();
  // Emits the view's signal directly, without mouse events. The switch to the preview is waited
  // for because it may happen after the emit returns.
  Q_EMIT review->View()->doubleClicked(third);
  ASSERT_TRUE(WaitFor([&] { return form.CurrForm() == TNextForm::Preview; }));
  auto &preview = static_cast<TFormPreview &>(*form.Screen(TNextForm::Preview));
  // Row index 2 is shown by the preview's one-based counter as position 3.
  EXPECT_EQ(preview.PositionText(), QStringLiteral("3 of 4"));
  EXPECT_TRUE(name.contains(QStringLiteral(" "))) << "a person's first and last name";
}

TEST_F(ReviewDialog, ALargeJobShowsItsFirstImagesAtOnceAndTheRestFollow) {
  // Two albums of 45 people each give 90 combinations.
  TFormMain &form = OpenJob(45, TNextForm::Preview);
  auto &preview = static_cast<TFormPreview &>(*form.Screen(TNextForm::Preview));
  // Two steps move the preview from the first to the third combination.
  preview.PreviewNext();
  preview.PreviewNext();
  ASSERT_EQ(preview.PositionText(), QStringLiteral("3 of 90"));

  TFormReview *review = TFormReview::Open(form, form.MatJob());
  TReviewModel &model = review->Model();
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // Right after Open, the model holds only a first batch, fewer than all 90 rows, and AllIn is
  // still false.
  const int first = model.rowCount();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 90) << "the whole job was looked over before the grid showed";
  EXPECT_FALSE(review->AllIn());
  auto *count = shelltest::Control<QLabel>(review, "LabelReviewCount");
  EXPECT_TRUE(count->text().endsWith(QStringLiteral("; looking over the rest of the job...")))
      << count->text().toStdString();
  // Filtered while the rest comes in: only problems arrive, and none are here.
  review->SetOnlyProblems(true);
  // Waits for the remaining combinations to arrive while the filter is on.
  ASSERT_TRUE(WaitFor([&] { return review->AllIn(); }));
  // Under the filter every row shown is a problem, so the two counts match.
  EXPECT_EQ(model.rowCount(), model.ProblemCount());
  review->SetOnlyProblems(false);
  ASSERT_EQ(model.rowCount(), 90);
  EXPECT_TRUE(count->text().startsWith(QStringLiteral("90 images, "))) << count->text().toStdString();
  EXPECT_FALSE(count->text().contains(QStringLiteral("looking over")));
  // In walk order, as the contact sheet lists them; the preview stayed where it was.
  const std::vector<TComposite> whole = TnCompositeList::Collect(form.MatJob(), false);
  ASSERT_EQ(whole.size(), 90u);
  for (int row = 0; row < 90; ++row) {
    EXPECT_EQ(model.CompositeAt(row)->FileName, whole[size_t(row)].FileName) << row;
    EXPECT_EQ(model.index(row).data().toString(), whole[size_t(row)].Name) << row;
  }
  // Opening and filling the review must not move the preview away from its position.
  EXPECT_EQ(preview.PositionText(), QStringLiteral("3 of 90"));
  review->close();
}
