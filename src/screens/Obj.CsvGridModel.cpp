// The CSV editor's table.

#include "Obj.CsvGridModel.h"

#include "Obj.FilteredLists.h"
#include "ToolClass.nStr.h"

#include <algorithm>
#include <vector>

namespace {

// Stands for a line break inside a cell in the saved lines: JoinCells writes it for each line
// break and SplitLine turns it back into '\n'.
constexpr QChar kLineBreakMark(11);
// Size of the blank table that Clear makes: 8 columns with empty names and 2 empty rows.
constexpr int kNewColumns = 8;
constexpr int kNewRows = 2;

} // namespace

// A new model is never empty; it starts as that blank table.
TCsvGridModel::TCsvGridModel(QObject *AParent) : QAbstractTableModel(AParent) { Clear(); }

// ---------------------------------------------------------------- lines

QChar TCsvGridModel::DetectDelimiter(const QStringList &ALines) {
  static const QChar kCandidates[] = {u',', u';', u'\t', u'|'};
  // Falls back to a comma when no candidate fits, which includes an empty list of lines.
  QChar best = u',';
  qsizetype bestCount = 0;
  for (const QChar c : kCandidates) {
    // Delimiters inside quoted fields do not count.
    auto count = [c](const QString &ALine) {
      qsizetype n = 0;
      bool quoted = false;
      for (const QChar ch : ALine) {
        if (ch == u'"')
          quoted = !quoted;
        else if (ch == c && !quoted)
          ++n;
      }
      return n;
    };
    const qsizetype first = ALines.isEmpty() ? 0 : count(ALines[0]);
    // A candidate must appear at least once in the first line and, when a non-empty second line
    // exists, in that line too; among those the one with most occurrences in the first line wins
    // and a tie keeps the earlier one. Example: "a;b;c" then "1;2;3" gives ';' with 2, as ','
    // counts 0.
    if (first == 0) continue;
    if (ALines.size() > 1 && !ALines[1].isEmpty() && count(ALines[1]) == 0) continue;
    if (first > bestCount) {
      best = c;
      bestCount = first;
    }
  }
  return best;
}

QStringList TCsvGridModel::SplitLine(const QString &ALine, QChar ADelimiter) {
  // Example: a,,"b,""c""" splits into a, an empty cell and b,"c"; the line a, gives only a, and an
  // empty line gives no cells.
  QStringList cells;
  QString cell;
  qsizetype i = 0;
  const qsizetype n = ALine.size();
  // A cell starts only where text remains, so a trailing delimiter adds none.
  while (i < n) {
    cell.clear();
    // A cell that starts with a quote runs to the closing quote, with a doubled quote read as one;
    // without a closing quote it runs to the end of the line.
    if (ALine[i] == u'"') {
      ++i;
      while (i < n) {
        if (ALine[i] == u'"') {
          if (i + 1 < n && ALine[i + 1] == u'"') {
            cell += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        cell += ALine[i++];
      }
      // Anything after the closing quote up to the delimiter belongs to the cell.
      while (i < n && ALine[i] != ADelimiter) cell += ALine[i++];
    } else {
      while (i < n && ALine[i] != ADelimiter) cell += ALine[i++];
    }
    if (i < n) ++i; // the delimiter
    cell.replace(kLineBreakMark, u'\n');
    cells.append(cell);
  }
  return cells;
}

QString TCsvGridModel::JoinCells(const QStringList &ACells) {
  QStringList out;
  out.reserve(ACells.size());
  for (QString cell : ACells) {
    // Every kind of line break becomes the mark, so each cell stays on one line of text.
    cell.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').replace(u'\n', kLineBreakMark);
    // A cell is quoted, with its quotes doubled, when it holds a quote, a comma or a line break;
    // cells are always joined with commas, whatever delimiter the lines were loaded with.
    if (cell.contains(u'"') || cell.contains(u',') || cell.contains(kLineBreakMark))
      cell = u'"' + cell.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    out.append(cell);
  }
  return out.join(u',');
}

void TCsvGridModel::LoadLines(const QStringList &ALines) {
  beginResetModel();
  const QChar delimiter = DetectDelimiter(ALines);
  // The first line is the header and each later line a row; with no lines the header and rows are
  // empty and the table has no columns.
  FHeader = ALines.isEmpty() ? QStringList() : SplitLine(ALines[0], delimiter);
  FRows.clear();
  for (qsizetype i = 1; i < ALines.size(); ++i) FRows.append(SplitLine(ALines[i], delimiter));
  int columns = int(FHeader.size());
  // The widest of header and rows sets the column count, and EnsureColumns pads the others with
  // empty cells, so afterwards every row has as many cells as the header.
  for (const QStringList &r : FRows) columns = std::max(columns, int(r.size()));
  EnsureColumns(columns);
  endResetModel();
}

QStringList TCsvGridModel::SaveLines() const {
  QStringList lines;
  lines.reserve(FRows.size() + 1);
  // The header is always written first, even when all its names are empty.
  lines.append(JoinCells(FHeader));
  for (const QStringList &r : FRows) lines.append(JoinCells(r));
  return lines;
}

void TCsvGridModel::EnsureColumns(int ACount) {
  while (FHeader.size() < ACount) FHeader.append(QString());
  for (QStringList &r : FRows)
    while (r.size() < FHeader.size()) r.append(QString());
}

void TCsvGridModel::Clear() {
  beginResetModel();
  FHeader = QStringList(kNewColumns, QString());
  FRows = QList<QStringList>(kNewRows, QStringList(kNewColumns, QString()));
  endResetModel();
}

// ---------------------------------------------------------------- table

int TCsvGridModel::rowCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : int(FRows.size()); }

int TCsvGridModel::columnCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : int(FHeader.size()); }

QVariant TCsvGridModel::data(const QModelIndex &AIndex, int ARole) const {
  // The three roles give the same text; any other role, and an invalid index, gives an empty
  // value.
  if (!AIndex.isValid() || (ARole != Qt::DisplayRole && ARole != Qt::EditRole && ARole != Qt::AccessibleTextRole))
    return {};
  return Cell(AIndex.row(), AIndex.column());
}

bool TCsvGridModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole) {
  if (!AIndex.isValid() || ARole != Qt::EditRole) return false;
  // Returns true even when SetCell ignores the value because the cell is out of range or
  // unchanged.
  SetCell(AIndex.row(), AIndex.column(), AValue.toString());
  return true;
}

Qt::ItemFlags TCsvGridModel::flags(const QModelIndex &AIndex) const {
  return AIndex.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
}

QVariant TCsvGridModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  // A first click on a column header sorts ascending.
  if (ARole == Qt::InitialSortOrderRole) return int(Qt::AscendingOrder);
  if (ARole != Qt::DisplayRole && ARole != Qt::AccessibleTextRole) return {};
  // Row headers count from 1.
  if (AOrientation == Qt::Vertical) return ASection + 1;
  // value() gives an empty name for a section outside the header.
  return FHeader.value(ASection);
}

QString TCsvGridModel::Cell(int ARow, int AColumn) const {
  // Outside the table the text is empty, also for a column of -1, which SortedOrder relies on when
  // a field is absent.
  if (ARow < 0 || ARow >= FRows.size()) return {};
  return FRows[ARow].value(AColumn);
}

void TCsvGridModel::SetCell(int ARow, int AColumn, const QString &AValue) {
  if (ARow < 0 || ARow >= FRows.size() || AColumn < 0 || AColumn >= FHeader.size()) return;
  // An unchanged value emits no dataChanged.
  if (FRows[ARow][AColumn] == AValue) return;
  FRows[ARow][AColumn] = AValue;
  const QModelIndex i = index(ARow, AColumn);
  Q_EMIT dataChanged(i, i);
}

void TCsvGridModel::RenameColumn(int AColumn, const QString &AName) {
  if (AColumn < 0 || AColumn >= FHeader.size()) return;
  FHeader[AColumn] = AName;
  Q_EMIT headerDataChanged(Qt::Horizontal, AColumn, AColumn);
}

// ---------------------------------------------------------------- rows and columns

bool TCsvGridModel::InsertRow(int ARow) {
  // Positions outside the table are clamped, so -1 inserts at the top and any position past the
  // end appends; the new row has one empty cell per column.
  ARow = std::clamp(ARow, 0, int(FRows.size()));
  beginInsertRows({}, ARow, ARow);
  FRows.insert(ARow, QStringList(FHeader.size(), QString()));
  endInsertRows();
  return true;
}

bool TCsvGridModel::DeleteRow(int ARow) {
  if (ARow < 0 || ARow >= FRows.size()) return false;
  beginRemoveRows({}, ARow, ARow);
  FRows.removeAt(ARow);
  endRemoveRows();
  return true;
}

bool TCsvGridModel::MoveRow(int ARow, int ADelta) {
  // Example: row 2 with delta +1 moves to 3 and Qt is given 4; with delta -1 it moves to 1 and Qt
  // is given 1. A zero delta or a target outside the table does nothing and returns false.
  const int to = ARow + ADelta;
  if (ARow < 0 || ARow >= FRows.size() || to < 0 || to >= FRows.size() || ADelta == 0) return false;
  // Qt's move takes the row before which the moved row lands.
  beginMoveRows({}, ARow, ARow, {}, ADelta > 0 ? to + 1 : to);
  FRows.move(ARow, to);
  endMoveRows();
  return true;
}

bool TCsvGridModel::InsertColumn(int AColumn) {
  // Clamped as in InsertRow; the column is added empty to the header and to every row.
  AColumn = std::clamp(AColumn, 0, int(FHeader.size()));
  beginInsertColumns({}, AColumn, AColumn);
  FHeader.insert(AColumn, QString());
  for (QStringList &r : FRows) r.insert(AColumn, QString());
  endInsertColumns();
  return true;
}

bool TCsvGridModel::DeleteColumn(int AColumn) {
  if (AColumn < 0 || AColumn >= FHeader.size()) return false;
  beginRemoveColumns({}, AColumn, AColumn);
  FHeader.removeAt(AColumn);
  for (QStringList &r : FRows) r.removeAt(AColumn);
  endRemoveColumns();
  return true;
}

bool TCsvGridModel::MoveColumn(int AColumn, int ADelta) {
  const int to = AColumn + ADelta;
  if (AColumn < 0 || AColumn >= FHeader.size() || to < 0 || to >= FHeader.size() || ADelta == 0) return false;
  // Same destination rule as in MoveRow.
  beginMoveColumns({}, AColumn, AColumn, {}, ADelta > 0 ? to + 1 : to);
  FHeader.move(AColumn, to);
  for (QStringList &r : FRows) r.move(AColumn, to);
  endMoveColumns();
  return true;
}

std::vector<int> TCsvGridModel::SortedOrder(int AColumn, Qt::SortOrder AOrder) const {
  // A change of album starts a group of the walk, and an individual's rows
  // that follow each other make one person: sorting keeps both together, so
  // the job's combinations stay the same. Keys are folded once.
  const auto column = [this](const QString &AName) {
    for (qsizetype c = 0; c < FHeader.size(); ++c)
      if (FHeader[c].compare(AName, Qt::CaseInsensitive) == 0) return int(c);
    return -1;
  };
  const int albumCol = column(TFilteredLists::kFieldAlbum);
  const int typeCol = column(TFilteredLists::kFieldType);
  const int codeCol = column(TFilteredLists::kFieldCode);
  struct TUnit {
    int Album = 0;
    std::vector<int> Rows;
    std::vector<QString> Keys;
  };
  std::vector<TUnit> units;
  QString lastAlbum, lastCode;
  int album = 0;
  // Example, as album, type and code: A/individual/7, A/individual/7, A/group, B/individual/7 give
  // the units {album 0: rows 0, 1}, {album 0: row 2} and {album 1: row 3}; a row that is not
  // individual, or has an empty code, is a unit of its own.
  for (int r = 0; r < FRows.size(); ++r) {
    const QString albumKey = TFilteredLists::CaseKey(Cell(r, albumCol));
    const bool individual = Cell(r, typeCol).compare(QLatin1String("individual"), Qt::CaseInsensitive) == 0;
    const QString code = individual ? TFilteredLists::CaseKey(Cell(r, codeCol)) : QString();
    // The album number rises at every change between neighbouring rows, so an album that comes
    // back later counts as a new group, and groups keep their original order.
    if (r > 0 && albumKey != lastAlbum) ++album;
    if (units.empty() || albumKey != lastAlbum || code.isEmpty() || code != lastCode) units.push_back({album, {}, {}});
    units.back().Rows.push_back(r);
    // AColumn must be a valid column; SortByColumn checks it before calling.
    units.back().Keys.push_back(FRows[r][AColumn].toCaseFolded());
    lastAlbum = albumKey;
    lastCode = code;
  }
  // Descending reverses the comparison only, so equal keys keep their order.
  const int sign = AOrder == Qt::DescendingOrder ? -1 : 1;
  const auto less = [sign](const QString &A, const QString &B) { return sign * TnStr::NaturalCompareStr(A, B) < 0; };
  // Within a unit the rows are sorted by their keys; units are then ordered within their album
  // number by their first key, which after this inner sort is the unit's first in the chosen
  // direction.
  for (TUnit &u : units) {
    std::vector<size_t> at(u.Rows.size());
    for (size_t i = 0; i < at.size(); ++i) at[i] = i;
    std::stable_sort(at.begin(), at.end(), [&](size_t A, size_t B) { return less(u.Keys[A], u.Keys[B]); });
    TUnit sorted{u.Album, {}, {}};
    for (size_t i : at) {
      sorted.Rows.push_back(u.Rows[i]);
      sorted.Keys.push_back(u.Keys[i]);
    }
    u = std::move(sorted);
  }
  std::stable_sort(units.begin(), units.end(), [&](const TUnit &A, const TUnit &B) {
    return A.Album != B.Album ? A.Album < B.Album : less(A.Keys.front(), B.Keys.front());
  });
  std::vector<int> order;
  order.reserve(size_t(FRows.size()));
  for (const TUnit &u : units) order.insert(order.end(), u.Rows.begin(), u.Rows.end());
  return order;
}

void TCsvGridModel::SortByColumn(int AColumn, Qt::SortOrder AOrder) {
  if (AColumn < 0 || AColumn >= FHeader.size()) return;
  // The layout signals bracket the reorder, and the persistent indexes are remapped between them.
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const std::vector<int> order = SortedOrder(AColumn, AOrder);
  QList<QStringList> sorted;
  sorted.reserve(FRows.size());
  // newRow maps each old row to its new place: order 2, 0, 1 gives newRow[2] = 0, newRow[0] = 1
  // and newRow[1] = 2. The rows are moved out of FRows, which is then replaced whole.
  std::vector<int> newRow(size_t(FRows.size()));
  for (size_t i = 0; i < order.size(); ++i) {
    sorted.append(std::move(FRows[order[i]]));
    newRow[size_t(order[i])] = int(i);
  }
  FRows = std::move(sorted);
  // The current cell and the selection stay on their records.
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex &i : before)
    after.append(i.row() < int(newRow.size()) ? index(newRow[size_t(i.row())], i.column()) : i);
  changePersistentIndexList(before, after);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---------------------------------------------------------------- clipboard

QList<int> TCsvGridModel::RowRange(int ATop, int ABottom) {
  QList<int> rows;
  // Inclusive at both ends; a top below the bottom gives an empty list.
  for (int r = ATop; r <= ABottom; ++r) rows.append(r);
  return rows;
}

QString TCsvGridModel::CopyText(const QList<int> &ARows, int ALeft, int ARight) const {
  // Cells are joined with tabs and rows with '\n', with no line break after the last row;
  // ParseClipboard reads this form back.
  QStringList lines;
  for (int r : ARows) {
    QStringList cells;
    for (int c = ALeft; c <= ARight; ++c) {
      QString cell = Cell(r, c);
      // Spreadsheets quote a cell that holds a tab, a line break or a quote.
      if (cell.contains(u'\t') || cell.contains(u'\n') || cell.contains(u'"'))
        cell = u'"' + cell.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
      cells.append(cell);
    }
    lines.append(cells.join(u'\t'));
  }
  return lines.join(u'\n');
}

QList<QStringList> TCsvGridModel::ParseClipboard(const QString &AText) {
  QString text = AText;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // A single trailing line break is dropped, so text that ends in one does not paste an extra
  // empty row.
  if (text.endsWith(u'\n')) text.chop(1);
  // Tab-separated rows; quoted cells may hold tabs and line breaks.
  QList<QStringList> rows{QStringList()};
  QString cell;
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text[i];
    if (quoted) {
      if (ch == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
        cell += u'"';
        ++i;
      } else if (ch == u'"') {
        quoted = false;
      } else {
        cell += ch;
      }
    } else if (ch == u'"' && cell.isEmpty()) {
      quoted = true;
    } else if (ch == u'\t' || ch == u'\n') {
      rows.last().append(cell);
      cell.clear();
      if (ch == u'\n') rows.append(QStringList());
    } else {
      cell += ch;
    }
  }
  rows.last().append(cell);
  return rows;
}

void TCsvGridModel::PasteText(const QList<int> &ARows, int AColumn, const QString &AText) {
  if (AColumn < 0) return;
  const QList<QStringList> rows = ParseClipboard(AText);
  int widest = 0;
  for (const QStringList &r : rows) widest = std::max(widest, int(r.size()));
  // Columns are added at the right until the widest pasted row fits from AColumn on; the insertion
  // range also covers any columns between the old last column and AColumn.
  if (AColumn + widest > FHeader.size()) {
    beginInsertColumns({}, int(FHeader.size()), AColumn + widest - 1);
    EnsureColumns(AColumn + widest);
    endInsertColumns();
  }
  QList<int> targets;
  // Pasted rows go into the given valid rows in their order, one each; given rows beyond the
  // pasted count are left alone.
  for (int r : ARows)
    if (r >= 0 && r < FRows.size() && targets.size() < rows.size()) targets.append(r);
  // Missing target rows are appended at the end of the table, not after the last target: pasting
  // three lines with only row 5 given fills row 5 and two new last rows.
  if (targets.size() < rows.size()) {
    const int from = int(FRows.size());
    const int added = int(rows.size() - targets.size());
    beginInsertRows({}, from, from + added - 1);
    for (int i = 0; i < added; ++i) {
      FRows.append(QStringList(FHeader.size(), QString()));
      targets.append(from + i);
    }
    endInsertRows();
  }
  // Each cell goes through SetCell, so unchanged cells emit nothing.
  for (qsizetype r = 0; r < rows.size(); ++r)
    for (qsizetype c = 0; c < rows[r].size(); ++c) SetCell(targets[r], AColumn + int(c), rows[r][c]);
}

void TCsvGridModel::ClearCells(const QList<int> &ARows, int ALeft, int ARight) {
  // Rows and columns outside the table are skipped by SetCell.
  for (int r : ARows)
    for (int c = ALeft; c <= ARight; ++c) SetCell(r, c, QString());
}
