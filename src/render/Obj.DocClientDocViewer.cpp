// The viewer's document client.

#include "Obj.DocClientDocViewer.h"

#include "Obj.DocControls.h"
#include "Obj.DocViewer.h"

#include <algorithm>

namespace {

// Whether the item lies deeper than kMaxNesting below the top of its document.
bool NestedTooDeep(PDocNode PItem) {
  // Ancestors are counted upwards, and the walk stops as soon as there are more than kMaxNesting.
  // With kMaxNesting 2, the third ancestor returns true. A null item has depth 0.
  int depth = 0;
  for (PDocNode p = PItem ? PItem->Parent() : nullptr; p; p = p->Parent())
    if (++depth > TDocClientDocViewer::kMaxNesting) return true;
  return false;
}

// Forgets the items of a control subtree that is about to go: their slots
// are emptied, so no item points at a freed control.
void UnlinkSubtree(TnControl &AControl) {
  // The slot is emptied only if it still holds this control, so a slot already taken by another
  // control is left as it is.
  if (TDocItemLink *link = DocItemLinkOf(&AControl); link && link->DocItem) {
    std::vector<void *> &slots = link->DocItem->ClientItems;
    if (link->ClientIndex >= 0 && size_t(link->ClientIndex) < slots.size() &&
        slots[size_t(link->ClientIndex)] == static_cast<void *>(&AControl))
      slots[size_t(link->ClientIndex)] = nullptr;
    // The link is cleared even when the slot was left untouched.
    link->Unlink();
  }
  // Children are handled after their parent, down the whole subtree.
  for (int i = 0; i < AControl.ChildCount(); ++i)
    if (TnControl *c = AControl.Child(i)->AsControl()) UnlinkSubtree(*c);
}

// This only clears links and leaves item slots alone. Clear uses it because the items themselves
// are already gone.
void ForgetItemsOf(TnControl &AControl) {
  if (TDocItemLink *link = DocItemLinkOf(&AControl)) link->Unlink();
  for (int i = 0; i < AControl.ChildCount(); ++i)
    if (TnControl *c = AControl.Child(i)->AsControl()) ForgetItemsOf(*c);
}

TBmpPaintMode PaintModeOf(TDocImagePaintMode AMode) {
  switch (AMode) {
  case TDocImagePaintMode::Stretch: return TBmpPaintMode::Stretch;
  case TDocImagePaintMode::Outside: return TBmpPaintMode::Outside;
  case TDocImagePaintMode::Scaled: return TBmpPaintMode::Scaled;
  // Modes not matched above paint Inside; in the same way, the alignments below fall back to
  // Center, and the crop and rotate modes fall back to None.
  default: return TBmpPaintMode::Inside;
  }
}

TBmpAlignH AlignHOf(TDocHorzRectAlign AAlign) {
  switch (AAlign) {
  case TDocHorzRectAlign::Left: return TBmpAlignH::Left;
  case TDocHorzRectAlign::Right: return TBmpAlignH::Right;
  default: return TBmpAlignH::Center;
  }
}

TBmpAlignV AlignVOf(TDocVertRectAlign AAlign) {
  switch (AAlign) {
  case TDocVertRectAlign::Top: return TBmpAlignV::Top;
  case TDocVertRectAlign::Bottom: return TBmpAlignV::Bottom;
  default: return TBmpAlignV::Center;
  }
}

TImgCropMode CropModeOf(TDocImageCropMode AMode) {
  switch (AMode) {
  case TDocImageCropMode::Image: return TImgCropMode::Image;
  case TDocImageCropMode::Area: return TImgCropMode::Area;
  default: return TImgCropMode::None;
  }
}

TImgAutoRotateMode AutoRotateOf(TDocImageAutoRotateMode AMode) {
  switch (AMode) {
  case TDocImageAutoRotateMode::Left: return TImgAutoRotateMode::Left;
  case TDocImageAutoRotateMode::Right: return TImgAutoRotateMode::Right;
  default: return TImgAutoRotateMode::None;
  }
}

// What every item control but the page takes from its item.
void CopyCommon(TnControl &AControl, const TDocItem &AItem) {
  AControl.SetBoundsRect(AItem.BoundsRect());
  AControl.SetVisible(AItem.IsVisible);
  // A locked item is still shown but ignores the pointer, because hit testing is turned off.
  AControl.SetHitTest(!AItem.IsLocked);
  AControl.SetRotationAngle(AItem.RotationAngle);
  AControl.SetOpacity(AItem.Opacity);
}

std::unique_ptr<TnControl> CreateControl(TDocItemKind AKind) {
  switch (AKind) {
  case TDocItemKind::Page: return std::make_unique<TDocPage>();
  case TDocItemKind::Rectangle: return std::make_unique<TDocRectangle>();
  case TDocItemKind::Ellipse: return std::make_unique<TDocEllipse>();
  case TDocItemKind::Text: return std::make_unique<TDocText>();
  case TDocItemKind::Code: return std::make_unique<TDocCode>();
  case TDocItemKind::Image: return std::make_unique<TDocImage>();
  // Kinds without a control give null; InsertItem then only refreshes the view.
  default: return nullptr;
  }
}

} // namespace

TDocClientDocViewer::~TDocClientDocViewer() = default;

void TDocClientDocViewer::SetDocViewer(TDocViewer *AViewer) {
  FDocViewer = AViewer;
  if (FDocViewer)
    FDocViewer->OnSelectionTrack = [this] {
      // Selection tracking in the viewer makes the tree update the items of every client.
      if (DocTree) DocTree->ClientsUpdateItems(nullptr);
    };
}

TnControl *TDocClientDocViewer::ControlOf(PDocNode PItem, int AClientIndex) {
  const TDocItem *item = TDocTree::GetDocItems(PItem);
  // The result is null when the tree gives no item or the item has no slot at that index. After
  // UnlinkSubtree, the slot itself may also be null.
  if (!item || AClientIndex < 0 || size_t(AClientIndex) >= item->ClientItems.size()) return nullptr;
  return static_cast<TnControl *>(item->ClientItems[size_t(AClientIndex)]);
}

void TDocClientDocViewer::BringPlotGridToFront() {
  // Every change of a control ends here, so the view learns of it here.
  if (!FDocViewer) return;
  // Keeping the grid topmost makes it draw over every item control.
  FDocViewer->PlotGrid().BringToFront();
  FDocViewer->ControlViewer().Invalidate();
}

void TDocClientDocViewer::BeginUpdate() {
  // With no viewer attached, this and EndUpdate do nothing.
  if (FDocViewer) FDocViewer->ControlViewer().BeginUpdate();
}

void TDocClientDocViewer::EndUpdate() {
  if (FDocViewer) FDocViewer->ControlViewer().EndUpdate();
}

void TDocClientDocViewer::Clear() {
  // Orphan controls are destroyed and the too-deep count is reset even when no viewer is attached.
  FOrphans.clear();
  FTooDeepCount = 0;
  if (!FDocViewer) return;
  TnControl *page = FDocViewer->Page();
  // Detached before the loop below, which frees every child the page still has.
  FDocViewer->DetachFrameAndGrid();
  if (!page) return;
  // The items are gone already; the page control stays until the next page
  // item replaces it.
  ForgetItemsOf(*page);
  while (page->ChildCount() > 0) page->FreeChild(page->Child(0));
  FDocViewer->ControlViewer().Invalidate();
}

void TDocClientDocViewer::InsertItem(PDocNode PItem, int AClientIndex) {
  TDocItem *item = TDocTree::GetDocItems(PItem);
  if (!FDocViewer || !item || AClientIndex < 0) return;
  if (NestedTooDeep(PItem)) {
    // Too-deep items are only counted. No slot is made, so later calls on them find no control.
    ++FTooDeepCount;
    return;
  }
  std::unique_ptr<TnControl> created = CreateControl(item->Kind);
  if (!created) {
    BringPlotGridToFront();
    return;
  }
  TnControl *control = created.get();
  control->CachePictures = FDocViewer->CachePictures;
  // Slots are grown with nulls as needed: index 3 on a single slot gives four slots.
  if (item->ClientItems.size() <= size_t(AClientIndex)) item->ClientItems.resize(size_t(AClientIndex) + 1, nullptr);
  item->ClientItems[size_t(AClientIndex)] = control;
  TDocItemLink *link = DocItemLinkOf(control);
  link->DocTree = DocTree;
  link->DocItem = item;
  link->DocViewer = FDocViewer;
  link->TagObject = PItem;
  link->ClientIndex = AClientIndex;
  // Events are wired before the first update of the control.
  FDocViewer->InitControlEvents(*control);

  if (item->Kind == TDocItemKind::Page) {
    if (DocTree)
      DocTree->ClientsUpdateItem(PItem, nullptr);
    else
      UpdateItem(PItem, AClientIndex);
    // The old page's controls are unlinked before the new page replaces it, so no item is left
    // pointing into the freed page.
    if (TnControl *old = FDocViewer->Page()) UnlinkSubtree(*old);
    FDocViewer->SetPage(std::move(created));
  } else {
    PDocNode parentNode = TDocTree::ParentItem(PItem);
    // An item without a parent item is attached to the document's page.
    if (!parentNode && DocTree) parentNode = DocTree->Page();
    // The parent control is looked up under the same client index, and an item is never used as
    // its own parent.
    TnControl *parent = parentNode && parentNode != PItem ? ControlOf(parentNode, AClientIndex) : nullptr;
    if (parent)
      parent->AddChild(std::move(created));
    else
      FOrphans.push_back(std::move(created));
    // The update runs after the control is placed, so the values are applied to the control in its
    // final parent.
    if (DocTree)
      DocTree->ClientsUpdateItem(PItem, nullptr);
    else
      UpdateItem(PItem, AClientIndex);
  }
  BringPlotGridToFront();
}

void TDocClientDocViewer::FreeControl(TnControl *AControl) {
  // Unlinking comes first, so no item slot points at the control when it is destroyed.
  UnlinkSubtree(*AControl);
  if (FDocViewer && AControl == FDocViewer->Page()) {
    FDocViewer->SetPage(nullptr);
  } else if (TnControl *parent = AControl->Parent()) {
    parent->FreeChild(AControl);
  } else {
    // Erasing the orphan's pointer destroys it.
    std::erase_if(FOrphans, [&](const std::unique_ptr<TnControl> &o) { return o.get() == AControl; });
  }
}

void TDocClientDocViewer::DeleteItem(PDocNode PItem, int AClientIndex) {
  if (TnControl *control = ControlOf(PItem, AClientIndex)) FreeControl(control);
  // The view is invalidated even when no control was found.
  if (FDocViewer) FDocViewer->ControlViewer().Invalidate();
}

void TDocClientDocViewer::UpdateItem(PDocNode PItem, int AClientIndex) {
  TnControl *control = ControlOf(PItem, AClientIndex);
  TDocItem *item = TDocTree::GetDocItems(PItem);
  if (!control || !item || !FDocViewer) return;

  switch (item->Kind) {
  case TDocItemKind::Page:
    if (auto *page = dynamic_cast<TDocPage *>(control)) {
      page->Fill = item->Fill;
      if (page->Width() != item->SizeX || page->Height() != item->SizeY) {
        std::unique_ptr<TnControl> taken;
        // On a size change, the page is taken out of the viewer, resized and set again, and its
        // stroke is turned off.
        if (FDocViewer->Page() == page) taken = FDocViewer->TakePage();
        page->SetSize(item->SizeX, item->SizeY);
        page->Stroke.Kind = TDocBrushKind::None;
        if (taken) FDocViewer->SetPage(std::move(taken));
      }
    }
    break;
  case TDocItemKind::Rectangle:
    if (auto *r = dynamic_cast<TDocRectangle *>(control)) {
      CopyCommon(*r, *item);
      r->Fill = item->Fill;
      r->Stroke = item->Stroke;
      r->CornerType = item->Corners.Kind();
      r->Corners = item->Corners.Corners();
      r->XRadius = item->Corners.RadiusX();
      r->YRadius = item->Corners.RadiusY();
      r->Sides = item->Sides;
      FDocViewer->UpdateEffects(*r, *item);
    }
    break;
  case TDocItemKind::Ellipse:
    if (auto *e = dynamic_cast<TDocEllipse *>(control)) {
      CopyCommon(*e, *item);
      e->Fill = item->Fill;
      e->Stroke = item->Stroke;
      FDocViewer->UpdateEffects(*e, *item);
    }
    break;
  case TDocItemKind::Text:
  case TDocItemKind::Code:
    CopyCommon(*control, *item);
    FDocViewer->UpdateEffects(*control, *item);
    break;
  case TDocItemKind::Image:
    if (auto *i = dynamic_cast<TDocImage *>(control)) {
      CopyCommon(*i, *item);
      i->Fill = item->Fill;
      i->Stroke = item->Stroke;
      // The settings come before the picture, whose decoding scale follows
      // the placement.
      const TDocImageSettings &s = item->ImageSettings;
      i->BmpPaintMode = PaintModeOf(s.PaintMode);
      i->BmpAlignH = AlignHOf(s.AlignH);
      i->BmpAlignV = AlignVOf(s.AlignV);
      i->BmpScale = s.Scale;
      i->BmpDeltaX = s.DeltaX;
      i->BmpDeltaY = s.DeltaY;
      i->ImgCropMode = CropModeOf(s.CropMode);
      i->ImgAutoRotateMode = AutoRotateOf(s.AutoRotateMode);
      i->UpdateFileName(*FDocViewer, *item);
      FDocViewer->UpdateEffects(*i, *item);
    }
    break;
  default: break;
  }
  BringPlotGridToFront();
}

void TDocClientDocViewer::ModifyItem(PDocNode PItem, int AClientIndex, TEnumOptions AEnumOptions,
                                     TModifyClientOperation AModifyClientOperation) {
  TnControl *control = ControlOf(PItem, AClientIndex);
  const TDocItem *item = TDocTree::GetDocItems(PItem);
  if (control && item) {
    switch (AModifyClientOperation) {
    case TModifyClientOperation::BringToFront:
      // BringToFront acts only on forward enumeration and SendToBack only on reverse enumeration;
      // other calls change nothing.
      if (AEnumOptions.Contains(TEnumOption::EnumForward)) control->BringToFront();
      break;
    case TModifyClientOperation::SendToBack:
      if (AEnumOptions.Contains(TEnumOption::EnumReverse)) control->SendToBack();
      break;
    case TModifyClientOperation::Reorder:
      // Told back to front: each comes in front of those told before.
      if (AEnumOptions.Contains(TEnumOption::EnumReverse)) control->BringToFront();
      break;
    case TModifyClientOperation::AfterLoad:
      // After loading, items other than the page are stacked in the order they are told; the page
      // keeps its place.
      if (AEnumOptions.Contains(TEnumOption::EnumReverse) && item->Kind != TDocItemKind::Page) control->BringToFront();
      break;
    default: break;
    }
  }
  // The grid is raised and the view invalidated even when no control matched.
  BringPlotGridToFront();
}

// Focus changes leave the view as it is.
void TDocClientDocViewer::ChangeFocusedItem(PDocNode /*PItem*/, int /*AClientIndex*/) {}

void TDocClientDocViewer::UpdateSelection(const TRectF &ASelectionRect, int /*AClientIndex*/) {
  if (!FDocViewer) return;
  // The client index is ignored: the rectangle goes to the viewer, and the view is redrawn.
  FDocViewer->UpdateSelection(ASelectionRect);
  FDocViewer->ControlViewer().Invalidate();
}
