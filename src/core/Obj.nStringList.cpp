/*
 * Implements the line list as a QStringList paired with a vector of optional nested lists, one
 * slot per line; every method that adds, removes or reorders lines does the same to the slots, so
 * index i always names both. Name-value access finds the first line that begins with the name and
 * "=", with case ignored, and the typed getters and setters pass that text through TnValueText.
 * The comma, delimited and CR LF forms turn the lines into one string and back. Loading decodes
 * the whole stream and replaces all lines, which drops every nested list; saving writes the nested
 * lists back into their lines first.
 */
#include "Obj.nStringList.h"

#include "Obj.nErrors.h"

#include "ToolClass.nFile.h"
#include <QFile>
#include <QIODevice>

#include <QSaveFile>

#include <algorithm>

namespace {

// Only the first "=" on a line separates, so a value may itself contain "=".
const QChar kNameValueSeparator = u'=';

// Quoting is needed only for a field that holds the delimiter, the quote or a NUL character;
// blanks stay unquoted text.
inline bool NeedsQuotes(QStringView ALine, QChar ADelimiter, QChar AQuote) noexcept {
  for (QChar c : ALine)
    if (c == ADelimiter || c == AQuote || c.unicode() == 0) return true;
  return false;
}

} // namespace

// --- construction ---

TnStringList::TnStringList() = default;
TnStringList::~TnStringList() = default;
// The defaulted moves carry FLines and FObjects together, so nested lists stay with their lines.
TnStringList::TnStringList(TnStringList &&AOther) noexcept = default;
TnStringList &TnStringList::operator=(TnStringList &&AOther) noexcept = default;

// A copy takes the settings as well; Assign, by contrast, takes only the lines and the nested
// lists.
TnStringList::TnStringList(const TnStringList &AOther)
    : FLines(AOther.FLines), FSilent(AOther.FSilent), FAllowSubValues(AOther.FAllowSubValues),
      FDelimiter(AOther.FDelimiter), FQuoteChar(AOther.FQuoteChar) {
  CopyObjectsFrom(AOther);
}

// Building the copy first means that a throw while copying leaves this list unchanged.
TnStringList &TnStringList::operator=(const TnStringList &AOther) {
  if (this != &AOther) {
    TnStringList copy(AOther);
    *this = std::move(copy);
  }
  return *this;
}

TnStringList::TnStringList(const QStringList &ALines) : FLines(ALines) { ResetObjects(); }

// Each nested list is copied through the copy constructor, and so recursively, while empty slots
// stay null; the copy shares no nested list with AOther.
void TnStringList::CopyObjectsFrom(const TnStringList &AOther) {
  FObjects.clear();
  FObjects.reserve(AOther.FObjects.size());
  for (const auto &o : AOther.FObjects) FObjects.push_back(o ? std::make_unique<TnStringList>(*o) : nullptr);
}

// Used after FLines was replaced as a whole: every nested list is dropped and each new line gets
// an empty slot, which keeps both containers the same length.
void TnStringList::ResetObjects() {
  FObjects.clear();
  FObjects.resize(size_t(FLines.size()));
}

void TnStringList::Assign(const TnStringList &AOther) {
  // The guard is needed because CopyObjectsFrom clears FObjects before it reads the source.
  if (this == &AOther) return;
  FLines = AOther.FLines;
  CopyObjectsFrom(AOther);
}

void TnStringList::Assign(const QStringList &ALines) {
  FLines = ALines;
  ResetObjects();
}

// --- lines ---

void TnStringList::CheckIndex(qsizetype AIndex) const {
  if (AIndex < 0 || AIndex >= FLines.size())
    throw EListError(
        QStringLiteral("List index out of bounds (%1), the list has %2 lines").arg(AIndex).arg(FLines.size()));
}

const QString &TnStringList::Strings(qsizetype AIndex) const {
  CheckIndex(AIndex);
  return FLines.at(AIndex);
}

void TnStringList::SetStrings(qsizetype AIndex, const QString &AValue) {
  CheckIndex(AIndex);
  // Only the text changes; a nested list on this line stays and overwrites this text at the next
  // flush.
  FLines[AIndex] = AValue;
}

qsizetype TnStringList::Add(const QString &ALine) {
  FLines.append(ALine);
  FObjects.emplace_back();
  return FLines.size() - 1;
}

void TnStringList::AddStrings(const QStringList &ALines) {
  FLines.append(ALines);
  // The resize appends one null slot for each new line.
  FObjects.resize(size_t(FLines.size()));
}

void TnStringList::Insert(qsizetype AIndex, const QString &ALine) {
  if (AIndex < 0 || AIndex > FLines.size())
    throw EListError(
        QStringLiteral("List index out of bounds (%1), the list has %2 lines").arg(AIndex).arg(FLines.size()));
  FLines.insert(AIndex, ALine);
  // Inserts a null slot at the same position, so the slots after it shift along with their lines.
  FObjects.emplace(FObjects.begin() + AIndex);
}

void TnStringList::Delete(qsizetype AIndex) {
  CheckIndex(AIndex);
  FLines.removeAt(AIndex);
  FObjects.erase(FObjects.begin() + AIndex);
}

void TnStringList::Clear() {
  FLines.clear();
  FObjects.clear();
}

void TnStringList::Exchange(qsizetype AIndex1, qsizetype AIndex2) {
  CheckIndex(AIndex1);
  CheckIndex(AIndex2);
  FLines.swapItemsAt(AIndex1, AIndex2);
  std::swap(FObjects[size_t(AIndex1)], FObjects[size_t(AIndex2)]);
}

void TnStringList::Move(qsizetype ACurIndex, qsizetype ANewIndex) {
  CheckIndex(ACurIndex);
  CheckIndex(ANewIndex);
  if (ACurIndex == ANewIndex) return;
  FLines.move(ACurIndex, ANewIndex);
  const auto first = FObjects.begin();
  // Rotating the slot range mirrors QList::move. Moving 1 to 3 in [a,b,c,d] rotates 1..3 left to
  // give [a,c,d,b]; moving 3 to 1 brings d forward to give [a,d,b,c].
  if (ACurIndex < ANewIndex)
    std::rotate(first + ACurIndex, first + ACurIndex + 1, first + ANewIndex + 1);
  else
    std::rotate(first + ANewIndex, first + ACurIndex, first + ACurIndex + 1);
}

qsizetype TnStringList::IndexOf(const QString &AText, Qt::CaseSensitivity ACase) const {
  for (qsizetype i = 0; i < FLines.size(); ++i)
    if (FLines[i].compare(AText, ACase) == 0) return i;
  return -1;
}

// --- names and values ---

QString TnStringList::Names(qsizetype AIndex) const {
  const QString &line = Strings(AIndex);
  const qsizetype p = line.indexOf(kNameValueSeparator);
  return p < 0 ? QString() : line.left(p);
}

qsizetype TnStringList::IndexOfName(const QString &AName) const noexcept {
  const qsizetype n = AName.size();
  for (qsizetype i = 0; i < FLines.size(); ++i) {
    const QString &line = FLines[i];
    // The first n characters must match and "=" must follow right after, so "Width" finds
    // "width=5" but not "Widths=5". An empty name matches a line that begins with "=".
    if (line.size() > n && line[n] == kNameValueSeparator &&
        QStringView(line).first(n).compare(AName, Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

QString TnStringList::GetValue(const QString &AName) const {
  const qsizetype i = IndexOfName(AName);
  // The match guarantees "=" at position AName.size(), so the value starts just after it.
  return i < 0 ? QString() : FLines[i].mid(AName.size() + 1);
}

void TnStringList::SetValue(const QString &AName, const QString &AValue) {
  const qsizetype i = IndexOfName(AName);
  // The line is rebuilt with AName as passed, so a stored "WIDTH=5" set through "width" becomes
  // "width=…"; InsertPair keeps the stored spelling instead.
  QString line = AName + kNameValueSeparator + AValue;
  if (i < 0)
    Add(line);
  else
    FLines[i] = std::move(line);
}

QString TnStringList::GetValueFromIndex(qsizetype AIndex) const {
  if (AIndex < 0) return QString();
  const QString &line = Strings(AIndex);
  const qsizetype p = line.indexOf(kNameValueSeparator);
  return p < 0 ? QString() : line.mid(p + 1);
}

void TnStringList::SetValueFromIndex(qsizetype AIndex, const QString &AValue) {
  // The new line is empty, so Names gives an empty name and the line becomes "=" + AValue. An
  // index past the end raises inside Names before anything is written.
  if (AIndex < 0) AIndex = Add(QString());
  FLines[AIndex] = Names(AIndex) + kNameValueSeparator + AValue;
}

void TnStringList::AddPair(const QString &AName, const QString &AValue) { InsertPair(Count(), AName, AValue); }

void TnStringList::InsertPair(qsizetype AIndex, const QString &AName, const QString &AValue) {
  const qsizetype i = IndexOfName(AName);
  // AIndex is used only when the name is new; an existing pair never moves.
  if (i < 0) {
    Insert(AIndex, AName + kNameValueSeparator + AValue);
    return;
  }
  QString &line = FLines[i];
  // Matching is by length, so the stored name has AName's length: "WIDTH=5" updated with ("width",
  // "7") becomes "WIDTH=7".
  line.truncate(AName.size() + 1); // the name as first written, and "="
  line.append(AValue);
}

void TnStringList::AddName(const QString &AName, bool AIncludeNameValueSeparator) {
  // An existing name is left alone, so AddName never makes a duplicate.
  if (IndexOfName(AName) >= 0) return;
  Add(AIncludeNameValueSeparator ? AName + kNameValueSeparator : AName);
}

void TnStringList::DeleteByName(const QString &AName) {
  const qsizetype i = IndexOfName(AName);
  if (i >= 0) Delete(i);
}

// --- typed values ---

bool TnStringList::TryStrToInt(QStringView AText, qint32 &AValue) noexcept {
  const qsizetype n = AText.size();
  qsizetype i = 0;
  while (i < n && AText[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (AText[i] == u'-' || AText[i] == u'+')) {
    negative = AText[i] == u'-';
    ++i;
  }
  bool hex = false;
  if (i < n && (AText[i] == u'$' || AText[i] == u'x' || AText[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && AText[i] == u'0' && (AText[i + 1] == u'x' || AText[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  // A sign or prefix with no digits after it, as in "-", "$" or "0x", is rejected here; trailing
  // blanks fail later in the digit loop.
  if (i >= n) return false;
  // The negative limit is one larger so that "-2147483648" fits. Hexadecimal may use all 32 bits
  // whatever the sign: "-$1" gives 0 - 1, which is the -1 bit pattern.
  const quint64 limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
  quint64 v = 0;
  for (; i < n; ++i) {
    const char16_t c = AText[i].unicode();
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (hex && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return false;
    v = v * (hex ? 16 : 10) + quint64(d);
    // The check after every digit keeps v at or below the limit, so the next multiplication cannot
    // overflow 64 bits.
    if (v > limit) return false;
  }
  // Two's complement on 32 bits: hex FFFFFFFF is -1, "-" negates.
  quint32 bits = quint32(v);
  // Negation is done on the unsigned pattern: 2147483648 becomes 0x80000000, which is INT_MIN once
  // it is reinterpreted.
  if (negative) bits = 0u - bits;
  AValue = qint32(bits);
  return true;
}

qint32 TnStringList::StrToInt(const QString &AText) {
  qint32 v = 0;
  if (!TryStrToInt(AText, v)) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(AText));
  return v;
}

qint32 TnValueText::ToInt(const QString &AText, bool ASilent) {
  // Not silent, any text that cannot be read raises EConvertError, an empty text included; silent,
  // the result is 0.
  if (!ASilent) return TnStringList::StrToInt(AText);
  qint32 r = 0;
  return TnStringList::TryStrToInt(AText, r) ? r : 0;
}

// Always lenient whatever Silent says; a bad or empty text gives ADefault.
qint32 TnValueText::ToIntDef(const QString &AText, qint32 ADefault) {
  qint32 r = 0;
  return TnStringList::TryStrToInt(AText, r) ? r : ADefault;
}

float TnValueText::ToFloat(const QString &AText, bool ASilent) {
  return ASilent ? TnStr::StrToFloatEnDef(AText, 0.0f) : TnStr::StrToFloatEn(AText);
}

TAlphaColor TnValueText::ToColor(const QString &AText, bool ASilent) {
  if (!ASilent) return TnStr::StrToAlphaColor(AText, 0);
  // A missing colour is opaque black, not the transparent zero that the
  // colour parser makes of the empty text.
  if (AText.isEmpty()) return TnStr::ColorBlack;
  return TnStr::StrToAlphaColor(AText, TnStr::ColorBlack);
}

bool TnStringList::GetValueBool(const QString &AName) const { return TnValueText::ToBool(GetValue(AName)); }

bool TnStringList::GetValueBoolDef(const QString &AName, bool ADefault) const {
  return TnValueText::ToBool(GetValue(AName), ADefault);
}

// A missing name reads as empty text, so with Silent false it raises EConvertError and with Silent
// true it gives 0.
qint32 TnStringList::GetValueInt(const QString &AName) const { return TnValueText::ToInt(GetValue(AName), FSilent); }

qint32 TnStringList::GetValueIntDef(const QString &AName, qint32 ADefault) const {
  return TnValueText::ToIntDef(GetValue(AName), ADefault);
}

float TnStringList::GetValueFloat(const QString &AName) const { return TnValueText::ToFloat(GetValue(AName), FSilent); }

TAlphaColor TnStringList::GetValueColor(const QString &AName) const {
  return TnValueText::ToColor(GetValue(AName), FSilent);
}

void TnStringList::SetValueBool(const QString &AName, bool AValue) { SetValue(AName, TnValueText::FromBool(AValue)); }

void TnStringList::SetValueInt(const QString &AName, qint32 AValue) { SetValue(AName, TnValueText::FromInt(AValue)); }

void TnStringList::SetValueFloat(const QString &AName, float AValue) {
  SetValue(AName, TnValueText::FromFloat(AValue));
}

void TnStringList::SetValueColor(const QString &AName, TAlphaColor AValue) {
  SetValue(AName, TnValueText::FromColor(AValue));
}

// --- one-line and multi-line forms ---

QString TnStringList::JoinDelimited(const QStringList &ALines, QChar ADelimiter, QChar AQuote) {
  // One empty line is written as two quotes, so that splitting it back gives one empty field; an
  // empty list joins to an empty string, which splits back to no lines.
  if (ALines.size() == 1 && ALines.front().isEmpty()) return QString(2, AQuote);
  // The reservation counts one delimiter and two quotes per field; doubled quotes can still make
  // the text grow past it.
  qsizetype total = ALines.size();
  for (const QString &s : ALines) total += s.size() + 2;
  QString r;
  r.reserve(total);
  bool first = true;
  for (const QString &s : ALines) {
    if (!first) r.append(ADelimiter);
    first = false;
    if (!NeedsQuotes(s, ADelimiter, AQuote)) {
      r.append(s);
      continue;
    }
    r.append(AQuote);
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
      if (s[i] != AQuote) continue;
      // Each quote is copied and then written again, so a"b becomes "a""b".
      r.append(QStringView(s).sliced(start, i + 1 - start)); // up to and including the quote
      r.append(AQuote);
      start = i + 1;
    }
    r.append(QStringView(s).sliced(start));
    r.append(AQuote);
  }
  return r;
}

// Trace of a,"b,c",: the field a; then the quoted field b,c; then the final comma at the end adds
// an empty field, giving three fields. A quote in the middle of an unquoted field stays as text.
QStringList TnStringList::SplitDelimited(QStringView AText, QChar ADelimiter, QChar AQuote) {
  QStringList r;
  const qsizetype n = AText.size();
  qsizetype i = 0;
  while (i < n) {
    if (AText[i] == AQuote) {
      // Quoted field: a doubled quote stands for one; a missing closing quote
      // ends the field at the end of the text.
      QString field;
      qsizetype start = ++i;
      while (i < n) {
        if (AText[i] == AQuote) {
          if (i + 1 < n && AText[i + 1] == AQuote) {
            // A doubled quote adds the text up to and including the first quote, and the second
            // quote is skipped.
            field.append(AText.sliced(start, i + 1 - start));
            i += 2;
            start = i;
            continue;
          }
          break;
        }
        ++i;
      }
      field.append(AText.sliced(start, i - start));
      if (i < n) ++i; // the closing quote
      r.append(std::move(field));
    } else {
      const qsizetype start = i;
      while (i < n && AText[i] != ADelimiter) ++i;
      r.append(AText.sliced(start, i - start).toString());
    }
    // After a field: skip one delimiter; a trailing one adds an empty line.
    // Anything else after a closing quote starts the next field right there.
    if (i < n && AText[i] == ADelimiter) {
      ++i;
      if (i == n) r.append(QString());
    }
  }
  return r;
}

QString TnStringList::JoinText(const QStringList &ALines) {
  qsizetype total = 0;
  for (const QString &s : ALines) total += s.size() + 2;
  QString r;
  r.reserve(total);
  for (const QString &s : ALines) {
    r.append(s);
    r.append(QLatin1String("\r\n"));
  }
  return r;
}

// "a\r\n\r\nb" splits into a, an empty line and b; an empty text gives no lines.
QStringList TnStringList::SplitText(QStringView AText) {
  QStringList r;
  const qsizetype n = AText.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = AText[i];
    if (c != u'\r' && c != u'\n') continue;
    r.append(AText.sliced(start, i - start).toString());
    if (c == u'\r' && i + 1 < n && AText[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) r.append(AText.sliced(start).toString());
  return r;
}

QString TnStringList::CommaText() const { return JoinDelimited(FLines, u',', u'"'); }

// Assign(QStringList) drops the nested lists of all lines, not just those that changed.
void TnStringList::SetCommaText(const QString &AText) { Assign(SplitDelimited(AText, u',', u'"')); }

QString TnStringList::DelimitedText() const { return JoinDelimited(FLines, FDelimiter, FQuoteChar); }

void TnStringList::SetDelimitedText(const QString &AText) { Assign(SplitDelimited(AText, FDelimiter, FQuoteChar)); }

QString TnStringList::Text() const { return JoinText(FLines); }

void TnStringList::SetText(const QString &AText) { Assign(SplitText(AText)); }

// --- streams and files ---

void TnStringList::LoadFromStream(QIODevice &AStream, TnEncoding AEncoding) {
  if (!AStream.isReadable()) throw EInOutError(QStringLiteral("Cannot read the text: %1").arg(AStream.errorString()));
  // The stream is read to its end and then decoded in one piece; SetText replaces every line and
  // drops all nested lists.
  const QByteArray bytes = AStream.readAll();
  SetText(TnCodePage::DecodeText(bytes, AEncoding));
}

void TnStringList::SaveToStream(QIODevice &AStream, TnEncoding AEncoding) {
  // The flush must come before Text() so that the nested lists reach the file; because it changes
  // FLines, the method cannot be const.
  FlushSubValues();
  const QByteArray bytes = TnCodePage::EncodeText(Text(), AEncoding);
  // A short write counts as a failure, just like a device that cannot be written.
  if (!AStream.isWritable() || AStream.write(bytes) != bytes.size())
    throw EInOutError(QStringLiteral("Cannot write the text: %1").arg(AStream.errorString()));
}

void TnStringList::LoadFromFile(const QString &AFileName, TnEncoding AEncoding) {
  QFile f(AFileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"%1\": %2").arg(AFileName, f.errorString()));
  LoadFromStream(f, AEncoding);
}

void TnStringList::SaveToFile(const QString &AFileName, TnEncoding AEncoding) {
  // The old file stays until commit(); an exception before it discards the
  // temporary file.
  QSaveFile f(AFileName);
  if (!TnFile::OpenSaveFile(f))
    throw EInOutError(QStringLiteral("Cannot create file \"%1\": %2").arg(AFileName, f.errorString()));
  SaveToStream(f, AEncoding);
  if (!f.commit()) throw EInOutError(QStringLiteral("Cannot save file \"%1\": %2").arg(AFileName, f.errorString()));
}

// --- nested lists ---

void TnStringList::FlushSubValues() {
  // Lines that have no nested list are untouched, and the nested lists stay attached after the
  // flush.
  for (size_t i = 0; i < FObjects.size(); ++i)
    if (FObjects[i]) FLines[qsizetype(i)] = FObjects[i]->CommaText();
}

TnStringList *TnStringList::GetSubValueByIndex(qsizetype AIndex) {
  // While sub-values are disabled this returns before the index check, so a bad index raises only
  // when they are allowed.
  if (!FAllowSubValues) return nullptr;
  CheckIndex(AIndex);
  auto &slot = FObjects[size_t(AIndex)];
  if (!slot) {
    auto sub = std::make_unique<TnStringList>();
    // The nested list has the default settings and always parses comma text, whatever this list's
    // Delimiter and QuoteChar are.
    sub->SetCommaText(FLines[AIndex]);
    slot = std::move(sub);
  }
  return slot.get();
}

bool TnStringList::HasSubValue(qsizetype AIndex) const {
  CheckIndex(AIndex);
  // Reports only whether a slot has been made, whatever AllowSubValues is now.
  return FObjects[size_t(AIndex)] != nullptr;
}
