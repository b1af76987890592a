// The document tree: structure, selection, walks and the client protocol.

#include "Obj.DocTree.h"

#include <algorithm>

#include <QHash>
#include <QSet>

#include <cmath>
#include <limits>
#include <memory>
#include <unordered_set>

namespace {

// The smallest rectangle holding both.
TRectF Union(const TRectF &A, const TRectF &B) {
  // For example, {0, 0, 10, 10} and {5, -2, 20, 8} give {0, -2, 20, 10}. AlignSelected starts from
  // {inf, inf, -inf, -inf}, so its first union yields the first rectangle unchanged.
  return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

// Only A to Z are folded, so letters outside ASCII compare by their exact code.
QChar AsciiLower(QChar c) { return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c; }

QString AsciiLower(const QString &AText) {
  QString r = AText;
  for (QChar &c : r) c = AsciiLower(c);
  return r;
}

bool SameTextAscii(const QString &A, const QString &B) {
  // Strings of different length never match, since folding keeps each character a single UTF-16
  // unit.
  if (A.size() != B.size()) return false;
  for (qsizetype i = 0; i < A.size(); ++i)
    if (AsciiLower(A[i]) != AsciiLower(B[i])) return false;
  return true;
}

// Scale between two extents; an old extent of zero (or anything that would
// give a non-finite factor) leaves lengths unscaled.
float ScaleFactor(float ANew, float AOld) {
  // For example, a new extent of 50 over an old one of 100 gives 0.5. An old extent of 0 gives 1,
  // and so does a tiny old extent whose quotient overflows to infinity.
  if (AOld == 0) return 1;
  const float f = ANew / AOld;
  return std::isfinite(f) ? f : 1;
}

constexpr float kNewDocumentDpi = 300;

} // namespace

// ---------------------------------------------------------------- TDocTreeBase

void TDocTreeBase::AttachItem(PDocNode ANode) {
  TDocItem *item = GetDocItems(ANode);
  if (!item) return;
  // dynamic_cast yields null when this object is not a TDocTree, which SetDocTree takes as "no
  // tree" and returns early.
  item->SetDocTree(dynamic_cast<TDocTree *>(this));
  // This sizes the slots by DocClients as well, so every client index used in the loops below has
  // a slot.
  if (item->ClientItems.size() < DocClients.size()) item->ClientItems.resize(DocClients.size(), nullptr);
}

PDocNode TDocTreeBase::InsertItemBefore(PDocNode ANode) {
  // A null anchor inserts at the top level; InsertItemFirst passes FirstTopLevel, which is null
  // for an empty tree.
  PDocNode n = ANode ? FTree.InsertBefore(ANode, std::make_unique<TDocItem>())
                     : FTree.InsertFirstChild(nullptr, std::make_unique<TDocItem>());
  ClientsInsertItem(n);
  // Sibling inserts announce the new item and then send it an update from no sender. The child
  // inserts below only announce it.
  ClientsUpdateItem(n, nullptr);
  return n;
}

PDocNode TDocTreeBase::InsertItemAfter(PDocNode ANode) {
  PDocNode n = ANode ? FTree.InsertAfter(ANode, std::make_unique<TDocItem>())
                     : FTree.InsertLastChild(nullptr, std::make_unique<TDocItem>());
  ClientsInsertItem(n);
  ClientsUpdateItem(n, nullptr);
  return n;
}

PDocNode TDocTreeBase::InsertItemFirst() { return InsertItemBefore(FTree.FirstTopLevel()); }

PDocNode TDocTreeBase::InsertItemLast() { return InsertItemAfter(FTree.LastTopLevel()); }

PDocNode TDocTreeBase::InsertItemChildFirst(PDocNode ANode) {
  PDocNode n = FTree.InsertFirstChild(ANode, std::make_unique<TDocItem>());
  ClientsInsertItem(n);
  return n;
}

PDocNode TDocTreeBase::InsertItemChildLast(PDocNode ANode) {
  PDocNode n = FTree.InsertLastChild(ANode, std::make_unique<TDocItem>());
  ClientsInsertItem(n);
  return n;
}

void TDocTreeBase::Clear() {
  FTree.Clear();
  FFocusedItem = nullptr;
  // Clients are cleared after the tree is emptied and the focus dropped, so a client calling back
  // sees an empty document.
  ClientsClear();
}

void TDocTreeBase::SetFocusedItem(PDocNode ANode) {
  FFocusedItem = ANode;
  // With a null sender every client is told, including one that asked for the change.
  ClientsChangeFocusedItem(ANode, nullptr);
}

// Clients may call back into the document, so each loop re-reads the list size.
void TDocTreeBase::ClientsBeginUpdate() {
  for (size_t i = 0; i < DocClients.size(); ++i) DocClients[i]->BeginUpdate();
}

void TDocTreeBase::ClientsEndUpdate() {
  for (size_t i = 0; i < DocClients.size(); ++i) DocClients[i]->EndUpdate();
}

void TDocTreeBase::ClientsClear() {
  for (size_t i = 0; i < DocClients.size(); ++i) DocClients[i]->Clear();
}

void TDocTreeBase::ClientsInsertItem(PDocNode ANode) {
  // The item is attached before any client hears of it, so each client finds its slot at its own
  // index in ClientItems.
  AttachItem(ANode);
  for (size_t i = 0; i < DocClients.size(); ++i) DocClients[i]->InsertItem(ANode, int(i));
}

void TDocTreeBase::ClientsDeleteItem(PDocNode ANode) {
  // Attached here too, so a client deleting its item finds the slot to clear even if the item was
  // never inserted through this tree.
  AttachItem(ANode);
  for (size_t i = 0; i < DocClients.size(); ++i) DocClients[i]->DeleteItem(ANode, int(i));
}

void TDocTreeBase::ClientsUpdateItem(PDocNode ANode, TDocClient *ASender) {
  // The sender made the change itself and is skipped; a null sender means all clients are told.
  for (size_t i = 0; i < DocClients.size(); ++i)
    if (DocClients[i] != ASender) DocClients[i]->UpdateItem(ANode, int(i));
}

void TDocTreeBase::ClientsChangeFocusedItem(PDocNode ANode, TDocClient *ASender) {
  for (size_t i = 0; i < DocClients.size(); ++i)
    if (DocClients[i] != ASender) DocClients[i]->ChangeFocusedItem(ANode, int(i));
}

void TDocTreeBase::ClientsModifyItem(PDocNode ANode, TDocClient *ASender, TEnumOptions AEnumOptions,
                                     TModifyClientOperation AModifyClientOperation) {
  for (size_t i = 0; i < DocClients.size(); ++i)
    if (DocClients[i] != ASender) DocClients[i]->ModifyItem(ANode, int(i), AEnumOptions, AModifyClientOperation);
}

// ---------------------------------------------------------------- TDocTree: structure

TDocTree::TDocTree() = default;

TDocTree::~TDocTree() = default;

// When no sink is set, messages go to the built-in stderr sink.
TnMessageSink *TDocTree::MessageSink() const { return FMessageSink ? FMessageSink : &FStdErrSink; }

void TDocTree::ShowMessage(const QString &AMessage) {
  MessageSink()->ShowMessage(TMsgKind::Error, QStringLiteral("Zelbo|") + AMessage);
}

QStringList TDocTree::DefaultPlaceHolderNames() {
  QStringList r{QStringLiteral("IndivPhotoLoop"), QStringLiteral("GroupPhotoLoop")};
  // This adds IndivPhoto1 to IndivPhoto9 and GroupPhoto1 to GroupPhoto4 after the two loop names.
  for (int i = 1; i <= 9; ++i) r << QStringLiteral("IndivPhoto%1").arg(i);
  for (int i = 1; i <= 4; ++i) r << QStringLiteral("GroupPhoto%1").arg(i);
  r << QStringLiteral("Access Code") << QStringLiteral("Firstname") << QStringLiteral("Lastname")
    << QStringLiteral("Album") << QStringLiteral("Group") << QStringLiteral("Photo") << QStringLiteral("Type")
    << QStringLiteral("Gender") << QStringLiteral("Birthdate") << QStringLiteral("Institution")
    << QStringLiteral("Identifier") << QStringLiteral("Teacher") << QStringLiteral("Expires")
    << QStringLiteral("Street") << QStringLiteral("Zip") << QStringLiteral("City") << QStringLiteral("State");
  return r;
}

void TDocTree::ClearWithNewPage() {
  Clear();
  // The page is inserted directly rather than through InsertItemFirst, so its Kind and defaults
  // are set before any client hears of it.
  PDocNode page = FTree.InsertFirstChild(nullptr, std::make_unique<TDocItem>());
  page->Data()->Kind = TDocItemKind::Page;
  ApplyNewItemDefaults(*page->Data());
  ClientsInsertItem(page);
  ClientsUpdateItem(page, nullptr);
  ClientsUpdateSelection(nullptr);
  // Names are added only to an empty list, so names already present survive a new document.
  if (PlaceHolderList.IsEmpty()) PlaceHolderList.AddStrings(DefaultPlaceHolderNames());
  ResetUndo();
}

PDocNode TDocTree::Page() const {
  PDocNode first = FTree.FirstTopLevel();
  // Only a Page-kind first top-level node counts as the page; otherwise the result is null.
  return first && first->Data()->Kind == TDocItemKind::Page ? first : nullptr;
}

void TDocTree::ApplyNewItemDefaults(TDocItem &AItem) {
  // The caption is the kind's name, made unique among all captions by UniqueCaption.
  AItem.Caption = UniqueCaption(EnumToName(AItem.Kind));
  ApplyKindDefaults(AItem);
  // Only new codes: a loaded or pasted one keeps the look it was stored with.
  if (AItem.Kind == TDocItemKind::Code) {
    AItem.MiscSettings.SetValueColor(TDocEffectKey::CodeBackColor, 0xFFFFFFFFu);
    AItem.MiscSettings.SetValueBool(TDocEffectKey::CodeQuietZone, true);
  }
}

void TDocTree::ApplyKindDefaults(TDocItem &AItem) const {
  AItem.IsVisible = true;
  AItem.IsLocked = false;
  AItem.Opacity = 1;
  AItem.RotationAngle = 0;
  // The default page size is given in inches and converted to pixels at 300 per inch, so a width
  // of 8 inches would give 2400 pixels.
  const float defaultW =
      TnUnitConvert::ConvertUnits(DefaultPageWidth, kNewDocumentDpi, kNewDocumentDpi, TnUnits::Inch, TnUnits::Pixel);
  const float defaultH =
      TnUnitConvert::ConvertUnits(DefaultPageHeight, kNewDocumentDpi, kNewDocumentDpi, TnUnits::Inch, TnUnits::Pixel);
  if (AItem.Kind == TDocItemKind::Page) {
    AItem.DPI = kNewDocumentDpi;
    AItem.Units = TnUnits::Inch;
    AItem.Fill.Color = 0xFFFFFFFFu;
    AItem.SizeX = defaultW;
    AItem.SizeY = defaultH;
    AItem.Stroke.Kind = TDocBrushKind::None;
    return;
  }

  // Sized and centred from the page; a document without one (only a hand-made
  // file gives that) uses the size a new page would have.
  const TDocItem *page = GetDocItems(Page());
  // The item itself is never taken as its own reference size.
  const float pageW = page && page != &AItem ? page->SizeX : defaultW;
  const float pageH = page && page != &AItem ? page->SizeY : defaultH;
  AItem.Fill.Color = 0xFFC0C0C0u;
  // The fill's gradient is reset to angle 0, whatever it held before.
  TnGradientAngle::AngleToStartStopPosition(0, AItem.Fill.Gradient);
  // For example, a 2400 x 3000 page gives a 600 x 750 item at (900, 1125), centred.
  AItem.SizeX = pageW / 4;
  AItem.SizeY = pageH / 4;
  AItem.PosX = (pageW - AItem.SizeX) / 2;
  AItem.PosY = (pageH - AItem.SizeY) / 2;

  switch (AItem.Kind) {
  case TDocItemKind::Rectangle:
  case TDocItemKind::Ellipse:
    AItem.Stroke.Color = 0xFF404040u;
    AItem.Stroke.Kind = TDocBrushKind::Solid;
    AItem.Stroke.Thickness = 2;
    break;
  case TDocItemKind::Text:
    AItem.Text = QStringLiteral("Type text here");
    AItem.Fill.Color = 0xFF000000u;
    AItem.Stroke.Color = 0xFF404040u;
    AItem.Stroke.Kind = TDocBrushKind::None;
    AItem.Stroke.Thickness = 2;
    break;
  case TDocItemKind::Code:
    AItem.Text = QStringLiteral("12345678");
    AItem.Fill.Color = 0xFF000000u;
    AItem.CodeKind = TDocCodeKind::QRCode;
    break;
  case TDocItemKind::Image:
    AItem.Fill.Kind = TDocBrushKind::None;
    AItem.Fill.Color = 0xFFE0E0E0u;
    AItem.Stroke.Kind = TDocBrushKind::None;
    AItem.Stroke.Color = 0xFF000000u;
    break;
  default: break;
  }
}

PDocNode TDocTree::InsertItem(TDocItemKind AItemKind, bool ASelectItem) {
  PDocNode selected = FirstSelected();
  // The new item becomes the first child of the first selected item's parent as ParentItem gives
  // it. With nothing selected it becomes the page's first child, or a top-level item when there is
  // no page.
  PDocNode parent = selected ? ParentItem(selected) : Page();
  PDocNode n = InsertChildFirst(AItemKind, parent);
  TDocItem *item = n->Data();
  // This runs before the defaults. SetIsSelected reads Kind, which InsertChildFirst has already
  // set.
  item->SetIsSelected(ASelectItem);
  ApplyNewItemDefaults(*item);
  // InsertChildFirst announced the item before its defaults were applied, so clients are updated
  // once they are in place.
  ClientsUpdateItem(n, nullptr);
  ClientsUpdateSelection(nullptr);
  SetFocusedItem(n);
  return n;
}

PDocNode TDocTree::InsertChildFirst(TDocItemKind AItemKind, PDocNode PItemParent) {
  PDocNode n = FTree.InsertFirstChild(PItemParent, std::make_unique<TDocItem>());
  n->Data()->Kind = AItemKind;
  // This is the plain kind name; InsertItem overwrites it with a unique caption through
  // ApplyNewItemDefaults.
  n->Data()->Caption = EnumToName(AItemKind);
  ClientsInsertItem(n);
  SetFocusedItem(n);
  return n;
}

// ---------------------------------------------------------------- selection and geometry

void TDocTree::DeleteSelected() {
  // The focused node and its ancestors: deleting any of them deletes the
  // focused node. Rebuilt when a client moves the focus meanwhile.
  std::unordered_set<PDocNode> focusPath;
  PDocNode focusPathOf = nullptr;
  // The reverse selected-only walk visits a node's descendants before the node itself, and
  // Enumerate takes the next node before calling back, so deleting the current node does not break
  // the walk.
  Enumerate(
      [&](PDocNode ANode, void *) {
        ClientsDeleteItem(ANode);
        // The path is rebuilt only when the focus differs from the one it was built for.
        if (FFocusedItem != focusPathOf) {
          focusPath.clear();
          for (PDocNode p = FFocusedItem; p; p = p->Parent()) focusPath.insert(p);
          focusPathOf = FFocusedItem;
        }
        // This must be decided before Delete, because the node and its links are gone afterwards.
        const bool focusedGoes = FFocusedItem && focusPath.count(ANode) != 0;
        FTree.Delete(ANode);
        if (focusedGoes) {
          focusPath.clear();
          focusPathOf = nullptr;
          // The focus is dropped through SetFocusedItem so clients hear of it.
          SetFocusedItem(nullptr);
        }
        return true;
      },
      {TEnumOption::EnumReverse, TEnumOption::SelectedOnly});
  ClientsUpdateSelection(nullptr);
}

PDocNode TDocTree::FirstSelected() const {
  // The walk is pre-order, so "first" means first in document order, parents before their
  // children.
  for (PDocNode n = FTree.First(); n; n = n->Next())
    if (n->Data()->IsSelected()) return n;
  return nullptr;
}

int TDocTree::SelectedCount() const {
  int count = 0;
  for (PDocNode n = FTree.First(); n; n = n->Next())
    if (n->Data()->IsSelected()) ++count;
  return count;
}

int TDocTree::SelectedLockedCount() const {
  int count = 0;
  for (PDocNode n = FTree.First(); n; n = n->Next())
    if (n->Data()->IsSelected() && n->Data()->IsLocked) ++count;
  return count;
}

void TDocTree::SelectAll(bool ADoUpdateSelectionRect) {
  for (PDocNode n = FTree.First(); n; n = n->Next())
    if (!n->Data()->IsSelected()) n->Data()->SetIsSelected(true);
  ClientsUpdateItems(nullptr);
  if (ADoUpdateSelectionRect) ClientsUpdateSelection(nullptr);
}

void TDocTree::DeSelectAll(bool ADoUpdateSelectionRect) {
  SetFocusedItem(nullptr);
  for (PDocNode n = FTree.First(); n; n = n->Next())
    if (n->Data()->IsSelected()) n->Data()->SetIsSelected(false);
  ClientsUpdateItems(nullptr);
  if (ADoUpdateSelectionRect) ClientsUpdateSelection(nullptr);
}

TRectF TDocTree::CalcSelectionRect() const {
  // A default TRectF serves as "nothing yet". The first selected bounds replace it, and later
  // empty bounds are skipped.
  TRectF r;
  for (PDocNode n = FTree.First(); n; n = n->Next()) {
    if (!n->Data()->IsSelected()) continue;
    const TRectF b = n->Data()->BoundsRect();
    if (r.IsEmpty())
      r = b;
    else if (!b.IsEmpty())
      r = Union(r, b);
  }
  return r;
}

void TDocTree::AdjustToNewBounds(const TRectF &AOldBounds, const TRectF &ANewBounds, TEnumOptions AEnumOptions,
                                 bool ADoUpdateSelectionRect) {
  // For example, old bounds from 0 to 100 and new ones from 50 to 250 give sx = 2, so an item at
  // 10 with width 20 moves to 70 with width 40.
  const float sx = ScaleFactor(ANewBounds.Width(), AOldBounds.Width());
  const float sy = ScaleFactor(ANewBounds.Height(), AOldBounds.Height());
  Enumerate(
      [&](PDocNode ANode, void *) {
        TDocItem *item = ANode->Data();
        const TRectF r = item->BoundsRect();
        const float left = ANewBounds.Left + (r.Left - AOldBounds.Left) * sx;
        const float top = ANewBounds.Top + (r.Top - AOldBounds.Top) * sy;
        item->SetBoundsRect({left, top, left + r.Width() * sx, top + r.Height() * sy});
        ClientsUpdateItem(ANode, nullptr);
        return true;
      },
      AEnumOptions);
  if (ADoUpdateSelectionRect) ClientsUpdateSelection(nullptr);
}

void TDocTree::AlignSelected(TEnumAlignMode AEnumAlignMode) {
  // Fewer than two selected items leave nothing to align against, and no client is called.
  if (SelectedCount() < 2) return;
  constexpr float inf = std::numeric_limits<float>::infinity();
  TRectF ref{inf, inf, -inf, -inf};
  for (PDocNode n = FTree.First(); n; n = n->Next()) {
    if (!n->Data()->IsSelected()) continue;
    ref = Union(ref, n->Data()->BoundsRect());
  }
  // Locked items count for the common edge but stay where they are.
  for (PDocNode n = FTree.First(); n; n = n->Next()) {
    TDocItem *item = n->Data();
    if (!item->IsSelected() || item->IsLocked) continue;
    const TRectF r = item->BoundsRect();
    switch (AEnumAlignMode) {
    case TEnumAlignMode::Left: item->PosX += ref.Left - r.Left; break;
    case TEnumAlignMode::Right: item->PosX += ref.Right - r.Right; break;
    // The centre modes set the position outright from the item's size; the edge modes shift by the
    // difference of edges.
    case TEnumAlignMode::HCenter: item->PosX = ref.Left + (ref.Width() - item->SizeX) / 2; break;
    case TEnumAlignMode::Top: item->PosY += ref.Top - r.Top; break;
    case TEnumAlignMode::Bottom: item->PosY += ref.Bottom - r.Bottom; break;
    case TEnumAlignMode::VCenter: item->PosY = ref.Top + (ref.Height() - item->SizeY) / 2; break;
    }
  }
  ClientsUpdateItems(nullptr);
  ClientsUpdateSelection(nullptr);
}

void TDocTree::ModifyItems(TEnumOptions AEnumOptions, TModifyClientOperation AModifyClientOperation) {
  // With SelectedOnly and nothing selected, nothing is walked and no client is called.
  if (AEnumOptions.Contains(TEnumOption::SelectedOnly) && !FirstSelected()) return;

  // The nodes are taken before any is moved: moving a node to the front or
  // back of its siblings while walking could bring the walk back to nodes it
  // has passed, and a forward walk sending siblings to the back would never end.
  std::vector<PDocNode> nodes;
  Enumerate(
      [&](PDocNode ANode, void *) {
        nodes.push_back(ANode);
        return true;
      },
      AEnumOptions);
  // Several siblings brought to the front (or sent to the back) keep their
  // stacking among themselves: each moves to the first place, so the one
  // nearest the back goes first (and to the last place nearest the front
  // first). One at a time in walk order would turn them around.
  const bool walkedForward = !AEnumOptions.Contains(TEnumOption::EnumReverse);
  // For example, with siblings A, B, C where A and C are selected and walked forward for
  // BringToFront, the list becomes C, A. C moves first (C, A, B), then A moves first (A, C, B), so
  // A stays in front of C.
  if ((AModifyClientOperation == TModifyClientOperation::BringToFront && walkedForward) ||
      (AModifyClientOperation == TModifyClientOperation::SendToBack && !walkedForward))
    std::reverse(nodes.begin(), nodes.end());
  for (PDocNode n : nodes) {
    TDocItem *item = n->Data();
    switch (AModifyClientOperation) {
    case TModifyClientOperation::BringToFront: FTree.MoveToFirstChild(n, n->Parent()); break;
    case TModifyClientOperation::SendToBack: FTree.MoveToLastChild(n, n->Parent()); break;
    case TModifyClientOperation::Show: item->IsVisible = true; break;
    case TModifyClientOperation::Hide: item->IsVisible = false; break;
    case TModifyClientOperation::Lock: item->IsLocked = true; break;
    case TModifyClientOperation::Unlock: item->IsLocked = false; break;
    case TModifyClientOperation::AfterLoad:
    case TModifyClientOperation::Reorder: break;
    }
  }

  // Clients are told twice, once per direction, with the direction flags forced each time. Each
  // walked node thus reaches every client in both orders.
  TEnumOptions forward = AEnumOptions;
  forward.Exclude(TEnumOption::EnumReverse);
  forward.Include(TEnumOption::EnumForward);
  TEnumOptions reverse = AEnumOptions;
  reverse.Exclude(TEnumOption::EnumForward);
  reverse.Include(TEnumOption::EnumReverse);
  ClientsModifyItems(nullptr, forward, AModifyClientOperation);
  ClientsModifyItems(nullptr, reverse, AModifyClientOperation);
  // A final update of every node follows the modify calls.
  ClientsUpdateItems(nullptr);
}

bool TDocTree::CanStepSelected(bool AForward) const {
  for (PDocNode n = FTree.First(); n; n = n->Next()) {
    if (!n->Data()->IsSelected() || n->Data()->Kind == TDocItemKind::Page) continue;
    // Stepping forward means toward the previous sibling; the page never moves and is never
    // stepped over.
    PDocNode neighbour = AForward ? n->PrevSibling() : n->NextSibling();
    if (neighbour && !neighbour->Data()->IsSelected() && neighbour->Data()->Kind != TDocItemKind::Page) return true;
  }
  return false;
}

bool TDocTree::StepSelected(bool AForward) {
  // The parents are collected before any move, so moves cannot change which groups are visited.
  std::vector<PDocNode> parents; // of the selected items, each once
  std::unordered_set<PDocNode> seen;
  for (PDocNode n = FTree.First(); n; n = n->Next())
    if (n->Data()->IsSelected() && seen.insert(n->Parent()).second) parents.push_back(n->Parent());
  auto movable = [](PDocNode ANode) { return ANode && ANode->Data()->Kind != TDocItemKind::Page; };
  bool any = false;
  for (PDocNode parent : parents) {
    bool moved = false;
    // The walk starts at the end the items move toward. For example, forward with X, S1, S2 and
    // S1, S2 selected: S1 moves before X (S1, X, S2), then S2 does too (S1, S2, X), so the block
    // moves one step together.
    PDocNode c = AForward ? (parent ? parent->FirstChild() : FTree.FirstTopLevel())
                          : (parent ? parent->LastChild() : FTree.LastTopLevel());
    while (c) {
      // Taken first: the move below changes c's neighbours.
      PDocNode next = AForward ? c->NextSibling() : c->PrevSibling();
      PDocNode neighbour = AForward ? c->PrevSibling() : c->NextSibling();
      if (movable(c) && c->Data()->IsSelected() && movable(neighbour) && !neighbour->Data()->IsSelected())
        moved |= FTree.MoveAfter(c, parent, AForward ? neighbour->PrevSibling() : neighbour);
      c = next;
    }
    // Clients hear only of parents whose children actually moved.
    if (moved) ClientsReorderChildren(parent);
    any |= moved;
  }
  return any;
}

bool TDocTree::MoveItemsBefore(const std::vector<PDocNode> &ANodes, PDocNode AParent, PDocNode ABefore) {
  const std::unordered_set<PDocNode> moving(ANodes.begin(), ANodes.end());
  auto childOfParent = [&](PDocNode ANode) {
    return ANode && ANode->Parent() == AParent && ANode->Data()->Kind != TDocItemKind::Page;
  };
  // Every node must be a non-page child of AParent, and ABefore must be such a child that is not
  // itself moving; otherwise nothing moves.
  if (ANodes.empty() || !std::all_of(ANodes.begin(), ANodes.end(), childOfParent)) return false;
  if (ABefore && (!childOfParent(ABefore) || moving.count(ABefore))) return false;
  // The place: after the last sibling in front of ABefore (or of all) that stays.
  PDocNode prev = ABefore ? ABefore->PrevSibling() : (AParent ? AParent->LastChild() : FTree.LastTopLevel());
  while (prev && moving.count(prev)) prev = prev->PrevSibling();
  // Nothing to do when the nodes sit there already in this order.
  PDocNode at = prev ? prev->NextSibling() : (AParent ? AParent->FirstChild() : FTree.FirstTopLevel());
  bool inPlace = true;
  // For example, moving [B, C] before D in A, B, C, D gives prev A, then finds B and C in order at
  // A's next places, so nothing happens.
  for (PDocNode n : ANodes) {
    if (at != n) inPlace = false;
    at = at ? at->NextSibling() : nullptr;
  }
  if (inPlace) return false;
  // Each node goes after the one placed before it, so the nodes end up together in ANodes order.
  for (PDocNode n : ANodes) {
    FTree.MoveAfter(n, AParent, prev);
    prev = n;
  }
  ClientsReorderChildren(AParent);
  return true;
}

void TDocTree::ClientsReorderChildren(PDocNode AParent) {
  // The children are reported from last to first with the reverse option, followed by an update of
  // every node.
  for (PDocNode c = AParent ? AParent->LastChild() : FTree.LastTopLevel(); c; c = c->PrevSibling())
    ClientsModifyItem(c, nullptr, {TEnumOption::EnumReverse}, TModifyClientOperation::Reorder);
  ClientsUpdateItems(nullptr);
}

// ---------------------------------------------------------------- captions, IDs, walks

bool TDocTree::IsCaptionUnique(const QString &ACaptionToCheck) const {
  for (PDocNode n = FTree.First(); n; n = n->Next())
    if (SameTextAscii(n->Data()->Caption, ACaptionToCheck)) return false;
  return true;
}

QString TDocTree::UniqueCaption(const QString &ACaption) const {
  // One pass over the captions instead of one per tried counter value.
  QSet<QString> used;
  // The captions are folded once into a set, so each candidate costs one lookup.
  for (PDocNode n = FTree.First(); n; n = n->Next()) used.insert(AsciiLower(n->Data()->Caption));
  QString candidate = ACaption;
  // For example, with "Text" and "Text_1" used, the result is "Text_2". The counter starts at 1,
  // and a free caption is returned unchanged.
  for (qint64 i = 1; used.contains(AsciiLower(candidate)); ++i)
    candidate = QStringLiteral("%1_%2").arg(ACaption).arg(i);
  return candidate;
}

void TDocTree::PrepareIDs() {
  qint32 id = 0;
  for (PDocNode n = FTree.First(); n; n = n->Next()) {
    TDocItem *item = n->Data();
    // IDs run from 0 in pre-order. A parent is visited before its children, so its new ID is
    // already set when a child reads it; top-level items get -1.
    item->ID = id++;
    PDocNode parent = n->Parent();
    item->ParentID = parent ? parent->Data()->ID : -1;
  }
}

PDocNode TDocTree::FindID(qint32 AID) const {
  // This returns the first match. The IDs are the ones PrepareIDs or a read item text left.
  for (PDocNode n = FTree.First(); n; n = n->Next())
    if (n->Data()->ID == AID) return n;
  return nullptr;
}

void TDocTree::Enumerate(const TEnumProc &AProc, TEnumOptions AEnumOptions, void *APointer) {
  // Nested walks see their own options; the outer walk's come back afterwards.
  struct TRestore {
    TEnumOptions &Target;
    TEnumOptions Saved;
    // The destructor restores the options on every exit, including an exception thrown by AProc.
    ~TRestore() { Target = Saved; }
  } restore{FEnumOptions, FEnumOptions};
  FEnumOptions = AEnumOptions;

  const bool reverse = AEnumOptions.Contains(TEnumOption::EnumReverse);
  const bool selectedOnly = AEnumOptions.Contains(TEnumOption::SelectedOnly);
  const bool skipPage = AEnumOptions.Contains(TEnumOption::SkipPage);
  const bool skipLocked = AEnumOptions.Contains(TEnumOption::SkipLocked);
  PDocNode n = reverse ? FTree.Last() : FTree.First();
  while (n) {
    // The next node is taken before AProc runs, so AProc may delete the current one, as
    // DeleteSelected does.
    PDocNode next = reverse ? n->Prev() : n->Next();
    const TDocItem *item = n->Data();
    const bool skip = (selectedOnly && !item->IsSelected()) || (skipPage && item->Kind == TDocItemKind::Page) ||
                      (skipLocked && item->IsLocked);
    // AProc returning false ends the walk; skipped nodes never reach AProc.
    if (!skip && !AProc(n, APointer)) break;
    n = next;
  }
}

void TDocTree::ClientsInsertItems(TDocClient * /*ASender*/) {
  for (PDocNode n = FTree.First(); n; n = n->Next()) {
    // Every node is attached first, so each client finds its slot when its InsertItem runs.
    AttachItem(n);
    for (size_t i = 0; i < DocClients.size(); ++i) DocClients[i]->InsertItem(n, int(i));
  }
}

void TDocTree::ClientsUpdateItems(TDocClient * /*ASender*/) {
  for (PDocNode n = FTree.First(); n; n = n->Next())
    for (size_t i = 0; i < DocClients.size(); ++i) DocClients[i]->UpdateItem(n, int(i));
}

void TDocTree::ClientsModifyItems(TDocClient * /*ASender*/, TEnumOptions AEnumOptions,
                                  TModifyClientOperation AModifyClientOperation) {
  Enumerate(
      [&](PDocNode ANode, void *) {
        for (size_t i = 0; i < DocClients.size(); ++i)
          DocClients[i]->ModifyItem(ANode, int(i), AEnumOptions, AModifyClientOperation);
        return true;
      },
      AEnumOptions);
}

void TDocTree::ClientsUpdateSelection(TDocClient *ASender) {
  // The rectangle is computed once and handed to every client except the sender.
  const TRectF r = CalcSelectionRect();
  for (size_t i = 0; i < DocClients.size(); ++i)
    if (DocClients[i] != ASender) DocClients[i]->UpdateSelection(r, int(i));
}

QString TDocTree::DumpToString() const {
  // Depths from the parents' (pre-order visits parents first), so a deep tree
  // costs no walk to the root per line.
  QHash<PDocNode, int> depth;
  QString r;
  for (PDocNode n = FTree.First(); n; n = n->Next()) {
    PDocNode parent = n->Parent();
    // Only nodes with children are recorded, since only they can be parents. For example, a child
    // of a top-level item gets depth 1 and is indented by two spaces.
    const int d = parent ? depth.value(parent) + 1 : 0;
    if (n->HasChildren()) depth.insert(n, d);
    const TDocItem *item = n->Data();
    // Each line holds the indent, the kind, True or False for the selection, then the caption, and
    // ends in CRLF.
    r += QString(2 * d, u' ') + EnumToName(item->Kind) + u' ' +
         (item->IsSelected() ? QStringLiteral("True") : QStringLiteral("False")) + u' ' + item->Caption +
         QStringLiteral("\r\n");
  }
  return r;
}
