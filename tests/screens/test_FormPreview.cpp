// The preview screen on the demo job: the grids follow the lists both ways,
// the position and missing photos are shown, per-image edits are kept for
// their combination only, images are saved, and the CSV editor feeds back.

#include "Form.CsvEdit.h"
#include "Form.Preview.h"
#include "Obj.DemoJob.h"
#include "ShellTestSupport.h"
#include "ToolObj.nScreens.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using shelltest::Control;
using shelltest::TShellTest;

namespace {

// Fixture for the preview screen. Open builds a demo job under WorkDir, makes the main form with
// every screen registered, loads the job and moves to the Preview screen, which it returns.
class FormPreview : public TShellTest {
protected:
  // AShown: in a shown, active window (keys go through it); shown before the
  // job is loaded, since the first showing opens the last job's screen.
  TFormPreview &Open(bool AShown = false) {
    // These counts give the row numbers the first test checks: two rows in GridGroup and three in
    // GridIndiv for the first album, one photo per person.
    TDemoJob::TOptions options;
    options.Albums = 2;
    options.PeoplePerAlbum = 3;
    options.PhotosPerPerson = 1;
    options.IdCardTemplate = false;
    // JobFolder is kept so that a test can reach the job's files on disk, as the test that spoils
    // every photo does.
    JobFolder = TDemoJob::Create(WorkDir(), options);
    TFormMain &form = MakeForm();
    TnScreens::RegisterAll(form);
    // qWaitForWindowActive only records a failure through EXPECT and lets Open go on, so tests
    // that need key input also check isActiveWindow themselves.
    if (AShown) {
      form.show();
      form.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    form.LoadJob(TDemoJob::kFolderName);
    form.NextForm(TNextForm::Preview);
    // The unchecked cast relies on RegisterAll having put a TFormPreview at TNextForm::Preview.
    return static_cast<TFormPreview &>(*form.Screen(TNextForm::Preview));
  }
  // Finds the list view with that object name inside the screen's layout form, through Control.
  QListView *Grid(TFormPreview &AScreen, const char *AName) { return Control<QListView>(AScreen.LayoutForm(), AName); }
  // Walks the document tree's nodes in order through Next and returns the data of the first item
  // of AKind, or nullptr if there is none.
  TDocItem *FirstOfKind(TDocTree &ADoc, TDocItemKind AKind) {
    for (PDocNode n = ADoc.DITree().First(); n; n = n->Next())
      if (n->Data()->Kind == AKind) return n->Data();
    return nullptr;
  }
  // Path returned by TDemoJob::Create; it is empty until Open has run.
  QString JobFolder;
};

} // namespace

TEST_F(FormPreview, GridsFollowTheListsAndTheUsersChoice) {
  TFormPreview &screen = Open();
  TFilteredLists &lists = Form->MatJob().Lists;
  // One template, two albums and three people in the first album; the album grid starts on row 0.
  EXPECT_EQ(Grid(screen, "GridTmp")->model()->rowCount(), 1);
  EXPECT_EQ(Grid(screen, "GridGroup")->model()->rowCount(), 2);
  EXPECT_EQ(Grid(screen, "GridIndiv")->model()->rowCount(), 3);
  EXPECT_EQ(Grid(screen, "GridGroup")->currentIndex().row(), 0);
  auto *position = Control<QLabel>(screen.LayoutForm(), "LabelPosition");
  // The position label reads "N of M", and the first combination is number 1.
  EXPECT_TRUE(position->text().startsWith(QStringLiteral("1 of "))) << position->text().toStdString();
  // The composite shows the first individual's name.
  const QString first = lists.IndivList[0].NameValues.GetValue(QStringLiteral("Firstname"));
  // PlaceHolderList holds Name=Value lines, so finding "Firstname=" followed by the first person's
  // value shows that this person's data fed the composite.
  EXPECT_TRUE(screen.Doc().PlaceHolderList.Lines().join(u'\n').contains(QStringLiteral("Firstname=") + first));

  // The user picks the second album: individuals are refilled, the first chosen.
  QListView *groups = Grid(screen, "GridGroup");
  // Only the view's current index is set, so the grid must pass the choice on to GroupList, and
  // IndivList must then be refilled for album 2 and reset to index 0.
  groups->setCurrentIndex(groups->model()->index(1, 0));
  EXPECT_EQ(lists.GroupList.ItemIndex(), 1);
  EXPECT_EQ(lists.IndivList.ItemIndex(), 0);
  EXPECT_EQ(Grid(screen, "GridIndiv")->currentIndex().row(), 0);
  // An individual row reads "Lastname, Firstname", taken from the list item's name values.
  EXPECT_EQ(Grid(screen, "GridIndiv")->model()->index(0, 0).data().toString(),
            lists.IndivList[0].NameValues.GetValue(QStringLiteral("Lastname")) + QStringLiteral(", ") +
                lists.IndivList[0].NameValues.GetValue(QStringLiteral("Firstname")));

  // Walking on moves the grids; at the end "Preview next" does nothing.
  QPushButton *next = Control<QPushButton>(screen.LayoutForm(), "ButtonNext");
  // Once the walk reaches its end, further clicks must leave the position unchanged, so both
  // halves of "N of M" end up equal.
  for (int i = 0; i < 50; ++i) next->click();
  const QString last = position->text();
  const QStringList parts = last.split(QStringLiteral(" of "));
  ASSERT_EQ(parts.size(), 2);
  EXPECT_EQ(parts[0], parts[1]);
  // After the walk, the individual grid's current row must agree with IndivList's index.
  EXPECT_EQ(Grid(screen, "GridIndiv")->currentIndex().row(), lists.IndivList.ItemIndex());
}

TEST_F(FormPreview, EditsAreKeptForTheirCombinationOnly) {
  TFormPreview &screen = Open();
  TMatJob &job = Form->MatJob();
  QPushButton *edit = Control<QPushButton>(screen.LayoutForm(), "ButtonEditTemplate");
  // The edit button toggles. The first click puts the preview into SimpleWithProperties mode,
  // relabels the button and shows ButtonEditOK.
  edit->click();
  EXPECT_EQ(screen.Preview().Mode(), TDocEditMode::SimpleWithProperties);
  EXPECT_EQ(edit->text(), QStringLiteral("Disable editing"));
  EXPECT_TRUE(Control<QPushButton>(screen.LayoutForm(), "ButtonEditOK")->isVisibleTo(screen.LayoutForm()));

  TDocItem *text = FirstOfKind(screen.Doc(), TDocItemKind::Text);
  ASSERT_NE(text, nullptr);
  const float originalX = text->PosX;
  // The first text item is moved by 100 directly in the document. OK then stores the change as one
  // entry in job.Edits.
  text->PosX = originalX + 100;
  Control<QPushButton>(screen.LayoutForm(), "ButtonEditOK")->click();
  EXPECT_EQ(job.Edits.Count(), 1);
  // After OK, the redrawn document keeps the moved position rather than reloading the template.
  EXPECT_FLOAT_EQ(FirstOfKind(screen.Doc(), TDocItemKind::Text)->PosX, originalX + 100);
  // The user is told the change stays with this image.
  auto *message = Control<QLabel>(screen.LayoutForm(), "LabelMessage");
  const QString person = Grid(screen, "GridIndiv")->currentIndex().data().toString();
  EXPECT_TRUE(message->text().startsWith(QStringLiteral("Change saved for this image only (") + person))
      << message->text().toStdString();
  // The accessible name carries the same note as the visible text.
  EXPECT_EQ(message->accessibleName(), message->text());

  // Stepping on clears the note, and the text is back at originalX because the stored edit belongs
  // to the first combination only.
  screen.PreviewNext();
  EXPECT_EQ(message->text(), QString()) << "the note is about the image it was made on";
  EXPECT_FLOAT_EQ(FirstOfKind(screen.Doc(), TDocItemKind::Text)->PosX, originalX); // another image
  QListView *indiv = Grid(screen, "GridIndiv");
  // Going back to row 0 shows the stored edit again, so edits are looked up by combination.
  indiv->setCurrentIndex(indiv->model()->index(0, 0));
  EXPECT_FLOAT_EQ(FirstOfKind(screen.Doc(), TDocItemKind::Text)->PosX, originalX + 100); // back: edited

  // Reset drops the stored edit: the count goes to zero and the text returns to its original
  // place.
  Control<QPushButton>(screen.LayoutForm(), "ButtonEditReset")->click();
  EXPECT_EQ(job.Edits.Count(), 0);
  EXPECT_FLOAT_EQ(FirstOfKind(screen.Doc(), TDocItemKind::Text)->PosX, originalX);
  // A second click leaves editing: the mode returns to PreviewWithZoom and ButtonEditOK is hidden.
  edit->click();
  EXPECT_EQ(screen.Preview().Mode(), TDocEditMode::PreviewWithZoom);
  EXPECT_FALSE(Control<QPushButton>(screen.LayoutForm(), "ButtonEditOK")->isVisibleTo(screen.LayoutForm()));
}

TEST_F(FormPreview, SaveImageWritesAndAdvancesAndMissingPhotosAreNamed) {
  TFormPreview &screen = Open();
  TMatJob &job = Form->MatJob();
  // The path comes from the current template's Filename value through MakeExportFilename; Save
  // image is expected to write exactly this file.
  const QString target =
      job.MakeExportFilename(job.Lists.TmpList.CurrentItem()->NameValues.GetValue(QStringLiteral("Filename")));
  // Both indexes are packed into one number, group × 100 + individual. For example, group 0 and
  // person 2 give 2, and a step of either index changes the value while an album has fewer than
  // 100 people.
  const int before = job.Lists.IndivList.ItemIndex() + job.Lists.GroupList.ItemIndex() * 100;
  Control<QPushButton>(screen.LayoutForm(), "ButtonSaveImage")->click();
  // The composite as drawn: page size, the paper colour above and the band below.
  const QImage saved(target);
  ASSERT_FALSE(saved.isNull()) << target.toStdString();
  // The saved file has the composite's page size, 2400 × 3000 pixels.
  EXPECT_EQ(saved.size(), QSize(2400, 3000));
  // Compares red, green and blue within 8 levels each and ignores alpha.
  const auto near = [](QRgb A, QRgb B) {
    return std::abs(qRed(A) - qRed(B)) <= 8 && std::abs(qGreen(A) - qGreen(B)) <= 8 &&
           std::abs(qBlue(A) - qBlue(B)) <= 8;
  };
  // The top-left corner must match the paper colour. On failure the pixel is printed in hex.
  EXPECT_TRUE(near(saved.pixel(20, 20), 0xFFF4F1EAu)) << std::hex << saved.pixel(20, 20);
  // A point near the bottom edge must match the band colour.
  EXPECT_TRUE(near(saved.pixel(40, 2960), 0xFF23395Bu)) << std::hex << saved.pixel(40, 2960);
  // Saving also steps to the next combination, so the packed index changes.
  EXPECT_NE(job.Lists.IndivList.ItemIndex() + job.Lists.GroupList.ItemIndex() * 100, before);
  // The note shows the path with the platform's native separators.
  EXPECT_EQ(Control<QLabel>(screen.LayoutForm(), "LabelMessage")->text(),
            QStringLiteral("Image saved: ") + QDir::toNativeSeparators(target));

  // A photo of the next combination goes missing: the screen names it.
  const TFilteredItem *photo = job.Lists.IndivPhotoList.CurrentItem();
  ASSERT_NE(photo, nullptr);
  // MakePhotoFilename gives the file on disk, while the CSV's "photo" value is a different name.
  // The label must show the table's name, not the file's.
  const QString path = job.Lists.MakePhotoFilename(*photo);
  const QString csvName = photo->NameValues.GetValue(QStringLiteral("photo"));
  ASSERT_NE(csvName, QFileInfo(path).fileName()) << "the Import folder's name differs from the table's";
  // The photo file is deleted, then Refresh makes the screen check the photos again.
  ASSERT_TRUE(QFile::remove(path));
  screen.Refresh();
  EXPECT_EQ(Control<QLabel>(screen.LayoutForm(), "LabelMissing")->text(), QStringLiteral("Missing photo: ") + csvName);
}

TEST_F(FormPreview, SaveImageThatCannotBeWrittenSaysSoAndStays) {
  TFormPreview &screen = Open();
  TMatJob &job = Form->MatJob();
  const QString target =
      job.MakeExportFilename(job.Lists.TmpList.CurrentItem()->NameValues.GetValue(QStringLiteral("Filename")));
  // A folder where the image goes: the file cannot be written.
  ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/blocked")));
  const QString position = screen.PositionText();
  // The queued OK answers the error box raised by the failed save. Answers records each prompt as
  // caption|text.
  Answers.PushResult(TnModalResult::OK);
  Control<QPushButton>(screen.LayoutForm(), "ButtonSaveImage")->click();
  ASSERT_FALSE(Answers.Asked().isEmpty());
  EXPECT_TRUE(Answers.Asked().last().startsWith(QStringLiteral("Error|The image was not saved")))
      << Answers.Asked().last().toStdString();
  // When the save fails, the position does not advance and no "Image saved" note is set.
  EXPECT_EQ(screen.PositionText(), position);
  EXPECT_EQ(Control<QLabel>(screen.LayoutForm(), "LabelMessage")->text(), QString());
}

TEST_F(FormPreview, PreviewPreviousRetracesTheWalkAcrossAlbums) {
  TFormPreview &screen = Open();
  auto *next = Control<QPushButton>(screen.LayoutForm(), "ButtonNext");
  auto *previous = Control<QPushButton>(screen.LayoutForm(), "ButtonPrevious");
  auto *position = Control<QLabel>(screen.LayoutForm(), "LabelPosition");
  EXPECT_EQ(previous->text(), QStringLiteral("Preview previous"));
  // Previous starts disabled.
  EXPECT_FALSE(previous->isEnabled()) << "nothing before the first image";
  // What the user sees of each combination: position, album and person.
  auto Seen = [&] {
    return QStringList{position->text(), Grid(screen, "GridGroup")->currentIndex().data().toString(),
                       Grid(screen, "GridIndiv")->currentIndex().data().toString()}
        .join(u'|');
  };
  QStringList forward{Seen()};
  // section(' ', 2) takes the third word, so "1 of 6" gives 6.
  const int total = position->text().section(u' ', 2).toInt();
  ASSERT_GT(total, 3);
  // total − 1 clicks reach the last combination, and forward[i] holds what was seen at combination
  // i + 1.
  for (int i = 1; i < total; ++i) {
    next->click();
    forward << Seen();
  }
  ASSERT_EQ(forward.last().section(u'|', 0, 0), QStringLiteral("%1 of %1").arg(total));
  ASSERT_NE(forward.first().section(u'|', 1, 1), forward.last().section(u'|', 1, 1)) << "the walk changes album";
  // Each Previous click, from index total − 2 down to 0, must show exactly the state recorded on
  // the way forward, including the switch back to the first album.
  for (int i = total - 2; i >= 0; --i) {
    EXPECT_TRUE(previous->isEnabled()) << i;
    previous->click();
    EXPECT_EQ(Seen(), forward[i]) << i;
  }
  // Back at the first combination, Previous is disabled again.
  EXPECT_FALSE(previous->isEnabled());
  EXPECT_EQ(Seen(), forward.first());
}

TEST_F(FormPreview, PageKeysStepAtOnce) {
  // The window is shown and active so that key clicks on the form reach the screen.
  TFormPreview &screen = Open(true);
  ASSERT_TRUE(Form->isActiveWindow());
  auto *position = Control<QLabel>(screen.LayoutForm(), "LabelPosition");
  const QString total = position->text().section(u' ', 2);
  // No event is processed between key and check: a click animated on a
  // timer first would not have stepped yet.
  QTest::keyClick(Form.get(), Qt::Key_PageUp);
  EXPECT_EQ(position->text(), QStringLiteral("1 of ") + total) << "nothing before the first image";
  QTest::keyClick(Form.get(), Qt::Key_PageDown);
  EXPECT_EQ(position->text(), QStringLiteral("2 of ") + total);
  QTest::keyClick(Form.get(), Qt::Key_PageDown);
  EXPECT_EQ(position->text(), QStringLiteral("3 of ") + total);
  QTest::keyClick(Form.get(), Qt::Key_PageUp);
  EXPECT_EQ(position->text(), QStringLiteral("2 of ") + total);
  // The tooltip names the key bound to Next.
  EXPECT_EQ(Control<QPushButton>(screen.LayoutForm(), "ButtonNext")->toolTip(),
            QStringLiteral("Preview next (PgDown)"));
}

TEST_F(FormPreview, PhotoThatIsNoPictureIsNamedBesideTheMissingOnes) {
  TFormPreview &screen = Open();
  TMatJob &job = Form->MatJob();
  // Every photo of the job is there but holds no picture; the next person's
  // is the first the preview reads afresh.
  int spoilt = 0;
  // Every .jpg under the job folder, subfolders included, is overwritten with text, so each file
  // exists but cannot be decoded.
  QDirIterator it(JobFolder, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not a picture");
    ++spoilt;
  }
  // At least one file must have been spoilt.
  ASSERT_GT(spoilt, 0);
  // After one step the new person's photo is read from disk. It must be reported as unreadable,
  // under its CSV name, and not as missing.
  Control<QPushButton>(screen.LayoutForm(), "ButtonNext")->click();
  const TFilteredItem *photo = job.Lists.IndivPhotoList.CurrentItem();
  ASSERT_NE(photo, nullptr);
  const QString name = photo->NameValues.GetValue(QStringLiteral("photo"));
  const QString status = Control<QLabel>(screen.LayoutForm(), "LabelMissing")->text();
  EXPECT_TRUE(status.contains(QStringLiteral("Cannot read photo: ") + name)) << status.toStdString();
  EXPECT_FALSE(status.contains(QStringLiteral("Missing photo"))) << status.toStdString();
}

TEST_F(FormPreview, CsvEditorChangesGoIntoTheJob) {
  TFormPreview &screen = Open();
  TMatJob &job = Form->MatJob();
  QListView *indiv = Grid(screen, "GridIndiv");
  // The second person is chosen so that the editor has to select a row other than 0.
  indiv->setCurrentIndex(indiv->model()->index(1, 0));
  // CsvIndex maps the list item back to its row in the CSV table, and IndexOfField gives the
  // column of "Firstname".
  const int csvRow = job.Lists.IndivList.CurrentItem()->CsvIndex;
  const int column = job.CsvList.IndexOfField(QStringLiteral("Firstname"));
  int selected = -1;
  // The handler runs when the editor prompt opens. It records the selected row, writes "Zoe" into
  // the person's cell and clicks OK.
  Answers.Push([&](TnDlgPrompt &APrompt) {
    auto *grid = APrompt.Window->findChild<QTableView *>(QStringLiteral("Grid"));
    ASSERT_NE(grid, nullptr);
    selected = grid->currentIndex().row();
    grid->model()->setData(grid->model()->index(csvRow, column), QStringLiteral("Zoe"));
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  Control<QPushButton>(screen.LayoutForm(), "ButtonCsvEdit")->click();
  // The editor opens on the current person's CSV row.
  EXPECT_EQ(selected, csvRow);
  // The editor prompt is recorded with its caption and a warning text.
  EXPECT_TRUE(Answers.Asked().last().startsWith(QStringLiteral("Edit csv data|This feature is only for advanced")));
  EXPECT_EQ(job.CsvList.GetValueStr(csvRow, QStringLiteral("Firstname")), QStringLiteral("Zoe"));
  // A fresh load of the CSV file shows that the edit was written to disk, not only to job.CsvList.
  TCsvList reread;
  reread.LoadFromFile(job.FilenameCsv());
  EXPECT_EQ(reread.GetValueStr(csvRow, QStringLiteral("Firstname")), QStringLiteral("Zoe"));

  // Cancel changes nothing.
  Answers.Push([&](TnDlgPrompt &APrompt) {
    auto *grid = APrompt.Window->findChild<QTableView *>(QStringLiteral("Grid"));
    grid->model()->setData(grid->model()->index(csvRow, column), QStringLiteral("Nope"));
    // Cancel must drop the "Nope" written into the grid.
    APrompt.Dlg->Button(TnModalResult::Cancel)->click();
  });
  Control<QPushButton>(screen.LayoutForm(), "ButtonCsvEdit")->click();
  EXPECT_EQ(job.CsvList.GetValueStr(csvRow, QStringLiteral("Firstname")), QStringLiteral("Zoe"));
}

TEST_F(FormPreview, CsvEditorAsksBeforeEscapeOrTheCloseBoxDropEdits) {
  TFormPreview &screen = Open();
  TMatJob &job = Form->MatJob();
  // A byte snapshot of the CSV file, so that any write can be detected.
  const QByteArray before = testsupport::ReadFileBytes(job.FilenameCsv());
  bool openAfterEscape = false, openAfterCloseBox = false;
  // The handler changes a cell and then raises three discard questions in turn: Escape, the close
  // box, and Escape again. The next three queued answers are used for these questions in that
  // order.
  Answers.Push([&](TnDlgPrompt &APrompt) {
    auto *grid = APrompt.Window->findChild<QTableView *>(QStringLiteral("Grid"));
    ASSERT_NE(grid, nullptr);
    grid->model()->setData(grid->model()->index(0, 0), QStringLiteral("Changed"));
    QTest::keyClick(APrompt.Window, Qt::Key_Escape); // the question: Escape again
    openAfterEscape = APrompt.Window->isVisible();
    APrompt.Window->close(); // the close box; the question: keep editing
    openAfterCloseBox = APrompt.Window->isVisible();
    QTest::keyClick(APrompt.Window, Qt::Key_Escape); // the question: discard
  });
  Answers.Push([](TnDlgPrompt &APrompt) { QTest::keyClick(APrompt.Window, Qt::Key_Escape); });
  Answers.PushResult(TnModalResult::Cancel);
  Answers.PushResult(TnModalResult::No);
  Control<QPushButton>(screen.LayoutForm(), "ButtonCsvEdit")->click();
  EXPECT_TRUE(openAfterEscape) << "Escape on the question keeps editing";
  EXPECT_TRUE(openAfterCloseBox);
  // Pending 0 means every queued answer was used.
  EXPECT_EQ(Answers.Pending(), 0);
  const QString question = QStringLiteral("Unsaved changes|The table has been changed. Discard the changes?");
  // kMsgDiscard holds caption and text joined by '|', the same form Answers records.
  EXPECT_EQ(TFormCsvEdit::kMsgDiscard, question);
  EXPECT_EQ(Answers.Asked().count(question), 3);
  // The file is unchanged, since no save took place.
  EXPECT_EQ(testsupport::ReadFileBytes(job.FilenameCsv()), before) << "discarded only when asked to";

  // Unmodified, Escape closes at once; the discard button never asks.
  Answers.Push([](TnDlgPrompt &APrompt) { QTest::keyClick(APrompt.Window, Qt::Key_Escape); });
  Answers.Push([](TnDlgPrompt &APrompt) {
    auto *grid = APrompt.Window->findChild<QTableView *>(QStringLiteral("Grid"));
    grid->model()->setData(grid->model()->index(0, 0), QStringLiteral("Changed"));
    APrompt.Dlg->Button(TnModalResult::Cancel)->click();
  });
  const qsizetype asked = Answers.Asked().size();
  Control<QPushButton>(screen.LayoutForm(), "ButtonCsvEdit")->click();
  Control<QPushButton>(screen.LayoutForm(), "ButtonCsvEdit")->click();
  // Only the two editor prompts are added, and the count of discard questions stays at 3.
  EXPECT_EQ(Answers.Asked().size(), asked + 2);
  EXPECT_EQ(Answers.Asked().count(question), 3);
  EXPECT_EQ(Answers.Unanswered(), 0);
}

TEST_F(FormPreview, ListModelsKeepTheirPromisesThroughWalkAndTableEdits) {
  TFormPreview &screen = Open();
  std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
  // In Fatal mode each QAbstractItemModelTester aborts the run on the first broken model contract
  // while the models change during the walk and the table edits.
  for (const char *name : {"GridTmp", "GridGroup", "GridIndiv", "GridGroupPhoto", "GridIndivPhoto"})
    testers.push_back(std::make_unique<QAbstractItemModelTester>(
        Grid(screen, name)->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
  TFilteredLists &lists = Form->MatJob().Lists;
  const int total = screen.PositionText().section(u' ', 2).toInt();
  ASSERT_GT(total, 1);
  // Walks to the last combination, then selects the first album again so that the individual grid
  // is refilled.
  for (int i = 1; i < total; ++i) screen.PreviewNext();
  EXPECT_EQ(screen.PositionText(), QStringLiteral("%1 of %1").arg(total));
  QListView *group = Grid(screen, "GridGroup");
  group->setCurrentIndex(group->model()->index(0, 0));

  // Rows removed and inserted in the table change the lists' lengths.
  Answers.Push([](TnDlgPrompt &APrompt) {
    auto *form = APrompt.Window->findChild<TFormCsvEdit *>();
    ASSERT_NE(form, nullptr);
    form->SelectRow(1);
    form->DeleteRow();
    form->InsertRow();
    form->Sort();
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  Control<QPushButton>(screen.LayoutForm(), "ButtonCsvEdit")->click();
  EXPECT_EQ(Answers.Pending(), 0);
  // The grid's row count must follow the rebuilt individual list.
  EXPECT_EQ(Grid(screen, "GridIndiv")->model()->rowCount(), lists.IndivList.Count());
}
