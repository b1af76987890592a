#pragma once
// The CSV editor: a grid over a CSV table with row and column commands,
// sorting, a search that filters rows, the clipboard as tab-separated text
// (so spreadsheet programs exchange cells with it) and, stand-alone, file
// commands. The form is its widget; the preview screen embeds it into a dialog.

#include "Obj.CsvGridModel.h"
#include "ToolObj.nDlg.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;
class TnClipboard;
class TnStringList;

enum class TCsvEditMode { None, Full, NoMenu, NoFileMenu };

class TFormCsvEdit final : public QWidget {
  Q_OBJECT

public:
  explicit TFormCsvEdit(QWidget *AParent = nullptr);
  ~TFormCsvEdit() override;

  QWidget *Layout() { return this; }
  // Dialogs take the settings and answer provider of AStyleDlg.
  void Init(const TnDlg &AStyleDlg);

  TCsvEditMode Mode() const { return FMode; }
  void SetMode(TCsvEditMode AMode);

  void LoadCSVFromStringList(const TnStringList &AStringList);
  void SaveCSVToStringList(TnStringList &AStringList) const;
  // Raises EInOutError when the file cannot be read or written.
  void LoadCSVFromFile(const QString &AFilename);
  void SaveCSVToFile(const QString &AFilename);
  const QString &Filename() const { return FFilename; }

  // Selects data row ARow (0 = first), scrolls to it and focuses its first cell.
  void SelectRow(int ARow);
  bool IsModified() const;
  // Asked before a modified table is closed without saving; Escape keeps editing.
  static inline const QString kMsgDiscard =
      QStringLiteral("Unsaved changes|The table has been changed. Discard the changes?");
  // True when the table may close without saving: unmodified, or the user
  // chose to discard the changes.
  bool AllowDiscard();

  TCsvGridModel &Model() { return *FModel; }
  QTableView &Grid() { return *FGrid; }
  void SetClipboard(TnClipboard *AClipboard);

  // --- commands ---
  void New();
  void Open();
  void Save();
  void SaveAs();
  void Cut();
  void Copy();
  void Paste();
  void RenameColumn();
  void MoveRow(int ADelta);
  void InsertRow();
  void DeleteRow();
  void MoveColumn(int ADelta);
  void InsertColumn();
  void DeleteColumn();
  void Sort();
  void FocusSearch();

private:
  void BuildLayout();
  QWidget *BuildCommandBar();
  void BuildSearch();
  void BuildGrid();
  // After loading: no sort shown, the first row current and in view, the
  // columns fitted to their content.
  void ShowFromTop();
  // Columns as wide as their name and the rows around the ones shown.
  void FitColumns();
  // Shows the sort direction without sorting again.
  void ShowSortIndicator(int AColumn, Qt::SortOrder AOrder);
  // The focused cell in the model's rows and columns; -1 when none.
  int CurrentRow() const;
  int CurrentColumn() const;
  void Focus(int ARow, int AColumn);
  // The selected block of cells: the model rows shown in it and its
  // columns; false without a selection or focused cell.
  bool SelectedBlock(QList<int> &ARows, int &ALeft, int &ARight) const;
  // The model rows of view rows ATop to ABottom (clipped to the rows shown).
  QList<int> ShownRows(int ATop, int ABottom) const;
  void UpdateEnabled();
  void ShowError(const QString &AText);
  // Runs file work; a failure is shown, never thrown to the caller.
  void ReportingErrors(const std::function<void()> &AFileWork);

  TCsvEditMode FMode = TCsvEditMode::None;
  TCsvGridModel *FModel = nullptr; // a child, as the views over it
  QStringList FLoadedLines;
  QString FFilename;
  std::unique_ptr<TnDlg> FDlg;
  std::unique_ptr<TnClipboard> FOwnClipboard;
  TnClipboard *FClipboard = nullptr;

  QWidget *FCommandBar = nullptr;
  QTabWidget *FTabs = nullptr;
  QTableView *FGrid = nullptr;
  QLineEdit *FSearch = nullptr;
  QSortFilterProxyModel *FFilter = nullptr;
  QList<QWidget *> FFileButtons;
  QAction *FActionSave = nullptr;
};
