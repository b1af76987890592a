// The item tree panel in the designer: rows mirror the document's items
// (order, nesting, captions, Show and Lock ticks), selection and focus go both
// ways between the page and the tree without echoes, restacking keeps rows,
// selection and expansion, and the look follows the style.

#include "DesignerTestSupport.h"
#include "Fmx.nTreeViewDoc.h"
#include "Obj.nControl.h"

#include "TestSupport.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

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
