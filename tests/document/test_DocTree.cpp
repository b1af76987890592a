// The document tree: new documents and items, selection, ordering, alignment,
// walks, and the exact order of the notifications its clients receive.

#include "test_DocTreeSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>

using namespace doctreetest;

namespace {

// Builds a QStringList from UTF-8 literals so that expected notification logs can be written as
// brace lists; an empty list gives an empty QStringList.
QStringList L(std::initializer_list<const char *> ALines) {
  QStringList r;
  for (const char *s : ALines) r << QString::fromUtf8(s);
  return r;
}

} // namespace

// Two clients and no page to begin with. The log shows that each notification reaches client 0 and
// then client 1 before the next notification starts: clear, insert, update, then an empty
// selection rectangle.
TEST(DocTree, NewDocumentHoldsOnlyThePage) {
  TDocFixture f(2, false);
  f.Doc.ClearWithNewPage();
  EXPECT_EQ(f.Log, L({"Clear #0", "Clear #1", "Insert Page #0", "Insert Page #1", "Update Page #0", "Update Page #1",
                      "Selection 0,0,0,0 #0", "Selection 0,0,0,0 #1"}));
  EXPECT_EQ(f.Clients[0]->SlotsSeen, (std::vector<size_t>{2}));

  // The new page is the only node, so it is both the first and the last node of the tree.
  PDocNode page = f.Doc.Page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page, f.Doc.DITree().First());
  EXPECT_EQ(page, f.Doc.DITree().Last());
  const TDocItem &p = *page->Data();
  EXPECT_EQ(p.Kind, TDocItemKind::Page);
  EXPECT_EQ(p.Caption, "Page");
  // With 300 DPI the default page is 2400 / 300 = 8 inches wide and 3000 / 300 = 10 inches high.
  EXPECT_EQ(p.SizeX, 2400.0f);
  EXPECT_EQ(p.SizeY, 3000.0f);
  EXPECT_EQ(p.DPI, 300.0f);
  EXPECT_EQ(p.Units, TnUnits::Inch);
  EXPECT_EQ(p.Fill.Color, 0xFFFFFFFFu);
  EXPECT_EQ(p.Stroke.Kind, TDocBrushKind::None);
  EXPECT_EQ(p.Opacity, 1.0f);
  EXPECT_TRUE(p.IsVisible);
  EXPECT_FALSE(p.IsSelected());
  EXPECT_EQ(f.Doc.FocusedItem(), nullptr);

  // Because the list was empty, ClearWithNewPage filled it with 32 placeholder names.
  EXPECT_EQ(f.Doc.PlaceHolderList.Count(), 32);
  EXPECT_EQ(f.Doc.PlaceHolderList[0], "IndivPhotoLoop");
  EXPECT_EQ(f.Doc.PlaceHolderList[10], "IndivPhoto9");
  EXPECT_EQ(f.Doc.PlaceHolderList[14], "GroupPhoto4");
  EXPECT_EQ(f.Doc.PlaceHolderList[31], "State");
  // The undo stack already holds one entry for the fresh document, but there is nothing to undo
  // yet.
  EXPECT_FALSE(f.Doc.CanUndo());
  EXPECT_EQ(f.Doc.UndoStack().Count(), 1);

  // A list that is not empty is kept; the page follows the default page size.
  f.Doc.PlaceHolderList.Clear();
  f.Doc.PlaceHolderList.Add(QStringLiteral("Firstname=Ann"));
  // The default page size is in inches: 4 * 300 DPI = 1200 and 6 * 300 = 1800, which is what the
  // page size checks below expect.
  f.Doc.DefaultPageWidth = 4;
  f.Doc.DefaultPageHeight = 6;
  f.Doc.ClearWithNewPage();
  EXPECT_EQ(f.Doc.PlaceHolderList.Lines(), QStringList{"Firstname=Ann"});
  EXPECT_EQ(f.Doc.Page()->Data()->SizeX, 1200.0f);
  EXPECT_EQ(f.Doc.Page()->Data()->SizeY, 1800.0f);
}

// Insertion is announced under the plain kind name, before the item is renamed to a unique
// caption. The Update that follows carries the final caption "Rectangle_1". The selection
// rectangle and a second focus notification come after that.
TEST(DocTree, InsertItemNamesPlacesAndAnnounces) {
  TDocFixture f;
  PDocNode r1 = f.Doc.InsertItem(TDocItemKind::Rectangle, true);
  EXPECT_EQ(f.Log, L({"Insert Rectangle #0", "Focus Rectangle #0", "Update Rectangle_1 #0",
                      "Selection 900,1125,1500,1875 #0", "Focus Rectangle_1 #0"}));
  const TDocItem &r = *r1->Data();
  EXPECT_EQ(r.Caption, "Rectangle_1");
  EXPECT_EQ(r1->Parent(), f.Doc.Page());
  // New items take a quarter of each page side and are centred. Page 2400x3000: width 600 and left
  // (2400 - 600) / 2 = 900; height 750 and top (3000 - 750) / 2 = 1125.
  EXPECT_EQ(r.BoundsRect(), (TRectF{900, 1125, 1500, 1875}));
  EXPECT_TRUE(r.IsSelected());
  EXPECT_TRUE(r.IsVisible);
  EXPECT_FALSE(r.IsLocked);
  EXPECT_EQ(r.Fill.Color, 0xFFC0C0C0u);
  EXPECT_EQ(r.Stroke.Color, 0xFF404040u);
  EXPECT_EQ(r.Stroke.Kind, TDocBrushKind::Solid);
  EXPECT_EQ(r.Stroke.Thickness, 2.0f);
  EXPECT_EQ(r.Fill.Gradient.StartPosition, (TPointF{0, 0.5f})); // angle 0: left to right
  EXPECT_EQ(r.Fill.Gradient.StopPosition, (TPointF{1, 0.5f}));
  EXPECT_EQ(f.Doc.FocusedItem(), r1);

  // With something selected the new item goes in front among that item's siblings.
  PDocNode r2 = f.Doc.InsertItem(TDocItemKind::Rectangle, false);
  // The counter continues from the existing Rectangle_1. Children lists siblings front first, so
  // the new item comes first.
  EXPECT_EQ(r2->Data()->Caption, "Rectangle_2");
  EXPECT_EQ(f.Children(), L({"Rectangle_2", "Rectangle_1"}));
  // With false the new item is not selected, unlike r1, which was inserted with true.
  EXPECT_FALSE(r2->Data()->IsSelected());

  // Once only the nested Ellipse is selected, the new Text item goes among the Ellipse's siblings,
  // under r1, in front of the Ellipse.
  PDocNode child = f.Doc.InsertChildFirst(TDocItemKind::Ellipse, r1);
  r1->Data()->SetIsSelected(false);
  child->Data()->SetIsSelected(true);
  PDocNode t = f.Doc.InsertItem(TDocItemKind::Text, false);
  EXPECT_EQ(t->Parent(), r1);
  EXPECT_EQ(f.Children(r1), L({"Text_1", "Ellipse"}));
}

TEST(DocTree, KindDefaults) {
  TDocFixture f;
  const TDocItem &t = *f.Doc.InsertItem(TDocItemKind::Text, false)->Data();
  EXPECT_EQ(t.Text, "Type text here");
  EXPECT_EQ(t.Fill.Color, 0xFF000000u);
  EXPECT_EQ(t.Stroke.Kind, TDocBrushKind::None);
  EXPECT_EQ(t.Stroke.Color, 0xFF404040u);

  // Code items are numbered separately from Text items, so the first one is "Code_1".
  const TDocItem &c = *f.Doc.InsertItem(TDocItemKind::Code, false)->Data();
  EXPECT_EQ(c.Caption, "Code_1");
  EXPECT_EQ(c.Text, "12345678");
  EXPECT_EQ(c.Fill.Color, 0xFF000000u);
  EXPECT_EQ(c.CodeKind, TDocCodeKind::QRCode);

  const TDocItem &i = *f.Doc.InsertItem(TDocItemKind::Image, false)->Data();
  EXPECT_EQ(i.Fill.Kind, TDocBrushKind::None);
  EXPECT_EQ(i.Fill.Color, 0xFFE0E0E0u);
  EXPECT_EQ(i.Stroke.Kind, TDocBrushKind::None);
  EXPECT_EQ(i.Stroke.Color, 0xFF000000u);

  const TDocItem &e = *f.Doc.InsertItem(TDocItemKind::Ellipse, false)->Data();
  EXPECT_EQ(e.Stroke.Kind, TDocBrushKind::Solid);
  EXPECT_EQ(e.Stroke.Thickness, 2.0f);

  // Sizes follow the page actually there.
  f.Doc.Page()->Data()->SizeX = 1000;
  f.Doc.Page()->Data()->SizeY = 400;
  // The same quarter-size, centred rule on a 1000x400 page: width 250 and left 375; height 100 and
  // top (400 - 100) / 2 = 150.
  EXPECT_EQ(f.Doc.InsertItem(TDocItemKind::Undefined, false)->Data()->BoundsRect(), (TRectF{375, 150, 625, 250}));
}

// One client and no page. The new item becomes a top-level node, and its size still comes from the
// 8x10 inch default page.
TEST(DocTree, DocumentWithoutPageInsertsAtTopLevel) {
  TDocFixture f(1, false);
  EXPECT_EQ(f.Doc.Page(), nullptr);
  PDocNode r = f.Doc.InsertItem(TDocItemKind::Rectangle, false);
  EXPECT_EQ(r->Parent(), nullptr);
  EXPECT_EQ(r->Data()->BoundsRect(), (TRectF{900, 1125, 1500, 1875})); // from the default page size
  EXPECT_EQ(f.Doc.Page(), nullptr); // the first top-level item is no page
}

// "RECTANGLE" makes the bare caption taken, and "Rectangle_1" is taken as well. So both
// UniqueCaption and InsertItem move on to the first free suffix, "_2". A free base name such as
// "Ellipse" is returned unchanged.
TEST(DocTree, CaptionsAreUniqueIgnoringAsciiCase) {
  TDocFixture f;
  f.Add(QStringLiteral("Rectangle_1"));
  f.Add(QStringLiteral("RECTANGLE"));
  f.Add(QStringLiteral("Ärger"));
  EXPECT_FALSE(f.Doc.IsCaptionUnique(QStringLiteral("rectangle_1")));
  // The page's own caption "Page" also counts when comparing.
  EXPECT_FALSE(f.Doc.IsCaptionUnique(QStringLiteral("page")));
  EXPECT_TRUE(f.Doc.IsCaptionUnique(QStringLiteral("Rectangle_2")));
  EXPECT_TRUE(f.Doc.IsCaptionUnique(QStringLiteral("ärger"))); // only ASCII letters fold
  EXPECT_EQ(f.Doc.UniqueCaption(QStringLiteral("Rectangle")), "Rectangle_2");
  EXPECT_EQ(f.Doc.InsertItem(TDocItemKind::Rectangle, false)->Data()->Caption, "Rectangle_2");
  EXPECT_EQ(f.Doc.UniqueCaption(QStringLiteral("Ellipse")), "Ellipse");
}

// f.Add puts each new item first among its siblings, so the page's children run C then A, with B
// nested under A.
TEST(DocTree, SelectAllAndDeSelectAll) {
  TDocFixture f;
  PDocNode a = f.Add(QStringLiteral("A"), {10, 20, 110, 70});
  PDocNode b = f.Add(QStringLiteral("B"), {200, 5, 260, 40}, a);
  f.Add(QStringLiteral("C"), {-50, 100, -40, 300});
  f.Doc.SetFocusedItem(b);
  f.Log.clear();

  // Every item gets an Update in tree order, the page included, but the page itself is not
  // selected. The union rectangle is the minimum left and top (-50, 5) with the maximum right and
  // bottom (260, 300).
  f.Doc.SelectAll(true);
  EXPECT_EQ(f.Log, L({"Update Page #0", "Update C #0", "Update A #0", "Update B #0", "Selection -50,5,260,300 #0"}));
  EXPECT_EQ(f.Doc.SelectedCount(), 3);
  EXPECT_FALSE(f.Doc.Page()->Data()->IsSelected());
  // FirstSelected follows tree order, so C, the first child of the page, comes before A.
  EXPECT_EQ(NameOf(f.Doc.FirstSelected()), "C");
  EXPECT_EQ(f.Doc.CalcSelectionRect(), (TRectF{-50, 5, 260, 300}));

  f.Log.clear();
  // Focus is cleared and announced first, then every item is updated. With the argument false no
  // Selection notification follows, and the empty selection gives a default TRectF.
  f.Doc.DeSelectAll(false);
  EXPECT_EQ(f.Log, L({"Focus none #0", "Update Page #0", "Update C #0", "Update A #0", "Update B #0"}));
  EXPECT_EQ(f.Doc.SelectedCount(), 0);
  EXPECT_EQ(f.Doc.FocusedItem(), nullptr);
  EXPECT_EQ(f.Doc.FirstSelected(), nullptr);
  EXPECT_EQ(f.Doc.CalcSelectionRect(), TRectF{});
}

// A has zero width and height, and C has zero width, so neither widens the rectangle. Only B is
// counted.
TEST(DocTree, SelectionRectSkipsEmptyItems) {
  TDocFixture f;
  f.Add(QStringLiteral("A"), {0, 0, 0, 0})->Data()->SetIsSelected(true);
  f.Add(QStringLiteral("B"), {10, 10, 20, 20})->Data()->SetIsSelected(true);
  f.Add(QStringLiteral("C"), {500, 500, 500, 900})->Data()->SetIsSelected(true);
  EXPECT_EQ(f.Doc.CalcSelectionRect(), (TRectF{10, 10, 20, 20}));
}

// A's child a1 holds the focus but is not selected. It goes away together with A, yet it gets no
// Delete notification of its own.
TEST(DocTree, DeleteSelectedTellsOnlyOfSelectedNodes) {
  TDocFixture f(2);
  PDocNode c = f.Add(QStringLiteral("C"));
  f.Add(QStringLiteral("B"));
  PDocNode a = f.Add(QStringLiteral("A"));
  PDocNode a1 = f.Add(QStringLiteral("a1"), {0, 0, 10, 10}, a);
  a->Data()->SetIsSelected(true);
  c->Data()->SetIsSelected(true);
  f.Doc.SetFocusedItem(a1);
  f.Log.clear();

  f.Doc.DeleteSelected();
  // Although A comes before C among the page's children, the Delete notifications name C first.
  // The focus is lost because a1 is gone, and each client is told so before hearing of the empty
  // selection.
  EXPECT_EQ(f.Log, L({"Delete C #0", "Delete C #1", "Delete A #0", "Delete A #1", "Focus none #0", "Focus none #1",
                      "Selection 0,0,0,0 #0", "Selection 0,0,0,0 #1"}));
  EXPECT_EQ(f.Doc.FocusedItem(), nullptr);
  // Each dump line holds the kind, the selected flag and the caption, ends in CRLF, and is
  // indented two spaces per depth.
  EXPECT_EQ(f.Doc.DumpToString(), "Page False Page\r\n  Rectangle False B\r\n");

  // A focused node that stays keeps the focus.
  PDocNode d = f.Add(QStringLiteral("D"));
  d->Data()->SetIsSelected(true);
  // D was added in front, so B is now the page's last child. B stays focused, so no Focus
  // notification appears in the next log.
  PDocNode b = f.Doc.Page()->LastChild();
  f.Doc.SetFocusedItem(b);
  f.Log.clear();
  f.Doc.DeleteSelected();
  EXPECT_EQ(f.Log, L({"Delete D #0", "Delete D #1", "Selection 0,0,0,0 #0", "Selection 0,0,0,0 #1"}));
  EXPECT_EQ(f.Doc.FocusedItem(), b);
}

TEST(DocTree, BringToFrontAndSendToBack) {
  struct {
    TEnumOptions Options;
    TModifyClientOperation Op;
    QStringList Order;
  } cases[] = {
      {{TEnumOption::EnumForward, TEnumOption::SelectedOnly}, TModifyClientOperation::BringToFront, L({"B", "D", "A", "C"})},
      {{TEnumOption::EnumReverse, TEnumOption::SelectedOnly}, TModifyClientOperation::SendToBack, L({"A", "C", "B", "D"})},
      // Whichever way the walk runs, the moved siblings keep their order.
      {{TEnumOption::EnumReverse, TEnumOption::SelectedOnly}, TModifyClientOperation::BringToFront, L({"B", "D", "A", "C"})},
      {{TEnumOption::EnumForward, TEnumOption::SelectedOnly}, TModifyClientOperation::SendToBack, L({"A", "C", "B", "D"})},
  };
  for (const auto &c : cases) {
    TDocFixture f;
    for (const char *name : {"D", "C", "B", "A"}) f.Add(QString::fromLatin1(name));
    EXPECT_EQ(f.Children(), L({"A", "B", "C", "D"}));
    for (PDocNode n = f.Doc.Page()->FirstChild(); n; n = n->NextSibling())
      n->Data()->SetIsSelected(n->Data()->Caption == "B" || n->Data()->Caption == "D");
    f.Doc.ModifyItems(c.Options, c.Op);
    EXPECT_EQ(f.Children(), c.Order) << OpName(c.Op).toStdString();
    // Each client hears of every affected item in a forward and then a reverse
    // walk over the new order, then of every item.
    const QString op = OpName(c.Op);
    QStringList expected;
    // The moved items, B and D, are picked out in their order after the move, for the expected
    // Modify entries.
    const QStringList selectedInOrder = c.Order.filter(QRegularExpression(QStringLiteral("^[BD]$")));
    for (const QString &n : selectedInOrder) expected << QStringLiteral("Modify %1 #0 fwd %2").arg(n, op);
    for (auto it = selectedInOrder.crbegin(); it != selectedInOrder.crend(); ++it)
      expected << QStringLiteral("Modify %1 #0 rev %2").arg(*it, op);
    // After the Modify passes, the page and then each child in its new order receive an Update.
    expected << QStringLiteral("Update Page #0");
    for (const QString &n : c.Order) expected << QStringLiteral("Update %1 #0").arg(n);
    EXPECT_EQ(f.Log, expected) << op.toStdString();
  }
}

// A, B and C are all selected, so moving them together leaves their order unchanged both ways, and
// b1 stays under B.
TEST(DocTree, ModifyItemsMovesEachNodeOnce) {
  // Moving while walking must neither revisit nodes nor run forever: a
  // selected node with children, and siblings sent back in a forward walk.
  TDocFixture f;
  PDocNode c = f.Add(QStringLiteral("C"));
  PDocNode b = f.Add(QStringLiteral("B"));
  f.Add(QStringLiteral("b1"), {0, 0, 1, 1}, b);
  PDocNode a = f.Add(QStringLiteral("A"));
  for (PDocNode n : {a, b, c}) n->Data()->SetIsSelected(true);
  f.Doc.ModifyItems({TEnumOption::EnumForward, TEnumOption::SelectedOnly}, TModifyClientOperation::BringToFront);
  EXPECT_EQ(f.Children(), L({"A", "B", "C"}));
  EXPECT_EQ(f.Children(b), L({"b1"}));

  f.Doc.ModifyItems({TEnumOption::EnumForward, TEnumOption::SelectedOnly}, TModifyClientOperation::SendToBack);
  EXPECT_EQ(f.Children(), L({"A", "B", "C"}));
}

TEST(DocTree, ModifyItemsFlagsAndEmptySelection) {
  TDocFixture f;
  PDocNode b = f.Add(QStringLiteral("B"));
  PDocNode a = f.Add(QStringLiteral("A"));
  const TEnumOptions sel{TEnumOption::EnumForward, TEnumOption::SelectedOnly};

  // With nothing selected, Hide changes nothing and sends no notification at all, not even the
  // Update pass.
  f.Doc.ModifyItems(sel, TModifyClientOperation::Hide);
  EXPECT_TRUE(f.Log.isEmpty());
  EXPECT_TRUE(a->Data()->IsVisible);

  b->Data()->SetIsSelected(true);
  f.Doc.ModifyItems(sel, TModifyClientOperation::Hide);
  EXPECT_FALSE(b->Data()->IsVisible);
  EXPECT_TRUE(a->Data()->IsVisible);
  // Only B takes part: one forward and one reverse Modify pass over B, then an Update for every
  // item in tree order.
  EXPECT_EQ(f.Log, L({"Modify B #0 fwd Hide", "Modify B #0 rev Hide", "Update Page #0", "Update A #0", "Update B #0"}));
  f.Doc.ModifyItems(sel, TModifyClientOperation::Lock);
  EXPECT_TRUE(b->Data()->IsLocked);
  f.Doc.ModifyItems(sel, TModifyClientOperation::Unlock);
  EXPECT_FALSE(b->Data()->IsLocked);
  f.Doc.ModifyItems(sel, TModifyClientOperation::Show);
  EXPECT_TRUE(b->Data()->IsVisible);

  // Without SelectedOnly every item takes part, the page included.
  f.Log.clear();
  // The walk option given is EnumReverse, yet the Modify log still starts with a forward pass from
  // the page: A, then B, and then the reverse pass back to the page.
  f.Doc.ModifyItems({TEnumOption::EnumReverse}, TModifyClientOperation::AfterLoad);
  EXPECT_EQ(f.Log.mid(0, 6), L({"Modify Page #0 fwd AfterLoad", "Modify A #0 fwd AfterLoad", "Modify B #0 fwd AfterLoad",
                                "Modify B #0 rev AfterLoad", "Modify A #0 rev AfterLoad", "Modify Page #0 rev AfterLoad"}));
}

// F and S together span {0, 10, 500, 120}. Right moves F to 400..500. HCenter uses the centre 250,
// so F becomes 200..300 and S 150..350. VCenter uses 65, so F becomes 40..90 and S 55..75.
TEST(DocTree, AlignSelected) {
  struct {
    TEnumAlignMode Mode;
    TRectF First, Second;
  } cases[] = {
      {TEnumAlignMode::Left, {0, 10, 100, 60}, {0, 100, 200, 120}},
      {TEnumAlignMode::Right, {400, 10, 500, 60}, {300, 100, 500, 120}},
      {TEnumAlignMode::HCenter, {200, 10, 300, 60}, {150, 100, 350, 120}},
      {TEnumAlignMode::Top, {0, 10, 100, 60}, {300, 10, 500, 30}},
      {TEnumAlignMode::Bottom, {0, 70, 100, 120}, {300, 100, 500, 120}},
      {TEnumAlignMode::VCenter, {0, 40, 100, 90}, {300, 55, 500, 75}},
  };
  for (const auto &c : cases) {
    TDocFixture f;
    PDocNode second = f.Add(QStringLiteral("S"), {300, 100, 500, 120});
    PDocNode first = f.Add(QStringLiteral("F"), {0, 10, 100, 60});
    first->Data()->SetIsSelected(true);
    second->Data()->SetIsSelected(true);
    f.Doc.AlignSelected(c.Mode);
    EXPECT_EQ(first->Data()->BoundsRect(), c.First) << int(c.Mode);
    EXPECT_EQ(second->Data()->BoundsRect(), c.Second) << int(c.Mode);
    EXPECT_EQ(f.Log.size(), 4) << int(c.Mode); // three updates and the selection
    EXPECT_TRUE(f.Log.back().startsWith(QLatin1String("Selection")));
  }

  // With a single selected item there is nothing to align it to. It keeps its bounds and no
  // notification is sent.
  TDocFixture f;
  PDocNode only = f.Add(QStringLiteral("X"), {5, 5, 10, 10});
  f.Add(QStringLiteral("Y"), {50, 50, 100, 100});
  only->Data()->SetIsSelected(true);
  f.Doc.AlignSelected(TEnumAlignMode::Right);
  EXPECT_EQ(only->Data()->BoundsRect(), (TRectF{5, 5, 10, 10}));
  EXPECT_TRUE(f.Log.isEmpty());
}

TEST(DocTree, AdjustToNewBounds) {
  TDocFixture f;
  PDocNode a = f.Add(QStringLiteral("A"), {100, 200, 500, 1000});
  f.Add(QStringLiteral("B"), {2000, 2800, 2400, 3000})->Data()->SetIsSelected(true);
  // The rectangle goes from 2400x3000 to 1200x1500, so every coordinate is halved: A {100, 200,
  // 500, 1000} becomes {50, 100, 250, 500}. With SkipPage the page keeps its size. Passing true
  // adds a Selection notification.
  f.Doc.AdjustToNewBounds({0, 0, 2400, 3000}, {0, 0, 1200, 1500}, {TEnumOption::EnumForward, TEnumOption::SkipPage}, true);
  EXPECT_EQ(a->Data()->BoundsRect(), (TRectF{50, 100, 250, 500}));
  // A was added first, so it is the last child and B is the first. The Update notifications follow
  // that order, B before A.
  EXPECT_EQ(f.Doc.Page()->LastChild(), a);
  EXPECT_EQ(f.Doc.Page()->FirstChild()->Data()->BoundsRect(), (TRectF{1000, 1400, 1200, 1500}));
  EXPECT_EQ(f.Doc.Page()->Data()->SizeX, 2400.0f); // skipped
  EXPECT_EQ(f.Log, L({"Update B #0", "Update A #0", "Selection 1000,1400,1200,1500 #0"}));

  // Moving the selection frame: only selected items, shifted and scaled.
  f.Log.clear();
  // The old rectangle is 200x100 and the new one 400x100, so x scales by 2 and y by 1. For B:
  // (1000 - 1000) * 2 + 0 = 0 to (1200 - 1000) * 2 = 400. Only the selected B is updated, and with
  // false there is no Selection notification.
  f.Doc.AdjustToNewBounds({1000, 1400, 1200, 1500}, {0, 0, 400, 100}, {TEnumOption::SelectedOnly}, false);
  EXPECT_EQ(f.Doc.Page()->FirstChild()->Data()->BoundsRect(), (TRectF{0, 0, 400, 100}));
  EXPECT_EQ(f.Log, L({"Update B #0"}));

  // An old rectangle without width or height leaves the sizes as they are.
  f.Doc.AdjustToNewBounds({10, 10, 10, 10}, {20, 30, 500, 30}, {TEnumOption::SelectedOnly}, false);
  const TRectF r = f.Doc.Page()->FirstChild()->Data()->BoundsRect();
  // Only the offset applies, new corner minus old corner (10, 20), so {0, 0, 400, 100} becomes
  // {10, 20, 410, 120}.
  EXPECT_EQ(r, (TRectF{10, 20, 410, 120}));
  for (float v : {r.Left, r.Top, r.Right, r.Bottom}) EXPECT_TRUE(std::isfinite(v));
}

TEST(DocTree, PrepareIDsAndFindID) {
  TDocFixture f;
  PDocNode b = f.Add(QStringLiteral("B"));
  PDocNode a = f.Add(QStringLiteral("A"));
  PDocNode a1 = f.Add(QStringLiteral("a1"), {0, 0, 1, 1}, a);
  // IDs are handed out from 0 in a forward walk in which parents come before children. The page
  // has ParentID -1, and each other item gets its parent's ID.
  f.Doc.PrepareIDs();
  const struct {
    PDocNode Node;
    int ID, ParentID;
  } expected[] = {{f.Doc.Page(), 0, -1}, {a, 1, 0}, {a1, 2, 1}, {b, 3, 0}};
  for (const auto &e : expected) {
    EXPECT_EQ(e.Node->Data()->ID, e.ID);
    EXPECT_EQ(e.Node->Data()->ParentID, e.ParentID);
    EXPECT_EQ(f.Doc.FindID(e.ID), e.Node);
  }
  // FindID returns nullptr for an ID past the last one given and for -1.
  EXPECT_EQ(f.Doc.FindID(4), nullptr);
  EXPECT_EQ(f.Doc.FindID(-1), nullptr);
}

// Three clients, with client 1 as the sender. For the single-item notifications the sender is left
// out, so only clients 0 and 2 appear, each kind going to both before the next kind starts.
TEST(DocTree, ClientNotificationsAndSender) {
  TDocFixture f(3);
  PDocNode a = f.Add(QStringLiteral("A"));
  TDocClient *sender = f.Clients[1].get();

  f.Doc.ClientsUpdateItem(a, sender);
  f.Doc.ClientsChangeFocusedItem(a, sender);
  f.Doc.ClientsModifyItem(a, sender, {TEnumOption::EnumForward}, TModifyClientOperation::Lock);
  f.Doc.ClientsUpdateSelection(sender);
  EXPECT_EQ(f.Log, L({"Update A #0", "Update A #2", "Focus A #0", "Focus A #2", "Modify A #0 fwd Lock",
                      "Modify A #2 fwd Lock", "Selection 0,0,0,0 #0", "Selection 0,0,0,0 #2"}));

  // The operations over all items reach the sender too.
  f.Log.clear();
  f.Doc.ClientsUpdateItems(sender);
  EXPECT_EQ(f.Log, L({"Update Page #0", "Update Page #1", "Update Page #2", "Update A #0", "Update A #1", "Update A #2"}));
  f.Log.clear();
  f.Doc.ClientsModifyItems(sender, {TEnumOption::EnumForward, TEnumOption::SkipPage}, TModifyClientOperation::Show);
  EXPECT_EQ(f.Log, L({"Modify A #0 fwd Show", "Modify A #1 fwd Show", "Modify A #2 fwd Show"}));

  f.Log.clear();
  f.Doc.ClientsBeginUpdate();
  f.Doc.ClientsEndUpdate();
  // Begin and End calls go to every client, in registration order.
  EXPECT_EQ(f.Log, L({"Begin #0", "Begin #1", "Begin #2", "End #0", "End #1", "End #2"}));
}

TEST(DocTree, LateClientGetsSlotsThroughClientsInsertItems) {
  TDocFixture f(1);
  PDocNode a = f.Add(QStringLiteral("A"));
  // A has one client slot while there is only one client.
  EXPECT_EQ(a->Data()->ClientItems.size(), 1u);

  QStringList lateLog;
  TRecordingClient late(lateLog, 1);
  late.DocTree = &f.Doc;
  f.Doc.DocClients.push_back(&late);
  // Passing nullptr leaves out no client. Every item is announced again in tree order, to the
  // existing client 0 as well as to the new one.
  f.Doc.ClientsInsertItems(nullptr);
  EXPECT_EQ(lateLog, L({"Insert Page #1", "Insert A #1"}));
  EXPECT_EQ(f.Log, L({"Insert Page #0", "Insert A #0"}));
  // Both of the late client's Insert notifications see 2, matching the two clients now registered.
  EXPECT_EQ(late.SlotsSeen, (std::vector<size_t>{2, 2}));
  // Each item reports the tree it belongs to through DocTree().
  EXPECT_EQ(a->Data()->DocTree(), &f.Doc);
}

TEST(DocTree, BaseInsertions) {
  TDocFixture f;
  PDocNode page = f.Doc.Page();
  // The bare insertions make items with an empty caption, hence the double space in the log.
  // Top-level insertions send both Insert and Update.
  PDocNode after = f.Doc.InsertItemAfter(page);
  after->Data()->Caption = QStringLiteral("After");
  PDocNode before = f.Doc.InsertItemBefore(page);
  before->Data()->Caption = QStringLiteral("Before");
  EXPECT_EQ(f.Log, L({"Insert  #0", "Update  #0", "Insert  #0", "Update  #0"}));
  f.Log.clear();
  PDocNode last = f.Doc.InsertItemLast();
  last->Data()->Caption = QStringLiteral("Last");
  f.Doc.InsertItemFirst()->Data()->Caption = QStringLiteral("First");
  PDocNode cl = f.Doc.InsertItemChildLast(page);
  cl->Data()->Caption = QStringLiteral("ChildLast");
  f.Doc.InsertItemChildFirst(page)->Data()->Caption = QStringLiteral("ChildFirst");
  // 2 + 2 for the top-level InsertItemLast and InsertItemFirst, and 1 + 1 for the child
  // insertions.
  EXPECT_EQ(f.Log.size(), 6); // two each for top-level insertions, one for children
  EXPECT_EQ(f.Doc.DumpToString(),
            "Undefined False First\r\nUndefined False Before\r\nPage False Page\r\n  Undefined False ChildFirst\r\n"
            "  Undefined False ChildLast\r\nUndefined False After\r\nUndefined False Last\r\n");
  // Page() only looks at the first top-level node, so with "First" ahead of the page it returns
  // nullptr.
  EXPECT_EQ(f.Doc.Page(), nullptr); // the first top-level item is no longer the page
  EXPECT_EQ(TDocTree::ChildCount(page), 2);
  // Last is preceded by First, Before, Page and After, which makes 4.
  EXPECT_EQ(TDocTree::PreviousSiblingsCount(last), 4);
  EXPECT_EQ(TDocTree::ParentItem(cl), page);
  EXPECT_EQ(TDocTree::GetDocItems(nullptr), nullptr);
}

// The page's children are A, B and C, with c1 under C, because each Add goes in front.
TEST(DocTree, EnumerateTakesNextNodeFirst) {
  TDocFixture f;
  PDocNode c = f.Add(QStringLiteral("C"));
  f.Add(QStringLiteral("c1"), {0, 0, 1, 1}, c);
  f.Add(QStringLiteral("B"));
  f.Add(QStringLiteral("A"));

  // Forward: deleting the current node (with its subtree) does not stop the walk.
  QStringList seen;
  // The walk fetches the next node before calling back, so deleting the current node A does not
  // stop the walk. The user pointer reaches the callback unchanged, and the current options can be
  // read during the walk.
  f.Doc.Enumerate(
      [&](PDocNode ANode, void *APointer) {
        seen << ANode->Data()->Caption;
        EXPECT_EQ(APointer, &seen);
        EXPECT_TRUE(f.Doc.CurrentEnumOptions().Contains(TEnumOption::SkipPage));
        if (ANode->Data()->Caption == "A") f.Doc.DITree().Delete(ANode);
        return true;
      },
      {TEnumOption::EnumForward, TEnumOption::SkipPage}, &seen);
  EXPECT_EQ(seen, L({"A", "B", "C", "c1"}));
  EXPECT_EQ(f.Children(), L({"B", "C"}));

  // Reverse: the descendants come before their parent, which can then go.
  seen.clear();
  // A reverse walk visits c1 before C, so C can be deleted once its subtree has been seen. B and
  // then the page follow.
  f.Doc.Enumerate(
      [&](PDocNode ANode, void *) {
        seen << ANode->Data()->Caption;
        if (ANode->Data()->Caption == "C") f.Doc.DITree().Delete(ANode);
        return true;
      },
      {TEnumOption::EnumReverse});
  EXPECT_EQ(seen, L({"c1", "C", "B", "Page"}));

  // Stopping, and the options of an outer walk surviving an inner one.
  seen.clear();
  // The callback returns false, so only the first node of the reverse walk, B, is seen. The nested
  // SelectedOnly walk leaves the outer options in place, as the check after it shows.
  f.Doc.Enumerate(
      [&](PDocNode ANode, void *) {
        seen << ANode->Data()->Caption;
        f.Doc.Enumerate([](PDocNode, void *) { return true; }, {TEnumOption::SelectedOnly});
        EXPECT_TRUE(f.Doc.CurrentEnumOptions().Contains(TEnumOption::EnumReverse));
        return false;
      },
      {TEnumOption::EnumReverse});
  EXPECT_EQ(seen, L({"B"}));
}

// Clear resets the focus without a Focus notification. Only the Clear notification is logged, and
// the tree ends up empty.
TEST(DocTree, ClearForgetsFocusWithoutNotifying) {
  TDocFixture f;
  f.Add(QStringLiteral("A"));
  EXPECT_NE(f.Doc.FocusedItem(), nullptr);
  f.Log.clear();
  f.Doc.Clear();
  EXPECT_EQ(f.Log, L({"Clear #0"}));
  EXPECT_EQ(f.Doc.FocusedItem(), nullptr);
  EXPECT_TRUE(f.Doc.DITree().IsEmpty());
}

// Each level of nesting adds two spaces. The flag reads True only for the selected a1.
TEST(DocTree, DumpToStringIndentsByDepth) {
  TDocFixture f;
  PDocNode a = f.Add(QStringLiteral("A"));
  PDocNode a1 = f.Add(QStringLiteral("a1"), {0, 0, 1, 1}, a);
  f.Add(QStringLiteral("a11"), {0, 0, 1, 1}, a1);
  a1->Data()->SetIsSelected(true);
  EXPECT_EQ(f.Doc.DumpToString(),
            "Page False Page\r\n  Rectangle False A\r\n    Rectangle True a1\r\n      Rectangle False a11\r\n");
}
