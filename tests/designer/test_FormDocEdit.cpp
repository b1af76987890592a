// The designer window: modes, actions, enabled states, undo, files, page
// dialog, keys, and the main window's entry.

#include "DesignerTestSupport.h"
#include "ToolObj.nDesigner.h"

#include "Form.Main.h"
#include "ShellTestSupport.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImageReader>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <utility>
#include <vector>

using designertest::TEditFixture;

namespace {

// Finds a named child widget. A missing one records a test failure but still returns null.
QWidget *Child(const QWidget *AParent, const char *AName) {
  auto *w = AParent->findChild<QWidget *>(QLatin1String(AName));
  EXPECT_NE(w, nullptr) << AName;
  return w;
}

// Visibility is judged against the parent, so the answer does not depend on the top-level window.
// A missing child counts as hidden.
bool Shown(const QWidget *AParent, const char *AName) {
  const QWidget *w = Child(AParent, AName);
  return w && w->isVisibleTo(AParent);
}

} // namespace

// Each mode fixes the toolbar height: 80 with the tab rows, 40 with only the zoom row, 0 when
// hidden. It also fixes which panels show and whether mouse editing is on; the preview modes turn
// it off.
TEST(FormDocEdit, ModesShowTheirToolbarPanelsAndMouseEditing) {
  struct TCase {
    TDocEditMode Mode;
    int ToolbarHeight;
    bool Tabs, ZoomRow, Layers, Properties, Edits;
  };
  const TCase cases[] = {
      {TDocEditMode::Full, 80, true, false, true, true, true},
      {TDocEditMode::FullNoFileMenu, 80, true, false, true, true, true},
      {TDocEditMode::Preview, 0, false, false, false, false, false},
      {TDocEditMode::PreviewWithZoom, 40, false, true, false, false, false},
      {TDocEditMode::SimpleWithMoveAndResize, 40, false, true, false, false, true},
      {TDocEditMode::SimpleWithProperties, 40, false, true, false, true, true},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(int(c.Mode));
    // The fixture starts in another mode so that SetMode really switches. Full starts from
    // Preview.
    TEditFixture f(c.Mode == TDocEditMode::Full ? TDocEditMode::Preview : TDocEditMode::Full);
    // The grid is turned on first because the switch is expected to turn it off again.
    f.Edit.SetShowPlotGrid(true);
    f.Edit.SetMode(c.Mode);
    QWidget *layout = f.Edit.Layout();
    const QWidget *toolbar = Child(layout, "Toolbar");
    EXPECT_EQ(toolbar->isVisibleTo(layout) ? toolbar->height() : 0, c.ToolbarHeight);
    EXPECT_EQ(Shown(layout, "TabsToolbar"), c.Tabs);
    EXPECT_EQ(Shown(layout, "RowView"), c.Tabs);
    EXPECT_EQ(Shown(layout, "RowZoom"), c.ZoomRow);
    EXPECT_EQ(Shown(layout, "PanelLayers"), c.Layers);
    EXPECT_EQ(Shown(layout, "PanelProperties"), c.Properties);
    EXPECT_EQ(f.Edit.DocViewer().DisableMouseEvents, !c.Edits);
    EXPECT_FALSE(f.Edit.ShowPlotGrid());
    auto *tabs = layout->findChild<QTabWidget *>(QStringLiteral("TabsToolbar"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The file buttons only where the window handles files itself.
    EXPECT_EQ(Shown(layout, "ButtonSave"), c.Mode == TDocEditMode::Full) ;
  }
}

// Save needs both a file name and a change. Save As leaves undo disabled and save disabled. A
// nudge enables save again.
TEST(FormDocEdit, UndoReturnsToTheNewPageAndSaveWaitsForAFileAndAChange) {
  QTemporaryDir dir;
  TEditFixture f;
  QAction *undo = f.Action("ActionUndo");
  QAction *save = f.Action("ActionSave");
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_FALSE(save->isEnabled());
  EXPECT_FALSE(f.Action("ActionDelete")->isEnabled());

  f.Trigger("ActionAddRectangle");
  ASSERT_EQ(f.Items().size(), 1u);
  EXPECT_TRUE(f.Items()[0]->IsSelected());
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_TRUE(f.Action("ActionDelete")->isEnabled());
  EXPECT_FALSE(save->isEnabled()); // never saved

  const QString path = dir.filePath(QStringLiteral("Card.ZLayout"));
  // The queued path is what the Save As dialog returns.
  f.Answers.PushPath(path);
  f.Trigger("ActionSaveAs");
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_FALSE(save->isEnabled());
  EXPECT_FALSE(undo->isEnabled());

  f.Edit.Nudge(5, 0);
  EXPECT_TRUE(save->isEnabled());
  f.Trigger("ActionSave");
  EXPECT_FALSE(save->isEnabled());
  TDocTree reread;
  reread.LoadFromFile(path);
  int count = 0;
  // The count includes the page node, so the page plus the rectangle gives 2.
  for (PDocNode n = reread.DITree().First(); n; n = n->Next()) ++count;
  EXPECT_EQ(count, 2);

  // Back to the empty page of the start.
  TEditFixture g;
  g.Trigger("ActionAddRectangle");
  g.Trigger("ActionAddEllipse");
  g.Trigger("ActionUndo");
  g.Trigger("ActionUndo");
  EXPECT_TRUE(g.Items().empty());
  EXPECT_FALSE(g.Action("ActionUndo")->isEnabled());
  EXPECT_TRUE(g.Action("ActionRedo")->isEnabled());
  g.Trigger("ActionRedo");
  EXPECT_EQ(g.Items().size(), 1u);
}

TEST(FormDocEdit, AlignOrderDeleteAndClipboard) {
  TEditFixture f;
  // Bounds are given as left, top, right, bottom: the rectangle ends at y 200 and the ellipse at
  // 900. Align left moves both to x 100, and align bottom moves both to a bottom of 900.
  f.AddItem(TDocItemKind::Rectangle, {100, 100, 300, 200});
  f.AddItem(TDocItemKind::Ellipse, {500, 700, 600, 900});
  f.Edit.SelectAll();
  f.Trigger("ActionAlignLeft");
  std::vector<TDocItem *> items = f.Items();
  EXPECT_FLOAT_EQ(items[0]->PosX, 100);
  EXPECT_FLOAT_EQ(items[1]->PosX, 100);
  f.Trigger("ActionAlignBottom");
  EXPECT_FLOAT_EQ(items[0]->PosY + items[0]->SizeY, 900);
  EXPECT_FLOAT_EQ(items[1]->PosY + items[1]->SizeY, 900);

  // To back puts the rectangle last among the page's children (behind).
  const TDocItemKind front = f.Items()[0]->Kind;
  // Only the first item in document order is selected before the order commands.
  f.Doc.DeSelectAll(true);
  f.Items()[0]->SetIsSelected(true);
  // To back moves it after the other item, and to front returns it to the head.
  f.Trigger("ActionToBack");
  EXPECT_EQ(f.Items()[1]->Kind, front);
  f.Trigger("ActionToFront");
  EXPECT_EQ(f.Items()[0]->Kind, front);

  // Copy and paste add one item. Cut then removes one, and deleting everything leaves no focused
  // item and disables delete.
  f.Trigger("ActionCopy");
  f.Trigger("ActionPaste");
  EXPECT_EQ(f.Items().size(), 3u);
  f.Trigger("ActionCut");
  EXPECT_EQ(f.Items().size(), 2u);
  f.Edit.SelectAll();
  f.Trigger("ActionDelete");
  EXPECT_TRUE(f.Items().empty());
  EXPECT_FALSE(f.Action("ActionDelete")->isEnabled());
  EXPECT_EQ(f.Doc.FocusedItem(), nullptr);
}

TEST(FormDocEdit, ArrowKeysNudgeAndShortcutsReachTheActions) {
  TEditFixture f;
  TDocItem *a = f.AddItem(TDocItemKind::Rectangle, {100, 100, 300, 200});
  f.View().setFocus();
  // An arrow key nudges by 1, and by 10 with Shift. Ctrl+Z undoes only the last nudge. The item is
  // fetched again afterwards instead of using the old pointer.
  QTest::keyClick(&f.View(), Qt::Key_Right);
  EXPECT_FLOAT_EQ(a->PosX, 101);
  QTest::keyClick(&f.View(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_FLOAT_EQ(a->PosY, 110);
  QTest::keyClick(&f.View(), Qt::Key_Z, Qt::ControlModifier);
  a = f.Items()[0];
  EXPECT_FLOAT_EQ(a->PosY, 100);
  EXPECT_FLOAT_EQ(a->PosX, 101);
  QTest::keyClick(&f.View(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(f.Items()[0]->IsSelected());
  QTest::keyClick(&f.View(), Qt::Key_Delete);
  EXPECT_TRUE(f.Items().empty());

  // Every button names its action for assistive technology; tool tips show the key.
  for (const QToolButton *b : f.Edit.Layout()->findChildren<QToolButton *>()) {
    if (!b->defaultAction()) continue;
    EXPECT_EQ(b->accessibleName(), b->defaultAction()->statusTip()) << b->objectName().toStdString();
    EXPECT_FALSE(b->accessibleName().isEmpty());
  }
  EXPECT_TRUE(f.Action("ActionUndo")->toolTip().startsWith(QStringLiteral("Undo last operation (")));
  EXPECT_EQ(f.Action("ActionAddRectangle")->toolTip(), QStringLiteral("Add a rectangle"));
}

// The dialog's caption, filter and default extension are pinned. The image is written at the
// page's pixel size: 2400 x 3000, an 8 x 10 page at 300 DPI.
TEST(FormDocEdit, SaveImageWritesThePageAtItsSize) {
  QTemporaryDir dir;
  TEditFixture f;
  f.AddItem(TDocItemKind::Rectangle, {100, 100, 300, 200});
  const QString path = dir.filePath(QStringLiteral("page.png"));
  TnDlgPrompt seen;
  f.Answers.Push([&](TnDlgPrompt &APrompt) {
    seen = APrompt;
    APrompt.Accepted = true;
    APrompt.ResultPath = path;
  });
  f.Trigger("ActionSaveImage");
  EXPECT_EQ(seen.Caption, QStringLiteral("Save Image"));
  EXPECT_EQ(seen.Filter, QStringLiteral("Jpeg Image (*.jpg)|*.JPG|Png Image (*.png)|*.PNG"));
  EXPECT_EQ(seen.DefaultExt, QStringLiteral(".jpg"));
  QImageReader reader(path);
  EXPECT_EQ(reader.format(), QByteArray("png"));
  EXPECT_EQ(reader.size(), QSize(2400, 3000));
}

// Answers are taken in order: Cancel discards the unsaved rectangle, then the path goes to the
// file picker, then OK closes the error. The document keeps its item, and no save name is taken
// from the bad file.
TEST(FormDocEdit, AFileThatDoesNotReadLeavesTheDocumentAsItWas) {
  QTemporaryDir dir;
  TEditFixture f;
  f.AddItem(TDocItemKind::Rectangle, {100, 100, 300, 200});
  const QString bad = dir.filePath(QStringLiteral("Bad.ZLayout"));
  testsupport::WriteFileBytes(bad, "Version=ZLayout_v9\r\nnonsense\r\n");
  f.Answers.PushResult(TnModalResult::Cancel); // discard the unsaved rectangle
  f.Answers.PushPath(bad);
  f.Answers.PushResult(TnModalResult::OK); // the error message
  f.Trigger("ActionOpen");
  // Each prompt is recorded as a caption and text joined by "|".
  ASSERT_GE(f.Answers.Asked().size(), 3);
  EXPECT_TRUE(f.Answers.Asked().last().startsWith(QStringLiteral("Error|Cannot open \"Bad.ZLayout\"")))
      << f.Answers.Asked().last().toStdString();
  EXPECT_EQ(f.Items().size(), 1u);
  EXPECT_TRUE(f.Edit.FileDialog().SaveFilename().isEmpty());
}

class DesignerEntry : public shelltest::TShellTest {};

// The designer opens as a window, and the first queued answer runs inside it. The first close gets
// Yes ("Don't close") and stays open. The second gets No and closes. So three prompts are
// recorded: the window and two identical questions.
TEST_F(DesignerEntry, OpensTheDesignerAndAsksBeforeDroppingChanges) {
  TFormMain &form = MakeForm();
  TnDesigner::Register(form);
  QAction *entry = form.findChild<QAction *>(QStringLiteral("ActionDesigner"));
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->isVisible());

  int pages = -1;
  // Inside the designer: add a rectangle, then try to close.
  Answers.Push([&](TnDlgPrompt &APrompt) {
    auto *add = APrompt.Window->findChild<QAction *>(QStringLiteral("ActionAddRectangle"));
    ASSERT_NE(add, nullptr);
    add->trigger();
    pages = 0;
    if (QAbstractButton *close = APrompt.Dlg->Button(TnModalResult::Close)) close->click();
    if (QAbstractButton *close = APrompt.Dlg->Button(TnModalResult::Close)) close->click();
  });
  Answers.PushResult(TnModalResult::Yes); // "Don't close"
  Answers.PushResult(TnModalResult::No);  // "Discard changes"
  entry->trigger();
  EXPECT_EQ(pages, 0);
  const QStringList asked = Answers.Asked();
  ASSERT_EQ(asked.size(), 3);
  EXPECT_EQ(asked[0], QStringLiteral("ZDesigner|"));
  EXPECT_TRUE(asked[1].startsWith(QStringLiteral("Confirmation|Changes are not saved.")));
  EXPECT_EQ(asked[1], asked[2]);

  // The designer and its document stay as they were left.
  Answers.Push([&](TnDlgPrompt &APrompt) {
    auto *edit = APrompt.Window->findChild<QWidget *>(QStringLiteral("LayoutDocEdit"));
    ASSERT_NE(edit, nullptr);
    pages = 1;
    APrompt.Dlg->Button(TnModalResult::Close)->click(); // asks again: still changed
  });
  Answers.PushResult(TnModalResult::No);
  entry->trigger();
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(Answers.Asked().size(), 5);
}

namespace {

// Answers the page dialog: inches, the given size, rescaling on or off.
TnDlgAnswers::TAnswer PageDialogAnswer(double AWidth, double AHeight, bool ARescale) {
  // Units are set first so the widths and heights are taken as inches. Then OK is clicked.
  return [=](TnDlgPrompt &APrompt) {
    ASSERT_NE(APrompt.Window, nullptr);
    auto *units = APrompt.Window->findChild<QComboBox *>(QStringLiteral("ComboUnits"));
    auto *width = APrompt.Window->findChild<QDoubleSpinBox *>(QStringLiteral("SpinWidth"));
    auto *height = APrompt.Window->findChild<QDoubleSpinBox *>(QStringLiteral("SpinHeight"));
    auto *rescale = APrompt.Window->findChild<QCheckBox *>(QStringLiteral("CheckRealign"));
    ASSERT_TRUE(units && width && height && rescale);
    units->setCurrentIndex(int(TnUnits::Inch));
    width->setValue(AWidth);
    height->setValue(AHeight);
    rescale->setChecked(ARescale);
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  };
}

} // namespace

// 4 x 5 inches at 300 DPI gives 1200 x 1500, half the 2400 x 3000 page. Rescaling halves the item,
// so 400,600,1200,1000 becomes 200,300,600,500. Without rescaling the item is unchanged. Either
// way one undo brings the old page back.
TEST(FormDocEdit, PageDialogResizesThePageAndRescalesItemsWhenAsked) {
  for (const bool rescale : {true, false}) {
    SCOPED_TRACE(rescale);
    TEditFixture f;
    TDocItem *a = f.AddItem(TDocItemKind::Rectangle, {400, 600, 1200, 1000});
    f.Answers.Push(PageDialogAnswer(4, 5, rescale));
    f.Trigger("ActionDocumentProperties");
    EXPECT_EQ(f.Answers.Asked().value(0), QStringLiteral("Document settings|"));
    const TDocItem *page = f.Doc.Page()->Data();
    EXPECT_FLOAT_EQ(page->SizeX, 1200);
    EXPECT_FLOAT_EQ(page->SizeY, 1500);
    a = f.Items()[0];
    if (rescale)
      EXPECT_EQ(a->BoundsRect(), (TRectF{200, 300, 600, 500}));
    else
      EXPECT_EQ(a->BoundsRect(), (TRectF{400, 600, 1200, 1000}));
    // One undo step brings the 8 x 10 page back.
    f.Trigger("ActionUndo");
    EXPECT_FLOAT_EQ(f.Doc.Page()->Data()->SizeX, 2400);
  }
}

// Cancel on the question discards the rectangle. The dialog then sets 4 x 6 inches, which is 1200
// x 1800 at 300 DPI. The new page is the unmodified start: nothing can be undone, and undo after
// an add returns to it.
TEST(FormDocEdit, NewDocumentTakesThePageOfTheDialogAsItsUnmodifiedStart) {
  TEditFixture f;
  f.AddItem(TDocItemKind::Rectangle, {400, 600, 1200, 1000});
  f.Answers.PushResult(TnModalResult::Cancel); // discard the rectangle
  f.Answers.Push(PageDialogAnswer(4, 6, true));
  f.Trigger("ActionNew");
  const TDocItem *page = f.Doc.Page()->Data();
  EXPECT_FLOAT_EQ(page->SizeX, 1200);
  EXPECT_FLOAT_EQ(page->SizeY, 1800);
  EXPECT_EQ(page->DPI, 300);
  EXPECT_TRUE(f.Items().empty());
  EXPECT_FALSE(f.Action("ActionUndo")->isEnabled());
  f.Trigger("ActionAddRectangle");
  f.Trigger("ActionUndo");
  EXPECT_TRUE(f.Items().empty());
  EXPECT_FLOAT_EQ(f.Doc.Page()->Data()->SizeX, 1200);

  // Keeping the changes cancels the new document.
  f.Trigger("ActionAddRectangle");
  // OK on the question keeps the changes, which ends the new-document command before the page
  // dialog.
  f.Answers.PushResult(TnModalResult::OK); // "Don't discard"
  f.Trigger("ActionNew");
  EXPECT_EQ(f.Items().size(), 1u);
}

namespace {

// Saves the page image under the name AChosen as the file dialog returns it.
void SaveImageAs(TEditFixture &AF, const QString &AChosen) {
  // Queues the path for the save dialog, then runs the command.
  AF.Answers.PushPath(AChosen);
  AF.Trigger("ActionSaveImage");
}

} // namespace

// The chosen name is kept only when it ends in .jpg or .png, in any case. Otherwise ".jpg" is
// appended, so "f.jpeg" becomes "f.jpeg.jpg". The format follows the final extension. When the
// name changes, no file is made under the chosen name. Each case leaves one file, and no extra
// prompt is raised.
TEST(FormDocEdit, SaveImageAddsJpgUnlessTheNameIsJpgOrPng) {
  QTemporaryDir dir;
  TEditFixture f;
  f.AddItem(TDocItemKind::Rectangle, {100, 100, 300, 200});
  const struct {
    const char *Chosen, *Written;
    QByteArray Format;
  } cases[] = {{"a.png", "a.png", "png"},         {"b.PNG", "b.PNG", "png"},
               {"c.jpg", "c.jpg", "jpeg"},        {"d.JPG", "d.JPG", "jpeg"},
               {"e", "e.jpg", "jpeg"},            {"f.jpeg", "f.jpeg.jpg", "jpeg"},
               {"g.png.txt", "g.png.txt.jpg", "jpeg"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Chosen);
    SaveImageAs(f, dir.filePath(QLatin1String(c.Chosen)));
    QImageReader reader(dir.filePath(QLatin1String(c.Written)));
    EXPECT_EQ(reader.format(), c.Format);
    EXPECT_EQ(reader.size(), QSize(2400, 3000));
    if (QLatin1String(c.Chosen) != QLatin1String(c.Written)) {
      EXPECT_FALSE(QFile::exists(dir.filePath(QLatin1String(c.Chosen))));
    }
  }
  EXPECT_EQ(f.Answers.Unanswered(), 0);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), qsizetype(std::size(cases)));
}

// While the size limit is in scope, the write fails. The error is shown, the old 6000 bytes stay
// as they were, and no other file is left.
TEST(FormDocEdit, SaveImageThatFailsLeavesTheOldFileWhole) {
  QTemporaryDir dir;
  TEditFixture f;
  f.AddItem(TDocItemKind::Rectangle, {100, 100, 300, 200});
  const QString path = dir.filePath(QStringLiteral("page.jpg"));
  const QByteArray old(6000, 'x');
  testsupport::WriteFileBytes(path, old);

  // JPEG: Qt's PNG writer leaks its row buffer when libpng fails a write.
  {
    // The image (tens of KiB) cannot be written past 4 KiB.
    const testsupport::TFileSizeLimit limit(4096);
    ASSERT_TRUE(limit.Active());
    f.Answers.PushPath(path);
    f.Answers.PushResult(TnModalResult::OK); // the error message
    f.Trigger("ActionSaveImage");
  }
  // Two prompts: the file name and the error.
  ASSERT_EQ(f.Answers.Asked().size(), 2); // the file name, the error
  EXPECT_TRUE(f.Answers.Asked().last().startsWith(QStringLiteral("Error|Cannot write \"") + path))
      << f.Answers.Asked().last().toStdString();
  EXPECT_EQ(testsupport::ReadFileBytes(path), old);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("page.jpg")});

  // Without the limit the same command replaces it with the image.
  SaveImageAs(f, path);
  EXPECT_EQ(QImageReader(path).size(), QSize(2400, 3000));
}

namespace {

// Ways to leave a question without pressing one of its buttons.
using TDismiss = std::function<void(QDialog *)>;
// The two ways to leave a dialog without a button: the Escape key and closing the window.
const std::pair<const char *, TDismiss> kDismissals[] = {
    {"Escape", [](QDialog *AWindow) { QTest::keyClick(AWindow, Qt::Key_Escape); }},
    {"close box", [](QDialog *AWindow) { AWindow->close(); }}};

// Wraps a way of leaving a dialog as a queued answer. The answer fails when the prompt has no
// window.
TnDlgAnswers::TAnswer Dismiss(const TDismiss &AHow) {
  return [AHow](TnDlgPrompt &APrompt) {
    ASSERT_NE(APrompt.Window, nullptr);
    AHow(APrompt.Window);
  };
}

} // namespace

// Leaving the question either way counts as "keep editing". ConfirmClose returns false, and New
// and Open stop before their dialogs. The three prompts are the same question, and the item and
// its undo stay.
TEST(FormDocEdit, EscapeOrTheCloseBoxOnTheUnsavedChangesQuestionKeepsEditing) {
  for (const auto &[name, how] : kDismissals) {
    SCOPED_TRACE(name);
    TEditFixture f;
    f.AddItem(TDocItemKind::Rectangle, {100, 100, 300, 200});
    f.Answers.Push(Dismiss(how));
    EXPECT_FALSE(f.Edit.ConfirmClose());
    f.Answers.Push(Dismiss(how));
    f.Trigger("ActionNew"); // no page dialog follows
    f.Answers.Push(Dismiss(how));
    f.Trigger("ActionOpen"); // no file picker follows
    const QStringList asked = f.Answers.Asked();
    ASSERT_EQ(asked.size(), 3);
    for (const QString &a : asked) EXPECT_EQ(a, asked[0]);
    EXPECT_EQ(f.Answers.Unanswered(), 0);
    EXPECT_EQ(f.Items().size(), 1u);
    EXPECT_TRUE(f.Doc.CanUndo());
  }
}

// Both ways of closing, each paired with both ways of leaving the question, make four tries, and
// the designer must stay visible after each. The final No discards and lets Close through. That
// makes six prompts: the window and five questions, with nothing left queued.
TEST_F(DesignerEntry, EscapeAndTheCloseBoxAskBeforeClosingAndEscapeThereKeepsTheDesigner) {
  TFormMain &form = MakeForm();
  TnDesigner::Register(form);
  QAction *entry = form.findChild<QAction *>(QStringLiteral("ActionDesigner"));
  ASSERT_NE(entry, nullptr);
  std::vector<bool> openAfter;
  Answers.Push([&](TnDlgPrompt &APrompt) {
    auto *add = APrompt.Window->findChild<QAction *>(QStringLiteral("ActionAddRectangle"));
    ASSERT_NE(add, nullptr);
    add->trigger();
    // Each way of closing the designer asks; each way of leaving the question keeps it.
    for (const auto &closing : kDismissals)
      for (const auto &leaving : kDismissals) {
        Answers.Push(Dismiss(leaving.second));
        closing.second(APrompt.Window);
        openAfter.push_back(APrompt.Window->isVisible());
      }
    Answers.PushResult(TnModalResult::No); // "Discard changes"
    APrompt.Dlg->Button(TnModalResult::Close)->click();
  });
  entry->trigger();
  EXPECT_EQ(openAfter, std::vector<bool>(4, true));
  const QStringList asked = Answers.Asked();
  ASSERT_EQ(asked.size(), 6);
  for (int i = 1; i < 6; ++i) EXPECT_TRUE(asked[i].startsWith(QStringLiteral("Confirmation|Changes are not saved.")));
  EXPECT_EQ(Answers.Unanswered(), 0);
  EXPECT_EQ(Answers.Pending(), 0);
}

// Each case zooms and scrolls, then requires the centre of the viewport, mapped to page
// coordinates, to lie inside the page. The step is 5% of the page's shorter side, 120 for a 2400 x
// 3000 page.
TEST(FormDocEdit, NewItemsLandInTheVisibleMiddleOfThePageEachASideFromTheLast) {
  struct TCase {
    const char *Name;
    int ZoomIns;
    double ScrollX, ScrollY; // share of the scroll range
  };
  const TCase cases[] = {{"fitted", 0, 0, 0}, {"zoomed, top left", 8, 0, 0}, {"zoomed, bottom right", 8, 1, 1}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TEditFixture f;
    for (int i = 0; i < c.ZoomIns; ++i) f.Trigger("ActionZoomIn");
    QApplication::processEvents();
    QScrollBar *h = f.View().horizontalScrollBar(), *v = f.View().verticalScrollBar();
    h->setValue(int(h->maximum() * c.ScrollX));
    v->setValue(int(v->maximum() * c.ScrollY));
    const TDocItem *page = f.Doc.Page()->Data();
    const QPointF seen = f.View().ViewportToControl(QRectF(f.View().viewport()->rect()).center());
    ASSERT_TRUE(seen.x() > 0 && seen.x() < page->SizeX && seen.y() > 0 && seen.y() < page->SizeY);
    const float step = std::min(page->SizeX, page->SizeY) * 0.05f;

    std::vector<QPointF> centres;
    for (int i = 0; i < 3; ++i) {
      f.Trigger("ActionAddRectangle");
      const TDocItem *item = TDocTree::GetDocItems(f.Doc.FocusedItem());
      ASSERT_NE(item, nullptr);
      // On the page whole, and the only item selected.
      EXPECT_GE(item->PosX, 0);
      EXPECT_GE(item->PosY, 0);
      EXPECT_LE(item->PosX + item->SizeX, page->SizeX + 0.01f);
      EXPECT_LE(item->PosY + item->SizeY, page->SizeY + 0.01f);
      EXPECT_EQ(f.Doc.SelectedCount(), 1);
      centres.push_back({item->PosX + item->SizeX / 2, item->PosY + item->SizeY / 2});
    }
    // The first where the view looks, unless that would push it off the page.
    const TDocItem *first = f.Items()[2];
    // Its centre is the viewed point clamped so that the whole item stays on the page.
    const double wantX = std::clamp(seen.x(), double(first->SizeX) / 2, double(page->SizeX - first->SizeX / 2));
    const double wantY = std::clamp(seen.y(), double(first->SizeY) / 2, double(page->SizeY - first->SizeY / 2));
    EXPECT_NEAR(centres[0].x(), wantX, 0.5);
    EXPECT_NEAR(centres[0].y(), wantY, 0.5);
    // Each later one off the last, never on top of another.
    for (size_t i = 1; i < centres.size(); ++i) {
      const QPointF d = centres[i] - centres[i - 1];
      EXPECT_GE(std::max(std::abs(d.x()), std::abs(d.y())), step - 0.5) << i;
      EXPECT_LE(std::max(std::abs(d.x()), std::abs(d.y())), step + 0.5) << i;
    }
  }
}
