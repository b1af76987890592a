// The item tree panel's document client and its item model.

#include "Obj.DocClientFNCTreeView.h"

#include "Fmx.nTreeViewDoc.h"

#include <QDataStream>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {

// Every index, header section and selection range is bounded by this count of view columns.
constexpr int kColumns = TnTreeViewDoc::ColumnCount;

} // namespace

// ---------------------------------------------------------------- model

TDocTreeModel::TDocTreeModel(TDocClientFncTreeView &AClient) : FClient(AClient) {}

// Rows are held by unique_ptr from FRoot down, so the defaulted destructor frees the whole row
// tree.
TDocTreeModel::~TDocTreeModel() = default;

// An invalid index, or one made by another model, gives null, so a foreign internal pointer is
// never cast. FRoot has no index and is never returned.
TDocTreeRow *TDocTreeModel::RowOf(const QModelIndex &AIndex) const {
  return AIndex.isValid() && AIndex.model() == this ? static_cast<TDocTreeRow *>(AIndex.internalPointer()) : nullptr;
}

// Gives the row's place among its siblings, or -1 for null and for FRoot (no parent). The stored
// hint is tried first. Example: a row hinted at 2 that was moved to 0 fails the check, so the loop
// rewrites the hints 0..n-1 and returns 0.
int TDocTreeModel::PositionOf(const TDocTreeRow *ARow) const {
  if (!ARow || !ARow->Parent) return -1;
  const auto &siblings = ARow->Parent->Children;
  const int hint = ARow->RowHint;
  if (hint >= 0 && hint < int(siblings.size()) && siblings[size_t(hint)].get() == ARow) return hint;
  // Rows moved since the hint was taken: renew the hints of all siblings at once.
  int found = -1;
  for (size_t i = 0; i < siblings.size(); ++i) {
    siblings[i]->RowHint = int(i);
    if (siblings[i].get() == ARow) found = int(i);
  }
  return found;
}

// FRoot, an unknown row or a bad column gives an invalid index. Qt reads that as the top level, so
// IndexOf(&FRoot) is the right parent index for top rows in begin/end calls.
QModelIndex TDocTreeModel::IndexOf(const TDocTreeRow *ARow, int AColumn) const {
  const int pos = PositionOf(ARow);
  if (pos < 0 || AColumn < 0 || AColumn >= kColumns) return {};
  return createIndex(pos, AColumn, const_cast<TDocTreeRow *>(ARow));
}

// Only column 0 holds children, as Qt views expect.
QModelIndex TDocTreeModel::index(int ARow, int AColumn, const QModelIndex &AParent) const {
  if (AColumn < 0 || AColumn >= kColumns || ARow < 0) return {};
  if (AParent.isValid() && AParent.column() != 0) return {};
  const TDocTreeRow *parent = AParent.isValid() ? RowOf(AParent) : &FRoot;
  if (!parent || ARow >= int(parent->Children.size())) return {};
  TDocTreeRow *row = parent->Children[size_t(ARow)].get();
  // The exact position is known here, so the hint is refreshed at no cost.
  row->RowHint = ARow;
  return createIndex(ARow, AColumn, row);
}

// Top rows answer with an invalid parent because FRoot has no index.
QModelIndex TDocTreeModel::parent(const QModelIndex &AIndex) const {
  const TDocTreeRow *row = RowOf(AIndex);
  if (!row || !row->Parent || row->Parent == &FRoot) return {};
  return IndexOf(row->Parent, 0);
}

int TDocTreeModel::rowCount(const QModelIndex &AParent) const {
  if (AParent.isValid() && AParent.column() != 0) return 0;
  const TDocTreeRow *parent = AParent.isValid() ? RowOf(AParent) : &FRoot;
  return parent ? int(parent->Children.size()) : 0;
}

int TDocTreeModel::columnCount(const QModelIndex &) const { return kColumns; }

// Built on rowCount, so indexes of other columns never show an expander.
bool TDocTreeModel::hasChildren(const QModelIndex &AParent) const { return rowCount(AParent) > 0; }

// The caption column answers display, edit, accessibility and tooltip roles. The two check columns
// give fixed texts and a check state.
QVariant TDocTreeModel::data(const QModelIndex &AIndex, int ARole) const {
  const TDocTreeRow *row = RowOf(AIndex);
  if (!row) return {};
  switch (AIndex.column()) {
  case TnTreeViewDoc::ColumnCaption:
    if (ARole == Qt::DisplayRole || ARole == Qt::EditRole || ARole == Qt::AccessibleTextRole ||
        ARole == Qt::ToolTipRole)
      return row->Caption;
    break;
  case TnTreeViewDoc::ColumnShow:
    if (ARole == Qt::AccessibleTextRole) return QStringLiteral("Show");
    if (ARole == Qt::ToolTipRole) return QStringLiteral("Show/hide layer");
    // Rows without HasChecks (the page row, see InsertRow) show no box at all.
    if (ARole == Qt::CheckStateRole && row->HasChecks) return row->Visible ? Qt::Checked : Qt::Unchecked;
    break;
  case TnTreeViewDoc::ColumnLock:
    if (ARole == Qt::AccessibleTextRole) return QStringLiteral("Lock");
    if (ARole == Qt::ToolTipRole) return QStringLiteral("Lock/unlock layer");
    if (ARole == Qt::CheckStateRole && row->HasChecks) return row->Locked ? Qt::Checked : Qt::Unchecked;
    if (ARole == Qt::TextAlignmentRole) return int(Qt::AlignLeading | Qt::AlignVCenter);
    break;
  default: break;
  }
  return {};
}

// Rows without a node refuse every edit. A caption edit and a tick are both handed to the client,
// which writes the document and notifies the other clients.
bool TDocTreeModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole) {
  TDocTreeRow *row = RowOf(AIndex);
  if (!row || !row->Node) return false;
  if (AIndex.column() == TnTreeViewDoc::ColumnCaption && ARole == Qt::EditRole) {
    FClient.UserRenamed(*row, AValue.toString());
    return true;
  }
  if (AIndex.column() != TnTreeViewDoc::ColumnCaption && ARole == Qt::CheckStateRole && row->HasChecks) {
    // Ticked means the new state equals Qt::Checked. A partial state counts as unticked.
    FClient.UserTicked(*row, AIndex.column(), AValue.toInt() == Qt::Checked);
    return true;
  }
  return false;
}

// The invalid index stands for the top level and accepts drops. Only rows with checks can be
// dragged. Every row with a node has an editable caption, the page row included.
Qt::ItemFlags TDocTreeModel::flags(const QModelIndex &AIndex) const {
  // Rows are dropped between rows only: no item holds others as a group does.
  if (!AIndex.isValid()) return Qt::ItemIsDropEnabled;
  const TDocTreeRow *row = RowOf(AIndex);
  if (!row) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!row->Node) return f;
  if (row->HasChecks) f |= Qt::ItemIsDragEnabled;
  if (AIndex.column() == TnTreeViewDoc::ColumnCaption)
    f |= Qt::ItemIsEditable;
  else if (row->HasChecks)
    f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant TDocTreeModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  // Only horizontal display text is given; any other request gets an empty value.
  if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole) return {};
  switch (ASection) {
  case TnTreeViewDoc::ColumnCaption: return QStringLiteral("Caption");
  case TnTreeViewDoc::ColumnShow: return QStringLiteral("Show");
  case TnTreeViewDoc::ColumnLock: return QStringLiteral("Lock");
  default: return {};
  }
}

// ---------------------------------------------------------------- drag and drop

namespace {

// This format is listed by mimeTypes alone, so data from elsewhere is not taken for rows.
const QString kRowsMime = QStringLiteral("application/x-zelbo-layer-rows");

} // namespace

Qt::DropActions TDocTreeModel::supportedDragActions() const { return Qt::MoveAction; }

Qt::DropActions TDocTreeModel::supportedDropActions() const { return Qt::MoveAction; }

QStringList TDocTreeModel::mimeTypes() const { return {kRowsMime}; }

// Rows travel as their paths from the top (positions among siblings), so a
// drop finds them again in this model and nothing else is taken for a row.
QMimeData *TDocTreeModel::mimeData(const QModelIndexList &AIndexes) const {
  // A selection holds one index per column, so the done set keeps each row once. Rows without
  // checks (the page) are never written.
  QByteArray encoded;
  QDataStream out(&encoded, QIODevice::WriteOnly);
  QSet<const TDocTreeRow *> done;
  for (const QModelIndex &index : AIndexes) {
    const TDocTreeRow *row = RowOf(index);
    if (!row || !row->HasChecks || done.contains(row)) continue;
    done.insert(row);
    QList<int> path;
    // The path is built from the row upward with prepend. Example: the third child of the first
    // top row gives [0, 2].
    for (const TDocTreeRow *r = row; r && r->Parent; r = r->Parent) path.prepend(PositionOf(r));
    out << path;
  }
  auto *mime = new QMimeData;
  mime->setData(kRowsMime, encoded);
  return mime;
}

// Follows each path down from FRoot. A damaged stream, a position out of range or an empty path
// (which ends at FRoot) discards the whole list. A drop then moves all of its rows or none.
std::vector<TDocTreeRow *> TDocTreeModel::RowsOf(const QMimeData *AData) const {
  std::vector<TDocTreeRow *> rows;
  if (!AData || !AData->hasFormat(kRowsMime)) return rows;
  QDataStream in(AData->data(kRowsMime));
  while (!in.atEnd()) {
    QList<int> path;
    in >> path;
    if (in.status() != QDataStream::Ok) return {};
    const TDocTreeRow *row = &FRoot;
    for (int pos : path) {
      if (pos < 0 || pos >= int(row->Children.size())) return {};
      row = row->Children[size_t(pos)].get();
    }
    if (row == &FRoot) return {};
    rows.push_back(const_cast<TDocTreeRow *>(row));
  }
  return rows;
}

// A drop is offered only where DropTarget finds a place for every dragged row. The column is not
// used.
bool TDocTreeModel::canDropMimeData(const QMimeData *AData, Qt::DropAction AAction, int ARow, int,
                                    const QModelIndex &AParent) const {
  return AAction == Qt::MoveAction && FClient.DropTarget(RowsOf(AData), AParent, ARow).has_value();
}

bool TDocTreeModel::dropMimeData(const QMimeData *AData, Qt::DropAction AAction, int ARow, int,
                                 const QModelIndex &AParent) {
  return AAction == Qt::MoveAction && FClient.UserDropped(RowsOf(AData), AParent, ARow);
}

// The position is clamped into 0..size. Example: 7 among 3 children becomes 3, an append. A node
// without an item gets an empty caption and no checks.
TDocTreeRow *TDocTreeModel::InsertRow(TDocTreeRow *AParent, int APosition, PDocNode ANode) {
  const int pos = std::clamp(APosition, 0, int(AParent->Children.size()));
  auto row = std::make_unique<TDocTreeRow>();
  row->Parent = AParent;
  row->Node = ANode;
  row->RowHint = pos;
  if (const TDocItem *item = TDocTree::GetDocItems(ANode)) {
    row->Caption = item->Caption;
    row->Visible = item->IsVisible;
    row->Locked = item->IsLocked;
    row->HasChecks = item->Kind != TDocItemKind::Page;
  }
  TDocTreeRow *result = row.get();
  // Qt needs the begin call before the vector changes and the end call after it.
  beginInsertRows(IndexOf(AParent), pos, pos);
  AParent->Children.insert(AParent->Children.begin() + pos, std::move(row));
  endInsertRows();
  return result;
}

// Erasing the unique_ptr frees the row and its whole subtree. Callers clear the items' ClientItems
// pointers to it first, as DeleteItem does with ForgetRows.
void TDocTreeModel::RemoveRow(TDocTreeRow *ARow) {
  const int pos = PositionOf(ARow);
  if (pos < 0) return;
  TDocTreeRow *parent = ARow->Parent;
  beginRemoveRows(IndexOf(parent), pos, pos);
  parent->Children.erase(parent->Children.begin() + pos);
  endRemoveRows();
}

// The target is clamped into 0..size-1. Hints of moved siblings go stale; PositionOf renews them
// on the next lookup.
void TDocTreeModel::MoveRow(TDocTreeRow *ARow, int APosition) {
  const int from = PositionOf(ARow);
  if (from < 0) return;
  auto &siblings = ARow->Parent->Children;
  const int to = std::clamp(APosition, 0, int(siblings.size()) - 1);
  if (to == from) return;
  const QModelIndex parent = IndexOf(ARow->Parent);
  // A move keeps the view's expansion, selection and focus of the row.
  if (!beginMoveRows(parent, from, from, parent, to > from ? to + 1 : to)) return;
  // The first rotate shifts rows from+1..to up one and puts the moved row at to. The second shifts
  // to..from-1 down one.
  if (to > from)
    std::rotate(siblings.begin() + from, siblings.begin() + from + 1, siblings.begin() + to + 1);
  else
    std::rotate(siblings.begin() + to, siblings.begin() + from, siblings.begin() + from + 1);
  endMoveRows();
}

// A reset tells views that every index is gone. Pointers kept in ClientItems have to be cleared
// separately, as SetTreeView does before calling this.
void TDocTreeModel::RemoveAll() {
  beginResetModel();
  FRoot.Children.clear();
  endResetModel();
}

// One dataChanged covers the whole column span. A row without an index (FRoot or an unknown row)
// sends nothing.
void TDocTreeModel::RowChanged(TDocTreeRow *ARow, int AFirst, int ALast) {
  const QModelIndex first = IndexOf(ARow, AFirst);
  if (first.isValid()) Q_EMIT dataChanged(first, first.siblingAtColumn(ALast));
}

// ---------------------------------------------------------------- client

TDocClientFncTreeView::TDocClientFncTreeView() : FModel(std::make_unique<TDocTreeModel>(*this)) {}

// The view stops using the model before the model is destroyed with the client.
TDocClientFncTreeView::~TDocClientFncTreeView() { DetachView(); }

// The model lives as long as the client: it is the context of every
// connection and queued call, which so end with the client.
void TDocClientFncTreeView::DetachView() {
  if (!FTreeView) return;
  // Drops the expanded and collapsed handlers, which use the model as their context.
  QObject::disconnect(FTreeView, nullptr, FModel.get(), nullptr);
  if (QItemSelectionModel *sm = FTreeView->selectionModel()) QObject::disconnect(sm, nullptr, FModel.get(), nullptr);
  // The paint hook captures this, so it is removed with the view.
  FTreeView->OnBeforePaint = nullptr;
  FTreeView->setModel(nullptr);
}

// The slot in each item's ClientItems that holds this client's row. It is the client's place in
// DocTree->DocClients. When there is no tree, or the client is not listed there, the last index
// passed in by a notification is used.
int TDocClientFncTreeView::ClientIndex() const {
  if (DocTree) {
    const auto &clients = DocTree->DocClients;
    const auto it = std::find(clients.begin(), clients.end(), static_cast<const TDocClient *>(this));
    if (it != clients.end()) return int(it - clients.begin());
  }
  return FClientIndex;
}

// Null when the node has no item or the item's list is too short to hold this client's slot.
TDocTreeRow *TDocClientFncTreeView::RowOfItem(PDocNode PItem) const {
  const TDocItem *item = TDocTree::GetDocItems(PItem);
  const int slot = ClientIndex();
  if (!item || slot < 0 || size_t(slot) >= item->ClientItems.size()) return nullptr;
  return static_cast<TDocTreeRow *>(item->ClientItems[size_t(slot)]);
}

// Invalid for an item without a row.
QModelIndex TDocClientFncTreeView::IndexOf(PDocNode PItem) const { return FModel->IndexOf(RowOfItem(PItem)); }

PDocNode TDocClientFncTreeView::NodeOf(const QModelIndex &AIndex) const {
  const TDocTreeRow *row = FModel->RowOf(AIndex);
  return row ? row->Node : nullptr;
}

// Clears the slot only where it still points at the row being dropped, so an entry for a different
// row is kept. This must run before the rows are freed, or RowOfItem would return freed rows.
void TDocClientFncTreeView::ForgetRows(TDocTreeRow &ARow) {
  // Without recursion: a hand-made file may nest very deep.
  const int slot = ClientIndex();
  std::vector<TDocTreeRow *> todo{&ARow};
  while (!todo.empty()) {
    TDocTreeRow *row = todo.back();
    todo.pop_back();
    if (TDocItem *item = TDocTree::GetDocItems(row->Node);
        item && slot >= 0 && size_t(slot) < item->ClientItems.size() && item->ClientItems[size_t(slot)] == row)
      item->ClientItems[size_t(slot)] = nullptr;
    for (auto &c : row->Children) todo.push_back(c.get());
  }
}

void TDocClientFncTreeView::SetTreeView(TnTreeViewDoc *ATreeView) {
  DetachView();
  {
    // FSyncing stays set while rows vanish, so selection signals raised by the reset are not taken
    // for user actions.
    const QScopedValueRollback syncing(FSyncing, true);
    ForgetRows(FModel->Root());
    FModel->RemoveAll();
  }
  // The new view starts empty. Rows arrive through later InsertItem notifications.
  FTreeView = ATreeView;
  if (!ATreeView) return;
  ATreeView->setModel(FModel.get());
  ATreeView->SetupColumns();
  // Several rows can be selected with the usual modifier keys.
  ATreeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  QItemSelectionModel *sm = ATreeView->selectionModel();
  // The model is the context, so these handlers end with it. They pass on only changes that the
  // client did not make itself.
  QObject::connect(sm, &QItemSelectionModel::selectionChanged, FModel.get(),
                   [this](const QItemSelection &ASelected, const QItemSelection &ADeselected) {
                     if (!FSyncing) UserSelectionChanged(ASelected, ADeselected);
                   });
  QObject::connect(sm, &QItemSelectionModel::currentChanged, FModel.get(),
                   [this](const QModelIndex &ACurrent, const QModelIndex &) {
                     if (!FSyncing) UserCurrentChanged(ACurrent);
                   });
  // Expansion follows the row whoever expands it, the client included, so the
  // item always says how its row is shown.
  QObject::connect(ATreeView, &QTreeView::expanded, FModel.get(),
                   [this](const QModelIndex &AIndex) { UserExpanded(AIndex, true); });
  QObject::connect(ATreeView, &QTreeView::collapsed, FModel.get(),
                   [this](const QModelIndex &AIndex) { UserExpanded(AIndex, false); });
  // A pending selection is applied before painting, so the view never paints an old selection
  // while the queued flush still waits.
  ATreeView->OnBeforePaint = [this] {
    if (FSelectionDirty) SyncSelection();
  };
}

// ---------------------------------------------------------------- keeping the view up to date

void TDocClientFncTreeView::QueueFlush() {
  // At most one flush is pending at a time. Without a view nothing is queued. The zero timer runs
  // after the current events, and the model as context drops the call if the model is destroyed
  // first.
  if (FFlushQueued || !FTreeView) return;
  FFlushQueued = true;
  QTimer::singleShot(0, FModel.get(), [this] { Flush(); });
}

// Selection comes first, then the current row, then scrolling. Persistent indexes follow rows that
// move in between and turn invalid for removed rows, which are then skipped.
void TDocClientFncTreeView::Flush() {
  FFlushQueued = false;
  if (!FTreeView) return;
  if (FSelectionDirty) SyncSelection();
  if (FPendingCurrentSet) {
    FPendingCurrentSet = false;
    const QModelIndex current = FPendingCurrent;
    FPendingCurrent = QPersistentModelIndex();
    // Comparing at column 0 skips a current row that is already right, whatever column the view
    // holds.
    if (current.isValid() && FTreeView->currentIndex().siblingAtColumn(0) != current) SetCurrentRow(current);
  }
  if (FPendingScroll.isValid()) {
    const QModelIndex target = FPendingScroll;
    FPendingScroll = QPersistentModelIndex();
    FTreeView->scrollTo(target);
  }
}

void TDocClientFncTreeView::SetCurrentRow(const QModelIndex &AIndex) {
  if (!FTreeView || !FTreeView->selectionModel()) return;
  const QScopedValueRollback syncing(FSyncing, true);
  // NoUpdate moves the focus mark without touching the selection that was just synced. FSyncing
  // keeps UserCurrentChanged from echoing it back into the document.
  FTreeView->selectionModel()->setCurrentIndex(AIndex, QItemSelectionModel::NoUpdate);
}

// Copies the document's selection into the view. Each parent is visited through a stack, and each
// row's ViewSelected is set on the way.
void TDocClientFncTreeView::SyncSelection() {
  FSelectionDirty = false;
  if (!FTreeView || !FTreeView->selectionModel()) return;
  // Runs of selected siblings become one range each.
  QItemSelection selection;
  std::vector<TDocTreeRow *> parents{&FModel->Root()};
  while (!parents.empty()) {
    TDocTreeRow *parent = parents.back();
    parents.pop_back();
    const QModelIndex parentIndex = FModel->IndexOf(parent);
    int run = -1;
    const int n = int(parent->Children.size());
    // Running to n as a sentinel closes a run that ends on the last child. Example: 5 children
    // with 1, 2 and 4 selected give the ranges 1..2 and 4..4, each across all columns.
    for (int i = 0; i <= n; ++i) {
      bool selected = false;
      if (i < n) {
        TDocTreeRow *row = parent->Children[size_t(i)].get();
        const TDocItem *item = TDocTree::GetDocItems(row->Node);
        selected = item && item->IsSelected();
        row->ViewSelected = selected;
        if (!row->Children.empty()) parents.push_back(row);
      }
      if (selected && run < 0) run = i;
      if (!selected && run >= 0) {
        selection.append(
            QItemSelectionRange(FModel->index(run, 0, parentIndex), FModel->index(i - 1, kColumns - 1, parentIndex)));
        run = -1;
      }
    }
  }
  const QScopedValueRollback syncing(FSyncing, true);
  // ClearAndSelect replaces whatever the view had selected.
  FTreeView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// ---------------------------------------------------------------- notifications

void TDocClientFncTreeView::BeginUpdate() {
  // Calls nest; only the first one stops repainting.
  if (++FUpdateCount == 1 && FTreeView) FTreeView->setUpdatesEnabled(false);
}

void TDocClientFncTreeView::EndUpdate() {
  // An End without a matching Begin is ignored. The last End repaints again and applies pending
  // work at once.
  if (FUpdateCount == 0 || --FUpdateCount > 0) return;
  if (FTreeView) FTreeView->setUpdatesEnabled(true);
  Flush();
}

void TDocClientFncTreeView::Clear() {
  // The items are gone already; only the rows are left to drop.
  const QScopedValueRollback syncing(FSyncing, true);
  // An open editor would otherwise keep an index of a row that is about to go.
  if (FTreeView) FTreeView->EndEditing();
  // Pending focus, scrolling and selection are dropped with the rows they refer to.
  FPendingCurrentSet = false;
  FPendingCurrent = QPersistentModelIndex();
  FPendingScroll = QPersistentModelIndex();
  FSelectionDirty = false;
  FModel->RemoveAll();
}

// The index passed in is kept for ClientIndex. An item without data, or one that already has a row
// (a repeated insert), is skipped.
void TDocClientFncTreeView::InsertItem(PDocNode PItem, int AClientIndex) {
  FClientIndex = AClientIndex;
  TDocItem *item = TDocTree::GetDocItems(PItem);
  if (!item || RowOfItem(PItem)) return;
  PDocNode parentNode = TDocTree::ParentItem(PItem);
  TDocTreeRow *parent = nullptr;
  // With FSkipRoot the page gets no row and its children become top rows. Example: page > A > B
  // puts A at the top and B under A's row.
  if (FSkipRoot) {
    if (!parentNode) return; // the page
    parent = TDocTree::ParentItem(parentNode) ? RowOfItem(parentNode) : &FModel->Root();
  } else {
    parent = parentNode ? RowOfItem(parentNode) : &FModel->Root();
  }
  // Parents have to be inserted before their children.
  if (!parent) return; // a parent without a row keeps its children out too
  if (FTreeView) FTreeView->EndEditing();

  const int slot = ClientIndex();
  if (slot < 0) return;
  const QScopedValueRollback syncing(FSyncing, true);
  // The row takes the item's place among its siblings in the document.
  TDocTreeRow *row = FModel->InsertRow(parent, TDocTree::PreviousSiblingsCount(PItem), PItem);
  // The item's list grows with null entries up to this client's slot.
  if (item->ClientItems.size() <= size_t(slot)) item->ClientItems.resize(size_t(slot) + 1, nullptr);
  item->ClientItems[size_t(slot)] = row;
  // The view's selection catches up with a selected new item at the next flush.
  if (item->IsSelected()) FSelectionDirty = true;
  if (FTreeView && parent != &FModel->Root()) {
    const QModelIndex parentIndex = FModel->IndexOf(parent);
    // Expanding raises the expanded signal, so UserExpanded also marks the parent item as
    // expanded.
    if (!FTreeView->isExpanded(parentIndex)) FTreeView->expand(parentIndex);
  }
  // Focusing and scrolling wait for the next flush, so that loading
  // thousands of items lays the view out once rather than once per row.
  const QModelIndex index = FModel->IndexOf(row);
  FPendingCurrent = index;
  FPendingCurrentSet = true;
  FPendingScroll = index;
  QueueFlush();
}

// Rows under the removed one go with it. Their items' pointers are cleared first.
void TDocClientFncTreeView::DeleteItem(PDocNode PItem, int AClientIndex) {
  FClientIndex = AClientIndex;
  TDocTreeRow *row = RowOfItem(PItem);
  if (!row) return;
  if (FTreeView) FTreeView->EndEditing();
  const QScopedValueRollback syncing(FSyncing, true);
  ForgetRows(*row);
  FModel->RemoveRow(row);
}

// Refreshes the row's copies of caption, visibility and lock. One dataChanged spans from the first
// to the last changed column. Example: caption and lock changed give Caption..Lock, Show included.
void TDocClientFncTreeView::UpdateItem(PDocNode PItem, int AClientIndex) {
  FClientIndex = AClientIndex;
  TDocTreeRow *row = RowOfItem(PItem);
  const TDocItem *item = TDocTree::GetDocItems(PItem);
  if (!row || !item) return;
  int first = kColumns, last = -1;
  auto changed = [&](int AColumn) {
    first = std::min(first, AColumn);
    last = std::max(last, AColumn);
  };
  if (row->Caption != item->Caption) {
    row->Caption = item->Caption;
    changed(TnTreeViewDoc::ColumnCaption);
  }
  if (row->Visible != item->IsVisible) {
    row->Visible = item->IsVisible;
    changed(TnTreeViewDoc::ColumnShow);
  }
  if (row->Locked != item->IsLocked) {
    row->Locked = item->IsLocked;
    changed(TnTreeViewDoc::ColumnLock);
  }
  if (last >= 0) FModel->RowChanged(row, first, last);
  // Selection is compared, not copied here; the next flush brings the view up to date.
  if (row->ViewSelected != item->IsSelected()) {
    FSelectionDirty = true;
    QueueFlush();
  }
}

void TDocClientFncTreeView::ModifyItem(PDocNode PItem, int AClientIndex, TEnumOptions AEnumOptions,
                                       TModifyClientOperation AModifyClientOperation) {
  FClientIndex = AClientIndex;
  // Bring-to-front is handled only in the forward pass and send-to-back only in the reverse pass;
  // the other passes of these are ignored. Operations other than these and Reorder do not move
  // rows.
  const bool front =
      AModifyClientOperation == TModifyClientOperation::BringToFront && AEnumOptions.Contains(TEnumOption::EnumForward);
  const bool back =
      AModifyClientOperation == TModifyClientOperation::SendToBack && AEnumOptions.Contains(TEnumOption::EnumReverse);
  if (!front && !back && AModifyClientOperation != TModifyClientOperation::Reorder) return;
  TDocTreeRow *row = RowOfItem(PItem);
  if (!row) return;
  // The row takes the item's new place among its siblings. Placed in the
  // order of these passes (front ones first to last, back ones last to
  // first), several moved siblings keep the document's order.
  const QScopedValueRollback syncing(FSyncing, true);
  FModel->MoveRow(row, TDocTree::PreviousSiblingsCount(PItem));
}

void TDocClientFncTreeView::ChangeFocusedItem(PDocNode PItem, int AClientIndex) {
  FClientIndex = AClientIndex;
  // A focus change cancels a focus still queued from an insert, so that queued focus cannot
  // override it later.
  FPendingCurrentSet = false;
  FPendingCurrent = QPersistentModelIndex();
  if (!FTreeView) return;
  if (!PItem) {
    // No item clears the view's current row.
    SetCurrentRow({});
    return;
  }
  // A notification for an item that is no longer the tree's focused one is ignored.
  if (DocTree && DocTree->FocusedItem() != PItem) return;
  const QModelIndex index = IndexOf(PItem);
  if (index.isValid() && FTreeView->currentIndex().siblingAtColumn(0) != index) SetCurrentRow(index);
}

// The rectangle is not used; pending selection, focus and scrolling are applied now.
void TDocClientFncTreeView::UpdateSelection(const TRectF &, int AClientIndex) {
  FClientIndex = AClientIndex;
  Flush();
}

// ---------------------------------------------------------------- what the user did

void TDocClientFncTreeView::UserSelectionChanged(const QItemSelection &ASelected, const QItemSelection &ADeselected) {
  if (!DocTree) return;
  std::vector<PDocNode> changed;
  auto apply = [&](const QItemSelection &ARanges, bool ASelect) {
    for (const QItemSelectionRange &range : ARanges)
      for (int r = range.top(); r <= range.bottom(); ++r) {
        // Ranges may cover every column, so each row is read once, at column 0.
        TDocTreeRow *row = FModel->RowOf(FModel->index(r, 0, range.parent()));
        if (!row || !row->Node || row->ViewSelected == ASelect) continue;
        row->ViewSelected = ASelect;
        row->Node->Data()->SetIsSelected(ASelect);
        changed.push_back(row->Node);
      }
  };
  apply(ADeselected, false);
  apply(ASelected, true);
  if (changed.empty()) return;
  // Every changed item is announced, then the selection once, with this client passed along as the
  // sender.
  for (PDocNode n : changed) DocTree->ClientsUpdateItem(n, this);
  DocTree->ClientsUpdateSelection(this);
  // A row the document would not select (the page) is unselected again.
  for (PDocNode n : changed)
    if (TDocTreeRow *row = RowOfItem(n); row && row->ViewSelected != n->Data()->IsSelected()) {
      FSelectionDirty = true;
      QueueFlush();
    }
}

// Focus moved in the view becomes the document's focus. A queued focus from an insert is
// cancelled, so the flush does not move it back.
void TDocClientFncTreeView::UserCurrentChanged(const QModelIndex &ACurrent) {
  PDocNode node = NodeOf(ACurrent);
  if (!node || !DocTree) return;
  FPendingCurrentSet = false;
  DocTree->SetFocusedItem(node);
  DocTree->ClientsChangeFocusedItem(node, this);
}

// Also fires for expansions made by the client, so the item's IsExpanded always matches its row.
void TDocClientFncTreeView::UserExpanded(const QModelIndex &AIndex, bool AExpanded) {
  PDocNode node = NodeOf(AIndex);
  if (!node) return;
  node->Data()->IsExpanded = AExpanded;
  if (DocTree) DocTree->ClientsUpdateItem(node, this);
}

void TDocClientFncTreeView::UserRenamed(TDocTreeRow &ARow, const QString &ACaption) {
  // Taken as typed: a caption another item has is accepted too.
  ARow.Node->Data()->Caption = ACaption;
  if (ARow.Caption != ACaption) {
    ARow.Caption = ACaption;
    FModel->RowChanged(&ARow, TnTreeViewDoc::ColumnCaption, TnTreeViewDoc::ColumnCaption);
  }
  if (DocTree) DocTree->ClientsUpdateItem(ARow.Node, this);
}

// Turns Qt's drop place into a parent and a next sibling. A negative ARow with a valid parent
// means dropped onto a row, so the place is in front of that row among its siblings. ARow within
// the children means in front of that child. ARow equal to the count, or a negative ARow at the
// top level, leaves Before as it was initialised, the end.
std::optional<TDocClientFncTreeView::TDropTarget>
TDocClientFncTreeView::DropTarget(const std::vector<TDocTreeRow *> &ARows, const QModelIndex &AParent, int ARow) const {
  if (!DocTree || ARows.empty()) return std::nullopt;
  const TDocTreeRow *parent = AParent.isValid() ? FModel->RowOf(AParent) : &FModel->Root();
  if (!parent) return std::nullopt;
  TDropTarget target;
  if (ARow < 0 && parent != &FModel->Root()) {
    // Onto a row: in front of it, among its siblings.
    target.Before = parent->Node;
    parent = parent->Parent;
  } else if (ARow >= 0 && ARow < int(parent->Children.size())) {
    target.Before = parent->Children[size_t(ARow)]->Node;
  }
  // Top rows belong to the page when FSkipRoot hides it, and to no parent otherwise.
  target.Parent = parent == &FModel->Root() ? (FSkipRoot ? DocTree->Page() : nullptr) : parent->Node;
  // Rows move among their siblings only.
  for (const TDocTreeRow *row : ARows)
    if (!row->Node || TDocTree::ParentItem(row->Node) != target.Parent || !row->HasChecks) return std::nullopt;
  return target;
}

// On success the move gets an undo snapshot and OnEdited is called. When MoveItemsBefore refuses,
// nothing is recorded.
bool TDocClientFncTreeView::UserDropped(const std::vector<TDocTreeRow *> &ARows, const QModelIndex &AParent, int ARow) {
  const std::optional<TDropTarget> target = DropTarget(ARows, AParent, ARow);
  if (!target) return false;
  std::vector<PDocNode> nodes;
  for (const TDocTreeRow *row : ARows) nodes.push_back(row->Node);
  // In the order they stack, whatever order they were picked in.
  std::sort(nodes.begin(), nodes.end(), [](PDocNode A, PDocNode B) {
    return TDocTree::PreviousSiblingsCount(A) < TDocTree::PreviousSiblingsCount(B);
  });
  // A target among the moved rows: the first sibling behind it that stays.
  PDocNode before = target->Before;
  while (before && std::find(nodes.begin(), nodes.end(), before) != nodes.end()) before = before->NextSibling();
  if (!DocTree->MoveItemsBefore(nodes, target->Parent, before)) return false;
  DocTree->AddUndoSnapshot();
  if (OnEdited) OnEdited();
  return true;
}

// A tick changes every selected item, not only its own row. Afterwards all clients are notified,
// with no sender passed.
void TDocClientFncTreeView::UserTicked(TDocTreeRow &ARow, int AColumn, bool ATicked) {
  if (!DocTree) return;
  PDocNode node = ARow.Node;
  TDocItem *item = node->Data();
  // A tick on a row outside the selection makes that row the selection first.
  if (!item->IsSelected()) {
    // The row becomes the only selected item and the focused one, and all clients hear of it.
    DocTree->DeSelectAll(false);
    item->SetIsSelected(true);
    DocTree->SetFocusedItem(node);
    DocTree->ClientsUpdateSelection(nullptr);
  }
  const TEnumOptions selected{TEnumOption::EnumForward, TEnumOption::SelectedOnly};
  if (AColumn == TnTreeViewDoc::ColumnShow)
    DocTree->ModifyItems(selected, ATicked ? TModifyClientOperation::Show : TModifyClientOperation::Hide);
  else if (AColumn == TnTreeViewDoc::ColumnLock)
    DocTree->ModifyItems(selected, ATicked ? TModifyClientOperation::Lock : TModifyClientOperation::Unlock);
  DocTree->ClientsUpdateItems(nullptr);
}
