// The document viewer.

#include "Obj.DocViewer.h"

#include "Obj.DocControls.h"
#include "Obj.DocPlaceholders.h"
#include "ToolObj.nHtmlText.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

TDocViewer::TDocViewer()
    : FSelection(std::make_unique<TnSelection>()), FPlotGrid(std::make_unique<TnPlotGrid>()),
      FTextFiller(std::make_unique<THtmlText>()) { // one filler per viewer: viewers render in parallel
  // The selection frame, its grid and handles share one colour. Handle and button interiors are
  // white.
  constexpr TAlphaColor kFrameColor = 0xFF6495EDu;
  TnSelection &s = *FSelection;
  s.SetVisible(false);
  // Takes the brush by value and returns a changed copy, because the frame's brushes are read and
  // set as whole values.
  auto Coloured = [](auto ABrush, TAlphaColor AColor) {
    ABrush.Color = AColor;
    return ABrush;
  };
  s.SetFill(Coloured(s.Fill(), kFrameColor));
  s.SetStroke(Coloured(s.Stroke(), kFrameColor));
  s.SetHandleStroke(Coloured(s.HandleStroke(), kFrameColor));
  s.SetHandleFill(Coloured(s.HandleFill(), 0xFFFFFFFFu));
  s.SetButtonStroke(Coloured(s.ButtonStroke(), kFrameColor));
  s.SetButtonFill(Coloured(s.ButtonFill(), 0xFFFFFFFFu));
  // Sizes the frame for zoom 1 until the first resize of the control viewer reports the real zoom.
  SizeFrameForScale(1);
  s.OnSelectionMouseDown = [this](TnControl *ASender, Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX,
                                  float AY) { SelectionMouseDown(ASender, AButton, AShift, AX, AY); };
  s.OnSelectionMouseUp = [this](TnControl *ASender, Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX,
                                float AY) { SelectionMouseUp(ASender, AButton, AShift, AX, AY); };
  s.OnTrack = [this](TnControl *ASender) { SelectionTrack(ASender); };
  // Before the frame decides whether it drags: a lock may have changed since
  // the selection did.
  s.OnMouseDown = [this](TnControl *, Qt::MouseButton, Qt::KeyboardModifiers, float, float) { LockFrame(); };

  // The grid starts hidden and takes no mouse hits. Its opacity of 0.9 is set once here and kept
  // across SetShowPlotGrid calls.
  FPlotGrid->SetVisible(false);
  FPlotGrid->SetHitTest(false);
  FPlotGrid->SetOpacity(0.9f);
  FPlotGrid->AlignToParent = true;

  FControlViewer.OnResize = [this] { ControlViewerResize(); };
}

TDocViewer::~TDocViewer() {
  // The frame and grid are owned by the viewer, not by the page, so they are taken off the page
  // before either goes away.
  DetachFrameAndGrid();
  FControlViewer.SetControl(nullptr);
}

// ---------------------------------------------------------------- page

void TDocViewer::DetachFrameAndGrid() {
  if (TnControl *p = FSelection->Parent()) p->RemoveChild(FSelection.get());
  if (TnControl *p = FPlotGrid->Parent()) p->RemoveChild(FPlotGrid.get());
}

void TDocViewer::SetPage(std::unique_ptr<TnControl> APage) {
  // The frame and grid leave the old page first. They are then attached to the new page, grid
  // before frame.
  DetachFrameAndGrid();
  FPage = std::move(APage);
  if (FPage) {
    FPage->AttachChild(*FPlotGrid);
    FPage->AttachChild(*FSelection);
  }
  FControlViewer.SetControl(FPage.get());
}

// Hands ownership of the page to the caller. The viewer is left with no page and shows nothing.
std::unique_ptr<TnControl> TDocViewer::TakePage() {
  DetachFrameAndGrid();
  FControlViewer.SetControl(nullptr);
  return std::move(FPage);
}

// ---------------------------------------------------------------- switches

void TDocViewer::SetReplacePlaceholders(bool AValue) {
  FReplacePlaceholders = AValue;
  // Every client of the tree updates all its items again, so texts, codes and images resolve their
  // placeholders under the new setting.
  if (DocTree) DocTree->ClientsUpdateItems(nullptr);
}

bool TDocViewer::ShowPlotGrid() const { return FPlotGrid->Visible(); }

void TDocViewer::SetShowPlotGrid(bool AValue) {
  FPlotGrid->SetVisible(AValue);
  FControlViewer.Invalidate();
  if (!AValue) return;
  // Frequency and marks are reset to 10 on each show. Attaching and raising puts the grid on the
  // current page above the item controls.
  FPlotGrid->SetFrequency(10);
  FPlotGrid->SetMarks(10);
  if (FPage) FPage->AttachChild(*FPlotGrid);
  FPlotGrid->BringToFront();
}

// ---------------------------------------------------------------- controls

void TDocViewer::InitControlEvents(TnControl &AControl) {
  // Routes each item control's clicks and presses to the viewer, which selects and focuses the
  // item under them.
  AControl.OnClick = [this](TnControl *ASender) { ControlClick(ASender); };
  AControl.OnMouseDown = [this](TnControl *ASender, Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX,
                                float AY) { ControlMouseDown(ASender, AButton, AShift, AX, AY); };
  AControl.OnMouseUp = [this](TnControl *ASender, Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX,
                              float AY) { ControlMouseUp(ASender, AButton, AShift, AX, AY); };
}

void TDocViewer::UpdateSelection(const TRectF &ANewSelectionRect) {
  TnSelection &s = *FSelection;
  // The bounds are set only when they differ. An empty rect hides the frame, and a visible frame
  // is raised above the items.
  if (!(s.BoundsRect() == ANewSelectionRect)) s.SetBoundsRect(ANewSelectionRect);
  if (FPage && s.Parent() != FPage.get()) FPage->AttachChild(s);
  s.SetVisible(!ANewSelectionRect.IsEmpty());
  if (s.Visible()) s.BringToFront();
  LockFrame();
}

// A selection holding a locked item is neither moved nor resized on the
// page; the frame shows it with grey handles.
void TDocViewer::LockFrame() {
  // With no tree, or no locked item selected, the frame can move and resize. One locked item in
  // the selection disables it.
  const bool enabled = !DocTree || DocTree->SelectedLockedCount() == 0;
  if (FSelection->Enabled == enabled) return;
  FSelection->Enabled = enabled;
  FSelection->Repaint();
}

void TDocViewer::UpdateEffects(TnControl &AControl, const TDocItem &ADocItem) {
  const TEffectSettings s = TEffectSettings::FromMisc(ADocItem.MiscSettings);
  // Kept as child objects of the control, a new one last; they run in the
  // fixed order of the effect chain whatever their order among the children.
  auto Sync = [&](TnEffectKind AKind, bool AEnabled) -> TnEffect * {
    TnEffect *e = AControl.FindEffect(AKind);
    if (!AEnabled) {
      if (e) AControl.FreeChild(e);
      return nullptr;
    }
    if (!e) e = AControl.AddChild(std::make_unique<TnEffect>(AKind));
    e->Enabled = true;
    return e;
  };
  if (TnEffect *e = Sync(TnEffectKind::DropShadow, s.ShadowEnabled)) {
    e->ShadowDirection = s.ShadowDirection;
    e->ShadowDistance = s.ShadowDistance;
    e->ShadowOpacity = s.ShadowOpacity;
    e->ShadowColor = s.ShadowColor;
    e->ShadowSoftness = s.ShadowSoftness;
  }
  Sync(TnEffectKind::Monochrome, s.MonochromeEnabled);
  if (TnEffect *e = Sync(TnEffectKind::Contrast, s.ContrastEnabled)) {
    e->ContrastBrightness = s.ContrastBrightness;
    e->ContrastContrast = s.ContrastContrast;
  }
  if (TnEffect *e = Sync(TnEffectKind::Reflection, s.ReflectionEnabled)) {
    e->ReflectionLength = s.ReflectionLength;
    e->ReflectionOffset = s.ReflectionOffset;
    e->ReflectionOpacity = s.ReflectionOpacity;
  }
  if (TnEffect *e = Sync(TnEffectKind::Bevel, s.BevelEnabled)) {
    e->BevelDirection = s.BevelDirection;
    e->BevelSize = s.BevelSize;
  }
  if (TnEffect *e = Sync(TnEffectKind::GaussianBlur, s.GaussianBlurEnabled))
    e->GaussianBlurAmount = s.GaussianBlurAmount;
}

// ---------------------------------------------------------------- snapshot

QImage TDocViewer::MakeScreenShot() {
  QImage bitmap;
  MakeScreenShot(bitmap);
  return bitmap;
}

void TDocViewer::MakeScreenShot(QImage &ABitmap) {
  // Painted straight into the bitmap at page scale, so the view's zoom
  // plays no part; the frame and the grid are hidden meanwhile.
  if (!FPage) {
    ABitmap = QImage();
    return;
  }
  const bool selectionVisible = FSelection->Visible();
  const bool gridVisible = FPlotGrid->Visible();
  FSelection->SetVisible(false);
  FPlotGrid->SetVisible(false);

  const double pageW = FPage->Width();
  const double pageH = FPage->Height();
  double w = pageW, h = pageH;
  // The longer side is scaled to the limit with the aspect kept: a page of 2L by L against a limit
  // L becomes L by L/2.
  if (w > kMaxBitmapSize || h > kMaxBitmapSize) {
    const double f = kMaxBitmapSize / std::max(w, h);
    w *= f;
    h *= f;
  }
  // Non-finite sizes become 0, and a zero size leaves the bitmap null.
  const int bw = std::isfinite(w) ? int(std::nearbyint(w)) : 0;
  const int bh = std::isfinite(h) ? int(std::nearbyint(h)) : 0;
  // A bitmap of the right kind that nobody else holds is painted over
  // again: a fresh page-sized buffer for every snapshot costs more than the
  // painting of a simple page.
  const bool reuse = ABitmap.width() == bw && ABitmap.height() == bh &&
                     ABitmap.format() == QImage::Format_ARGB32_Premultiplied && ABitmap.isDetached();
  // Released before the new buffer is made, so the old and the new are never held at once.
  if (!reuse) ABitmap = QImage();
  if (bw > 0 && bh > 0) {
    if (!reuse) ABitmap = QImage(bw, bh, QImage::Format_ARGB32_Premultiplied);
    // A failed allocation yields a null image, and nothing is painted.
    if (!ABitmap.isNull()) {
      ABitmap.fill(Qt::transparent);
      QPainter p(&ABitmap);
      p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
      // Maps page units onto the rounded bitmap size, so rounding or the size limit squeezes the
      // page to fit.
      p.scale(bw / pageW, bh / pageH);
      FPage->PaintTo(p, 1);
    }
  }

  // The earlier visibility is put back, even when nothing was painted.
  FSelection->SetVisible(selectionVisible);
  FPlotGrid->SetVisible(gridVisible);
}

// ---------------------------------------------------------------- what the page shows

std::vector<TnControl *> TDocViewer::ShownControls() const {
  std::vector<TnControl *> shown;
  if (!FPage || !FPage->Visible()) return shown;
  // Without recursion: items may nest a thousand levels deep.
  std::vector<TnControl *> open{FPage.get()};
  while (!open.empty()) {
    TnControl *c = open.back();
    open.pop_back();
    shown.push_back(c);
    for (int i = c->ChildCount() - 1; i >= 0; --i)
      if (TnControl *child = c->Child(i)->AsControl(); child && child->Visible()) open.push_back(child);
  }
  return shown;
}

QStringList TDocViewer::UnreadableImages() const {
  QStringList files;
  // Only files that still exist are listed. A file that vanished after it failed to decode is left
  // out.
  for (TnControl *c : ShownControls())
    if (const auto *image = dynamic_cast<const TDocImage *>(c);
        image && image->Undecodable() && QFileInfo::exists(image->FileName))
      files << image->FileName;
  return files;
}

QStringList TDocViewer::TextsCut() const {
  QStringList captions;
  // The fit is worked out or read from each text's cache. A text reaching past the page's edge
  // counts as cut.
  for (TnControl *c : ShownControls())
    if (auto *text = dynamic_cast<TDocText *>(c); text && text->DocItem && !text->TextFits())
      captions << text->DocItem->Caption;
  return captions;
}

std::vector<TDocViewer::TPictureLoad> TDocViewer::PictureLoadsFor(const TnStringList &APlaceholders) const {
  std::vector<TPictureLoad> loads;
  // Without placeholder replacement, every image shows its fixed name, so nothing is to be loaded.
  if (!FReplacePlaceholders) return loads;
  for (TnControl *c : ShownControls()) {
    const auto *image = dynamic_cast<const TDocImage *>(c);
    if (!image || !image->DocItem) continue;
    const QString &pattern = image->DocItem->Filename;
    const QString file = TDocPlaceholders::Replace(APlaceholders, pattern);
    // Pictures kept in the document, and the ones shown, need no reading.
    if (file == pattern || file == image->FileName || file.isEmpty()) continue;
    // QImageReader reads only the file's header to learn the full size, without decoding the
    // picture.
    const QSize full = QImageReader(file).size();
    if (!full.isValid() || full.isEmpty()) continue;
    loads.push_back({file, image->LoadFactorFor(full)});
  }
  return loads;
}

// ---------------------------------------------------------------- mouse hooks

void TDocViewer::ControlMouseDown(TnControl *AControl, Qt::MouseButton /*AButton*/, Qt::KeyboardModifiers AShift,
                                  float /*AX*/, float /*AY*/) {
  // Presses are ignored while mouse events are disabled, without a tree, or on a control no longer
  // linked to an item.
  if (DisableMouseEvents || !DocTree) return;
  TDocItemLink *link = DocItemLinkOf(AControl);
  if (!link || !link->DocItem || !link->TagObject) return;
  TDocItem *item = link->DocItem;
  // Shift toggles the item in the selection. A plain press selects it alone. Either way the item
  // gets the focus, and all clients refresh.
  if (AShift.testFlag(Qt::ShiftModifier)) {
    item->SetIsSelected(!item->IsSelected());
  } else {
    DocTree->DeSelectAll(false);
    if (!item->IsSelected()) item->SetIsSelected(true);
  }
  if (DocTree->FocusedItem() != link->TagObject) DocTree->SetFocusedItem(link->TagObject);
  DocTree->ClientsUpdateItems(nullptr);
  DocTree->ClientsUpdateSelection(nullptr);
}

void TDocViewer::SelectionMouseDown(TnControl * /*ASender*/, Qt::MouseButton /*AButton*/,
                                    Qt::KeyboardModifiers /*AShift*/, float /*AX*/, float /*AY*/) {
  if (DisableMouseEvents) return;
  // Two copies are kept: the old bounds advance with each tracked step, and the press bounds
  // decide on mouse up whether anything moved.
  FSelectionOldBounds = FSelection->BoundsRect();
  FSelectionMouseDownBounds = FSelectionOldBounds;
}

void TDocViewer::SelectionTrack(TnControl * /*ASender*/) {
  if (DisableMouseEvents || FSelectionTrackActive || !DocTree) return;
  // A nested track while the items are adjusted is dropped. The rollback clears the flag on every
  // exit.
  const QScopedValueRollback tracking(FSelectionTrackActive, true);
  FSelectionNewBounds = FSelection->BoundsRect();
  // Only the step since the last track is applied to the selected, unlocked items. For a frame
  // moved from x 10 to 14 and then to 17, the items go 10 to 14, then 14 to 17.
  DocTree->AdjustToNewBounds(FSelectionOldBounds, FSelectionNewBounds,
                             {TEnumOption::SelectedOnly, TEnumOption::SkipLocked}, true);
  FSelectionOldBounds = FSelectionNewBounds;
  if (OnSelectionTrack) OnSelectionTrack();
}

void TDocViewer::SelectionMouseUp(TnControl * /*ASender*/, Qt::MouseButton /*AButton*/,
                                  Qt::KeyboardModifiers /*AShift*/, float /*AX*/, float /*AY*/) {
  if (DisableMouseEvents || !DocTree) return;
  // A click without a drag leaves the bounds unchanged and adds no undo snapshot.
  if (!(FSelection->BoundsRect() == FSelectionMouseDownBounds)) DocTree->AddUndoSnapshot();
}

void TDocViewer::ControlViewerResize() {
  const float z = FControlViewer.ControlScale();
  // A zero or negative scale is skipped, since SizeFrameForScale divides by it.
  if (z > 0) SizeFrameForScale(z);
}

void TDocViewer::SizeFrameForScale(float z) {
  // The frame keeps its size on screen at every zoom.
  TnSelection &s = *FSelection;
  // Sizes are in page units, divided by the zoom. At zoom 2, a grip of 3.5 units still shows as 7
  // pixels.
  s.SetGripSize(7 / z);
  s.SetButtonSize(20 / z);
  auto Thick = [](TDocStrokeBrush AStroke, float AThickness) {
    AStroke.Thickness = AThickness;
    return AStroke;
  };
  s.SetStroke(Thick(s.Stroke(), 2 / z));
  s.SetHandleStroke(Thick(s.HandleStroke(), 3 / z));
  s.SetButtonStroke(Thick(s.ButtonStroke(), 3 / z));
}
