// The designer window.

#include "Form.DocEdit.h"

#include "Fmx.nControlViewer.h"
#include "Form.DocPage.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFMXTools.h"
#include "ToolObj.nSystemClipboard.h"
#include "ToolObj.nWidgetKit.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The toolbar's fixed height per mode, chosen in ApplyModeLayout: the full tool tabs, the zoom row
// alone, or 0 when hidden.
constexpr int kToolbarHeightFull = 80;
constexpr int kToolbarHeightZoom = 40;
constexpr int kPanelLayersWidth = 200;
constexpr int kPanelPropertiesWidth = 300;
// RefreshEnabled is polled at this interval by FRefreshTimer.
constexpr int kRefreshIntervalMs = 500;
// BestFit runs from a single-shot timer after this delay rather than at once, so it happens after
// the current call has returned to the event loop.
constexpr int kFitDelayMs = 10;
// A new item lands this share of the page's shorter side away from one
// already at its place, trying this many places.
constexpr float kNewItemStep = 0.05f;
// With kNewItemStep at 0.05, a 200 x 100 page gives steps of 5, and the furthest try is 19 steps,
// 95 units, from the centre in each direction.
constexpr int kNewItemSteps = 20;

// Keeps load messages of a probe load away from the user; the caller
// reports the error itself.
class TSilentSink final : public TnMessageSink {
public:
  // Every message is dropped; LoadDocument reads the probe's LoadError instead.
  void ShowMessage(TMsgKind, const QString &) override {}
};

} // namespace

TFormDocEdit::TFormDocEdit(QWidget *AParent)
    : QWidget(AParent), FDlg(std::make_unique<TnDlg>(AParent)), FOwnClipboard(std::make_unique<TnSystemClipboard>()) {
  FClipboard = FOwnClipboard.get();
  FMessageSink = std::make_unique<TnDlgMessageSink>(*FDlg);
  setObjectName(QStringLiteral("LayoutDocEdit"));
  setAccessibleName(QStringLiteral("Template designer"));
  // FView is made before BuildLayout, which places it in the middle row, and CreateActions runs
  // before BuildLayout because the toolbar rows read the action fields it fills.
  FView = new TnControlViewerWidget(FDocViewer.ControlViewer(), this);
  // Keys the view does not use itself come here; OnViewKey turns the arrow keys into Nudge calls.
  FView->OnKey = [this](QKeyEvent *AEvent) { return OnViewKey(AEvent); };
  FClientDocViewer.SetDocViewer(&FDocViewer);
  // Moving an item repaints the page; unchanged photos are not scaled and
  // unchanged shadows not made again.
  FDocViewer.CachePictures = true;
  // Hovering a handle repaints only around the frame.
  FDocViewer.Selection().OnRepaint = [this](const QRectF &ARect) {
    // The changed area arrives in control coordinates; its two corners are mapped to the viewport,
    // and the result is grown by 2 pixels on each side before it is repainted.
    const QRectF r(FView->ControlToViewport(ARect.topLeft()), FView->ControlToViewport(ARect.bottomRight()));
    FView->viewport()->update(r.toAlignedRect().adjusted(-2, -2, 2, 2));
  };
  CreateActions();
  BuildLayout();
  // The item tree and the property panel go into the panels' layouts, which BuildLayout creates,
  // so they come after it.
  FFormTreeView = new TFormDocTreeView(FPanelLayers);
  FPanelLayers->layout()->addWidget(FFormTreeView);
  FClientTreeView.SetSkipRoot(true);
  FClientTreeView.SetTreeView(FFormTreeView->TreeViewDoc());
  // Edits made in the item tree update the actions' enabled state at once rather than on the next
  // timer tick.
  FClientTreeView.OnEdited = [this] { RefreshEnabled(); };
  FFormDocProp = new TFormDocProp(FPanelProperties);
  FPanelProperties->layout()->addWidget(FFormDocProp);
  FClientProp.SetFormDocProp(FFormDocProp);
  FFileDialog.InitFileDialogs(QStringLiteral("Open layout"), QStringLiteral("Save layout"), QStringLiteral("ZLayout"),
                              QStringLiteral("Layout file"), QStringLiteral(".ZLayout"));
  FFileDialog.InitStyle(*FDlg);
  // Polling also catches changes that reach the document without passing through this form's
  // commands, such as edits made on the page or in the property panel.
  FRefreshTimer = new QTimer(this);
  FRefreshTimer->setInterval(kRefreshIntervalMs);
  QObject::connect(FRefreshTimer, &QTimer::timeout, this, [this] { RefreshEnabled(); });
  FRefreshTimer->start();
  // SetMode returns at once when FMode already equals the mode asked for.
  SetMode(TDocEditMode::Full);
}

TFormDocEdit::~TFormDocEdit() {
  // The document tree can outlive the form, so its pointers to the three clients are removed, and
  // the message sink is cleared only if it is still this form's.
  if (FDocTree) {
    std::erase(FDocTree->DocClients, &FClientTreeView);
    std::erase(FDocTree->DocClients, &FClientDocViewer);
    std::erase(FDocTree->DocClients, &FClientProp);
    if (FDocTree->MessageSink() == FMessageSink.get()) FDocTree->SetMessageSink(nullptr);
  }
  // The page view and the panels use the viewer and the clients, which are
  // members and so go before the widget's children would: the children go first.
  FDocViewer.Selection().OnRepaint = nullptr;
  qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

// ---------------------------------------------------------------- actions and layout

QAction *TFormDocEdit::MakeAction(const char *AName, const QString &ACaption, const QString &AHint,
                                  const QKeySequence &AShortcut) {
  return TnFMXTools::MakeAction(this, AName, ACaption, AHint, AShortcut);
}

// One action of the toolbar: its field, name, caption, hint, key and command.
struct TFormDocEdit::TActionEntry {
  // A pointer to the QAction field this entry fills; CreateActions stores the new action through
  // it.
  QAction *TFormDocEdit::*Field;
  const char *Name;
  const char *Caption;
  const char *Hint;
  QKeySequence Shortcut;
  // The command run on the form when the action triggers.
  std::function<void(TFormDocEdit &)> Run;
  // Checkable entries are the view toggles whose checked state mirrors a setting.
  bool Checkable = false;
};

namespace {

// Each returns a command bound to one item kind or one alignment, so the tables below can hold
// many alike entries.
auto AddCommand(TDocItemKind AKind) {
  return [AKind](TFormDocEdit &F) { F.InsertItem(AKind); };
}
auto AlignCommand(TEnumAlignMode AMode) {
  return [AMode](TFormDocEdit &F) { F.Align(AMode); };
}

} // namespace

std::vector<TFormDocEdit::TActionEntry> TFormDocEdit::DocumentActions() {
  using K = QKeySequence;
  using F = TFormDocEdit;
  // Entries without a shortcut pass an empty key sequence.
  return {
      {&F::FActionNew, "ActionNew", "New", "Start new empty document...", K::New, &F::NewDocument},
      {&F::FActionOpen, "ActionOpen", "Open", "Open document...", K::Open, &F::OpenDocument},
      {&F::FActionOpenRecent,
       "ActionOpenRecent",
       "Recent",
       "Select document to open from recently list...",
       {},
       &F::OpenRecentDocument},
      {&F::FActionSaveAs, "ActionSaveAs", "Save As", "Save document under a new filename...", K::SaveAs,
       &F::SaveDocumentAs},
      {&F::FActionSave, "ActionSave", "Save", "Save document", K::Save, &F::SaveDocument},
      {&F::FActionProperties,
       "ActionDocumentProperties",
       "Page",
       "Edit document properties",
       {},
       &F::EditDocumentProperties},
      {&F::FActionSaveImage, "ActionSaveImage", "Save image", "Save image of document...", {}, &F::SaveImage},
  };
}

std::vector<TFormDocEdit::TActionEntry> TFormDocEdit::LayerActions() {
  using K = QKeySequence;
  using F = TFormDocEdit;
  return {
      {&F::FActionCut, "ActionCut", "Cut", "Cut selected layers to clipboard", K::Cut, &F::Cut},
      {&F::FActionCopy, "ActionCopy", "Copy", "Copy selected layers to clipboard", K::Copy, &F::Copy},
      {&F::FActionPaste, "ActionPaste", "Paste", "Paste layers from clipboard", K::Paste, &F::Paste},
      {&F::FActionAddText, "ActionAddText", "Text", "Add a text rectangle", {}, AddCommand(TDocItemKind::Text)},
      {&F::FActionAddRectangle,
       "ActionAddRectangle",
       "Rectangle",
       "Add a rectangle",
       {},
       AddCommand(TDocItemKind::Rectangle)},
      {&F::FActionAddEllipse, "ActionAddEllipse", "Ellipse", "Add an ellipse", {}, AddCommand(TDocItemKind::Ellipse)},
      {&F::FActionAddImage, "ActionAddImage", "Image", "Add an image", {}, AddCommand(TDocItemKind::Image)},
      {&F::FActionAddCode, "ActionAddCode", "Barcode", "Add a barode or qr code", {}, AddCommand(TDocItemKind::Code)},
      {&F::FActionDelete, "ActionDelete", "Delete", "Delete selected layer(s)", K::Delete, &F::DeleteSelected},
  };
}

std::vector<TFormDocEdit::TActionEntry> TFormDocEdit::AlignActions() {
  using K = QKeySequence;
  using F = TFormDocEdit;
  return {
      {&F::FActionAlignLeft,
       "ActionAlignLeft",
       "Left",
       "Align selected layers to left",
       {},
       AlignCommand(TEnumAlignMode::Left)},
      {&F::FActionAlignHCenter,
       "ActionAlignHCenter",
       "Centre",
       "Align selected layers horizontal centered",
       {},
       AlignCommand(TEnumAlignMode::HCenter)},
      {&F::FActionAlignRight,
       "ActionAlignRight",
       "Right",
       "Align selected layers to right",
       {},
       AlignCommand(TEnumAlignMode::Right)},
      {&F::FActionAlignTop,
       "ActionAlignTop",
       "Top",
       "Align selected layers to top",
       {},
       AlignCommand(TEnumAlignMode::Top)},
      {&F::FActionAlignVCenter,
       "ActionAlignVCenter",
       "Middle",
       "Align selected layers vertical centered",
       {},
       AlignCommand(TEnumAlignMode::VCenter)},
      {&F::FActionAlignBottom,
       "ActionAlignBottom",
       "Bottom",
       "Align selected layers to bottom",
       {},
       AlignCommand(TEnumAlignMode::Bottom)},
      {&F::FActionToFront, "ActionToFront", "To front", "Move selected layers to front",
       K(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketRight), &F::ToFront},
      {&F::FActionToBack, "ActionToBack", "To back", "Move selected layers to back",
       K(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketLeft), &F::ToBack},
      {&F::FActionForward, "ActionForward", "Forward", "Bring selected layers one step forward",
       K(Qt::CTRL | Qt::Key_BracketRight), [](F &AForm) { AForm.StepSelected(true); }},
      {&F::FActionBackward, "ActionBackward", "Backward", "Send selected layers one step backward",
       K(Qt::CTRL | Qt::Key_BracketLeft), [](F &AForm) { AForm.StepSelected(false); }},
      {&F::FActionSelectAll, "ActionSelectAll", "Select all", "Select all layers", K::SelectAll, &F::SelectAll},
  };
}

std::vector<TFormDocEdit::TActionEntry> TFormDocEdit::ViewActions() {
  using K = QKeySequence;
  using F = TFormDocEdit;
  return {
      {&F::FActionUndo, "ActionUndo", "Undo", "Undo last operation", K::Undo, &F::Undo},
      {&F::FActionRedo, "ActionRedo", "Redo", "Redo last operation", K::Redo, &F::Redo},
      {&F::FActionZoomFit, "ActionZoomFit", "Fit", "View complete document", K(Qt::CTRL | Qt::Key_0), &F::ZoomFit},
      {&F::FActionZoomIn, "ActionZoomIn", "Zoom in", "Enlarge view", K::ZoomIn, &F::ZoomIn},
      {&F::FActionZoomOut, "ActionZoomOut", "Zoom out", "Reduce view", K::ZoomOut, &F::ZoomOut},
      {&F::FActionViewLayers,
       "ActionViewLayers",
       "Layers",
       "Show/hide layer list",
       {},
       [](F &AForm) { AForm.SetShowLayers(!AForm.FShowLayers); },
       true},
      {&F::FActionViewProperties,
       "ActionViewProperties",
       "Properties",
       "Show/hide layer property editor",
       {},
       [](F &AForm) { AForm.SetShowProperties(!AForm.FShowProperties); },
       true},
      {&F::FActionViewPlaceholders,
       "ActionViewPlaceholders",
       "Placeholders",
       "Show/hide placeholders",
       {},
       [](F &AForm) { AForm.SetReplacePlaceHolders(!AForm.ReplacePlaceHolders()); },
       true},
      {&F::FActionViewGrid,
       "ActionViewGrid",
       "Grid",
       "Show/hide grid",
       {},
       [](F &AForm) { AForm.SetShowPlotGrid(!AForm.ShowPlotGrid()); },
       true},
      {&F::FActionPageBounds,
       "ActionPageBounds",
       "Page bounds",
       "Limit moving layers to page bounds",
       {},
       [](F &AForm) { AForm.FDocViewer.Selection().ParentBounds = AForm.FActionPageBounds->isChecked(); },
       true},
  };
}

void TFormDocEdit::CreateActions() {
  // The four tables are built afresh and dropped after the loop; each connection holds its own
  // copy of the entry's Run, so nothing points into them later.
  for (auto part : {&TFormDocEdit::DocumentActions, &TFormDocEdit::LayerActions, &TFormDocEdit::AlignActions,
                    &TFormDocEdit::ViewActions})
    for (const TActionEntry &e : part()) {
      QAction *a = MakeAction(e.Name, QLatin1String(e.Caption), QLatin1String(e.Hint), e.Shortcut);
      a->setCheckable(e.Checkable);
      // Fills the form's action field named by the entry.
      this->*(e.Field) = a;
      QObject::connect(a, &QAction::triggered, this, [this, run = e.Run] { run(*this); });
    }
}

QWidget *TFormDocEdit::MakeRow(QWidget *AParent, const QList<QAction *> &AActions, const char *AName) {
  QWidget *row = TnFMXTools::MakeToolRow(AParent, AActions, AName);
  for (QAction *a : AActions) {
    QToolButton *b = TnFMXTools::ButtonOf(row, a);
    // Holding a zoom button keeps zooming.
    if (a == FActionZoomIn || a == FActionZoomOut) b->setAutoRepeat(true);
    // The file buttons are gathered so ApplyModeLayout can hide them in every mode but Full. The
    // zoom actions appear in both the view row and the zoom row, and so get a button in each.
    if (a == FActionNew || a == FActionOpen || a == FActionSaveAs || a == FActionSave) FFileButtons.append(b);
    // The recent-files list is reached through its action only.
    if (a == FActionOpenRecent) b->setVisible(false);
    // The tool tabs are tall enough for the caption under the icon.
    if (AParent == FTabs && !a->icon().isNull()) b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  }
  return row;
}

void TFormDocEdit::BuildLayout() {
  // The toolbar row gives the tool tabs 3 shares, the view row 2 and the zoom row 1;
  // ApplyModeLayout shows either the tabs with the view row or the zoom row alone.
  auto *outer = TnWidgetKit::Column(this, 0);

  FToolbar = TnWidgetKit::Section(this, "Toolbar");
  auto *bar = TnWidgetKit::Row(FToolbar, 4);
  FTabs = new QTabWidget(FToolbar);
  FTabs->setObjectName(QStringLiteral("TabsToolbar"));
  FTabs->setAccessibleName(QStringLiteral("Designer tools"));
  FTabs->addTab(MakeRow(FTabs,
                        {FActionNew, FActionOpen, FActionOpenRecent, FActionSaveAs, FActionSave, FActionProperties,
                         FActionSaveImage},
                        "RowDocument"),
                QStringLiteral("Document"));
  FTabs->addTab(MakeRow(FTabs,
                        {FActionCut, FActionCopy, FActionPaste, FActionAddText, FActionAddRectangle, FActionAddEllipse,
                         FActionAddImage, FActionAddCode, FActionDelete},
                        "RowLayer"),
                QStringLiteral("Layer"));
  FTabs->addTab(MakeRow(FTabs,
                        {FActionAlignLeft, FActionAlignHCenter, FActionAlignRight, FActionAlignTop, FActionAlignVCenter,
                         FActionAlignBottom, FActionToFront, FActionForward, FActionBackward, FActionToBack},
                        "RowAlign"),
                QStringLiteral("Align"));
  bar->addWidget(FTabs, 3);
  FViewRow = MakeRow(FToolbar,
                     {FActionUndo, FActionRedo, FActionZoomFit, FActionZoomIn, FActionZoomOut, FActionViewLayers,
                      FActionViewProperties, FActionViewPlaceholders, FActionViewGrid, FActionPageBounds},
                     "RowView");
  bar->addWidget(FViewRow, 2, Qt::AlignBottom);
  FZoomRow = MakeRow(FToolbar, {FActionZoomFit, FActionZoomIn, FActionZoomOut, FActionViewPlaceholders}, "RowZoom");
  bar->addWidget(FZoomRow, 1);
  outer->addWidget(FToolbar);

  // A layout without a parent, added to the outer column below; the page view takes all spare
  // width between the two fixed-width panels.
  auto *middle = TnWidgetKit::Row(nullptr, 0);
  // The item tree and the property panel fill these two areas, each under its heading.
  auto panel = [this](const char *AName, const QString &ACaption, int AWidth) {
    QWidget *p = TnWidgetKit::Section(this, AName);
    p->setAccessibleName(ACaption);
    p->setFixedWidth(AWidth);
    auto *heading = new QLabel(ACaption, p);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    (new QVBoxLayout(p))->addWidget(heading);
    return p;
  };
  FPanelLayers = panel("PanelLayers", QStringLiteral("Layers"), kPanelLayersWidth);
  FPanelProperties = panel("PanelProperties", QStringLiteral("Properties"), kPanelPropertiesWidth);
  middle->addWidget(FPanelLayers);
  middle->addWidget(FView, 1);
  middle->addWidget(FPanelProperties);
  outer->addLayout(middle, 1);
  FLabelTextFit = TnWidgetKit::StatusLine(this, "LabelTextFit");
  FLabelTextFit->setStyleSheet(QStringLiteral("color: #CB525D"));
  // Hidden until UpdateTextFit finds text that does not fit.
  FLabelTextFit->hide();
  outer->addWidget(FLabelTextFit);
}

// ---------------------------------------------------------------- mode and style

bool TFormDocEdit::CanEdit() const {
  // The preview mode and any mode not listed here only show the page.
  switch (FMode) {
  case TDocEditMode::Full:
  case TDocEditMode::FullNoFileMenu:
  case TDocEditMode::SimpleWithMoveAndResize:
  case TDocEditMode::SimpleWithProperties: return true;
  default: return false;
  }
}

bool TFormDocEdit::HasFileCommands() const { return FMode == TDocEditMode::Full; }

void TFormDocEdit::SetMode(TDocEditMode AMode) {
  // Returns on the same mode, so the first tab, the hidden grid and the fit are reset only on a
  // real change; the layout goes first so the fit measures the view at its new size.
  if (AMode == FMode) return;
  FMode = AMode;
  ApplyModeLayout();
  FTabs->setCurrentIndex(0);
  SetShowPlotGrid(false);
  BestFit();
}

void TFormDocEdit::ApplyModeLayout() {
  // Worked for SimpleWithProperties: full is false and zoomRow true, so the toolbar is 40 high
  // with only the zoom row, the property panel shows without the image browse button, the layer
  // panel is hidden, and CanEdit is true, so presses reach the page's controls. In
  // PreviewWithZoom, CanEdit is false: the page ignores the mouse and a press anywhere pans.
  const bool full = FMode == TDocEditMode::Full || FMode == TDocEditMode::FullNoFileMenu;
  const bool zoomRow = FMode == TDocEditMode::PreviewWithZoom || FMode == TDocEditMode::SimpleWithMoveAndResize ||
                       FMode == TDocEditMode::SimpleWithProperties;
  FToolbar->setVisible(full || zoomRow);
  FToolbar->setFixedHeight(full ? kToolbarHeightFull : zoomRow ? kToolbarHeightZoom : 0);
  FTabs->setVisible(full);
  FViewRow->setVisible(full);
  FZoomRow->setVisible(zoomRow);
  for (QToolButton *b : FFileButtons) b->setVisible(HasFileCommands());
  for (QAction *a : {FActionNew, FActionOpen, FActionOpenRecent, FActionSave, FActionSaveAs})
    a->setVisible(HasFileCommands());
  // Editing keys and buttons only where the page may be edited.
  for (QAction *a : actions()) {
    const bool viewOnly = a == FActionZoomFit || a == FActionZoomIn || a == FActionZoomOut ||
                          a == FActionViewPlaceholders || a == FActionSaveImage;
    if (!viewOnly && a != FActionNew && a != FActionOpen && a != FActionOpenRecent && a != FActionSave &&
        a != FActionSaveAs)
      a->setVisible(full || (CanEdit() && a == FActionSelectAll));
  }
  // A mode change overrides what the user chose with the Layers and Properties toggles.
  FShowLayers = full;
  FShowProperties = full || FMode == TDocEditMode::SimpleWithProperties;
  FPanelLayers->setVisible(FShowLayers);
  FPanelProperties->setVisible(FShowProperties);
  FFormDocProp->SetShowImageFileBrowse(FMode != TDocEditMode::SimpleWithProperties);
  FActionViewLayers->setChecked(FShowLayers);
  FActionViewProperties->setChecked(FShowProperties);
  FDocViewer.DisableMouseEvents = !CanEdit();
  FView->MouseToControls = CanEdit();
  RefreshEnabled();
}

void TFormDocEdit::Init(const TnDlg &AStyleDlg, bool AIsDarkMode) {
  FDark = AIsDarkMode;
  FDlg->AssignStyle(AStyleDlg);
  FDlg->SetAnswerProvider(AStyleDlg.AnswerProvider());
  FFileDialog.InitStyle(*FDlg);
  FFormTreeView->Init(AIsDarkMode);
  FFormDocProp->Init(*FDlg, AIsDarkMode);
  // The page view's background for the dark and the light look.
  FView->SetBackground(QColor::fromRgba(AIsDarkMode ? 0xFF404040u : 0xFF808080u));
}

void TFormDocEdit::BestFit() {
  // The fit is deferred by kFitDelayMs and may enlarge a page that already fits.
  QTimer::singleShot(kFitDelayMs, this, [this] { FView->BestFit(true); });
}

void TFormDocEdit::MakeScreenShot(QImage &ABitmap) { FDocViewer.MakeScreenShot(ABitmap); }

void TFormDocEdit::SetShowLayers(bool AValue) {
  FShowLayers = AValue;
  FPanelLayers->setVisible(AValue);
  FActionViewLayers->setChecked(AValue);
}

void TFormDocEdit::SetShowProperties(bool AValue) {
  FShowProperties = AValue;
  FPanelProperties->setVisible(AValue);
  FActionViewProperties->setChecked(AValue);
}

bool TFormDocEdit::ShowPlotGrid() const { return const_cast<TDocViewer &>(FDocViewer).ShowPlotGrid(); }

void TFormDocEdit::SetShowPlotGrid(bool AValue) {
  FDocViewer.SetShowPlotGrid(AValue);
  FActionViewGrid->setChecked(AValue);
}

bool TFormDocEdit::ReplacePlaceHolders() const { return FDocViewer.ReplacePlaceholders(); }

void TFormDocEdit::SetReplacePlaceHolders(bool AValue) {
  FDocViewer.SetReplacePlaceholders(AValue);
  FActionViewPlaceholders->setChecked(AValue);
}

// Passing null returns to the form's own clipboard.
void TFormDocEdit::SetClipboard(TnClipboard *AClipboard) { FClipboard = AClipboard ? AClipboard : FOwnClipboard.get(); }

// ---------------------------------------------------------------- document

void TFormDocEdit::SetDocTree(TDocTree *ADocTree) {
  // Same detaching as in the destructor, so the previous tree keeps no pointers to this form's
  // clients.
  if (FDocTree) {
    std::erase(FDocTree->DocClients, &FClientTreeView);
    std::erase(FDocTree->DocClients, &FClientDocViewer);
    std::erase(FDocTree->DocClients, &FClientProp);
    if (FDocTree->MessageSink() == FMessageSink.get()) FDocTree->SetMessageSink(nullptr);
  }
  FDocTree = ADocTree;
  FDocViewer.DocTree = ADocTree;
  FClientDocViewer.DocTree = ADocTree;
  FClientTreeView.DocTree = ADocTree;
  FFormTreeView->DocTree = ADocTree;
  FClientProp.DocTree = ADocTree;
  FClientProp.SetFormDocProp(FFormDocProp);
  // With no tree every part now points at null and nothing is registered.
  if (!ADocTree) return;
  ADocTree->SetMessageSink(FMessageSink.get());
  // The order every host relies on: item tree, viewer, property panel.
  ADocTree->DocClients.clear();
  ADocTree->DocClients.push_back(&FClientTreeView);
  ADocTree->DocClients.push_back(&FClientDocViewer);
  ADocTree->DocClients.push_back(&FClientProp);
  // The tree handed in is reset to one empty page, so whatever document it held is dropped.
  ADocTree->ClearWithNewPage();
  FFileDialog.ClearFilename();
  RefreshEnabled();
  BestFit();
}

void TFormDocEdit::RefreshEnabled() {
  const bool doc = FDocTree != nullptr;
  // Modified means the tree has something to undo; RunFileStep and RunPageDialog reset the undo
  // history so that a loaded, saved or new document counts as unmodified.
  FFileDialog.SetIsModified(doc && FDocTree->CanUndo());
  FFileDialog.UpdateGUI();
  // Save needs both unsaved changes and a file name; without a name only Save As can write.
  FActionSave->setEnabled(FFileDialog.IsModified() && !FFileDialog.SaveFilename().isEmpty());
  FActionDelete->setEnabled(doc && FDocTree->SelectedCount() > 0);
  FActionForward->setEnabled(doc && CanEdit() && FDocTree->CanStepSelected(true));
  FActionBackward->setEnabled(doc && CanEdit() && FDocTree->CanStepSelected(false));
  FActionUndo->setEnabled(doc && FDocTree->CanUndo());
  FActionRedo->setEnabled(doc && FDocTree->CanRedo());
  UpdateViewText();
  UpdateTextFit();
}

void TFormDocEdit::UpdateTextFit() {
  // The preview screens say it in their own status line.
  const bool full = FMode == TDocEditMode::Full || FMode == TDocEditMode::FullNoFileMenu;
  // Worked: with cut texts "Title" and "Price" the line reads "Text does not fit: Title, Price";
  // outside the full modes or with no tree the list is empty and the line is hidden.
  const QStringList cut = FDocTree && full ? FDocViewer.TextsCut() : QStringList();
  TnWidgetKit::SetStatus(FLabelTextFit,
                         cut.isEmpty() ? QString() : QStringLiteral("Text does not fit: ") + cut.join(u", "));
  FLabelTextFit->setVisible(!cut.isEmpty());
}

void TFormDocEdit::UpdateViewText() {
  // Where the selection is, for those who cannot see the page.
  QString text = QStringLiteral("Zoom %1 %").arg(qRound(FView->ControlScale() * 100));
  if (FDocTree && FDocTree->SelectedCount() > 0) {
    const TRectF r = FDocTree->CalcSelectionRect();
    text += QStringLiteral("; %1 selected at %2, %3, size %4 x %5")
                .arg(FDocTree->SelectedCount())
                .arg(double(r.Left), 0, 'f', 0)
                .arg(double(r.Top), 0, 'f', 0)
                .arg(double(r.Width()), 0, 'f', 0)
                .arg(double(r.Height()), 0, 'f', 0);
  }
  // RefreshEnabled runs this on every timer tick, so the description is set only when its text
  // really changes.
  if (FView->accessibleDescription() != text) FView->setAccessibleDescription(text);
}

void TFormDocEdit::AfterEdit() {
  if (!FDocTree) return;
  // Each edit adds an undo snapshot, which also makes CanUndo true and so marks the document
  // modified.
  FDocTree->AddUndoSnapshot();
  RefreshEnabled();
}

void TFormDocEdit::ShowError(const QString &AText) { FDlg->MsgOK(QStringLiteral("Error|") + AText).Show(); }

bool TFormDocEdit::LoadDocument(const QString &AFileName) {
  if (!FDocTree) return false;
  // A copy: the name may be the file dialog's own, which is cleared below.
  const QString path = AFileName;
  // A file that does not read leaves the document as it was.
  TDocTree probe;
  TSilentSink silent;
  probe.SetMessageSink(&silent);
  QString error;
  try {
    probe.LoadFromFile(path);
    error = probe.LoadError();
    if (error.isEmpty() && !probe.Page()) error = QStringLiteral("The file holds no page.");
  } catch (const std::exception &e) {
    error = QString::fromUtf8(e.what());
  }
  if (!error.isEmpty()) {
    // The name of a file that did not open must not become the target of Save.
    FFileDialog.ClearFilename();
    ShowError(QStringLiteral("Cannot open \"%1\": %2").arg(QFileInfo(path).fileName(), error));
    return false;
  }
  // Errors of this second read are reported by RunFileStep.
  return RunFileStep([&] { FDocTree->LoadFromFile(path); });
}

bool TFormDocEdit::WriteDocument(const QString &AFileName) {
  return RunFileStep([&] { FDocTree->SaveToFile(AFileName); });
}

bool TFormDocEdit::RunFileStep(const std::function<void()> &AStep) {
  // On an exception the message is shown, false is returned and the undo history stays as it was.
  try {
    AStep();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    return false;
  }
  // The document now matches its file: nothing to undo, nothing unsaved.
  FDocTree->ResetUndo();
  RefreshEnabled();
  return true;
}

// ---------------------------------------------------------------- file commands

void TFormDocEdit::NewDocument() {
  if (!FDocTree || !HasFileCommands()) return;
  // The modified flag is brought up to date here, as the timer's value may be up to 500 ms old.
  FFileDialog.SetIsModified(FDocTree->CanUndo());
  if (!FFileDialog.ConfirmDiscardChanges()) return;
  // The tree is cleared only if the page dialog is accepted, so cancelling it keeps the current
  // document.
  RunPageDialog(true);
}

void TFormDocEdit::OpenDocument() {
  if (!FDocTree || !HasFileCommands()) return;
  FFileDialog.SetIsModified(FDocTree->CanUndo());
  if (!FFileDialog.Open()) return;
  LoadDocument(FFileDialog.OpenFilename());
}

void TFormDocEdit::OpenRecentDocument() {
  if (!FDocTree || !HasFileCommands()) return;
  FFileDialog.SetIsModified(FDocTree->CanUndo());
  if (!FFileDialog.ConfirmDiscardChanges()) return;
  const QString path = FFileDialog.ShowMruDialog();
  if (!path.isEmpty()) LoadDocument(path);
}

void TFormDocEdit::SaveDocument() {
  // Without a file name nothing happens; the Save action is disabled then as well.
  if (!FDocTree || !HasFileCommands() || FFileDialog.SaveFilename().isEmpty()) return;
  WriteDocument(FFileDialog.SaveFilename());
}

void TFormDocEdit::SaveDocumentAs() {
  if (!FDocTree || !HasFileCommands()) return;
  if (!FFileDialog.SaveAs()) return;
  WriteDocument(FFileDialog.SaveFilename());
}

void TFormDocEdit::SaveImage() {
  if (!FDocTree) return;
  // The dialog opens in the saved file's folder, or in the file dialog's initial folder when there
  // is no saved name yet.
  if (!FDlg->FileSaveAs(QStringLiteral("Save Image"),
                        FFileDialog.SaveFilename().isEmpty() ? FFileDialog.InitialDir()
                                                             : QFileInfo(FFileDialog.SaveFilename()).path() + u'/',
                        QStringLiteral("Jpeg Image (*.jpg)|*.JPG|Png Image (*.png)|*.PNG"), QStringLiteral(".jpg")))
    return;
  // The format follows the name, so a name of another kind becomes a JPEG name.
  QString path = FDlg->ResultStr;
  // Worked: "Card.PNG" is written as PNG, "page.jpg" as JPEG, and "page.bmp" becomes
  // "page.bmp.jpg".
  const QString ext = QFileInfo(path).suffix().toLower();
  const bool png = ext == QLatin1String("png");
  if (!png && ext != QLatin1String("jpg")) path += QStringLiteral(".jpg");
  QImage image;
  MakeScreenShot(image);
  // The JPEG writer receives an image in RGB32, which carries no alpha.
  if (!png) image = image.convertToFormat(QImage::Format_RGB32);
  // Written beside and put in place only when whole: a failed write leaves an
  // existing file as it was.
  QSaveFile file(path);
  QImageWriter writer(&file, png ? "png" : "jpg");
  if (!png) writer.setQuality(95);
  if (image.isNull() || !file.open(QIODevice::WriteOnly) || !writer.write(image) || !file.commit()) {
    // The file's error is preferred; otherwise the writer's error text is shown.
    const QString reason = file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
    ShowError(QStringLiteral("Cannot write \"%1\": %2").arg(path, reason));
  }
}

// ---------------------------------------------------------------- page dialog

bool TFormDocEdit::RunPageDialog(bool ANewDocument) {
  // The caller ensures FDocTree is set. The dialog edits a copy of the page's data, so a cancel
  // leaves the page as it was.
  PDocNode page = FDocTree->Page();
  if (!page) return false;
  TFormDocPage form;
  form.Init(FDocTree, *FDlg, FDark);
  form.DocItem().SetAsStr(page->Data()->AsStr());
  if (!form.ShowDialog(true, TDocTree::DefaultPlaceHolderNames().join(u','))) return false;
  if (ANewDocument) {
    // A new document clears the tree first and then puts the dialog's page data into the fresh
    // page; the file name and undo history go with the old document.
    FDocTree->ClearWithNewPage();
    page = FDocTree->Page();
    page->Data()->SetAsStr(form.DocItem().AsStr());
    FDocTree->ClientsUpdateItem(page, nullptr);
    FFileDialog.ClearFilename();
    FDocTree->ResetUndo();
  } else {
    // The old bounds are kept so that, when the dialog asks for it, the items can be fitted from
    // the old page rectangle to the new one, the page itself skipped, all as a single undo
    // snapshot.
    const TRectF oldBounds = page->Data()->BoundsRect();
    page->Data()->SetAsStr(form.DocItem().AsStr());
    FDocTree->ClientsUpdateItem(page, nullptr);
    if (form.RealignControls())
      FDocTree->AdjustToNewBounds(oldBounds, page->Data()->BoundsRect(), {TEnumOption::SkipPage}, true);
    FDocTree->AddUndoSnapshot();
  }
  RefreshEnabled();
  return true;
}

void TFormDocEdit::EditDocumentProperties() {
  if (FDocTree && CanEdit()) RunPageDialog(false);
}

// ---------------------------------------------------------------- layer commands

void TFormDocEdit::InsertItem(TDocItemKind AKind) {
  if (!FDocTree || !CanEdit() || !FDocTree->Page()) return;
  FDocTree->DeSelectAll(true);
  PDocNode n = FDocTree->InsertItem(AKind, true);
  // The position is set before the clients hear of the item, so they show it at its final place.
  PlaceNewItem(n);
  FDocTree->ClientsUpdateItem(n, nullptr);
  FDocTree->ClientsUpdateSelection(nullptr);
  AfterEdit();
}

QPointF TFormDocEdit::VisiblePageCentre() const {
  const QRectF page(QPointF(0, 0), QSizeF(FDocTree->Page()->Data()->SizeX, FDocTree->Page()->Data()->SizeY));
  // Worked: on a 100 x 50 page, a viewport centre that maps to (130, 20) gives (100, 20), on the
  // page's right edge.
  const QPointF centre = FView->ViewportToControl(QRectF(FView->viewport()->rect()).center());
  return {std::clamp(centre.x(), page.left(), page.right()), std::clamp(centre.y(), page.top(), page.bottom())};
}

void TFormDocEdit::PlaceNewItem(PDocNode ANode) {
  TDocItem *item = TDocTree::GetDocItems(ANode);
  const TDocItem *page = TDocTree::GetDocItems(FDocTree->Page());
  // Only items placed directly on the page are moved; the placement leaves others where they were
  // inserted.
  if (!item || !page || TDocTree::ParentItem(ANode) != FDocTree->Page()) return;
  const QPointF centre = VisiblePageCentre();
  // Worked: a 200 x 100 page gives step 5; a 40 x 20 item at centre (100, 50) tries (80, 40), then
  // (85, 45), (90, 50) and so on, each clamped so the item stays within 0..160 and 0..80.
  const float step = std::min(page->SizeX, page->SizeY) * kNewItemStep;
  // Kept on the page where it fits; a step further for each item already there.
  auto placed = [&](int AStep) {
    const float x = float(centre.x()) - item->SizeX / 2 + float(AStep) * step;
    const float y = float(centre.y()) - item->SizeY / 2 + float(AStep) * step;
    return QPointF(std::clamp(x, 0.f, std::max(0.f, page->SizeX - item->SizeX)),
                   std::clamp(y, 0.f, std::max(0.f, page->SizeY - item->SizeY)));
  };
  auto taken = [&](const QPointF &APos) {
    for (PDocNode c = ANode->Parent()->FirstChild(); c; c = c->NextSibling())
      if (c != ANode && std::abs(c->Data()->PosX - APos.x()) < 1 && std::abs(c->Data()->PosY - APos.y()) < 1)
        return true;
    return false;
  };
  // Down and right first; where the page's edge stops that, up and left.
  QPointF pos = placed(0);
  for (int k = 1; k < kNewItemSteps && taken(pos); ++k) pos = placed(k);
  // The backward search starts only if the forward one ended on a taken place, which happens when
  // clamping at the edge keeps hitting the same spot; if every try is taken the item keeps the
  // last one.
  for (int k = 1; k < kNewItemSteps && taken(pos); ++k) pos = placed(-k);
  item->PosX = float(pos.x());
  item->PosY = float(pos.y());
}

void TFormDocEdit::DeleteSelected() {
  if (!FDocTree || !CanEdit() || FDocTree->SelectedCount() == 0) return;
  FDocTree->DeleteSelected();
  FDocTree->AddUndoSnapshot();
  FDocTree->SetFocusedItem(nullptr);
  RefreshEnabled();
}

void TFormDocEdit::Cut() {
  if (!FDocTree || !CanEdit()) return;
  FDocTree->ClipboardCutSelected(*FClipboard);
  AfterEdit();
}

void TFormDocEdit::Copy() {
  // Copying changes nothing, so it works in every mode and adds no undo snapshot.
  if (FDocTree) FDocTree->ClipboardCopySelected(*FClipboard);
}

void TFormDocEdit::Paste() {
  if (!FDocTree || !CanEdit()) return;
  FDocTree->ClipboardPaste(*FClipboard);
  AfterEdit();
}

void TFormDocEdit::Align(TEnumAlignMode AMode) {
  if (!FDocTree || !CanEdit()) return;
  FDocTree->AlignSelected(AMode);
  AfterEdit();
}

void TFormDocEdit::ToFront() {
  if (!FDocTree || !CanEdit()) return;
  FDocTree->ModifyItems({TEnumOption::EnumForward, TEnumOption::SelectedOnly}, TModifyClientOperation::BringToFront);
  AfterEdit();
}

void TFormDocEdit::ToBack() {
  if (!FDocTree || !CanEdit()) return;
  FDocTree->ModifyItems({TEnumOption::EnumReverse, TEnumOption::SelectedOnly}, TModifyClientOperation::SendToBack);
  AfterEdit();
}

void TFormDocEdit::StepSelected(bool AForward) {
  // A step that moved nothing adds no undo snapshot.
  if (!FDocTree || !CanEdit() || !FDocTree->StepSelected(AForward)) return;
  AfterEdit();
}

void TFormDocEdit::SelectAll() {
  // Selecting is not an edit, so no undo snapshot is added.
  if (!FDocTree || !CanEdit()) return;
  FDocTree->SelectAll(true);
  FDocTree->ClientsUpdateItems(nullptr);
  RefreshEnabled();
}

void TFormDocEdit::Nudge(float ADx, float ADy) {
  // Locked items stay; the others of the selection move.
  if (!FDocTree || !CanEdit() || FDocTree->SelectedCount() == FDocTree->SelectedLockedCount()) return;
  const TRectF r = FDocTree->CalcSelectionRect();
  // Worked: Shift+Right gives step 10, moving (10, 20, 60, 50) to (20, 20, 70, 50); locked items
  // of the selection stay put.
  const TRectF moved{r.Left + ADx, r.Top + ADy, r.Right + ADx, r.Bottom + ADy};
  FDocTree->AdjustToNewBounds(r, moved, {TEnumOption::SelectedOnly, TEnumOption::SkipLocked}, true);
  FDocTree->ClientsUpdateSelection(nullptr);
  AfterEdit();
}

bool TFormDocEdit::OnViewKey(QKeyEvent *AEvent) {
  const float step = AEvent->modifiers().testFlag(Qt::ShiftModifier) ? 10 : 1;
  switch (AEvent->key()) {
  // Arrow keys count as used even when Nudge moves nothing, for example in the preview modes.
  case Qt::Key_Left: Nudge(-step, 0); return true;
  case Qt::Key_Right: Nudge(step, 0); return true;
  case Qt::Key_Up: Nudge(0, -step); return true;
  case Qt::Key_Down: Nudge(0, step); return true;
  default: return false;
  }
}

// ---------------------------------------------------------------- view commands

void TFormDocEdit::Undo() {
  if (!FDocTree) return;
  // RefreshEnabled re-enables both from the tree's state after the step.
  FActionUndo->setEnabled(false);
  FActionRedo->setEnabled(false);
  FDocTree->Undo();
  RefreshEnabled();
}

void TFormDocEdit::Redo() {
  if (!FDocTree) return;
  FActionUndo->setEnabled(false);
  FActionRedo->setEnabled(false);
  FDocTree->Redo();
  RefreshEnabled();
}

void TFormDocEdit::ZoomFit() {
  FView->BestFit(true);
  UpdateViewText();
}

void TFormDocEdit::ZoomIn() {
  // Worked: 100 % becomes 110 %, then 121 %; ZoomOut divides by the same factor, so one step in
  // and one out return to the start, and the view clamps the result to its range.
  FView->SetControlScale(FView->ControlScale() * 1.1f);
  UpdateViewText();
}

void TFormDocEdit::ZoomOut() {
  FView->SetControlScale(FView->ControlScale() / 1.1f);
  UpdateViewText();
}

bool TFormDocEdit::ConfirmClose() {
  // The modified flag is taken from the tree at once rather than from the last timer tick; with no
  // tree nothing counts as unsaved.
  FFileDialog.SetIsModified(FDocTree && FDocTree->CanUndo());
  return FFileDialog.ConfirmDiscardChanges();
}
