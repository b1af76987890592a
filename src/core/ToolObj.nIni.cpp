/*
 * Keeps an INI text as lines, first the lead lines before any section, then sections that each
 * hold their raw header line and the lines after it, so loading and saving preserves comments,
 * blanks and order. Lookups compare section and key names case-insensitively, scan every section
 * of that name, and take the first match. Loading guesses the encoding; saving writes through
 * QSaveFile in the default encoding.
 */
#include "ToolObj.nIni.h"

#include "Obj.nErrors.h"
#include "Obj.nStringList.h"
#include "ToolClass.nFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// "[]" also counts, with an empty section name.
bool IsSectionLine(const QString &ATrimmed) {
  return ATrimmed.size() >= 2 && ATrimmed.front() == u'[' && ATrimmed.back() == u']';
}

bool SameName(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

bool HasLineBreak(const QString &AText) { return AText.contains(u'\r') || AText.contains(u'\n'); }

} // namespace

void TnIni::Clear() {
  FLead.clear();
  FSections.clear();
}

// Headers are written back as stored, so their original spacing survives.
QStringList TnIni::Lines() const {
  QStringList r = FLead;
  for (const TSection &s : FSections) {
    r.append(s.Header);
    r.append(s.Lines);
  }
  return r;
}

void TnIni::SetLines(const QStringList &ALines) {
  Clear();
  for (const QString &line : ALines) {
    const QString t = line.trimmed();
    if (IsSectionLine(t)) {
      // "  [ Main ] " gives the name "Main" while the header keeps the raw line.
      FSections.push_back({t.sliced(1, t.size() - 2).trimmed(), line, {}});
    } else if (FSections.empty()) {
      FLead.append(line);
    } else {
      FSections.back().Lines.append(line);
    }
  }
}

// When no byte-order mark is found and some byte is 0x80 or above, a strict UTF-8 decoding is
// tried and used if valid; pure ASCII or invalid UTF-8 goes to the default decoding.
QString TnIni::DecodeFileText(const QByteArray &ABytes) {
  if (TnCodePage::DetectMark(ABytes) == TnEncoding::Default) {
    bool ascii = true;
    for (char c : ABytes)
      if (uchar(c) >= 0x80) {
        ascii = false;
        break;
      }
    if (!ascii) {
      // Real Windows-1252 text with accents is almost never valid UTF-8.
      QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      const QString text = utf8(ABytes);
      if (!utf8.hasError()) return text;
    }
  }
  return TnCodePage::DecodeText(ABytes, TnEncoding::Default);
}

void TnIni::LoadFromFile(const QString &AFileName) {
  QFile f(AFileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"%1\": %2").arg(AFileName, f.errorString()));
  const QByteArray bytes = f.readAll();
  // readAll reports no failure by itself, so the device error is checked.
  if (f.error() != QFileDevice::NoError)
    throw EInOutError(QStringLiteral("Cannot read file \"%1\": %2").arg(AFileName, f.errorString()));
  SetLines(TnStringList::SplitText(DecodeFileText(bytes)));
}

void TnIni::SaveToFile(const QString &AFileName) const {
  // The folder must exist before QSaveFile can create its temporary file.
  if (!TnFile::ForceDirectoriesOfFile(AFileName))
    throw EInOutError(QStringLiteral("Cannot create the folder of file \"%1\"").arg(AFileName));
  QSaveFile f(AFileName);
  // Unbuffered: a buffered short write (disk full) is lost in the flush of
  // commit(), which then reports success for a truncated file.
  if (!TnFile::OpenSaveFile(f))
    throw EInOutError(QStringLiteral("Cannot create file \"%1\": %2").arg(AFileName, f.errorString()));
  const QByteArray bytes = TnCodePage::EncodeText(TnStringList::JoinText(Lines()), TnEncoding::Default);
  // A short write and a failed commit both raise; QSaveFile replaces the target only on a
  // successful commit.
  if (f.write(bytes) != bytes.size() || !f.commit())
    throw EInOutError(QStringLiteral("Cannot save file \"%1\": %2").arg(AFileName, f.errorString()));
}

// Splits at the first '=', so "a = b=c" gives name "a" and value "b=c"; no '=', an empty name or
// one starting with ';' or '#' is not a key.
bool TnIni::SplitKeyLine(const QString &ALine, QString &AName, QString &AValue) {
  const qsizetype eq = ALine.indexOf(u'=');
  if (eq < 0) return false;
  const QString name = ALine.left(eq).trimmed();
  if (name.isEmpty() || name.front() == u';' || name.front() == u'#') return false;
  AName = name;
  AValue = ALine.sliced(eq + 1).trimmed();
  return true;
}

bool TnIni::SectionExists(const QString &ASection) const {
  for (const TSection &s : FSections)
    if (SameName(s.Name, ASection)) return true;
  return false;
}

bool TnIni::ValueExists(const QString &ASection, const QString &AName) const {
  QString name, value;
  for (const TSection &s : FSections) {
    if (!SameName(s.Name, ASection)) continue;
    for (const QString &line : s.Lines)
      if (SplitKeyLine(line, name, value) && SameName(name, AName)) return true;
  }
  return false;
}

// Duplicate sections appear once, in the spelling met first.
QStringList TnIni::SectionNames() const {
  QStringList r;
  for (const TSection &s : FSections)
    if (!r.contains(s.Name, Qt::CaseInsensitive)) r.append(s.Name);
  return r;
}

QStringList TnIni::KeyNames(const QString &ASection) const {
  QStringList r;
  QString name, value;
  for (const TSection &s : FSections) {
    if (!SameName(s.Name, ASection)) continue;
    for (const QString &line : s.Lines)
      if (SplitKeyLine(line, name, value) && !r.contains(name, Qt::CaseInsensitive)) r.append(name);
  }
  return r;
}

QString TnIni::ReadString(const QString &ASection, const QString &AName, const QString &ADefault) const {
  QString name, value;
  for (const TSection &s : FSections) {
    if (!SameName(s.Name, ASection)) continue;
    for (const QString &line : s.Lines)
      if (SplitKeyLine(line, name, value) && SameName(name, AName)) return value;
  }
  return ADefault;
}

// Rejects names that would not read back unchanged: outer spaces are trimmed on reading, '='
// splits keys, a leading '[' makes a section line, ';' or '#' a comment.
void TnIni::CheckName(const QString &AWhat, const QString &AName) {
  if (AName.isEmpty() || AName != AName.trimmed() || HasLineBreak(AName) || AName.contains(u'=') ||
      AName.front() == u'[' || AName.front() == u';' || AName.front() == u'#' || AName.contains(u']'))
    throw EArgumentError(QStringLiteral("Illegal %1 name \"%2\" in settings").arg(AWhat, AName));
}

void TnIni::WriteString(const QString &ASection, const QString &AName, const QString &AValue) {
  CheckName(QStringLiteral("section"), ASection);
  CheckName(QStringLiteral("key"), AName);
  if (HasLineBreak(AValue))
    throw EArgumentError(QStringLiteral("Line break in the value \"%1\" of setting \"%2\"").arg(AValue, AName));

  QString name, value;
  TSection *first = nullptr;
  for (TSection &s : FSections) {
    if (!SameName(s.Name, ASection)) continue;
    if (!first) first = &s;
    for (QString &line : s.Lines)
      if (SplitKeyLine(line, name, value) && SameName(name, AName)) {
        // Only the first matching line changes; the file's spelling of the key stays but the
        // spacing around '=' is dropped.
        line = name + u'=' + AValue;
        return;
      }
  }
  if (!first) {
    // A missing section is appended at the end of the file with the header "[Name]".
    FSections.push_back({ASection, u'[' + ASection + u']', {}});
    first = &FSections.back();
  }
  // After the last non-blank line, so blank separator lines stay at the end.
  qsizetype at = first->Lines.size();
  while (at > 0 && first->Lines[at - 1].trimmed().isEmpty()) --at;
  // For lines "a=1", "", "" the position is 1, giving "a=1", "k=v", "", "".
  first->Lines.insert(at, AName + u'=' + AValue);
}
