// The CSV editor.

#include "Form.CsvEdit.h"

#include "Obj.nErrors.h"
#include "Obj.nStringList.h"
#include "ToolClass.nFMXTools.h"
#include "ToolObj.nSystemClipboard.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kRowHeight = 24;
constexpr int kColumnWidth = 80;
constexpr int kNumberColumnWidth = 48;

// Enter edits the focused cell, as in spreadsheet programs.
class TCsvGridView final : public QTableView {
public:
  using QTableView::QTableView;

protected:
  void keyPressEvent(QKeyEvent *AEvent) override {
    if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) && state() != EditingState &&
        currentIndex().isValid()) {
      edit(currentIndex());
      return;
    }
    QTableView::keyPressEvent(AEvent);
  }
};

} // namespace

TFormCsvEdit::TFormCsvEdit(QWidget *AParent)
    : FDlg(std::make_unique<TnDlg>(AParent)), FOwnClipboard(std::make_unique<TnSystemClipboard>()) {
  FClipboard = FOwnClipboard.get();
  FLayout = new QWidget(AParent);
  FLayout->setObjectName(QStringLiteral("FormCsvEdit"));
  FLayout->setAccessibleName(QStringLiteral("CSV editor"));
  BuildLayout();
  SetMode(TCsvEditMode::Full);
  FLoadedLines = FModel.SaveLines();
  UpdateEnabled();
}

TFormCsvEdit::~TFormCsvEdit() {
  // The view and its proxy use the model, a member: they go first.
  delete FLayout.data();
}

void TFormCsvEdit::Init(const TnDlg &AStyleDlg) {
  FDlg->AssignStyle(AStyleDlg);
  FDlg->SetAnswerProvider(AStyleDlg.AnswerProvider());
}

void TFormCsvEdit::SetClipboard(TnClipboard *AClipboard) {
  FClipboard = AClipboard ? AClipboard : FOwnClipboard.get();
}

// ---------------------------------------------------------------- layout

void TFormCsvEdit::BuildLayout() {
  auto action = [this](const char *AName, const QString &ACaption, const QString &AHint, auto AOperation,
                       const QKeySequence &AShortcut = {}) {
    QAction *a = TnFMXTools::MakeAction(FLayout, AName, ACaption, AHint, AShortcut);
    QObject::connect(a, &QAction::triggered, FLayout, [this, AOperation] { AOperation(this); });
    return a;
  };
  QAction *aNew = action("ActionNew", QStringLiteral("New"), QStringLiteral("Start new empty grid..."),
                         std::mem_fn(&TFormCsvEdit::New));
  QAction *aOpen = action("ActionOpen", QStringLiteral("Open"), QStringLiteral("Open grid..."),
                          std::mem_fn(&TFormCsvEdit::Open), QKeySequence::Open);
  FActionSave = action("ActionSave", QStringLiteral("Save"), QStringLiteral("Save to disk"),
                       std::mem_fn(&TFormCsvEdit::Save), QKeySequence::Save);
  QAction *aSaveAs = action("ActionSaveAs", QStringLiteral("Save As"),
                            QStringLiteral("Save under a new filename to disk..."), std::mem_fn(&TFormCsvEdit::SaveAs),
                            QKeySequence::SaveAs);
  QAction *aCut = action("ActionCut", QStringLiteral("Cut"), QStringLiteral("Cut selected to clipboard"),
                         std::mem_fn(&TFormCsvEdit::Cut), QKeySequence::Cut);
  QAction *aCopy = action("ActionCopy", QStringLiteral("Copy"), QStringLiteral("Copy selected to clipboard"),
                          std::mem_fn(&TFormCsvEdit::Copy), QKeySequence::Copy);
  QAction *aPaste = action("ActionPaste", QStringLiteral("Paste"), QStringLiteral("Paste from clipboard"),
                           std::mem_fn(&TFormCsvEdit::Paste), QKeySequence::Paste);
  QAction *aRename = action("ActionRenameColumn", QStringLiteral("Rename"), QStringLiteral("Rename column"),
                            std::mem_fn(&TFormCsvEdit::RenameColumn), QKeySequence(Qt::Key_F2 | Qt::SHIFT));
  QAction *aUp = action("ActionRowUp", QStringLiteral("Row up"), QStringLiteral("Move selected row up"),
                        [](TFormCsvEdit *AForm) { AForm->MoveRow(-1); }, QKeySequence(Qt::ALT | Qt::Key_Up));
  QAction *aDown = action("ActionRowDown", QStringLiteral("Row down"), QStringLiteral("Move selected row down"),
                          [](TFormCsvEdit *AForm) { AForm->MoveRow(1); }, QKeySequence(Qt::ALT | Qt::Key_Down));
  QAction *aInsRow = action("ActionInsertRow", QStringLiteral("Insert row"), QStringLiteral("Insert empty row"),
                            std::mem_fn(&TFormCsvEdit::InsertRow), QKeySequence(Qt::CTRL | Qt::Key_Plus));
  QAction *aDelRow = action("ActionDeleteRow", QStringLiteral("Delete row"), QStringLiteral("Delete selected row"),
                            std::mem_fn(&TFormCsvEdit::DeleteRow), QKeySequence(Qt::CTRL | Qt::Key_Minus));
  QAction *aLeft = action("ActionColumnLeft", QStringLiteral("Column left"),
                          QStringLiteral("Move selected column left"), [](TFormCsvEdit *AForm) { AForm->MoveColumn(-1); },
                          QKeySequence(Qt::ALT | Qt::Key_Left));
  QAction *aRight = action("ActionColumnRight", QStringLiteral("Column right"),
                           QStringLiteral("Move selected column right"),
                           [](TFormCsvEdit *AForm) { AForm->MoveColumn(1); }, QKeySequence(Qt::ALT | Qt::Key_Right));
  QAction *aInsCol = action("ActionInsertColumn", QStringLiteral("Insert column"), QStringLiteral("Insert empty column"),
                            std::mem_fn(&TFormCsvEdit::InsertColumn));
  QAction *aDelCol = action("ActionDeleteColumn", QStringLiteral("Delete column"),
                            QStringLiteral("Delete selected column"), std::mem_fn(&TFormCsvEdit::DeleteColumn));
  QAction *aSort = action("ActionSort", QStringLiteral("Sort"), QStringLiteral("Sort grid"),
                          std::mem_fn(&TFormCsvEdit::Sort));
  QAction *aFind = action("ActionFind", QStringLiteral("Search"), QStringLiteral("Search rows"),
                          [](TFormCsvEdit *AForm) { AForm->FSearch->setFocus(Qt::ShortcutFocusReason); },
                          QKeySequence::Find);
  Q_UNUSED(aFind);

  auto *outer = new QVBoxLayout(FLayout);
  outer->setContentsMargins(0, 0, 0, 0);
  FCommandBar = new QWidget(FLayout);
  FCommandBar->setObjectName(QStringLiteral("CommandBar"));
  auto *bar = new QVBoxLayout(FCommandBar);
  bar->setContentsMargins(0, 0, 0, 0);
  FTabs = new QTabWidget(FCommandBar);
  FTabs->setObjectName(QStringLiteral("TabsCommands"));
  FTabs->setAccessibleName(QStringLiteral("Grid commands"));
  QWidget *fileRow = TnFMXTools::MakeToolRow(FTabs, {aNew, aOpen, FActionSave, aSaveAs, aCut, aCopy, aPaste},
                                             "RowFileAndClipboard");
  for (QAction *a : {aNew, aOpen, FActionSave, aSaveAs}) FFileButtons.append(TnFMXTools::ButtonOf(fileRow, a));
  FTabs->addTab(fileRow, QStringLiteral("File and Clipboard"));
  FTabs->addTab(TnFMXTools::MakeToolRow(FTabs,
                                        {aRename, aUp, aDown, aInsRow, aDelRow, aLeft, aRight, aInsCol, aDelCol, aSort},
                                        "RowEdit"),
                QStringLiteral("Edit"));
  bar->addWidget(FTabs);
  outer->addWidget(FCommandBar);

  FSearch = new QLineEdit(FLayout);
  FSearch->setObjectName(QStringLiteral("EditSearch"));
  FSearch->setPlaceholderText(QStringLiteral("Search rows (Ctrl+F)"));
  FSearch->setAccessibleName(QStringLiteral("Search rows"));
  FSearch->setClearButtonEnabled(true);
  outer->addWidget(FSearch);

  FFilter = new QSortFilterProxyModel(FLayout);
  FFilter->setSourceModel(&FModel);
  FFilter->setFilterKeyColumn(-1);
  FFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);
  QObject::connect(FSearch, &QLineEdit::textChanged, FLayout,
                   [this](const QString &AText) { FFilter->setFilterFixedString(AText); });

  FGrid = new TCsvGridView(FLayout);
  FGrid->setObjectName(QStringLiteral("Grid"));
  FGrid->setAccessibleName(QStringLiteral("CSV table"));
  FGrid->setModel(FFilter);
  FGrid->verticalHeader()->setDefaultSectionSize(kRowHeight);
  FGrid->verticalHeader()->setFixedWidth(kNumberColumnWidth);
  FGrid->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
  FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  FGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // Typing, F2 and (above) Enter edit a cell.
  FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  outer->addWidget(FGrid, 1);
  QObject::connect(&FModel, &QAbstractItemModel::dataChanged, FLayout, [this] { UpdateEnabled(); });
}

void TFormCsvEdit::SetMode(TCsvEditMode AMode) {
  if (AMode == FMode) return;
  FMode = AMode;
  FTabs->setCurrentIndex(0);
  FCommandBar->setVisible(AMode == TCsvEditMode::Full || AMode == TCsvEditMode::NoFileMenu);
  const bool files = AMode != TCsvEditMode::NoFileMenu;
  for (QWidget *b : FFileButtons) b->setVisible(files);
  for (QAction *a : FLayout->actions())
    if (a->objectName() == QLatin1String("ActionNew") || a->objectName() == QLatin1String("ActionOpen") ||
        a->objectName() == QLatin1String("ActionSave") || a->objectName() == QLatin1String("ActionSaveAs"))
      a->setVisible(files && AMode != TCsvEditMode::NoMenu && AMode != TCsvEditMode::None);
  FTabs->setTabText(0, files ? QStringLiteral("File and Clipboard") : QStringLiteral("Clipboard"));
}

// ---------------------------------------------------------------- lines and files

void TFormCsvEdit::LoadCSVFromStringList(const TnStringList &AStringList) {
  FSearch->clear();
  FModel.LoadLines(AStringList.Lines());
  FLoadedLines = FModel.SaveLines();
  UpdateEnabled();
}

void TFormCsvEdit::SaveCSVToStringList(TnStringList &AStringList) const {
  AStringList.Clear();
  AStringList.AddStrings(FModel.SaveLines());
}

bool TFormCsvEdit::IsModified() const { return FModel.SaveLines() != FLoadedLines; }

void TFormCsvEdit::LoadCSVFromFile(const QString &AFilename) {
  TnStringList lines;
  lines.LoadFromFile(AFilename);
  LoadCSVFromStringList(lines);
  FFilename = AFilename;
  UpdateEnabled();
}

void TFormCsvEdit::SaveCSVToFile(const QString &AFilename) {
  TnStringList lines;
  SaveCSVToStringList(lines);
  lines.SaveToFile(AFilename);
  FFilename = AFilename;
  FLoadedLines = FModel.SaveLines();
  UpdateEnabled();
}

void TFormCsvEdit::UpdateEnabled() { FActionSave->setEnabled(!FFilename.isEmpty() && QFileInfo::exists(FFilename)); }

void TFormCsvEdit::ShowError(const QString &AText) { FDlg->MsgOK(QStringLiteral("Error|") + AText).Show(); }

// ---------------------------------------------------------------- focus

int TFormCsvEdit::CurrentRow() const {
  const QModelIndex i = FFilter->mapToSource(FGrid->currentIndex());
  return i.isValid() ? i.row() : -1;
}

int TFormCsvEdit::CurrentColumn() const {
  const QModelIndex i = FFilter->mapToSource(FGrid->currentIndex());
  return i.isValid() ? i.column() : -1;
}

void TFormCsvEdit::Focus(int ARow, int AColumn) {
  if (FModel.rowCount() == 0 || FModel.columnCount() == 0) return;
  ARow = std::clamp(ARow, 0, FModel.rowCount() - 1);
  AColumn = std::clamp(AColumn, 0, FModel.columnCount() - 1);
  const QModelIndex i = FFilter->mapFromSource(FModel.index(ARow, AColumn));
  if (!i.isValid()) return;
  FGrid->setCurrentIndex(i);
  FGrid->scrollTo(i);
}

void TFormCsvEdit::SelectRow(int ARow) {
  if (ARow < 0 || ARow >= FModel.rowCount()) return;
  // A row hidden by the search is shown again.
  if (!FFilter->mapFromSource(FModel.index(ARow, 0)).isValid()) FSearch->clear();
  const QModelIndex i = FFilter->mapFromSource(FModel.index(ARow, 0));
  FGrid->setFocus(Qt::OtherFocusReason);
  FGrid->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  FGrid->scrollTo(i);
}

bool TFormCsvEdit::SelectedBlock(int &ATop, int &ALeft, int &ABottom, int &ARight) const {
  const QModelIndexList selected = FGrid->selectionModel()->selectedIndexes();
  if (selected.isEmpty()) {
    if (CurrentRow() < 0) return false;
    ATop = ABottom = CurrentRow();
    ALeft = ARight = CurrentColumn();
    return true;
  }
  ATop = ALeft = INT_MAX;
  ABottom = ARight = -1;
  for (const QModelIndex &p : selected) {
    const QModelIndex i = FFilter->mapToSource(p);
    ATop = std::min(ATop, i.row());
    ABottom = std::max(ABottom, i.row());
    ALeft = std::min(ALeft, i.column());
    ARight = std::max(ARight, i.column());
  }
  return true;
}

// ---------------------------------------------------------------- commands

void TFormCsvEdit::New() {
  FSearch->clear();
  FModel.Clear();
}

void TFormCsvEdit::Open() {
  if (!FDlg->FileOpen(QStringLiteral("Open file"), FFilename, QStringLiteral("Csv file|*.csv"), QStringLiteral(".csv")))
    return;
  try {
    LoadCSVFromFile(FDlg->ResultStr);
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TFormCsvEdit::Save() {
  if (FFilename.isEmpty() || !QFileInfo::exists(FFilename)) return;
  try {
    SaveCSVToFile(FFilename);
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TFormCsvEdit::SaveAs() {
  if (!FDlg->FileSaveAs(QStringLiteral("Save file"), FFilename, QStringLiteral("Csv file|*.csv"),
                        QStringLiteral(".csv")))
    return;
  try {
    SaveCSVToFile(FDlg->ResultStr);
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TFormCsvEdit::Copy() {
  int top, left, bottom, right;
  if (SelectedBlock(top, left, bottom, right)) FClipboard->SetAsString(FModel.CopyText(top, left, bottom, right));
}

void TFormCsvEdit::Cut() {
  int top, left, bottom, right;
  if (!SelectedBlock(top, left, bottom, right)) return;
  FClipboard->SetAsString(FModel.CopyText(top, left, bottom, right));
  FModel.ClearCells(top, left, bottom, right);
}

void TFormCsvEdit::Paste() {
  int top, left, bottom, right;
  if (!SelectedBlock(top, left, bottom, right)) {
    top = 0;
    left = 0;
  }
  FModel.PasteText(top, left, FClipboard->AsString());
}

void TFormCsvEdit::RenameColumn() {
  const int column = CurrentColumn();
  if (column < 0) return;
  if (!FDlg->MsgCancelOK(QStringLiteral("Change field name|Edit field name"))
           .InputEdit(FModel.ColumnName(column))
           .Show())
    return;
  FModel.RenameColumn(column, FDlg->ResultStr);
}

void TFormCsvEdit::MoveRow(int ADelta) {
  const int row = CurrentRow();
  const int column = CurrentColumn();
  if (FModel.MoveRow(row, ADelta)) Focus(row + ADelta, column);
}

void TFormCsvEdit::InsertRow() {
  const int row = std::max(0, CurrentRow());
  FModel.InsertRow(row);
  Focus(row, std::max(0, CurrentColumn()));
}

void TFormCsvEdit::DeleteRow() {
  const int row = CurrentRow();
  const int column = CurrentColumn();
  if (FModel.DeleteRow(row)) Focus(std::min(row, FModel.rowCount() - 1), column);
}

void TFormCsvEdit::MoveColumn(int ADelta) {
  const int row = CurrentRow();
  const int column = CurrentColumn();
  if (FModel.MoveColumn(column, ADelta)) Focus(row, column + ADelta);
}

void TFormCsvEdit::InsertColumn() {
  const int column = std::max(0, CurrentColumn());
  const int row = std::max(0, CurrentRow());
  FModel.InsertColumn(column);
  Focus(row, column);
}

void TFormCsvEdit::DeleteColumn() {
  const int row = CurrentRow();
  const int column = CurrentColumn();
  if (FModel.DeleteColumn(column)) Focus(row, std::min(column, FModel.columnCount() - 1));
}

void TFormCsvEdit::Sort() {
  const int column = CurrentColumn();
  if (column >= 0) FModel.SortByColumn(column);
}
