#pragma once
// The designer window: toolbar, the page view in the middle, the item tree
// panel on the left and the property panel on the right. It is never a
// window of its own: hosts embed it (Layout()) into a dialog. One class
// serves every host, each in a mode of its own.
//
// The host owns the document and frees it after this window.

#include "Form.DocProp.h"
#include "Form.DocTreeView.h"
#include "Obj.DocClientDocViewer.h"
#include "Obj.DocClientFNCTreeView.h"
#include "Obj.DocClientProp.h"
#include "Obj.DocTree.h"
#include "Obj.DocViewer.h"
#include "ToolObj.nDlg.h"
#include "ToolObj.nFileDialog.h"

#include <QImage>
#include <QKeySequence>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QTabWidget;
class QTimer;
class QToolButton;
class TnClipboard;
class TnControlViewerWidget;

enum class TDocEditMode {
  None,
  Full,
  FullNoFileMenu,
  Preview,
  PreviewWithZoom,
  SimpleWithMoveAndResize,
  SimpleWithProperties
};

class TFormDocEdit final : public QWidget {
public:
  // Owned by AParent, if given, until a host that holds it frees it.
  explicit TFormDocEdit(QWidget *AParent = nullptr);
  ~TFormDocEdit() override;

  // The window itself; kept for hosts that embed Layout().
  QWidget *Layout() const { return const_cast<TFormDocEdit *>(this); }

  TDocTree *DocTree() const { return FDocTree; }
  // Attaches a document and starts it anew with a page.
  void SetDocTree(TDocTree *ADocTree);

  TDocEditMode Mode() const { return FMode; }
  void SetMode(TDocEditMode AMode);

  // Style: the dialog object whose settings (and answer provider) the
  // window's own dialogs take, and whether the application is dark.
  void Init(const TnDlg &AStyleDlg, bool AIsDarkMode);
  bool IsDarkMode() const { return FDark; }

  // Fits the page into the view once layout has settled (10 ms later).
  void BestFit();
  void MakeScreenShot(QImage &ABitmap);

  bool ShowLayers() const { return FShowLayers; }
  void SetShowLayers(bool AValue);
  bool ShowProperties() const { return FShowProperties; }
  void SetShowProperties(bool AValue);
  bool ShowPlotGrid() const;
  void SetShowPlotGrid(bool AValue);
  bool ReplacePlaceHolders() const;
  void SetReplacePlaceHolders(bool AValue);

  TnFileDialog &FileDialog() { return FFileDialog; }
  TDocViewer &DocViewer() { return FDocViewer; }
  TnControlViewerWidget &View() { return *FView; }
  TnDlg &Dlg() { return *FDlg; }
  TFormDocProp &FormDocProp() { return *FFormDocProp; }
  // The clipboard cut, copy and paste use; the system's by default.
  void SetClipboard(TnClipboard *AClipboard);

  // The close test of hosts without questions of their own: true when
  // nothing is modified or the user agrees to discard the changes.
  bool ConfirmClose();
  // Enabled states of Save, Delete, Undo and Redo from the document.
  void RefreshEnabled();

  // The left and right areas the panels fill.
  QWidget *PanelLayers() const { return FPanelLayers; }
  QWidget *PanelProperties() const { return FPanelProperties; }

  // --- the actions' operations, callable by hosts ---
  void NewDocument();
  void OpenDocument();
  void OpenRecentDocument();
  void SaveDocument();
  void SaveDocumentAs();
  void SaveImage();
  void EditDocumentProperties();
  void InsertItem(TDocItemKind AKind);
  void DeleteSelected();
  void Cut();
  void Copy();
  void Paste();
  void Align(TEnumAlignMode AMode);
  void ToFront();
  void ToBack();
  // One step forward or backward in the stacking order; one undo step.
  void StepSelected(bool AForward);
  void SelectAll();
  void Undo();
  void Redo();
  void ZoomFit();
  void ZoomIn();
  void ZoomOut();
  // Moves the selected items by (ADx, ADy) page pixels; one undo step.
  void Nudge(float ADx, float ADy);

private:
  struct TActionEntry;
  static std::vector<TActionEntry> DocumentActions();
  static std::vector<TActionEntry> LayerActions();
  static std::vector<TActionEntry> AlignActions();
  static std::vector<TActionEntry> ViewActions();

  void BuildLayout();
  void CreateActions();
  QAction *MakeAction(const char *AName, const QString &ACaption, const QString &AHint,
                      const QKeySequence &AShortcut = {});
  QWidget *MakeRow(QWidget *AParent, const QList<QAction *> &AActions, const char *AName);
  void ApplyModeLayout();
  void UpdateViewText();
  // Names the text layers whose text does not show whole.
  void UpdateTextFit();
  bool CanEdit() const;
  bool HasFileCommands() const;
  // Loads a template file after checking that it reads; false (with the
  // error shown) when it does not, the document unchanged.
  bool LoadDocument(const QString &AFileName);
  bool WriteDocument(const QString &AFileName);
  // Loads or saves through AStep; an error is shown, success starts a new undo history.
  bool RunFileStep(const std::function<void()> &AStep);
  void AfterEdit();
  void ShowError(const QString &AText);
  bool RunPageDialog(bool ANewDocument);
  bool OnViewKey(QKeyEvent *AEvent);
  // The middle of the page's visible part, in page coordinates on the page.
  QPointF VisiblePageCentre() const;
  // Centres a new item there, a step aside from any item at that place.
  void PlaceNewItem(PDocNode ANode);

  TDocEditMode FMode = TDocEditMode::None;
  TDocTree *FDocTree = nullptr;
  TDocViewer FDocViewer;
  TDocClientFncTreeView FClientTreeView;
  TDocClientDocViewer FClientDocViewer;
  TnFileDialog FFileDialog;
  std::unique_ptr<TnDlg> FDlg;
  std::unique_ptr<TnMessageSink> FMessageSink;
  std::unique_ptr<TnClipboard> FOwnClipboard;
  TFormDocTreeView *FFormTreeView = nullptr; // owned by PanelLayers()
  TnClipboard *FClipboard = nullptr;
  bool FDark = true;
  bool FShowLayers = true;
  bool FShowProperties = true;

  QWidget *FToolbar = nullptr;
  QTabWidget *FTabs = nullptr;
  QWidget *FViewRow = nullptr;
  QWidget *FZoomRow = nullptr;
  QWidget *FPanelLayers = nullptr;
  QWidget *FPanelProperties = nullptr;
  TnControlViewerWidget *FView = nullptr;
  QLabel *FLabelTextFit = nullptr;
  QTimer *FRefreshTimer = nullptr;
  QList<QToolButton *> FFileButtons;

  QAction *FActionNew = nullptr;
  QAction *FActionOpen = nullptr;
  QAction *FActionOpenRecent = nullptr;
  QAction *FActionSave = nullptr;
  QAction *FActionSaveAs = nullptr;
  QAction *FActionSaveImage = nullptr;
  QAction *FActionProperties = nullptr;
  QAction *FActionCut = nullptr;
  QAction *FActionCopy = nullptr;
  QAction *FActionPaste = nullptr;
  QAction *FActionAddText = nullptr;
  QAction *FActionAddRectangle = nullptr;
  QAction *FActionAddEllipse = nullptr;
  QAction *FActionAddImage = nullptr;
  QAction *FActionAddCode = nullptr;
  QAction *FActionDelete = nullptr;
  QAction *FActionAlignLeft = nullptr;
  QAction *FActionAlignHCenter = nullptr;
  QAction *FActionAlignRight = nullptr;
  QAction *FActionAlignTop = nullptr;
  QAction *FActionAlignVCenter = nullptr;
  QAction *FActionAlignBottom = nullptr;
  QAction *FActionToFront = nullptr;
  QAction *FActionToBack = nullptr;
  QAction *FActionForward = nullptr;
  QAction *FActionBackward = nullptr;
  QAction *FActionSelectAll = nullptr;
  QAction *FActionUndo = nullptr;
  QAction *FActionRedo = nullptr;
  QAction *FActionZoomFit = nullptr;
  QAction *FActionZoomIn = nullptr;
  QAction *FActionZoomOut = nullptr;
  QAction *FActionViewLayers = nullptr;
  QAction *FActionViewProperties = nullptr;
  QAction *FActionViewPlaceholders = nullptr;
  QAction *FActionViewGrid = nullptr;
  QAction *FActionPageBounds = nullptr;

  TFormDocProp *FFormDocProp = nullptr; // owned by PanelProperties()
  TDocClientProp FClientProp;
};
