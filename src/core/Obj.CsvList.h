#pragma once
// One CSV table: a header row of column names and data rows addressed by row
// index and column name. Rows stay in the text form they were read in and are
// split into fields only when a field is first needed, so rows nobody touched
// are saved byte for byte as loaded.

#include "Obj.nStringList.h"
#include "ToolObj.nMessageSink.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TnClipboard;

class TCsvList {
public:
  TCsvList();
  ~TCsvList();
  TCsvList(const TCsvList &) = delete;
  TCsvList &operator=(const TCsvList &) = delete;

  // --- settings ---
  QChar Delimiter() const { return FDelimiter; }
  void SetDelimiter(QChar AValue);
  QChar QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(QChar AValue);
  bool AutoAddFields = true;
  bool Silent = true;
  // Where load and save failures are reported; standard error when none is set.
  void SetMessageSink(TnMessageSink *ASink) { FMessageSink = ASink; }

  // --- header ---
  const TnStringList &HeaderSL() const { return FHeader; }
  QString Header() const;
  void SetHeader(const QString &AValue);
  int FieldCount() const { return int(FHeader.Count()); }
  int IndexOfField(const QString &AField) const;
  // Removes one pair of enclosing AQuote from each column name that has them.
  void DequoteHeader(QChar AQuote);

  // --- rows ---
  int Count() const { return int(FRows.size()); }
  void Clear();
  QString Lines(int AIndex) const;
  void SetLines(int AIndex, const QString &AText);
  int Add(const QString &ALine);
  void Insert(int AIndex, const QString &ALine);
  int AddEmpty();
  void InsertEmpty(int AIndex);
  void Delete(int AIndex);
  // Deletes every row for which ADrop (asked once per row, in order, before
  // any row goes) is true, keeping the order of the rest; linear in the rows.
  void DeleteWhere(const std::function<bool(int AIndex)> &ADrop);
  void DeleteEmpty();
  // The parsed fields of a row, made on first use; nullptr out of range.
  TnStringList *GetFieldObjects(int AIndex);

  // --- cells (rows out of range read empty and ignore writes) ---
  QString GetValueStr(int AIndex, const QString &AField) const;
  void SetValueStr(int AIndex, const QString &AField, const QString &AValue);
  bool GetValueBool(int AIndex, const QString &AField) const;
  qint32 GetValueInt(int AIndex, const QString &AField) const;
  qint32 GetValueIntDef(int AIndex, const QString &AField, qint32 ADefault) const;
  float GetValueFloat(int AIndex, const QString &AField) const;
  TAlphaColor GetValueColor(int AIndex, const QString &AField) const;
  void SetValueBool(int AIndex, const QString &AField, bool AValue);
  void SetValueInt(int AIndex, const QString &AField, qint32 AValue);
  void SetValueIntDef(int AIndex, const QString &AField, qint32 AValue, qint32 ADefault);
  void SetValueFloat(int AIndex, const QString &AField, float AValue);
  void SetValueColor(int AIndex, const QString &AField, TAlphaColor AValue);
  // One pair per column: name to cell value (in "[...]" when asked).
  void BuildNameValueList(TnStringList &ASL, int AIndex, bool AIncludeBrackets) const;

  // --- ordering ---
  // Orders the rows by the named columns (comma text), case ignored, with the
  // user's locale collation; every row is parsed afterwards.
  void SortCsv(const QString &AFieldsCommaText);
  void Sort();
  void CustomSort(const std::function<bool(const QString &, const QString &)> &ALess);

  // --- loading and saving ---
  void LoadFromStringList(const TnStringList &ASL);
  void LoadFromString(const QString &AString);
  // Failures show "Error in TCsvList.LoadFromStream" and clear the table.
  void LoadFromStream(QIODevice &AStream);
  // A missing file with ASilent clears the table; without ASilent it raises EInOutError.
  void LoadFromFile(const QString &AFileName, bool ASilent = true);
  void SaveToStringList(TnStringList &ASL) const;
  QString SaveToString() const;
  // Failures show "Error in TCsvList.SaveToStream"; returns whether all was written.
  bool SaveToStream(QIODevice &AStream);
  // Atomic; raises EInOutError when the file cannot be written.
  void SaveToFile(const QString &AFileName);
  void CopyToClipboard(TnClipboard &AClipboard) const;
  void PasteFromClipboard(TnClipboard &AClipboard);

  void MakeDemoData(const QString &AFieldNames, int ACount);

private:
  struct TRow {
    QString Text;
    std::unique_ptr<TnStringList> Fields; // parsed on first use
  };
  bool InRange(int AIndex) const { return AIndex >= 0 && AIndex < Count(); }
  const TnStringList *Parsed(int AIndex) const;
  TnStringList *ParseRow(TRow &ARow) const;
  void UnparseAll();
  void ShowMessage(const QString &AMessage) const;

  TnStringList FHeader;
  mutable std::vector<TRow> FRows;
  QChar FDelimiter = u',';
  QChar FQuoteChar = u'"';
  TnMessageSink *FMessageSink = nullptr;
};
