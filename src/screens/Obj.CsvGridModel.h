#pragma once
// The CSV editor's table: the column names and the data rows of a CSV text,
// as a Qt table model (one model over the lines, no widget per cell).
//
// Lines in: the delimiter is detected from the first two lines; a field that
// begins with a double quote runs to its closing quote (doubled quotes inside
// stand for one); character 11 inside a field stands for a line break; a
// trailing delimiter gives no extra empty cell. The first line holds the
// column names.
//
// Lines out: cells joined by ",", a cell quoted when it holds a quote, the
// delimiter or a line break (quotes doubled), line breaks written as
// character 11 so that every row stays one line, empty cells as nothing.

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class TCsvGridModel final : public QAbstractTableModel {
public:
  explicit TCsvGridModel(QObject *AParent = nullptr);

  // --- lines in and out ---
  void LoadLines(const QStringList &ALines);
  QStringList SaveLines() const;
  // The field delimiter of a CSV text, from its first two lines: the one of
  // ",", ";", tab and "|" that splits the first line most often (and the
  // second as often, when there is one); "," when none does.
  static QChar DetectDelimiter(const QStringList &ALines);
  static QStringList SplitLine(const QString &ALine, QChar ADelimiter);
  static QString JoinCells(const QStringList &ACells);

  // An empty grid: 8 unnamed columns, 2 empty rows.
  void Clear();

  // --- table ---
  int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
  int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
  QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex &AIndex) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;

  QString Cell(int ARow, int AColumn) const;
  void SetCell(int ARow, int AColumn, const QString &AValue);
  QString ColumnName(int AColumn) const { return FHeader.value(AColumn); }
  void RenameColumn(int AColumn, const QString &AName);

  // --- edit commands; false when the index does not allow it ---
  bool InsertRow(int ARow);
  bool DeleteRow(int ARow);
  bool MoveRow(int ARow, int ADelta);
  bool InsertColumn(int AColumn);
  bool DeleteColumn(int AColumn);
  bool MoveColumn(int AColumn, int ADelta);
  // In natural order (numbers by value, case ignored), stable, within each
  // album: albums keep their blocks and order, and the rows of one individual
  // that follow each other stay together.
  void SortByColumn(int AColumn, Qt::SortOrder AOrder = Qt::AscendingOrder);

  // --- clipboard: tab-separated text, rows on lines, as spreadsheets use ---
  // ARows: the rows the commands act on, in order (the rows shown).
  QString CopyText(const QList<int> &ARows, int ALeft, int ARight) const;
  // Pastes into ARows from column AColumn on; lines beyond them become new
  // rows at the end; the table grows columns as needed.
  void PasteText(const QList<int> &ARows, int AColumn, const QString &AText);
  void ClearCells(const QList<int> &ARows, int ALeft, int ARight);
  // Rows ATop to ABottom.
  static QList<int> RowRange(int ATop, int ABottom);

private:
  void EnsureColumns(int ACount);
  // The rows in their sorted order (old row indexes).
  std::vector<int> SortedOrder(int AColumn, Qt::SortOrder AOrder) const;
  static QList<QStringList> ParseClipboard(const QString &AText);
  QStringList FHeader;
  QList<QStringList> FRows; // every row has FHeader.size() cells
};
