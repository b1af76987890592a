#pragma once
// The CSV editor: a grid over a CSV table with row and column commands,
// sorting, a search that filters rows, the clipboard as tab-separated text
// (so spreadsheet programs exchange cells with it) and, stand-alone, file
// commands. The preview screen embeds Layout() into a dialog.

#include "Obj.CsvGridModel.h"
#include "ToolObj.nDlg.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QAction;
class QLineEdit;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;
class QWidget;
class TnClipboard;
class TnStringList;

enum class TCsvEditMode { None, Full, NoMenu, NoFileMenu };

class TFormCsvEdit : public QObject {
public:
  explicit TFormCsvEdit(QWidget *AParent = nullptr);
  ~TFormCsvEdit() override;

  QWidget *Layout() const { return FLayout; }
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

  TCsvGridModel &Model() { return FModel; }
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

private:
  void BuildLayout();
  // The focused cell in the model's rows and columns; -1 when none.
  int CurrentRow() const;
  int CurrentColumn() const;
  void Focus(int ARow, int AColumn);
  // The selected block of cells in model coordinates; false without one.
  bool SelectedBlock(int &ATop, int &ALeft, int &ABottom, int &ARight) const;
  void UpdateEnabled();
  void ShowError(const QString &AText);

  TCsvEditMode FMode = TCsvEditMode::None;
  TCsvGridModel FModel;
  QStringList FLoadedLines;
  QString FFilename;
  std::unique_ptr<TnDlg> FDlg;
  std::unique_ptr<TnClipboard> FOwnClipboard;
  TnClipboard *FClipboard = nullptr;

  QPointer<QWidget> FLayout;
  QWidget *FCommandBar = nullptr;
  QTabWidget *FTabs = nullptr;
  QTableView *FGrid = nullptr;
  QLineEdit *FSearch = nullptr;
  QSortFilterProxyModel *FFilter = nullptr;
  QList<QWidget *> FFileButtons;
  QAction *FActionSave = nullptr;
};
