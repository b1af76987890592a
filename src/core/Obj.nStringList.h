#pragma once
// The ordered list of text lines under most stored data: plain lines and
// name-value pairs ("Name=Value"), lenient typed access (Silent), its one-line
// comma text and its file form. It never sorts.
//
// A line may carry a nested list ("sub-values"): while AllowSubValues is true,
// GetSubValueByIndex parses a line's comma text into a list attached to that
// line; FlushSubValues (and every save) writes the nested lists back into their
// lines. Replacing a line's text keeps its nested list, so a later flush wins.

#include "ToolClass.nCodePage.h"
#include "ToolClass.nStr.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

class QIODevice;

// How name-value lists and CSV cells read and write typed values; ASilent
// chooses the defaulting readers over the raising ones.
class TnValueText {
public:
  TnValueText() = delete;
  static bool ToBool(const QString &AText, bool ADefault = false) { return TnStr::StrToBoolDef(AText, ADefault); }
  static qint32 ToInt(const QString &AText, bool ASilent);
  static qint32 ToIntDef(const QString &AText, qint32 ADefault);
  static float ToFloat(const QString &AText, bool ASilent);
  // Silent: a missing (empty) or bad colour is opaque black.
  static TAlphaColor ToColor(const QString &AText, bool ASilent);
  static QString FromBool(bool AValue) { return TnStr::BoolToStr(AValue); }
  static QString FromInt(qint32 AValue) { return QString::number(AValue); }
  static QString FromFloat(float AValue) { return TnStr::FloatToStrEn(AValue, 10); }
  static QString FromColor(TAlphaColor AValue) { return TnStr::AlphaColorToStr(AValue, 8, QStringLiteral("#")); }
};

class TnStringList {
public:
  TnStringList();
  ~TnStringList();
  // Copies are deep: nested lists are copied too.
  TnStringList(const TnStringList &AOther);
  TnStringList &operator=(const TnStringList &AOther);
  TnStringList(TnStringList &&AOther) noexcept;
  TnStringList &operator=(TnStringList &&AOther) noexcept;
  explicit TnStringList(const QStringList &ALines);

  // --- settings ---
  bool Silent() const noexcept { return FSilent; }
  void SetSilent(bool AValue) noexcept { FSilent = AValue; }
  bool AllowSubValues() const noexcept { return FAllowSubValues; }
  void SetAllowSubValues(bool AValue) noexcept { FAllowSubValues = AValue; }
  // Delimiter and quote character of DelimitedText (comma text always uses
  // "," and the double quote). Delimiting is always strict: blanks are text.
  QChar Delimiter() const noexcept { return FDelimiter; }
  void SetDelimiter(QChar AValue) noexcept { FDelimiter = AValue; }
  QChar QuoteChar() const noexcept { return FQuoteChar; }
  void SetQuoteChar(QChar AValue) noexcept { FQuoteChar = AValue; }

  // --- lines (indexes outside 0..Count-1 raise EListError) ---
  qsizetype Count() const noexcept { return FLines.size(); }
  bool IsEmpty() const noexcept { return FLines.isEmpty(); }
  const QString &operator[](qsizetype AIndex) const { return Strings(AIndex); }
  const QString &Strings(qsizetype AIndex) const;
  void SetStrings(qsizetype AIndex, const QString &AValue);
  const QStringList &Lines() const noexcept { return FLines; }
  QStringList::const_iterator begin() const noexcept { return FLines.cbegin(); }
  QStringList::const_iterator end() const noexcept { return FLines.cend(); }

  qsizetype Add(const QString &ALine);
  void AddStrings(const QStringList &ALines);
  void Insert(qsizetype AIndex, const QString &ALine); // AIndex may be Count
  void Delete(qsizetype AIndex);
  void Clear();
  void Exchange(qsizetype AIndex1, qsizetype AIndex2);
  // Removes the line at ACurIndex and inserts it at ANewIndex.
  void Move(qsizetype ACurIndex, qsizetype ANewIndex);
  // Index of the first line equal to AText (case ignored by default), -1 if none.
  qsizetype IndexOf(const QString &AText, Qt::CaseSensitivity ACase = Qt::CaseInsensitive) const;
  // Takes the lines and nested lists of AOther; keeps this list's settings.
  void Assign(const TnStringList &AOther);
  void Assign(const QStringList &ALines);

  // --- names and values ---
  // The text before the first "=", empty for a line without "=".
  QString Names(qsizetype AIndex) const;
  // First line that begins with AName (case ignored) immediately followed by "=".
  qsizetype IndexOfName(const QString &AName) const noexcept;
  QString GetValue(const QString &AName) const;
  QString GetValueStr(const QString &AName) const { return GetValue(AName); }
  // Replaces the matching line by AName + "=" + AValue, or appends it; never deletes.
  void SetValue(const QString &AName, const QString &AValue);
  void SetValueStr(const QString &AName, const QString &AValue) { SetValue(AName, AValue); }
  // Empty for a negative index.
  QString GetValueFromIndex(qsizetype AIndex) const;
  // A negative index appends an empty line first.
  void SetValueFromIndex(qsizetype AIndex, const QString &AValue);
  void AddPair(const QString &AName, const QString &AValue);
  // An existing AName keeps its line, position and spelling; only its value changes.
  void InsertPair(qsizetype AIndex, const QString &AName, const QString &AValue);
  void AddName(const QString &AName, bool AIncludeNameValueSeparator = true);
  void DeleteByName(const QString &AName);

  // --- typed values (stored text forms) ---
  bool GetValueBool(const QString &AName) const;
  bool GetValueBoolDef(const QString &AName, bool ADefault) const;
  qint32 GetValueInt(const QString &AName) const;
  qint32 GetValueIntDef(const QString &AName, qint32 ADefault) const;
  float GetValueFloat(const QString &AName) const;
  TAlphaColor GetValueColor(const QString &AName) const;
  void SetValueBool(const QString &AName, bool AValue);
  void SetValueInt(const QString &AName, qint32 AValue);
  void SetValueFloat(const QString &AName, float AValue);
  void SetValueColor(const QString &AName, TAlphaColor AValue);

  // Integer text as stored: leading blanks, optional sign, decimal digits or
  // hexadecimal after "$", "x" or "0x"; decimal must fit 32 bits, hexadecimal
  // up to FFFFFFFF is taken as the 32-bit pattern.
  static bool TryStrToInt(QStringView AText, qint32 &AValue) noexcept;
  static qint32 StrToInt(const QString &AText); // raises EConvertError

  // --- one-line and multi-line forms ---
  QString CommaText() const;
  void SetCommaText(const QString &AText);
  QString DelimitedText() const;
  void SetDelimitedText(const QString &AText);
  // Every line followed by CR LF.
  QString Text() const;
  // Splits at CR LF, lone CR and lone LF; a final break adds no empty line.
  void SetText(const QString &AText);

  static QString JoinDelimited(const QStringList &ALines, QChar ADelimiter, QChar AQuote);
  static QStringList SplitDelimited(QStringView AText, QChar ADelimiter, QChar AQuote);
  static QString JoinText(const QStringList &ALines);
  static QStringList SplitText(QStringView AText);

  // --- streams and files ---
  // Reads the rest of the stream (encoding rules of TnEncoding).
  void LoadFromStream(QIODevice &AStream, TnEncoding AEncoding = TnEncoding::Default);
  // Flushes the nested lists first. Raises EInOutError when the device fails.
  void SaveToStream(QIODevice &AStream, TnEncoding AEncoding = TnEncoding::Default);
  void LoadFromFile(const QString &AFileName, TnEncoding AEncoding = TnEncoding::Default);
  // Atomic: the file is replaced only when the whole text was written.
  void SaveToFile(const QString &AFileName, TnEncoding AEncoding = TnEncoding::Default);

  // --- nested lists ---
  void FlushSubValues();
  // The nested list of line AIndex, made from the line's comma text on first
  // use and owned by this list; nullptr while AllowSubValues is false.
  TnStringList *GetSubValueByIndex(qsizetype AIndex);
  bool HasSubValue(qsizetype AIndex) const;

private:
  void CheckIndex(qsizetype AIndex) const;
  void CopyObjectsFrom(const TnStringList &AOther);
  void ResetObjects();

  QStringList FLines;
  // One slot per line, in step with FLines; empty slots are null.
  std::vector<std::unique_ptr<TnStringList>> FObjects;
  bool FSilent = true;
  bool FAllowSubValues = false;
  QChar FDelimiter = u',';
  QChar FQuoteChar = u'"';
};
