// The designer window.

#include "Form.DocEdit.h"

#include "Form.DocPage.h"
#include "Fmx.nControlViewer.h"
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
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr int kToolbarHeightFull = 80;
constexpr int kToolbarHeightZoom = 40;
constexpr int kPanelLayersWidth = 200;
constexpr int kPanelPropertiesWidth = 300;
constexpr int kRefreshIntervalMs = 500;
constexpr int kFitDelayMs = 10;

// Keeps load messages of a probe load away from the user; the caller
// reports the error itself.
class TSilentSink final : public TnMessageSink {
public:
  void ShowMessage(TMsgKind, const QString &) override {}
};

} // namespace

TFormDocEdit::TFormDocEdit(QWidget *AParent)
    : FDlg(std::make_unique<TnDlg>(AParent)), FOwnClipboard(std::make_unique<TnSystemClipboard>()) {
  FClipboard = FOwnClipboard.get();
  FMessageSink = std::make_unique<TnDlgMessageSink>(*FDlg);
  FLayout = new QWidget(AParent);
  FLayout->setObjectName(QStringLiteral("LayoutDocEdit"));
  FLayout->setAccessibleName(QStringLiteral("Template designer"));
  FView = new TnControlViewerWidget(FDocViewer.ControlViewer(), FLayout);
  FView->OnKey = [this](QKeyEvent *AEvent) { return OnViewKey(AEvent); };
  FClientDocViewer.SetDocViewer(&FDocViewer);
  // Moving an item repaints the page; unchanged photos are not scaled and
  // unchanged shadows not made again.
  FDocViewer.CachePictures = true;
  // Hovering a handle repaints only around the frame.
  FDocViewer.Selection().OnRepaint = [this](const QRectF &ARect) {
    const QRectF r(FView->ControlToViewport(ARect.topLeft()), FView->ControlToViewport(ARect.bottomRight()));
    FView->viewport()->update(r.toAlignedRect().adjusted(-2, -2, 2, 2));
  };
  CreateActions();
  FFormDocProp = std::make_unique<TFormDocProp>();
  BuildLayout();
  FFormTreeView = std::make_unique<TFormDocTreeView>(FPanelLayers);
  FPanelLayers->layout()->addWidget(FFormTreeView->LayoutForm());
  FClientTreeView.SetSkipRoot(true);
  FClientTreeView.SetTreeView(FFormTreeView->TreeViewDoc());
  FPanelProperties->layout()->addWidget(FFormDocProp->Layout());
  FClientProp.SetFormDocProp(FFormDocProp.get());
  FFileDialog.InitFileDialogs(QStringLiteral("Open layout"), QStringLiteral("Save layout"), QStringLiteral("ZLayout"),
                              QStringLiteral("Layout file"), QStringLiteral(".ZLayout"));
  FFileDialog.InitStyle(*FDlg);
  FRefreshTimer = new QTimer(FLayout);
  FRefreshTimer->setInterval(kRefreshIntervalMs);
  QObject::connect(FRefreshTimer, &QTimer::timeout, FLayout, [this] { RefreshEnabled(); });
  FRefreshTimer->start();
  SetMode(TDocEditMode::Full);
}

TFormDocEdit::~TFormDocEdit() {
  if (FDocTree) {
    std::erase(FDocTree->DocClients, &FClientTreeView);
    std::erase(FDocTree->DocClients, &FClientDocViewer);
    std::erase(FDocTree->DocClients, &FClientProp);
    if (FDocTree->MessageSink() == FMessageSink.get()) FDocTree->SetMessageSink(nullptr);
  }
  // The view hooks into the viewer, which is a member: the content goes first.
  FDocViewer.Selection().OnRepaint = nullptr;
  delete FLayout.data();
}

// ---------------------------------------------------------------- actions and layout

QAction *TFormDocEdit::MakeAction(const char *AName, const QString &ACaption, const QString &AHint,
                                  const QKeySequence &AShortcut) {
  return TnFMXTools::MakeAction(FLayout, AName, ACaption, AHint, AShortcut);
}

void TFormDocEdit::CreateActions() {
  using K = QKeySequence;
  struct TEntry {
    QAction *TFormDocEdit::*Field;
    const char *Name;
    const char *Caption;
    const char *Hint;
    QKeySequence Shortcut;
    std::function<void(TFormDocEdit &)> Run;
    bool Checkable = false;
  };
  auto add = [](TDocItemKind AKind) { return [AKind](TFormDocEdit &F) { F.InsertItem(AKind); }; };
  auto align = [](TEnumAlignMode AMode) { return [AMode](TFormDocEdit &F) { F.Align(AMode); }; };
  const TEntry entries[] = {
      // Document
      {&TFormDocEdit::FActionNew, "ActionNew", "New", "Start new empty document...", K::New,
       &TFormDocEdit::NewDocument},
      {&TFormDocEdit::FActionOpen, "ActionOpen", "Open", "Open document...", K::Open, &TFormDocEdit::OpenDocument},
      {&TFormDocEdit::FActionOpenRecent, "ActionOpenRecent", "Recent",
       "Select document to open from recently list...", {}, &TFormDocEdit::OpenRecentDocument},
      {&TFormDocEdit::FActionSaveAs, "ActionSaveAs", "Save As", "Save document under a new filename...", K::SaveAs,
       &TFormDocEdit::SaveDocumentAs},
      {&TFormDocEdit::FActionSave, "ActionSave", "Save", "Save document", K::Save, &TFormDocEdit::SaveDocument},
      {&TFormDocEdit::FActionProperties, "ActionDocumentProperties", "Page", "Edit document properties", {},
       &TFormDocEdit::EditDocumentProperties},
      {&TFormDocEdit::FActionSaveImage, "ActionSaveImage", "Save image", "Save image of document...", {},
       &TFormDocEdit::SaveImage},
      // Layer
      {&TFormDocEdit::FActionCut, "ActionCut", "Cut", "Cut selected layers to clipboard", K::Cut, &TFormDocEdit::Cut},
      {&TFormDocEdit::FActionCopy, "ActionCopy", "Copy", "Copy selected layers to clipboard", K::Copy,
       &TFormDocEdit::Copy},
      {&TFormDocEdit::FActionPaste, "ActionPaste", "Paste", "Paste layers from clipboard", K::Paste,
       &TFormDocEdit::Paste},
      {&TFormDocEdit::FActionAddText, "ActionAddText", "Text", "Add a text rectangle", {}, add(TDocItemKind::Text)},
      {&TFormDocEdit::FActionAddRectangle, "ActionAddRectangle", "Rectangle", "Add a rectangle", {},
       add(TDocItemKind::Rectangle)},
      {&TFormDocEdit::FActionAddEllipse, "ActionAddEllipse", "Ellipse", "Add an ellipse", {},
       add(TDocItemKind::Ellipse)},
      {&TFormDocEdit::FActionAddImage, "ActionAddImage", "Image", "Add an image", {}, add(TDocItemKind::Image)},
      {&TFormDocEdit::FActionAddCode, "ActionAddCode", "Barcode", "Add a barode or qr code", {},
       add(TDocItemKind::Code)},
      {&TFormDocEdit::FActionDelete, "ActionDelete", "Delete", "Delete selected layer(s)", K::Delete,
       &TFormDocEdit::DeleteSelected},
      // Align
      {&TFormDocEdit::FActionAlignLeft, "ActionAlignLeft", "Left", "Align selected layers to left", {},
       align(TEnumAlignMode::Left)},
      {&TFormDocEdit::FActionAlignHCenter, "ActionAlignHCenter", "Centre", "Align selected layers horizontal centered",
       {}, align(TEnumAlignMode::HCenter)},
      {&TFormDocEdit::FActionAlignRight, "ActionAlignRight", "Right", "Align selected layers to right", {},
       align(TEnumAlignMode::Right)},
      {&TFormDocEdit::FActionAlignTop, "ActionAlignTop", "Top", "Align selected layers to top", {},
       align(TEnumAlignMode::Top)},
      {&TFormDocEdit::FActionAlignVCenter, "ActionAlignVCenter", "Middle", "Align selected layers vertical centered",
       {}, align(TEnumAlignMode::VCenter)},
      {&TFormDocEdit::FActionAlignBottom, "ActionAlignBottom", "Bottom", "Align selected layers to bottom", {},
       align(TEnumAlignMode::Bottom)},
      {&TFormDocEdit::FActionToFront, "ActionToFront", "To front", "Move selected layers to front",
       K(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketRight), &TFormDocEdit::ToFront},
      {&TFormDocEdit::FActionToBack, "ActionToBack", "To back", "Move selected layers to back",
       K(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketLeft), &TFormDocEdit::ToBack},
      {&TFormDocEdit::FActionSelectAll, "ActionSelectAll", "Select all", "Select all layers", K::SelectAll,
       &TFormDocEdit::SelectAll},
      // View
      {&TFormDocEdit::FActionUndo, "ActionUndo", "Undo", "Undo last operation", K::Undo, &TFormDocEdit::Undo},
      {&TFormDocEdit::FActionRedo, "ActionRedo", "Redo", "Redo last operation", K::Redo, &TFormDocEdit::Redo},
      {&TFormDocEdit::FActionZoomFit, "ActionZoomFit", "Fit", "View complete document", K(Qt::CTRL | Qt::Key_0),
       &TFormDocEdit::ZoomFit},
      {&TFormDocEdit::FActionZoomIn, "ActionZoomIn", "Zoom in", "Enlarge view", K::ZoomIn, &TFormDocEdit::ZoomIn},
      {&TFormDocEdit::FActionZoomOut, "ActionZoomOut", "Zoom out", "Reduce view", K::ZoomOut, &TFormDocEdit::ZoomOut},
      {&TFormDocEdit::FActionViewLayers, "ActionViewLayers", "Layers", "Show/hide layer list", {},
       [](TFormDocEdit &F) { F.SetShowLayers(!F.FShowLayers); }, true},
      {&TFormDocEdit::FActionViewProperties, "ActionViewProperties", "Properties", "Show/hide layer property editor",
       {}, [](TFormDocEdit &F) { F.SetShowProperties(!F.FShowProperties); }, true},
      {&TFormDocEdit::FActionViewPlaceholders, "ActionViewPlaceholders", "Placeholders", "Show/hide placeholders", {},
       [](TFormDocEdit &F) { F.SetReplacePlaceHolders(!F.ReplacePlaceHolders()); }, true},
      {&TFormDocEdit::FActionViewGrid, "ActionViewGrid", "Grid", "Show/hide grid", {},
       [](TFormDocEdit &F) { F.SetShowPlotGrid(!F.ShowPlotGrid()); }, true},
      {&TFormDocEdit::FActionPageBounds, "ActionPageBounds", "Page bounds", "Limit moving layers to page bounds", {},
       [](TFormDocEdit &F) { F.FDocViewer.Selection().ParentBounds = F.FActionPageBounds->isChecked(); }, true},
  };
  for (const TEntry &e : entries) {
    QAction *a = MakeAction(e.Name, QLatin1String(e.Caption), QLatin1String(e.Hint), e.Shortcut);
    a->setCheckable(e.Checkable);
    this->*(e.Field) = a;
    QObject::connect(a, &QAction::triggered, FLayout, [this, run = e.Run] { run(*this); });
  }
}

QWidget *TFormDocEdit::MakeRow(QWidget *AParent, const QList<QAction *> &AActions, const char *AName) {
  QWidget *row = TnFMXTools::MakeToolRow(AParent, AActions, AName);
  for (QAction *a : AActions) {
    QToolButton *b = TnFMXTools::ButtonOf(row, a);
    if (a == FActionZoomIn || a == FActionZoomOut) b->setAutoRepeat(true);
    if (a == FActionNew || a == FActionOpen || a == FActionSaveAs || a == FActionSave) FFileButtons.append(b);
    // The recent-files list is reached through its action only.
    if (a == FActionOpenRecent) b->setVisible(false);
  }
  return row;
}

void TFormDocEdit::BuildLayout() {
  auto *outer = new QVBoxLayout(FLayout);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  FToolbar = new QWidget(FLayout);
  FToolbar->setObjectName(QStringLiteral("Toolbar"));
  auto *bar = new QHBoxLayout(FToolbar);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(4);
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
                        {FActionAlignLeft, FActionAlignHCenter, FActionAlignRight, FActionAlignTop,
                         FActionAlignVCenter, FActionAlignBottom, FActionToFront, FActionToBack},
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

  auto *middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  // The item tree and the property panel fill these two areas.
  FPanelLayers = new QWidget(FLayout);
  FPanelLayers->setObjectName(QStringLiteral("PanelLayers"));
  FPanelLayers->setAccessibleName(QStringLiteral("Layers"));
  FPanelLayers->setFixedWidth(kPanelLayersWidth);
  new QVBoxLayout(FPanelLayers);
  FPanelProperties = new QWidget(FLayout);
  FPanelProperties->setObjectName(QStringLiteral("PanelProperties"));
  FPanelProperties->setAccessibleName(QStringLiteral("Properties"));
  FPanelProperties->setFixedWidth(kPanelPropertiesWidth);
  new QVBoxLayout(FPanelProperties);
  middle->addWidget(FPanelLayers);
  middle->addWidget(FView, 1);
  middle->addWidget(FPanelProperties);
  outer->addLayout(middle, 1);
  FLabelTextFit = TnWidgetKit::StatusLine(FLayout, "LabelTextFit");
  FLabelTextFit->setStyleSheet(QStringLiteral("color: #CB525D"));
  FLabelTextFit->hide();
  outer->addWidget(FLabelTextFit);
}

// ---------------------------------------------------------------- mode and style

bool TFormDocEdit::CanEdit() const {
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
  if (AMode == FMode) return;
  FMode = AMode;
  ApplyModeLayout();
  FTabs->setCurrentIndex(0);
  SetShowPlotGrid(false);
  BestFit();
}

void TFormDocEdit::ApplyModeLayout() {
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
  for (QAction *a : FLayout->actions()) {
    const bool viewOnly = a == FActionZoomFit || a == FActionZoomIn || a == FActionZoomOut ||
                          a == FActionViewPlaceholders || a == FActionSaveImage;
    if (!viewOnly && a != FActionNew && a != FActionOpen && a != FActionOpenRecent && a != FActionSave &&
        a != FActionSaveAs)
      a->setVisible(full || (CanEdit() && a == FActionSelectAll));
  }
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
  FView->SetBackground(QColor::fromRgba(AIsDarkMode ? 0xFF404040u : 0xFF808080u));
}

void TFormDocEdit::BestFit() {
  QTimer::singleShot(kFitDelayMs, FLayout, [this] { FView->BestFit(true); });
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

void TFormDocEdit::SetClipboard(TnClipboard *AClipboard) { FClipboard = AClipboard ? AClipboard : FOwnClipboard.get(); }

// ---------------------------------------------------------------- document

void TFormDocEdit::SetDocTree(TDocTree *ADocTree) {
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
  FClientProp.SetFormDocProp(FFormDocProp.get());
  if (!ADocTree) return;
  ADocTree->SetMessageSink(FMessageSink.get());
  // The order every host relies on: item tree, viewer, property panel.
  ADocTree->DocClients.clear();
  ADocTree->DocClients.push_back(&FClientTreeView);
  ADocTree->DocClients.push_back(&FClientDocViewer);
  ADocTree->DocClients.push_back(&FClientProp);
  ADocTree->ClearWithNewPage();
  FFileDialog.ClearFilename();
  RefreshEnabled();
  BestFit();
}

void TFormDocEdit::RefreshEnabled() {
  const bool doc = FDocTree != nullptr;
  FFileDialog.SetIsModified(doc && FDocTree->CanUndo());
  FFileDialog.UpdateGUI();
  FActionSave->setEnabled(FFileDialog.IsModified() && !FFileDialog.SaveFilename().isEmpty());
  FActionDelete->setEnabled(doc && FDocTree->SelectedCount() > 0);
  FActionUndo->setEnabled(doc && FDocTree->CanUndo());
  FActionRedo->setEnabled(doc && FDocTree->CanRedo());
  UpdateViewText();
  UpdateTextFit();
}

void TFormDocEdit::UpdateTextFit() {
  // The preview screens say it in their own status line.
  const bool full = FMode == TDocEditMode::Full || FMode == TDocEditMode::FullNoFileMenu;
  const QStringList cut = FDocTree && full ? FDocViewer.TextsCut() : QStringList();
  TnWidgetKit::SetStatus(FLabelTextFit, cut.isEmpty() ? QString() : QStringLiteral("Text does not fit: ") + cut.join(u", "));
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
  if (FView->accessibleDescription() != text) FView->setAccessibleDescription(text);
}

void TFormDocEdit::AfterEdit() {
  if (!FDocTree) return;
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
  return RunFileStep([&] { FDocTree->LoadFromFile(path); });
}

bool TFormDocEdit::WriteDocument(const QString &AFileName) {
  return RunFileStep([&] { FDocTree->SaveToFile(AFileName); });
}

bool TFormDocEdit::RunFileStep(const std::function<void()> &AStep) {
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
  FFileDialog.SetIsModified(FDocTree->CanUndo());
  if (!FFileDialog.ConfirmDiscardChanges()) return;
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
  if (!FDlg->FileSaveAs(QStringLiteral("Save Image"), FFileDialog.SaveFilename().isEmpty()
                                                          ? FFileDialog.InitialDir()
                                                          : QFileInfo(FFileDialog.SaveFilename()).path() + u'/',
                        QStringLiteral("Jpeg Image (*.jpg)|*.JPG|Png Image (*.png)|*.PNG"), QStringLiteral(".jpg")))
    return;
  const QString path = FDlg->ResultStr;
  const bool png = QFileInfo(path).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0;
  QImage image;
  MakeScreenShot(image);
  if (!png) image = image.convertToFormat(QImage::Format_RGB32);
  QImageWriter writer(path, png ? "png" : "jpg");
  if (!png) writer.setQuality(95);
  if (image.isNull() || !writer.write(image))
    ShowError(QStringLiteral("Cannot write \"%1\": %2").arg(path, writer.errorString()));
}

// ---------------------------------------------------------------- page dialog

bool TFormDocEdit::RunPageDialog(bool ANewDocument) {
  PDocNode page = FDocTree->Page();
  if (!page) return false;
  TFormDocPage form;
  form.Init(FDocTree, *FDlg, FDark);
  form.DocItem().SetAsStr(page->Data()->AsStr());
  if (!form.ShowDialog(true, TDocTree::DefaultPlaceHolderNames().join(u','))) return false;
  if (ANewDocument) {
    FDocTree->ClearWithNewPage();
    page = FDocTree->Page();
    page->Data()->SetAsStr(form.DocItem().AsStr());
    FDocTree->ClientsUpdateItem(page, nullptr);
    FFileDialog.ClearFilename();
    FDocTree->ResetUndo();
  } else {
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
  FDocTree->InsertItem(AKind, true);
  AfterEdit();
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

void TFormDocEdit::SelectAll() {
  if (!FDocTree || !CanEdit()) return;
  FDocTree->SelectAll(true);
  FDocTree->ClientsUpdateItems(nullptr);
  RefreshEnabled();
}

void TFormDocEdit::Nudge(float ADx, float ADy) {
  // Locked items stay; the others of the selection move.
  if (!FDocTree || !CanEdit() || FDocTree->SelectedCount() == FDocTree->SelectedLockedCount()) return;
  const TRectF r = FDocTree->CalcSelectionRect();
  const TRectF moved{r.Left + ADx, r.Top + ADy, r.Right + ADx, r.Bottom + ADy};
  FDocTree->AdjustToNewBounds(r, moved, {TEnumOption::SelectedOnly, TEnumOption::SkipLocked}, true);
  FDocTree->ClientsUpdateSelection(nullptr);
  AfterEdit();
}

bool TFormDocEdit::OnViewKey(QKeyEvent *AEvent) {
  const float step = AEvent->modifiers().testFlag(Qt::ShiftModifier) ? 10 : 1;
  switch (AEvent->key()) {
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
  FView->SetControlScale(FView->ControlScale() * 1.1f);
  UpdateViewText();
}

void TFormDocEdit::ZoomOut() {
  FView->SetControlScale(FView->ControlScale() / 1.1f);
  UpdateViewText();
}

bool TFormDocEdit::ConfirmClose() {
  FFileDialog.SetIsModified(FDocTree && FDocTree->CanUndo());
  return FFileDialog.ConfirmDiscardChanges();
}
