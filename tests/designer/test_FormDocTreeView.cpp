// The item tree panel in the designer: rows mirror the document's items
// (order, nesting, captions, Show and Lock ticks), selection and focus go both
// ways between the page and the tree without echoes, restacking keeps rows,
// selection and expansion, and the look follows the style.

#include "DesignerTestSupport.h"
#include "Fmx.nTreeViewDoc.h"
#include "Obj.DocControls.h"
#include "Obj.nControl.h"

#include "TestSupport.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <set>

using designertest::TEditFixture;

namespace {

TnTreeViewDoc *Tree(const TEditFixture &AFixture) {
  auto *v = AFixture.Edit.Layout()->findChild<TnTreeViewDoc *>(QStringLiteral("TreeViewDoc"));
  EXPECT_NE(v, nullptr);
  return v;
}

// Queued view updates (selection shown, focused row, scrolling) happen.
void Settle() { QApplication::processEvents(); }

QStringList Rows(const QTreeView *AView, const QModelIndex &AParent = {}) {
  QStringList r;
  const QAbstractItemModel *m = AView->model();
  for (int i = 0; i < m->rowCount(AParent); ++i) r << m->index(i, 0, AParent).data().toString();
  return r;
}

QModelIndex Row(const QTreeView *AView, const QString &ACaption) {
  const QAbstractItemModel *m = AView->model();
  const QModelIndexList hits = m->match(m->index(0, 0), Qt::DisplayRole, ACaption, 1,
                                        Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
  EXPECT_EQ(hits.size(), 1) << qPrintable(ACaption);
  return hits.value(0);
}

std::set<QString> SelectedRows(const QTreeView *AView) {
  std::set<QString> r;
  for (const QModelIndex &i : AView->selectionModel()->selectedRows(0)) r.insert(i.data().toString());
  return r;
}

std::set<QString> SelectedItems(const TEditFixture &AFixture) {
  std::set<QString> r;
  for (const TDocItem *i : AFixture.Items())
    if (i->IsSelected()) r.insert(i->Caption);
  return r;
}

QString FocusedCaption(const TEditFixture &AFixture) {
  const TDocItem *i = TDocTree::GetDocItems(AFixture.Doc.FocusedItem());
  return i ? i->Caption : QString();
}

TDocItem *Item(const TEditFixture &AFixture, const QString &ACaption) {
  for (TDocItem *i : AFixture.Items())
    if (i->Caption == ACaption) return i;
  ADD_FAILURE() << "no item " << qPrintable(ACaption);
  return nullptr;
}

PDocNode NodeOf(const TEditFixture &AFixture, const QString &ACaption) {
  for (PDocNode n = AFixture.Doc.DITree().First(); n; n = n->Next())
    if (n->Data()->Caption == ACaption) return n;
  return nullptr;
}

// The captions of the page's children in document order.
QStringList PageChildren(const TEditFixture &AFixture) {
  QStringList r;
  for (PDocNode n = AFixture.Doc.Page()->FirstChild(); n; n = n->NextSibling()) r << n->Data()->Caption;
  return r;
}

void Select(TEditFixture &AFixture, const std::set<QString> &ACaptions) {
  for (TDocItem *i : AFixture.Items()) i->SetIsSelected(ACaptions.count(i->Caption) > 0);
  AFixture.Doc.ClientsUpdateItems(nullptr);
  AFixture.Doc.ClientsUpdateSelection(nullptr);
}

void Click(QTreeView *AView, const QModelIndex &AIndex, Qt::KeyboardModifiers AMods = Qt::NoModifier) {
  Settle();
  const QRect r = AView->visualRect(AIndex);
  ASSERT_TRUE(r.isValid());
  QTest::mouseClick(AView->viewport(), Qt::LeftButton, AMods, r.center());
}

// Counts what the document tells a client placed after the designer's own.
struct TSpyClient final : TDocClient {
  int Updates = 0, Selections = 0, Focus = 0;
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void Clear() override {}
  void InsertItem(PDocNode, int) override {}
  void DeleteItem(PDocNode, int) override {}
  void UpdateItem(PDocNode, int) override { ++Updates; }
  void ModifyItem(PDocNode, int, TEnumOptions, TModifyClientOperation) override {}
  void ChangeFocusedItem(PDocNode, int) override { ++Focus; }
  void UpdateSelection(const TRectF &, int) override { ++Selections; }
  void Reset() { Updates = Selections = Focus = 0; }
};

// Three items: rows Text_1, Ellipse_1, Rectangle_1 (the newest first).
struct TThreeItems : TEditFixture {
  TThreeItems() {
    AddItem(TDocItemKind::Rectangle, {100, 100, 500, 500});
    AddItem(TDocItemKind::Ellipse, {1200, 1200, 1700, 1700});
    AddItem(TDocItemKind::Text, {100, 2000, 900, 2300});
    View = Tree(*this);
    Settle();
  }
  TnTreeViewDoc *View = nullptr;
};

} // namespace

TEST(FormDocTreeView, RowsFollowInsertionNestingAndLoading) {
  TEditFixture f;
  TnTreeViewDoc *v = Tree(f);
  ASSERT_NE(v, nullptr);
  // Every insert, removal and reset below keeps the model's contract.
  QAbstractItemModelTester tester(v->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  // The page has no row, and a new document has nothing else.
  EXPECT_EQ(v->model()->rowCount(), 0);
  EXPECT_TRUE(f.Edit.PanelLayers()->isAncestorOf(v));

  f.AddItem(TDocItemKind::Rectangle, {0, 0, 100, 100});
  f.AddItem(TDocItemKind::Ellipse, {0, 0, 100, 100});
  f.Trigger("ActionAddText");
  Settle();
  // A new item is the page's first child: its row comes first and is the focused row.
  EXPECT_EQ(Rows(v), QStringList({"Text_1", "Ellipse_1", "Rectangle_1"}));
  EXPECT_EQ(v->currentIndex().siblingAtColumn(0).data().toString(), "Text_1");
  EXPECT_EQ(SelectedRows(v), std::set<QString>{"Text_1"});

  // A child made below an item nests its row there and expands the parent.
  PDocNode ellipse = NodeOf(f, "Ellipse_1");
  f.Doc.InsertChildFirst(TDocItemKind::Rectangle, ellipse);
  f.Doc.ClientsUpdateItems(nullptr);
  const QModelIndex parent = Row(v, "Ellipse_1");
  EXPECT_EQ(Rows(v, parent), QStringList({"Rectangle"}));
  EXPECT_TRUE(v->isExpanded(parent));
  EXPECT_TRUE(ellipse->Data()->IsExpanded);

  // Rows show their item's caption to assistive technology, ticks name their column.
  const QModelIndex text = Row(v, "Text_1");
  EXPECT_EQ(text.data(Qt::AccessibleTextRole).toString(), "Text_1");
  EXPECT_EQ(text.siblingAtColumn(1).data(Qt::AccessibleTextRole).toString(), "Show");
  EXPECT_EQ(text.siblingAtColumn(2).data(Qt::AccessibleTextRole).toString(), "Lock");
  EXPECT_EQ(text.siblingAtColumn(1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(text.siblingAtColumn(2).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_FALSE(v->accessibleName().isEmpty());
  EXPECT_FALSE(f.Edit.Layout()->findChild<QWidget *>(QStringLiteral("LayoutForm"))->accessibleName().isEmpty());

  // Saved and loaded again: the same rows, nested and expanded, nothing focused.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("t.ZLayout"));
  f.Doc.SaveToFile(file);
  f.Doc.ClearWithNewPage();
  Settle();
  EXPECT_EQ(v->model()->rowCount(), 0);
  f.Doc.LoadFromFile(file);
  f.Doc.ResetUndo();
  Settle();
  EXPECT_EQ(Rows(v), QStringList({"Text_1", "Ellipse_1", "Rectangle_1"}));
  EXPECT_EQ(Rows(v, Row(v, "Ellipse_1")), QStringList({"Rectangle"}));
  EXPECT_TRUE(v->isExpanded(Row(v, "Ellipse_1")));
  EXPECT_FALSE(v->currentIndex().isValid());
  EXPECT_TRUE(SelectedRows(v).empty());

  // Deleting a parent takes its child row along; undo brings both back.
  Select(f, {"Ellipse_1"});
  f.Trigger("ActionDelete");
  EXPECT_EQ(Rows(v), QStringList({"Text_1", "Rectangle_1"}));
  f.Trigger("ActionUndo");
  Settle();
  EXPECT_EQ(Rows(v), QStringList({"Text_1", "Ellipse_1", "Rectangle_1"}));
  EXPECT_EQ(Rows(v, Row(v, "Ellipse_1")), QStringList({"Rectangle"}));
}

TEST(FormDocTreeView, RenamingInPlaceTakesTheTextAsTyped) {
  TThreeItems f;
  TnTreeViewDoc *v = f.View;
  TSpyClient spy;
  f.Doc.DocClients.push_back(&spy);
  const QModelIndex ellipse = Row(v, "Ellipse_1");
  v->edit(ellipse);
  auto *editor = qobject_cast<QLineEdit *>(v->indexWidget(ellipse));
  ASSERT_NE(editor, nullptr);
  // Another item's caption is accepted unchanged: both items then carry it.
  editor->setText(QStringLiteral("Rectangle_1"));
  QTest::keyClick(editor, Qt::Key_Return);
  Settle();
  EXPECT_EQ(PageChildren(f), QStringList({"Text_1", "Rectangle_1", "Rectangle_1"}));
  EXPECT_EQ(Rows(v), QStringList({"Text_1", "Rectangle_1", "Rectangle_1"}));
  EXPECT_FALSE(f.Doc.IsCaptionUnique(QStringLiteral("rectangle_1")));
  EXPECT_EQ(spy.Updates, 1); // the other clients hear of the new caption once

  // An edit still open when the document changes is kept, not lost.
  const QModelIndex text = Row(v, "Text_1");
  v->edit(text);
  editor = qobject_cast<QLineEdit *>(v->indexWidget(text));
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("Title"));
  f.Trigger("ActionAddEllipse");
  Settle();
  EXPECT_EQ(Rows(v), QStringList({"Ellipse_1", "Title", "Rectangle_1", "Rectangle_1"}));
  f.Doc.DocClients.pop_back();
}

TEST(FormDocTreeView, ShowAndLockTicksApplyToTheRowsSelection) {
  struct TCase {
    const char *Name;
    std::set<QString> Selected;
    bool AllLocked;
    const char *Row;
    int Column;
    std::set<QString> SelectedAfter, HiddenAfter, LockedAfter;
    const char *FocusedAfter; // nullptr: as it was
  };
  const std::set<QString> all{"Rectangle_1", "Ellipse_1", "Text_1"};
  const TCase cases[] = {
      {"show cleared on an unselected row while two others are selected", {"Rectangle_1", "Ellipse_1"}, false,
       "Text_1", 1, {"Text_1"}, {"Text_1"}, {}, "Text_1"},
      {"lock cleared on a row of a selection of three", all, true, "Ellipse_1", 2, all, {}, {}, nullptr},
      {"show cleared on a selected row hides the whole selection", {"Rectangle_1", "Text_1"}, false, "Text_1", 1,
       {"Rectangle_1", "Text_1"}, {"Rectangle_1", "Text_1"}, {}, nullptr},
      {"lock ticked with nothing selected", {}, false, "Rectangle_1", 2, {"Rectangle_1"}, {}, {"Rectangle_1"},
       "Rectangle_1"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TThreeItems f;
    TnTreeViewDoc *v = f.View;
    for (TDocItem *i : f.Items()) i->IsLocked = c.AllLocked;
    Select(f, c.Selected);
    const QString focused = FocusedCaption(f);
    Click(v, Row(v, QString::fromLatin1(c.Row)).siblingAtColumn(c.Column));
    Settle();
    EXPECT_EQ(SelectedItems(f), c.SelectedAfter);
    EXPECT_EQ(SelectedRows(v), c.SelectedAfter);
    EXPECT_EQ(FocusedCaption(f), c.FocusedAfter ? QString::fromLatin1(c.FocusedAfter) : focused);
    for (const TDocItem *i : f.Items()) {
      SCOPED_TRACE(qPrintable(i->Caption));
      EXPECT_EQ(!i->IsVisible, c.HiddenAfter.count(i->Caption) > 0);
      EXPECT_EQ(i->IsLocked, c.LockedAfter.count(i->Caption) > 0);
      // The ticks show the new state, and the page shows it too.
      const QModelIndex row = Row(v, i->Caption);
      EXPECT_EQ(row.siblingAtColumn(1).data(Qt::CheckStateRole).toInt() == Qt::Checked,
                i->IsVisible);
      EXPECT_EQ(row.siblingAtColumn(2).data(Qt::CheckStateRole).toInt() == Qt::Checked,
                i->IsLocked);
      const TnControl *control = TDocClientDocViewer::ControlOf(NodeOf(f, i->Caption), 1);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(control->Visible(), i->IsVisible);
    }
  }
}

TEST(FormDocTreeView, SelectionGoesBothWaysWithoutEchoes) {
  TSpyClient spy;
  TThreeItems f;
  TnTreeViewDoc *v = f.View;
  f.Doc.DocClients.push_back(&spy);
  Select(f, {});
  spy.Reset();

  // Clicked on the page: the tree shows it, and tells nobody anything back.
  f.Mouse(QEvent::MouseButtonPress, f.At(300, 300), Qt::LeftButton, Qt::LeftButton);
  f.Mouse(QEvent::MouseButtonRelease, f.At(300, 300), Qt::LeftButton, Qt::NoButton);
  Settle();
  EXPECT_EQ(SelectedRows(v), std::set<QString>{"Rectangle_1"});
  EXPECT_EQ(v->currentIndex().siblingAtColumn(0).data().toString(), "Rectangle_1");
  // As the page sent them: focus cleared and set, one selection.
  EXPECT_EQ(spy.Selections, 1);
  EXPECT_EQ(spy.Focus, 2);
  f.Mouse(QEvent::MouseButtonPress, f.At(1450, 1450), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  f.Mouse(QEvent::MouseButtonRelease, f.At(1450, 1450), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
  Settle();
  EXPECT_EQ(SelectedRows(v), (std::set<QString>{"Rectangle_1", "Ellipse_1"}));
  EXPECT_EQ(spy.Selections, 2);

  // Clicked in the tree: the item alone is selected and focused, and the page's frame moves to it.
  spy.Reset();
  Click(v, Row(v, "Text_1"));
  EXPECT_EQ(SelectedItems(f), std::set<QString>{"Text_1"});
  EXPECT_EQ(FocusedCaption(f), "Text_1");
  EXPECT_EQ(f.Edit.DocViewer().Selection().BoundsRect(), Item(f, "Text_1")->BoundsRect());
  EXPECT_EQ(spy.Selections, 1);
  EXPECT_EQ(spy.Focus, 2); // the focus change, then the tree's own word to the other clients
  // Ctrl adds a row; the frame spans both items.
  Click(v, Row(v, "Rectangle_1"), Qt::ControlModifier);
  EXPECT_EQ(SelectedItems(f), (std::set<QString>{"Text_1", "Rectangle_1"}));
  EXPECT_EQ(f.Edit.DocViewer().Selection().BoundsRect(), f.Doc.CalcSelectionRect());
  EXPECT_EQ(f.Doc.CalcSelectionRect(), (TRectF{100, 100, 900, 2300}));

  // Focus set by code moves the focused row only.
  spy.Reset();
  f.Doc.SetFocusedItem(NodeOf(f, "Ellipse_1"));
  Settle();
  EXPECT_EQ(v->currentIndex().siblingAtColumn(0).data().toString(), "Ellipse_1");
  EXPECT_EQ(SelectedItems(f), (std::set<QString>{"Text_1", "Rectangle_1"}));
  EXPECT_EQ(spy.Focus, 1);
  EXPECT_EQ(spy.Selections, 0);
  // Select all and deselect all from the document reach the tree.
  f.Trigger("ActionSelectAll");
  Settle();
  EXPECT_EQ(SelectedRows(v), (std::set<QString>{"Text_1", "Ellipse_1", "Rectangle_1"}));
  f.Doc.DeSelectAll(true);
  Settle();
  EXPECT_TRUE(SelectedRows(v).empty());
  EXPECT_FALSE(v->currentIndex().isValid());
  f.Doc.DocClients.pop_back();
}

TEST(FormDocTreeView, RestackingMovesRowsInDocumentOrderKeepingTheirState) {
  struct TCase {
    const char *Action;
    QStringList Expected;
  };
  const TCase cases[] = {{"ActionToFront", {"B", "D", "A", "C"}}, {"ActionToBack", {"A", "C", "B", "D"}}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Action);
    TEditFixture f;
    TnTreeViewDoc *v = Tree(f);
    // The moves keep the model's contract, as the inserts before them.
    QAbstractItemModelTester tester(v->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int i = 0; i < 4; ++i) f.AddItem(TDocItemKind::Rectangle, {0, 0, 100, 100});
    const char *names[] = {"A", "B", "C", "D"};
    int k = 0;
    for (TDocItem *i : f.Items()) i->Caption = QString::fromLatin1(names[k++]);
    f.Doc.InsertChildFirst(TDocItemKind::Ellipse, NodeOf(f, "B"))->Data()->Caption = QStringLiteral("B1");
    f.Doc.ClientsUpdateItems(nullptr);
    Select(f, {"B", "D"});
    f.Doc.SetFocusedItem(NodeOf(f, "B"));
    Settle();
    ASSERT_EQ(Rows(v), QStringList({"A", "B", "C", "D"}));
    ASSERT_TRUE(v->isExpanded(Row(v, "B")));

    f.Trigger(c.Action);
    Settle();
    EXPECT_EQ(PageChildren(f), c.Expected);
    EXPECT_EQ(Rows(v), c.Expected);
    EXPECT_EQ(Rows(v, Row(v, "B")), QStringList({"B1"}));
    EXPECT_TRUE(v->isExpanded(Row(v, "B")));
    EXPECT_EQ(SelectedRows(v), (std::set<QString>{"B", "D"}));
    EXPECT_EQ(v->currentIndex().siblingAtColumn(0).data().toString(), "B");

    // The item remembers how the user left its row.
    v->collapse(Row(v, "B"));
    EXPECT_FALSE(Item(f, "B")->IsExpanded);
    v->expand(Row(v, "B"));
    EXPECT_TRUE(Item(f, "B")->IsExpanded);
  }
}

TEST(FormDocTreeView, StyleChoosesTheFocusColourAndIconSet) {
  TThreeItems f;
  TnTreeViewDoc *v = f.View;
  const QModelIndex focused = v->currentIndex();
  ASSERT_TRUE(focused.isValid());
  Select(f, {"Text_1", "Ellipse_1"});
  const QModelIndex selected = Row(v, "Ellipse_1");

  struct TCase {
    bool Dark;
    QRgb Focused;
  };
  for (const TCase &c : {TCase{true, 0xFF0081CFu}, TCase{false, 0xFF99CCFFu}}) {
    SCOPED_TRACE(c.Dark);
    f.Edit.Init(f.Dlg, c.Dark);
    EXPECT_EQ(v->RowColor(focused).rgba(), c.Focused);
    EXPECT_EQ(v->RowColor(selected).rgba(), 0xFF00518Fu);
    EXPECT_FALSE(v->RowColor(Row(v, "Rectangle_1")).isValid());
    for (const char *name : {"eye@24px.png", "eye-no@24px.png", "padlock@24px.png", "padlock-open@24px.png"})
      EXPECT_FALSE(v->IconSet().Icon(QString::fromLatin1(name)).isNull()) << name;
  }
  // The sets differ, and so do the two states of a tick as drawn in the tree.
  const QImage dark = TnTreeIconSet::Make(true).Icon(QStringLiteral("eye@24px.png")).toImage();
  const QImage light = TnTreeIconSet::Make(false).Icon(QStringLiteral("eye@24px.png")).toImage();
  EXPECT_NE(dark, light);
  const QModelIndex show = Row(v, "Rectangle_1").siblingAtColumn(1);
  Settle();
  const QImage shown = v->viewport()->grab(v->visualRect(show)).toImage();
  Item(f, "Rectangle_1")->IsVisible = false;
  f.Doc.ClientsUpdateItems(nullptr);
  Settle();
  EXPECT_NE(v->viewport()->grab(v->visualRect(show)).toImage(), shown);
}

namespace {

// Four rectangles A, B, C, D from front to back; B holds B1.
struct TFourItems : TEditFixture {
  TFourItems() {
    for (int i = 0; i < 4; ++i) AddItem(TDocItemKind::Rectangle, {0, 0, 100, 100});
    const char *names[] = {"A", "B", "C", "D"};
    int k = 0;
    for (TDocItem *i : Items()) i->Caption = QString::fromLatin1(names[k++]);
    Doc.InsertChildFirst(TDocItemKind::Ellipse, NodeOf(*this, "B"))->Data()->Caption = QStringLiteral("B1");
    Doc.ClientsUpdateItems(nullptr);
    Doc.AddUndoSnapshot();
    Layers = Tree(*this);
    Settle();
  }
  // The captions of the page's item controls from front to back.
  QStringList Stacked() const {
    QStringList r;
    const TnControl *page = const_cast<TFormDocEdit &>(Edit).DocViewer().Page();
    for (int i = page->ChildCount() - 1; i >= 0; --i)
      if (auto *link = dynamic_cast<const TDocItemLink *>(page->Child(i)); link && link->DocItem)
        r << link->DocItem->Caption;
    return r;
  }
  // The document, the layer list and the page's stacking agree on AOrder;
  // B keeps its child.
  void ExpectOrder(const QStringList &AOrder) {
    EXPECT_EQ(PageChildren(*this), AOrder);
    EXPECT_EQ(Rows(Layers), AOrder);
    EXPECT_EQ(Stacked(), AOrder);
    EXPECT_EQ(Rows(Layers, Row(Layers, "B")), QStringList({"B1"}));
  }
  TnTreeViewDoc *Layers = nullptr;
};

} // namespace

TEST(FormDocTreeView, ForwardAndBackwardMoveTheSelectionOneStepAsOneUndoStep) {
  struct TCase {
    std::set<QString> Selected;
    bool Forward;
    QStringList Expected; // empty: not possible, the command disabled
  };
  const TCase cases[] = {
      {{"C"}, true, {"A", "C", "B", "D"}},  {{"B", "C"}, true, {"B", "C", "A", "D"}},
      {{"A", "C"}, true, {"A", "C", "B", "D"}}, {{"B"}, false, {"A", "C", "B", "D"}},
      {{"A", "B"}, false, {"C", "A", "B", "D"}}, {{"A"}, true, {}},
      {{"C", "D"}, false, {}},                  {{}, true, {}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(QStringList(c.Selected.begin(), c.Selected.end()).join(u',').toStdString() +
                 (c.Forward ? " forward" : " backward"));
    TFourItems f;
    QAbstractItemModelTester tester(f.Layers->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Select(f, c.Selected);
    f.Edit.RefreshEnabled();
    const char *action = c.Forward ? "ActionForward" : "ActionBackward";
    EXPECT_EQ(f.Action(action)->isEnabled(), !c.Expected.isEmpty());
    const QStringList before = PageChildren(f);
    // The keys of common designers: Ctrl+] forward, Ctrl+[ backward.
    f.View().setFocus();
    QTest::keyClick(&f.View(), c.Forward ? Qt::Key_BracketRight : Qt::Key_BracketLeft, Qt::ControlModifier);
    Settle();
    const QStringList expected = c.Expected.isEmpty() ? before : c.Expected;
    f.ExpectOrder(expected);
    EXPECT_EQ(SelectedRows(f.Layers), c.Selected);
    if (c.Expected.isEmpty()) continue;
    f.Trigger("ActionUndo");
    Settle();
    EXPECT_EQ(PageChildren(f), before);
    EXPECT_EQ(Rows(f.Layers), before);
    EXPECT_EQ(f.Stacked(), before);
  }
}

TEST(FormDocTreeView, DroppingRowsRestacksTheirItemsAsOneUndoStep) {
  struct TCase {
    QStringList Dragged;
    int Row;              // drop position among the target's rows, -1: onto the target row
    const char *Target;   // the row dropped onto, nullptr: between top rows
    bool Allowed;         // whether the view may offer the drop
    QStringList Expected; // empty: nothing moves
  };
  const TCase cases[] = {
      {{"D"}, 0, nullptr, true, {"D", "A", "B", "C"}},
      {{"A"}, 4, nullptr, true, {"B", "C", "D", "A"}},
      {{"A", "C"}, -1, nullptr, true, {"B", "D", "A", "C"}}, // onto the empty space: behind all
      {{"C", "A"}, 1, nullptr, true, {"A", "C", "B", "D"}},  // picked in any order, kept in theirs
      {{"B"}, -1, "D", true, {"A", "C", "B", "D"}},          // onto a row: in front of it
      {{"C"}, 2, nullptr, true, {}},                         // its own place
      {{"B1"}, 0, nullptr, false, {}},                       // out of its parent
      {{"A"}, 0, "B", false, {}},                            // into an item that is no group
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Dragged.join(u',').toStdString() + " at " + std::to_string(c.Row));
    TFourItems f;
    QAbstractItemModelTester tester(f.Layers->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModel *m = f.Layers->model();
    QModelIndexList dragged;
    for (const QString &caption : c.Dragged) dragged << Row(f.Layers, caption);
    std::unique_ptr<QMimeData> mime(m->mimeData(dragged));
    const QModelIndex target = c.Target ? Row(f.Layers, QLatin1String(c.Target)) : QModelIndex();
    const QStringList before = PageChildren(f);
    EXPECT_EQ(m->canDropMimeData(mime.get(), Qt::MoveAction, c.Row, 0, target), c.Allowed);
    EXPECT_EQ(m->dropMimeData(mime.get(), Qt::MoveAction, c.Row, 0, target), !c.Expected.isEmpty());
    Settle();
    const QStringList expected = c.Expected.isEmpty() ? before : c.Expected;
    f.ExpectOrder(expected);
    if (c.Expected.isEmpty()) continue;
    EXPECT_TRUE(f.Action("ActionUndo")->isEnabled());
    f.Trigger("ActionUndo");
    Settle();
    EXPECT_EQ(PageChildren(f), before);
    EXPECT_EQ(Rows(f.Layers), before);
  }
}

TEST(FormDocTreeView, LockColumnIsWhollyVisibleAtTheDefaultWindowSize) {
  TFourItems f;
  f.Edit.Layout()->resize(1280, 720);
  Settle();
  const QRect lock = f.Layers->visualRect(Row(f.Layers, "A").siblingAtColumn(TnTreeViewDoc::ColumnLock));
  ASSERT_TRUE(lock.isValid());
  EXPECT_TRUE(f.Layers->viewport()->rect().contains(lock)) << lock.x() << "+" << lock.width() << " in "
                                                         << f.Layers->viewport()->width();
  // Wide enough for its padlock, whatever the caption's length.
  EXPECT_GE(lock.width(), 16);
  Item(f, "A")->Caption = QString(80, u'W');
  f.Doc.ClientsUpdateItems(nullptr);
  Settle();
  EXPECT_TRUE(f.Layers->viewport()->rect().contains(
      f.Layers->visualRect(Row(f.Layers, QString(80, u'W')).siblingAtColumn(TnTreeViewDoc::ColumnLock))));
}
