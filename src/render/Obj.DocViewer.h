#pragma once
// The document viewer: holds the page control with its item controls, the
// zoom host, the selection frame and the grid; counts missing pictures,
// switches placeholder replacement, applies effects to item controls, turns
// mouse events on controls into selection changes and takes page snapshots.
// It needs no window: a view attaches to it, and snapshots paint headless.

#include "Fmx.nPlotGrid.h"
#include "Fmx.nSelection.h"
#include "Obj.DocTree.h"
#include "Obj.nControl.h"
#include "ToolObj.nTextFiller.h"

#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDocViewer {
public:
  TDocViewer();
  TDocViewer(const TDocViewer &) = delete;
  TDocViewer &operator=(const TDocViewer &) = delete;
  ~TDocViewer();

  // Snapshots larger than this on either side are scaled down to fit.
  static constexpr int kMaxBitmapSize = 16384;

  TnControlViewer &ControlViewer() { return FControlViewer; }
  TnSelection &Selection() { return *FSelection; }
  TnPlotGrid &PlotGrid() { return *FPlotGrid; }

  // The page control, owned by the viewer. Setting it moves the grid and the
  // frame onto it and shows it in the zoom host; the previous page goes.
  TnControl *Page() const { return FPage.get(); }
  void SetPage(std::unique_ptr<TnControl> APage);
  // Takes the page out of the viewer (to be set again).
  std::unique_ptr<TnControl> TakePage();
  // Takes the frame and the grid off the page.
  void DetachFrameAndGrid();

  TDocTree *DocTree = nullptr;
  bool DisableMouseEvents = false;
  // Item controls keep their painted pictures (text, codes, photos, effect
  // results) between paints of a view and sit on whole device pixels there
  // (the designer); snapshots stay exact. Read when a control is made.
  bool CachePictures = false;
  // Image look-ups whose file did not exist (or did not decode) since the
  // caller last reset it.
  qint32 MissingImageCount = 0;
  std::function<void()> OnSelectionTrack;

  bool ReplacePlaceholders() const { return FReplacePlaceholders; }
  // Re-reads every item when a document is attached.
  void SetReplacePlaceholders(bool AValue);

  bool ShowPlotGrid() const;
  void SetShowPlotGrid(bool AValue);

  // The filler text items paint through; none paints no text.
  TnTextFiller *TextFiller() const { return FTextFiller.get(); }
  void SetTextFiller(std::unique_ptr<TnTextFiller> AFiller) { FTextFiller = std::move(AFiller); }

  void InitControlEvents(TnControl &AControl);
  // Places and shows the frame; a selection holding a locked item gets a
  // disabled frame, which neither moves nor resizes.
  void UpdateSelection(const TRectF &ANewSelectionRect);
  void UpdateEffects(TnControl &AControl, const TDocItem &ADocItem);
  // The page at its pixel size (rounded), premultiplied ARGB, transparent
  // where nothing covers it, without frame and grid, whatever the zoom.
  // ABitmap's buffer is painted over when it fits and is not shared.
  void MakeScreenShot(QImage &ABitmap);
  QImage MakeScreenShot();

  // The files of shown image items that exist but do not read as pictures,
  // as the last update of the items found them.
  QStringList UnreadableImages() const;
  // The captions of shown text items whose text does not show whole.
  QStringList TextsCut() const;

  // A picture file and the factor its image item would decode it at.
  struct TPictureLoad {
    QString FileName;
    double Factor = 1;
  };
  // The picture files the shown image items would read if APlaceholders
  // replaced the document's (another output image of the same template),
  // other than those they show now.
  std::vector<TPictureLoad> PictureLoadsFor(const TnStringList &APlaceholders) const;

  // --- mouse hooks, called through the controls by the view ---
  void ControlMouseDown(TnControl *AControl, Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX, float AY);
  void ControlMouseUp(TnControl *, Qt::MouseButton, Qt::KeyboardModifiers, float, float) {}
  void ControlClick(TnControl *) {}
  void SelectionMouseDown(TnControl *ASender, Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX,
                          float AY);
  void SelectionTrack(TnControl *ASender);
  void SelectionMouseUp(TnControl *ASender, Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX, float AY);
  // The zoom changed: the frame keeps its size on screen.
  void ControlViewerResize();
  void SizeFrameForScale(float z);

  const TRectF &SelectionMouseDownBounds() const { return FSelectionMouseDownBounds; }
  const TRectF &SelectionOldBounds() const { return FSelectionOldBounds; }
  const TRectF &SelectionNewBounds() const { return FSelectionNewBounds; }

private:
  void LockFrame();
  // Every control of the page that is shown, its own and its parents'
  // visibility considered.
  std::vector<TnControl *> ShownControls() const;

  TnControlViewer FControlViewer;
  // Declared before the page so that they outlive it; the page only borrows them.
  std::unique_ptr<TnSelection> FSelection;
  std::unique_ptr<TnPlotGrid> FPlotGrid;
  std::unique_ptr<TnControl> FPage;
  std::unique_ptr<TnTextFiller> FTextFiller;
  bool FReplacePlaceholders = true;
  bool FSelectionTrackActive = false;
  TRectF FSelectionMouseDownBounds;
  TRectF FSelectionOldBounds;
  TRectF FSelectionNewBounds;
};
