#pragma once
// The document client of the item tree panel: it mirrors a document into a
// tree view, one row per item, nested and ordered as the items are, and turns
// what the user does in the view (select, focus, expand, rename, tick Show or
// Lock) into document changes.
//
// The rows live in an item model of our own. Each row is the item's client
// object (its ClientItems slot) and knows its item; the model keeps the row
// structure as the client was told of it, so the document may already have
// moved on when a notification arrives. Selection and focus changes the
// client makes itself are never taken for the user's.

#include "Obj.DocTree.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TnTreeViewDoc;
class TDocClientFncTreeView;

// One row: an item and its child rows. Its caption and ticks are what the
// view was last told, so an update only reports what changed.
struct TDocTreeRow {
  PDocNode Node = nullptr;
  TDocTreeRow *Parent = nullptr;
  std::vector<std::unique_ptr<TDocTreeRow>> Children;
  QString Caption;
  bool Visible = false;
  bool Locked = false;
  bool HasChecks = true;
  bool ViewSelected = false; // whether the view shows the row selected
  mutable int RowHint = 0;   // the row's last known position among its siblings
};

class TDocTreeModel final : public QAbstractItemModel {
public:
  explicit TDocTreeModel(TDocClientFncTreeView &AClient);
  ~TDocTreeModel() override;

  QModelIndex index(int ARow, int AColumn, const QModelIndex &AParent = {}) const override;
  QModelIndex parent(const QModelIndex &AIndex) const override;
  int rowCount(const QModelIndex &AParent = {}) const override;
  int columnCount(const QModelIndex &AParent = {}) const override;
  bool hasChildren(const QModelIndex &AParent = {}) const override;
  QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex &AIndex) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;

  // Dragging rows moves their items among their siblings (one undo step).
  Qt::DropActions supportedDragActions() const override;
  Qt::DropActions supportedDropActions() const override;
  QStringList mimeTypes() const override;
  QMimeData *mimeData(const QModelIndexList &AIndexes) const override;
  bool canDropMimeData(const QMimeData *AData, Qt::DropAction AAction, int ARow, int AColumn,
                       const QModelIndex &AParent) const override;
  bool dropMimeData(const QMimeData *AData, Qt::DropAction AAction, int ARow, int AColumn,
                    const QModelIndex &AParent) override;
  // The rows mimeData() put into AData; none when any is unknown.
  std::vector<TDocTreeRow *> RowsOf(const QMimeData *AData) const;

  TDocTreeRow &Root() { return FRoot; }
  TDocTreeRow *RowOf(const QModelIndex &AIndex) const;
  QModelIndex IndexOf(const TDocTreeRow *ARow, int AColumn = 0) const;
  int PositionOf(const TDocTreeRow *ARow) const;

  // Structure changes, each announced to the view.
  TDocTreeRow *InsertRow(TDocTreeRow *AParent, int APosition, PDocNode ANode);
  void RemoveRow(TDocTreeRow *ARow);
  void MoveRow(TDocTreeRow *ARow, int APosition);
  void RemoveAll();
  // Tells the view that columns AFirst..ALast of the row changed.
  void RowChanged(TDocTreeRow *ARow, int AFirst, int ALast);

private:
  TDocClientFncTreeView &FClient;
  TDocTreeRow FRoot;
};

class TDocClientFncTreeView : public TDocClient {
public:
  TDocClientFncTreeView();
  ~TDocClientFncTreeView() override;

  TnTreeViewDoc *TreeView() const { return FTreeView; }
  // Attaches a view: its rows are dropped, the model set and its events handled.
  void SetTreeView(TnTreeViewDoc *ATreeView);
  // The page gets no row; its children are the top-level rows.
  bool SkipRoot() const { return FSkipRoot; }
  void SetSkipRoot(bool AValue) { FSkipRoot = AValue; }

  TDocTreeModel &Model() { return *FModel; }
  // The row of an item (column 0), invalid when it has none.
  QModelIndex IndexOf(PDocNode PItem) const;
  // The item of a row, none for an invalid index.
  PDocNode NodeOf(const QModelIndex &AIndex) const;

  // Brings the view's selection, focused row and scroll position up to date
  // with what the client was told. Runs before the view paints, at the end
  // of every selection notification and soon after any other change.
  void Flush();

  void BeginUpdate() override;
  void EndUpdate() override;
  void Clear() override;
  void InsertItem(PDocNode PItem, int AClientIndex) override;
  void DeleteItem(PDocNode PItem, int AClientIndex) override;
  void UpdateItem(PDocNode PItem, int AClientIndex) override;
  void ModifyItem(PDocNode PItem, int AClientIndex, TEnumOptions AEnumOptions,
                  TModifyClientOperation AModifyClientOperation) override;
  void ChangeFocusedItem(PDocNode PItem, int AClientIndex) override;
  void UpdateSelection(const TRectF &ASelectionRect, int AClientIndex) override;

  // Where rows dropped at (AParent, ARow) go: in front of Before (none: behind
  // all) among Parent's children; none when they may not go there.
  struct TDropTarget {
    PDocNode Parent = nullptr;
    PDocNode Before = nullptr;
  };
  std::optional<TDropTarget> DropTarget(const std::vector<TDocTreeRow *> &ARows, const QModelIndex &AParent,
                                        int ARow) const;
  // Called after the user changed the document here (a drop): the host refreshes.
  std::function<void()> OnEdited;

private:
  friend class TDocTreeModel;

  TDocTreeRow *RowOfItem(PDocNode PItem) const;
  void ForgetRows(TDocTreeRow &ARow);
  void QueueFlush();
  void DetachView();
  void SyncSelection();
  void SetCurrentRow(const QModelIndex &AIndex);
  int ClientIndex() const;

  // What the user did in the view.
  void UserSelectionChanged(const QItemSelection &ASelected, const QItemSelection &ADeselected);
  void UserCurrentChanged(const QModelIndex &ACurrent);
  void UserExpanded(const QModelIndex &AIndex, bool AExpanded);
  void UserRenamed(TDocTreeRow &ARow, const QString &ACaption);
  void UserTicked(TDocTreeRow &ARow, int AColumn, bool ATicked);
  bool UserDropped(const std::vector<TDocTreeRow *> &ARows, const QModelIndex &AParent, int ARow);

  std::unique_ptr<TDocTreeModel> FModel;
  QPointer<TnTreeViewDoc> FTreeView;
  bool FSkipRoot = false;
  // Set while the client itself changes the view's selection or focus.
  bool FSyncing = false;
  bool FSelectionDirty = false;
  bool FFlushQueued = false;
  int FUpdateCount = 0;
  int FClientIndex = -1; // the index the document last called with
  QPersistentModelIndex FPendingCurrent;
  bool FPendingCurrentSet = false;
  QPersistentModelIndex FPendingScroll;
};
