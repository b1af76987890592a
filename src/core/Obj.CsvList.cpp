/*
 * Keeps a CSV table as a header plus rows stored as text. A row is split into fields only when one
 * of its cells is read or written, and the split fields are cached in the row. UnparseAll joins
 * cached fields back into text; it runs before the delimiter, quote or header changes and before a
 * text sort, so the stored text always matches the current characters. Columns are found by header
 * name, ignoring case. Loading estimates the delimiter and quote from the first line when they are
 * unset, and saving goes through QSaveFile.
 */
#include "Obj.CsvList.h"

#include "Obj.nErrors.h"
#include "ToolClass.nCodePage.h"
#include "ToolObj.nClipboard.h"

#include "ToolClass.nFile.h"
#include <QCollator>
#include <QFile>

#include <QSaveFile>

#include <algorithm>

TCsvList::TCsvList() = default;
TCsvList::~TCsvList() = default;

void TCsvList::SetDelimiter(QChar AValue) {
  UnparseAll(); // parsed rows are written back with the delimiter they were read with
  FDelimiter = AValue;
  FHeader.SetDelimiter(AValue);
}

void TCsvList::SetQuoteChar(QChar AValue) {
  // Cached rows are written back with the old quote character before it changes, for the same
  // reason as in SetDelimiter.
  UnparseAll();
  FQuoteChar = AValue;
  FHeader.SetQuoteChar(AValue);
}

// ---------------------------------------------------------------- header

QString TCsvList::Header() const { return TnStringList::JoinDelimited(FHeader.Lines(), FDelimiter, FQuoteChar); }

void TCsvList::SetHeader(const QString &AValue) {
  // An unchanged header returns early, so parsed rows keep their cache.
  if (AValue == Header()) return;
  UnparseAll();
  FHeader.Assign(TnStringList::SplitDelimited(AValue, FDelimiter, FQuoteChar));
}

int TCsvList::IndexOfField(const QString &AField) const {
  const QStringList &names = FHeader.Lines();
  for (qsizetype i = 0; i < names.size(); ++i)
    if (names[i].compare(AField, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

void TCsvList::DequoteHeader(QChar AQuote) {
  // With the quote '"', a header name written as "a""b" inside its quotes becomes a"b; names not
  // wrapped in the quote on both ends are left as they are.
  const QString doubled(2, AQuote);
  for (qsizetype i = 0; i < FHeader.Count(); ++i) {
    const QString &name = FHeader[i];
    if (name.size() >= 2 && name.front() == AQuote && name.back() == AQuote)
      FHeader.SetStrings(i, name.mid(1, name.size() - 2).replace(doubled, QString(AQuote)));
  }
}

// ---------------------------------------------------------------- rows

void TCsvList::Clear() {
  FHeader.Clear();
  FRows.clear();
}

// Parses lazily and keeps the result in the row, so later calls return the same object until the
// row is unparsed, reset or replaced.
TnStringList *TCsvList::ParseRow(TRow &ARow) const {
  if (!ARow.Fields) {
    ARow.Fields = std::make_unique<TnStringList>(TnStringList::SplitDelimited(ARow.Text, FDelimiter, FQuoteChar));
    ARow.Fields->SetDelimiter(FDelimiter);
    ARow.Fields->SetQuoteChar(FQuoteChar);
  }
  return ARow.Fields.get();
}

const TnStringList *TCsvList::Parsed(int AIndex) const {
  return InRange(AIndex) ? ParseRow(FRows[size_t(AIndex)]) : nullptr;
}

TnStringList *TCsvList::GetFieldObjects(int AIndex) {
  return InRange(AIndex) ? ParseRow(FRows[size_t(AIndex)]) : nullptr;
}

// Cached fields are joined with the current delimiter and quote, then dropped; rows that were
// never parsed keep their text unchanged.
void TCsvList::UnparseAll() {
  for (TRow &r : FRows) {
    if (!r.Fields) continue;
    r.Text = TnStringList::JoinDelimited(r.Fields->Lines(), FDelimiter, FQuoteChar);
    r.Fields.reset();
  }
}

// A parsed row is joined fresh on each call, so edits to its cells show up without unparsing it.
QString TCsvList::Lines(int AIndex) const {
  if (!InRange(AIndex)) return QString();
  const TRow &r = FRows[size_t(AIndex)];
  return r.Fields ? TnStringList::JoinDelimited(r.Fields->Lines(), FDelimiter, FQuoteChar) : r.Text;
}

// The cached fields are dropped so that the next read parses the new text.
void TCsvList::SetLines(int AIndex, const QString &AText) {
  if (!InRange(AIndex)) return;
  TRow &r = FRows[size_t(AIndex)];
  r.Text = AText;
  r.Fields.reset();
}

int TCsvList::Add(const QString &ALine) {
  FRows.push_back({ALine, nullptr});
  return Count() - 1;
}

void TCsvList::Insert(int AIndex, const QString &ALine) {
  // AIndex equal to Count is allowed and appends at the end.
  if (AIndex < 0 || AIndex > Count()) throw EListError(QStringLiteral("Row index out of bounds (%1)").arg(AIndex));
  FRows.insert(FRows.begin() + AIndex, TRow{ALine, nullptr});
}

// An empty row is FieldCount-1 delimiters: 3 fields give ",," and 0 fields give an empty line.
int TCsvList::AddEmpty() { return Add(QString(qMax(0, FieldCount() - 1), FDelimiter)); }

void TCsvList::InsertEmpty(int AIndex) { Insert(AIndex, QString(qMax(0, FieldCount() - 1), FDelimiter)); }

void TCsvList::Delete(int AIndex) {
  if (!InRange(AIndex)) throw EListError(QStringLiteral("Row index out of bounds (%1)").arg(AIndex));
  FRows.erase(FRows.begin() + AIndex);
}

// ADrop is called once per row, in order, with the original indices and before any row moves; the
// kept rows are then compacted in place in their old order.
void TCsvList::DeleteWhere(const std::function<bool(int AIndex)> &ADrop) {
  std::vector<char> drop(FRows.size(), 0);
  for (int i = 0; i < Count(); ++i) drop[size_t(i)] = ADrop(i) ? 1 : 0;
  size_t kept = 0;
  for (size_t i = 0; i < FRows.size(); ++i)
    if (!drop[i]) {
      if (kept != i) FRows[kept] = std::move(FRows[i]);
      ++kept;
    }
  FRows.resize(kept);
}

void TCsvList::DeleteEmpty() {
  // The loop runs backwards so that a deletion does not shift the rows still to be checked. A row
  // is empty when each cell up to FieldCount is empty or missing, and cells beyond FieldCount are
  // ignored.
  for (int i = Count() - 1; i >= 0; --i) {
    const TnStringList *f = Parsed(i);
    bool empty = true;
    for (int c = 0; c < FieldCount() && empty; ++c) empty = c >= f->Count() || (*f)[c].isEmpty();
    if (empty) Delete(i);
  }
}

// ---------------------------------------------------------------- cells

QString TCsvList::GetValueStr(int AIndex, const QString &AField) const {
  // An unknown field, an out-of-range row or a row too short to reach the column all give an empty
  // string.
  const int c = IndexOfField(AField);
  if (c < 0 || !InRange(AIndex)) return QString();
  const TnStringList *f = Parsed(AIndex);
  return c < f->Count() ? (*f)[c] : QString();
}

void TCsvList::SetValueStr(int AIndex, const QString &AField, const QString &AValue) {
  if (!InRange(AIndex)) return;
  int c = IndexOfField(AField);
  // With AutoAddFields a new column goes on the end of the header and each row gets one more empty
  // cell: parsed rows get an empty field, and unparsed rows get a trailing delimiter.
  if (c < 0 && AutoAddFields) {
    FHeader.Add(AField);
    for (TRow &r : FRows) {
      if (r.Fields)
        r.Fields->Add(QString());
      else
        r.Text += FDelimiter;
    }
    c = FieldCount() - 1;
  }
  // An unknown field with AutoAddFields off writes nothing.
  if (c < 0) return;
  TnStringList *f = ParseRow(FRows[size_t(AIndex)]);
  // A short row (fewer fields than columns, as some programs save trailing
  // empty cells) is padded so that the cell can take its value.
  while (f->Count() <= c) f->Add(QString());
  f->SetStrings(c, AValue);
}

bool TCsvList::GetValueBool(int AIndex, const QString &AField) const {
  return TnValueText::ToBool(GetValueStr(AIndex, AField));
}
qint32 TCsvList::GetValueInt(int AIndex, const QString &AField) const {
  return TnValueText::ToInt(GetValueStr(AIndex, AField), Silent);
}
qint32 TCsvList::GetValueIntDef(int AIndex, const QString &AField, qint32 ADefault) const {
  return TnValueText::ToIntDef(GetValueStr(AIndex, AField), ADefault);
}
float TCsvList::GetValueFloat(int AIndex, const QString &AField) const {
  return TnValueText::ToFloat(GetValueStr(AIndex, AField), Silent);
}
TAlphaColor TCsvList::GetValueColor(int AIndex, const QString &AField) const {
  return TnValueText::ToColor(GetValueStr(AIndex, AField), Silent);
}
void TCsvList::SetValueBool(int AIndex, const QString &AField, bool AValue) {
  SetValueStr(AIndex, AField, TnValueText::FromBool(AValue));
}
void TCsvList::SetValueInt(int AIndex, const QString &AField, qint32 AValue) {
  SetValueStr(AIndex, AField, TnValueText::FromInt(AValue));
}
void TCsvList::SetValueIntDef(int AIndex, const QString &AField, qint32 AValue, qint32 ADefault) {
  // The default is written as an empty cell, which reads back as the default.
  SetValueStr(AIndex, AField, AValue == ADefault ? QString() : TnValueText::FromInt(AValue));
}
void TCsvList::SetValueFloat(int AIndex, const QString &AField, float AValue) {
  SetValueStr(AIndex, AField, TnValueText::FromFloat(AValue));
}
void TCsvList::SetValueColor(int AIndex, const QString &AField, TAlphaColor AValue) {
  SetValueStr(AIndex, AField, TnValueText::FromColor(AValue));
}

// Adds one pair per header field, in header order; missing cells and an out-of-range row give
// empty values, and with brackets a value x is added as [x].
void TCsvList::BuildNameValueList(TnStringList &ASL, int AIndex, bool AIncludeBrackets) const {
  const TnStringList *f = Parsed(AIndex);
  for (int c = 0; c < FieldCount(); ++c) {
    const QString v = f && c < f->Count() ? (*f)[c] : QString();
    ASL.AddPair(FHeader[c], AIncludeBrackets ? u'[' + v + u']' : v);
  }
}

// ---------------------------------------------------------------- ordering

void TCsvList::SortCsv(const QString &AFieldsCommaText) {
  TnStringList fields;
  fields.SetCommaText(AFieldsCommaText);
  std::vector<int> cols;
  // Unknown field names give -1 and are skipped when the key is built.
  for (const QString &f : fields) cols.push_back(IndexOfField(f));

  struct TEntry {
    QCollatorSortKey Key;
    QString Line;
  };
  QCollator collator(QLocale::system());
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::vector<TEntry> entries;
  entries.reserve(FRows.size());
  for (int i = 0; i < Count(); ++i) {
    const TnStringList *f = Parsed(i);
    QString entry;
    for (int c : cols)
      if (c >= 0 && c < f->Count()) entry += (*f)[c];
    QString line = Lines(i);
    // The key is the chosen fields run together, a newline, then the whole row, so rows that tie
    // on the fields are ordered by their full text. The collator uses the system locale and
    // ignores case.
    entry += u'\n' + line;
    entries.push_back({collator.sortKey(entry), std::move(line)});
  }
  std::sort(entries.begin(), entries.end(), [](const TEntry &a, const TEntry &b) { return a.Key.compare(b.Key) < 0; });
  // The rows are re-parsed after reordering, so each one ends up with a fresh field cache.
  for (size_t i = 0; i < entries.size(); ++i) {
    FRows[i].Text = std::move(entries[i].Line);
    FRows[i].Fields.reset();
    ParseRow(FRows[i]);
  }
}

void TCsvList::Sort() {
  // Plain QString comparison, which is case-sensitive and orders by UTF-16 code unit.
  CustomSort([](const QString &a, const QString &b) { return a < b; });
}

void TCsvList::CustomSort(const std::function<bool(const QString &, const QString &)> &ALess) {
  // Unparsing first makes each Text current, and stable_sort keeps rows that compare equal in
  // their old order.
  UnparseAll();
  std::stable_sort(FRows.begin(), FRows.end(), [&](const TRow &a, const TRow &b) { return ALess(a.Text, b.Text); });
}

// ---------------------------------------------------------------- loading and saving

void TCsvList::LoadFromStringList(const TnStringList &ASL) {
  // Clear keeps the delimiter and quote, so they are estimated only when still unset.
  Clear();
  if (ASL.IsEmpty()) return;
  if (FDelimiter.isNull()) SetDelimiter(TnStr::EstimateDelimiter(ASL[0]));
  if (FQuoteChar.isNull()) SetQuoteChar(TnStr::EstimateQuoteChar(ASL[0]));
  // The first line becomes the header, and every later line is stored as an unparsed row.
  SetHeader(ASL[0]);
  FRows.reserve(size_t(ASL.Count() - 1));
  for (qsizetype i = 1; i < ASL.Count(); ++i) FRows.push_back({ASL[i], nullptr});
}

void TCsvList::LoadFromString(const QString &AString) {
  LoadFromStringList(TnStringList(TnStringList::SplitText(AString)));
}

void TCsvList::LoadFromStream(QIODevice &AStream) {
  try {
    TnStringList sl;
    sl.LoadFromStream(AStream);
    LoadFromStringList(sl);
  } catch (const std::exception &) {
    Clear();
    ShowMessage(QStringLiteral("Error in TCsvList.LoadFromStream"));
  }
}

// With ASilent a missing file just empties the table; any other open failure still throws.
void TCsvList::LoadFromFile(const QString &AFileName, bool ASilent) {
  QFile f(AFileName);
  if (ASilent && !f.exists()) {
    Clear();
    return;
  }
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"%1\": %2").arg(AFileName, f.errorString()));
  LoadFromStream(f);
}

void TCsvList::SaveToStringList(TnStringList &ASL) const {
  ASL.Clear();
  ASL.SetDelimiter(FDelimiter);
  ASL.SetQuoteChar(FQuoteChar);
  const QString header = Header();
  // A table without header saves as an empty file, but never at the cost of
  // its rows.
  if (header.isEmpty() && Count() == 0) return;
  ASL.Add(header);
  for (int i = 0; i < Count(); ++i) ASL.Add(Lines(i));
}

QString TCsvList::SaveToString() const {
  TnStringList sl;
  SaveToStringList(sl);
  return sl.Text();
}

// Reports failure by returning false rather than throwing; SaveToFile turns false into an
// EInOutError.
bool TCsvList::SaveToStream(QIODevice &AStream) {
  try {
    TnStringList sl;
    SaveToStringList(sl);
    sl.SaveToStream(AStream);
    return true;
  } catch (const std::exception &) {
    ShowMessage(QStringLiteral("Error in TCsvList.SaveToStream"));
    return false;
  }
}

void TCsvList::SaveToFile(const QString &AFileName) {
  QSaveFile f(AFileName);
  if (!TnFile::OpenSaveFile(f))
    throw EInOutError(QStringLiteral("Cannot create file \"%1\": %2").arg(AFileName, f.errorString()));
  // The previous file stays as it was, and the caller learns the table was not saved.
  if (!SaveToStream(f))
    throw EInOutError(QStringLiteral("Cannot write file \"%1\": %2").arg(AFileName, f.errorString()));
  // The target file is replaced only by commit, after everything has been written.
  if (!f.commit()) throw EInOutError(QStringLiteral("Cannot write file \"%1\": %2").arg(AFileName, f.errorString()));
}

void TCsvList::CopyToClipboard(TnClipboard &AClipboard) const { AClipboard.SetAsString(SaveToString()); }

void TCsvList::PasteFromClipboard(TnClipboard &AClipboard) { LoadFromString(AClipboard.AsString()); }

// Each row is the header text with "_N" put before every delimiter, so "a,b,c" with i 0 gives
// "a_1,b_1,c" and the last field keeps its name.
void TCsvList::MakeDemoData(const QString &AFieldNames, int ACount) {
  Clear();
  SetHeader(AFieldNames);
  for (int i = 0; i < ACount; ++i) {
    QString row = AFieldNames;
    row.replace(FDelimiter, QStringLiteral("_%1%2").arg(i + 1).arg(FDelimiter));
    Add(row);
  }
}

void TCsvList::ShowMessage(const QString &AMessage) const {
  MessageSinkOrStdErr(FMessageSink).ShowMessage(TMsgKind::Error, AMessage);
}
