// The CSV editor.

#include "Form.CsvEdit.h"

#include "Obj.nErrors.h"
#include "Obj.nStringList.h"
#include "ToolClass.nFMXTools.h"
#include "ToolObj.nSystemClipboard.h"
#include "ToolObj.nWidgetKit.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

constexpr int kRowHeight = 24;
constexpr int kColumnWidth = 80; // a column inserted later, until the next fit
constexpr int kNumberColumnWidth = 48;
// Columns are fitted to this many rows around the ones shown, so a table of
// tens of thousands of rows opens as fast as a short one.
constexpr int kFitSampleRows = 200;
// One long note must not push every other column out of the window.
constexpr int kMaxFittedWidth = 360;

// Enter edits the focused cell, as in spreadsheet programs.
class TCsvGridView final : public QTableView {
public:
  using QTableView::QTableView;

protected:
  // Only a valid current cell outside an editor opens on Enter or Return, and the key is consumed;
  // in every other case, including Enter inside an open editor, QTableView handles the key as
  // usual.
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

// BuildLayout has to run before SetMode and UpdateEnabled, because they use the tabs, the file
// buttons and the Save action that it creates.
TFormCsvEdit::TFormCsvEdit(QWidget *AParent)
    : QWidget(AParent), FModel(new TCsvGridModel(this)), FDlg(std::make_unique<TnDlg>(AParent)),
      FOwnClipboard(std::make_unique<TnSystemClipboard>()) {
  // The form starts on its own clipboard; SetClipboard can point it elsewhere.
  FClipboard = FOwnClipboard.get();
  setObjectName(QStringLiteral("FormCsvEdit"));
  setAccessibleName(QStringLiteral("CSV editor"));
  BuildLayout();
  SetMode(TCsvEditMode::Full);
  // This baseline is taken from the grid that was just built, so an untouched new form does not
  // count as modified.
  FLoadedLines = FModel->SaveLines();
  UpdateEnabled();
}

TFormCsvEdit::~TFormCsvEdit() = default;

// Takes the look and the answer provider of AStyleDlg, so the form's messages and file dialogs
// behave like those of the caller.
void TFormCsvEdit::Init(const TnDlg &AStyleDlg) {
  FDlg->AssignStyle(AStyleDlg);
  FDlg->SetAnswerProvider(AStyleDlg.AnswerProvider());
}

// A null argument goes back to the owned clipboard, so FClipboard never becomes null.
void TFormCsvEdit::SetClipboard(TnClipboard *AClipboard) { FClipboard = AClipboard ? AClipboard : FOwnClipboard.get(); }

// ---------------------------------------------------------------- layout

namespace {

// The commands: the tab row each is shown in (none for the search, which has
// its own line) and, in the first row, whether it is a file command.
struct TCommand {
  // The object name of the command's action; SetMode and the Save lookup find actions by this
  // string.
  const char *Name;
  const char *Caption;
  const char *Hint;
  // Every entry uses a lambda without captures, so it converts to this plain function pointer and
  // receives the form when the action fires.
  void (*Run)(TFormCsvEdit &);
  QKeySequence Shortcut;
  enum { FileRow, ClipboardRow, EditRow, NoRow } Row;
};

// Made on first use: standard shortcuts need the running application.
const std::vector<TCommand> &Commands() {
  static const std::vector<TCommand> commands{
      {"ActionNew", "New", "Start new empty grid...", [](TFormCsvEdit &F) { F.New(); }, {}, TCommand::FileRow},
      {"ActionOpen", "Open", "Open grid...", [](TFormCsvEdit &F) { F.Open(); }, QKeySequence::Open, TCommand::FileRow},
      {"ActionSave", "Save", "Save to disk", [](TFormCsvEdit &F) { F.Save(); }, QKeySequence::Save, TCommand::FileRow},
      {"ActionSaveAs", "Save As", "Save under a new filename to disk...", [](TFormCsvEdit &F) { F.SaveAs(); },
       QKeySequence::SaveAs, TCommand::FileRow},
      {"ActionCut", "Cut", "Cut selected to clipboard", [](TFormCsvEdit &F) { F.Cut(); }, QKeySequence::Cut,
       TCommand::ClipboardRow},
      {"ActionCopy", "Copy", "Copy selected to clipboard", [](TFormCsvEdit &F) { F.Copy(); }, QKeySequence::Copy,
       TCommand::ClipboardRow},
      {"ActionPaste", "Paste", "Paste from clipboard", [](TFormCsvEdit &F) { F.Paste(); }, QKeySequence::Paste,
       TCommand::ClipboardRow},
      {"ActionRenameColumn", "Rename", "Rename column", [](TFormCsvEdit &F) { F.RenameColumn(); },
       QKeySequence(Qt::Key_F2 | Qt::SHIFT), TCommand::EditRow},
      {"ActionRowUp", "Row up", "Move selected row up", [](TFormCsvEdit &F) { F.MoveRow(-1); },
       QKeySequence(Qt::ALT | Qt::Key_Up), TCommand::EditRow},
      {"ActionRowDown", "Row down", "Move selected row down", [](TFormCsvEdit &F) { F.MoveRow(1); },
       QKeySequence(Qt::ALT | Qt::Key_Down), TCommand::EditRow},
      {"ActionInsertRow", "Insert row", "Insert empty row", [](TFormCsvEdit &F) { F.InsertRow(); },
       QKeySequence(Qt::CTRL | Qt::Key_Plus), TCommand::EditRow},
      {"ActionDeleteRow", "Delete row", "Delete selected row", [](TFormCsvEdit &F) { F.DeleteRow(); },
       QKeySequence(Qt::CTRL | Qt::Key_Minus), TCommand::EditRow},
      {"ActionColumnLeft", "Column left", "Move selected column left", [](TFormCsvEdit &F) { F.MoveColumn(-1); },
       QKeySequence(Qt::ALT | Qt::Key_Left), TCommand::EditRow},
      {"ActionColumnRight", "Column right", "Move selected column right", [](TFormCsvEdit &F) { F.MoveColumn(1); },
       QKeySequence(Qt::ALT | Qt::Key_Right), TCommand::EditRow},
      {"ActionInsertColumn",
       "Insert column",
       "Insert empty column",
       [](TFormCsvEdit &F) { F.InsertColumn(); },
       {},
       TCommand::EditRow},
      {"ActionDeleteColumn",
       "Delete column",
       "Delete selected column",
       [](TFormCsvEdit &F) { F.DeleteColumn(); },
       {},
       TCommand::EditRow},
      {"ActionSort", "Sort", "Sort grid", [](TFormCsvEdit &F) { F.Sort(); }, {}, TCommand::EditRow},
      {"ActionFind", "Search", "Search rows", [](TFormCsvEdit &F) { F.FocusSearch(); }, QKeySequence::Find,
       TCommand::NoRow},
  };
  return commands;
}

} // namespace

void TFormCsvEdit::BuildLayout() {
  auto *outer = TnWidgetKit::Column(this);
  outer->addWidget(BuildCommandBar());
  BuildSearch();
  outer->addWidget(FSearch);
  BuildGrid();
  outer->addWidget(FGrid, 1);
  QObject::connect(FModel, &QAbstractItemModel::dataChanged, this, [this] { UpdateEnabled(); });
}

// File and clipboard commands share the first tab and edit commands fill the second. Search gets
// an action and shortcut but no button, and rows[2] stays empty.
QWidget *TFormCsvEdit::BuildCommandBar() {
  QList<QAction *> rows[3];
  QList<QAction *> fileActions;
  for (const TCommand &c : Commands()) {
    QAction *a = TnFMXTools::MakeAction(this, c.Name, QLatin1String(c.Caption), QLatin1String(c.Hint), c.Shortcut);
    // The function pointer is copied into the lambda, and the form is passed in only when the
    // action is triggered.
    QObject::connect(a, &QAction::triggered, this, [this, run = c.Run] { run(*this); });
    if (c.Row == TCommand::FileRow) fileActions.append(a);
    if (c.Row != TCommand::NoRow) rows[c.Row == TCommand::EditRow ? 1 : 0].append(a);
  }
  // Found by the name "ActionSave" among the form's children; UpdateEnabled uses it without a null
  // check.
  FActionSave = findChild<QAction *>(QStringLiteral("ActionSave"));
  FCommandBar = TnWidgetKit::Section(this, "CommandBar");
  auto *bar = TnWidgetKit::Column(FCommandBar);
  FTabs = new QTabWidget(FCommandBar);
  FTabs->setObjectName(QStringLiteral("TabsCommands"));
  FTabs->setAccessibleName(QStringLiteral("Grid commands"));
  QWidget *fileRow = TnFMXTools::MakeToolRow(FTabs, rows[0], "RowFileAndClipboard");
  // The file buttons are kept apart so SetMode can hide them while the clipboard buttons in the
  // same row stay visible.
  for (QAction *a : fileActions) FFileButtons.append(TnFMXTools::ButtonOf(fileRow, a));
  FTabs->addTab(fileRow, QStringLiteral("File and Clipboard"));
  FTabs->addTab(TnFMXTools::MakeToolRow(FTabs, rows[1], "RowEdit"), QStringLiteral("Edit"));
  bar->addWidget(FTabs);
  return FCommandBar;
}

void TFormCsvEdit::BuildSearch() {
  FSearch = new QLineEdit(this);
  FSearch->setObjectName(QStringLiteral("EditSearch"));
  FSearch->setPlaceholderText(QStringLiteral("Search rows (Ctrl+F)"));
  FSearch->setAccessibleName(QStringLiteral("Search rows"));
  FSearch->setClearButtonEnabled(true);
  // The proxy sits between the model and the grid, so every view index must be mapped with
  // mapToSource or mapFromSource before it reaches the model.
  FFilter = new QSortFilterProxyModel(this);
  FFilter->setSourceModel(FModel);
  // Column -1 makes a row match when any of its cells holds the search text; the text is matched
  // literally, without regard to case.
  FFilter->setFilterKeyColumn(-1);
  FFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);
  QObject::connect(FSearch, &QLineEdit::textChanged, this,
                   [this](const QString &AText) { FFilter->setFilterFixedString(AText); });
}

// BuildSearch has to run first, because the grid's model is the filter proxy that BuildSearch
// creates.
void TFormCsvEdit::BuildGrid() {
  FGrid = new TCsvGridView(this);
  FGrid->setObjectName(QStringLiteral("Grid"));
  FGrid->setAccessibleName(QStringLiteral("CSV table"));
  FGrid->setModel(FFilter);
  FGrid->verticalHeader()->setDefaultSectionSize(kRowHeight);
  FGrid->verticalHeader()->setFixedWidth(kNumberColumnWidth);
  QHeaderView *header = FGrid->horizontalHeader();
  header->setDefaultSectionSize(kColumnWidth);
  header->setSectionResizeMode(QHeaderView::Interactive);
  // resizeColumnsToContents measures only this many rows, so fitting costs about the same for any
  // row count.
  header->setResizeContentsPrecision(kFitSampleRows);
  header->setStretchLastSection(true);
  // A click on a header sorts by that column, a second one the other way;
  // the sort keeps the albums' blocks, which the proxy's own sort would not.
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  // Column -1 shows no indicator, meaning no column is sorted yet.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  QObject::connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int AColumn, Qt::SortOrder AOrder) {
    // The model is sorted and the proxy is not; a negative column, which means the indicator was
    // cleared, does nothing.
    if (AColumn >= 0) FModel->SortByColumn(AColumn, AOrder);
  });
  // A selection is always a single rectangle, which SelectedBlock reduces to its bounding rows and
  // columns.
  FGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // Typing, F2 and (above) Enter edit a cell.
  FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
}

void TFormCsvEdit::FocusSearch() { FSearch->setFocus(Qt::ShortcutFocusReason); }

// The same mode twice returns early. Full shows everything. NoFileMenu keeps the bar, hides the
// file buttons and file actions, and renames the tab. NoMenu and None hide the whole bar and the
// file actions.
void TFormCsvEdit::SetMode(TCsvEditMode AMode) {
  if (AMode == FMode) return;
  FMode = AMode;
  // The first tab is selected again so a mode change never leaves a renamed or emptied tab out of
  // view.
  FTabs->setCurrentIndex(0);
  FCommandBar->setVisible(AMode == TCsvEditMode::Full || AMode == TCsvEditMode::NoFileMenu);
  const bool files = AMode != TCsvEditMode::NoFileMenu;
  for (QWidget *b : FFileButtons) b->setVisible(files);
  for (QAction *a : actions())
    if (a->objectName() == QLatin1String("ActionNew") || a->objectName() == QLatin1String("ActionOpen") ||
        a->objectName() == QLatin1String("ActionSave") || a->objectName() == QLatin1String("ActionSaveAs"))
      a->setVisible(files && AMode != TCsvEditMode::NoMenu && AMode != TCsvEditMode::None);
  FTabs->setTabText(0, files ? QStringLiteral("File and Clipboard") : QStringLiteral("Clipboard"));
}

// ---------------------------------------------------------------- lines and files

void TFormCsvEdit::LoadCSVFromStringList(const TnStringList &AStringList) {
  // The search is cleared first, so ShowFromTop sees every row and can select the first cell.
  FSearch->clear();
  FModel->LoadLines(AStringList.Lines());
  // The baseline comes from the model's own output, not from the input lines, so a file the model
  // writes differently still counts as unmodified.
  FLoadedLines = FModel->SaveLines();
  ShowFromTop();
  UpdateEnabled();
}

void TFormCsvEdit::ShowFromTop() {
  // Goes through the signal blocker, so clearing the indicator does not sort anything.
  ShowSortIndicator(-1, Qt::AscendingOrder);
  FGrid->scrollToTop();
  if (FFilter->rowCount() > 0 && FFilter->columnCount() > 0) FGrid->setCurrentIndex(FFilter->index(0, 0));
  FitColumns();
}

void TFormCsvEdit::FitColumns() {
  // For example, a notes column measured at 900 px is then cut to kMaxFittedWidth, which is 360.
  FGrid->resizeColumnsToContents();
  QHeaderView *header = FGrid->horizontalHeader();
  for (int c = 0; c < header->count(); ++c)
    if (header->sectionSize(c) > kMaxFittedWidth) header->resizeSection(c, kMaxFittedWidth);
  // Sizing the last column took it out of the stretch; it fills the window again.
  header->setStretchLastSection(false);
  header->setStretchLastSection(true);
}

void TFormCsvEdit::ShowSortIndicator(int AColumn, Qt::SortOrder AOrder) {
  // Blocking the header stops sortIndicatorChanged, so setting the indicator programmatically does
  // not sort the model a second time.
  const QSignalBlocker block(FGrid->horizontalHeader());
  FGrid->horizontalHeader()->setSortIndicator(AColumn, AOrder);
}

void TFormCsvEdit::SaveCSVToStringList(TnStringList &AStringList) const {
  AStringList.Clear();
  AStringList.AddStrings(FModel->SaveLines());
}

// Serializes the whole grid on each call. Edits that are undone by hand count as unmodified again.
bool TFormCsvEdit::IsModified() const { return FModel->SaveLines() != FLoadedLines; }

// Gives true only when nothing changed or the No button, "Discard changes", was chosen; any other
// result, such as cancel or closing the dialog, keeps the work.
bool TFormCsvEdit::AllowDiscard() {
  if (!IsModified()) return true;
  // Neither answer is the default, and Escape (the first of them) keeps the work.
  const std::unique_ptr<TnDlg> dlg = TnDlg::CreateDlg(*FDlg);
  dlg->Msg(kMsgDiscard).ButtonCancel(QStringLiteral("Keep editing")).ButtonNo(QStringLiteral("Discard changes")).Show();
  return dlg->ModalResult() == TnModalResult::No;
}

// If loading throws, the remaining steps are skipped, so the grid and the file name stay as they
// were.
void TFormCsvEdit::LoadCSVFromFile(const QString &AFilename) {
  TnStringList lines;
  lines.LoadFromFile(AFilename);
  LoadCSVFromStringList(lines);
  FFilename = AFilename;
  UpdateEnabled();
}

// The file name and the baseline are updated only after the write returns, so a failed save leaves
// the form still counted as modified.
void TFormCsvEdit::SaveCSVToFile(const QString &AFilename) {
  TnStringList lines;
  SaveCSVToStringList(lines);
  lines.SaveToFile(AFilename);
  FFilename = AFilename;
  FLoadedLines = FModel->SaveLines();
  UpdateEnabled();
}

// Save is enabled only for a named file that currently exists on disk; a new grid must go through
// Save As first. Edits recheck this through dataChanged.
void TFormCsvEdit::UpdateEnabled() { FActionSave->setEnabled(!FFilename.isEmpty() && QFileInfo::exists(FFilename)); }

void TFormCsvEdit::ShowError(const QString &AText) { FDlg->MsgOK(QStringLiteral("Error|") + AText).Show(); }

// ---------------------------------------------------------------- focus

int TFormCsvEdit::CurrentRow() const {
  // Maps the view's current cell to its model row, or gives -1 when there is no current cell; the
  // commands work on model rows.
  const QModelIndex i = FFilter->mapToSource(FGrid->currentIndex());
  return i.isValid() ? i.row() : -1;
}

int TFormCsvEdit::CurrentColumn() const {
  const QModelIndex i = FFilter->mapToSource(FGrid->currentIndex());
  return i.isValid() ? i.column() : -1;
}

// Takes model coordinates and clamps them, so row 12 in a 10-row grid becomes row 9. A row hidden
// by the search gives an invalid index, and nothing moves.
void TFormCsvEdit::Focus(int ARow, int AColumn) {
  if (FModel->rowCount() == 0 || FModel->columnCount() == 0) return;
  ARow = std::clamp(ARow, 0, FModel->rowCount() - 1);
  AColumn = std::clamp(AColumn, 0, FModel->columnCount() - 1);
  const QModelIndex i = FFilter->mapFromSource(FModel->index(ARow, AColumn));
  if (!i.isValid()) return;
  FGrid->setCurrentIndex(i);
  FGrid->scrollTo(i);
}

// Clearing the search changes the filter at once through textChanged, so the index is mapped again
// after the clear.
void TFormCsvEdit::SelectRow(int ARow) {
  if (ARow < 0 || ARow >= FModel->rowCount()) return;
  // A row hidden by the search is shown again.
  if (!FFilter->mapFromSource(FModel->index(ARow, 0)).isValid()) FSearch->clear();
  const QModelIndex i = FFilter->mapFromSource(FModel->index(ARow, 0));
  FGrid->setFocus(Qt::OtherFocusReason);
  FGrid->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  FGrid->scrollTo(i);
}

// The proxy filters rows only, so view columns equal model columns and ALeft and ARight can be
// used directly. With nothing selected, the current cell is the block; with no current cell
// either, the result is false.
bool TFormCsvEdit::SelectedBlock(QList<int> &ARows, int &ALeft, int &ARight) const {
  // Rows in the view's order, so that rows hidden by the search are left alone.
  int top = INT_MAX, bottom = -1;
  ALeft = INT_MAX;
  ARight = -1;
  const QModelIndexList selected = FGrid->selectionModel()->selectedIndexes();
  for (const QModelIndex &i : selected) {
    top = std::min(top, i.row());
    bottom = std::max(bottom, i.row());
    ALeft = std::min(ALeft, i.column());
    ARight = std::max(ARight, i.column());
  }
  if (selected.isEmpty()) {
    const QModelIndex current = FGrid->currentIndex();
    if (!current.isValid()) return false;
    top = bottom = current.row();
    ALeft = ARight = current.column();
  }
  ARows = ShownRows(top, bottom);
  return true;
}

// Returns model rows in view order. For example, view rows 2 to 4 under a search might give model
// rows 5, 9 and 14. An ABottom of INT_MAX runs to the last shown row.
QList<int> TFormCsvEdit::ShownRows(int ATop, int ABottom) const {
  QList<int> rows;
  for (int r = std::max(0, ATop); r <= ABottom && r < FFilter->rowCount(); ++r)
    rows.append(FFilter->mapToSource(FFilter->index(r, 0)).row());
  return rows;
}

// ---------------------------------------------------------------- commands

void TFormCsvEdit::New() {
  FSearch->clear();
  FModel->Clear();
  ShowFromTop();
}

// Only exceptions derived from std::exception are caught and shown, with what() read as UTF-8; any
// other exception propagates.
void TFormCsvEdit::ReportingErrors(const std::function<void()> &AFileWork) {
  try {
    AFileWork();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TFormCsvEdit::Open() {
  // A cancelled dialog returns false; the chosen path arrives in ResultStr.
  if (!FDlg->FileOpen(QStringLiteral("Open file"), FFilename, QStringLiteral("Csv file|*.csv"), QStringLiteral(".csv")))
    return;
  ReportingErrors([this] { LoadCSVFromFile(FDlg->ResultStr); });
}

void TFormCsvEdit::Save() {
  // Repeats the test from UpdateEnabled, so a direct call does nothing while the action would be
  // disabled.
  if (FFilename.isEmpty() || !QFileInfo::exists(FFilename)) return;
  ReportingErrors([this] { SaveCSVToFile(FFilename); });
}

void TFormCsvEdit::SaveAs() {
  if (!FDlg->FileSaveAs(QStringLiteral("Save file"), FFilename, QStringLiteral("Csv file|*.csv"),
                        QStringLiteral(".csv")))
    return;
  ReportingErrors([this] { SaveCSVToFile(FDlg->ResultStr); });
}

void TFormCsvEdit::Copy() {
  QList<int> rows;
  int left, right;
  if (SelectedBlock(rows, left, right)) FClipboard->SetAsString(FModel->CopyText(rows, left, right));
}

void TFormCsvEdit::Cut() {
  QList<int> rows;
  int left, right;
  if (!SelectedBlock(rows, left, right)) return;
  FClipboard->SetAsString(FModel->CopyText(rows, left, right));
  // Only the model rows in the block are cleared, so rows hidden by the search keep their cells.
  FModel->ClearCells(rows, left, right);
}

void TFormCsvEdit::Paste() {
  QList<int> rows;
  int left = 0, right = 0, top = 0;
  // From the selection on, into the rows shown; without one, from the top left.
  if (SelectedBlock(rows, left, right) && !rows.isEmpty())
    top = FFilter->mapFromSource(FModel->index(rows[0], 0)).row();
  else
    left = 0;
  // The text goes into the shown rows from view row top downward. A block starting at view row 3,
  // column 2 pastes into the model rows behind view rows 3 and on, starting at column 2.
  FModel->PasteText(ShownRows(top, INT_MAX), left, FClipboard->AsString());
}

void TFormCsvEdit::RenameColumn() {
  const int column = CurrentColumn();
  if (column < 0) return;
  // The input starts with the column's current name; a cancelled dialog leaves the name unchanged.
  if (!FDlg->MsgCancelOK(QStringLiteral("Change field name|Edit field name"))
           .InputEdit(FModel->ColumnName(column))
           .Show())
    return;
  FModel->RenameColumn(column, FDlg->ResultStr);
}

void TFormCsvEdit::MoveRow(int ADelta) {
  const int row = CurrentRow();
  const int column = CurrentColumn();
  // The model decides whether the move is possible; focus follows the row only when it reports
  // success.
  if (FModel->MoveRow(row, ADelta)) Focus(row + ADelta, column);
}

void TFormCsvEdit::InsertRow() {
  // With no current cell, the new row goes in at the top and the first column is focused.
  const int row = std::max(0, CurrentRow());
  FModel->InsertRow(row);
  Focus(row, std::max(0, CurrentColumn()));
}

void TFormCsvEdit::DeleteRow() {
  const int row = CurrentRow();
  const int column = CurrentColumn();
  // Focus stays at the same index, or moves to the new last row; deleting row 9 of 10 focuses row
  // 8. Focus returns at once if the grid is now empty.
  if (FModel->DeleteRow(row)) Focus(std::min(row, FModel->rowCount() - 1), column);
}

void TFormCsvEdit::MoveColumn(int ADelta) {
  const int row = CurrentRow();
  const int column = CurrentColumn();
  if (FModel->MoveColumn(column, ADelta)) Focus(row, column + ADelta);
}

void TFormCsvEdit::InsertColumn() {
  const int column = std::max(0, CurrentColumn());
  const int row = std::max(0, CurrentRow());
  FModel->InsertColumn(column);
  Focus(row, column);
}

void TFormCsvEdit::DeleteColumn() {
  const int row = CurrentRow();
  const int column = CurrentColumn();
  // Deleting the last column focuses the new last column, and an empty grid leaves focus
  // unchanged.
  if (FModel->DeleteColumn(column)) Focus(row, std::min(column, FModel->columnCount() - 1));
}

void TFormCsvEdit::Sort() {
  const int column = CurrentColumn();
  if (column < 0) return;
  // Sorts ascending; the indicator is then set without its signal, so the model is not sorted a
  // second time.
  FModel->SortByColumn(column);
  ShowSortIndicator(column, Qt::AscendingOrder);
}
