/*
 * Substitutes "[Name]" placeholders in one left-to-right pass. ReplaceImpl finds each "[", looks
 * up the name between it and the next "]" in the list, and copies either the value or the
 * bracketed text unchanged. Replace and ReplaceInMarkup differ only in whether the value first
 * goes through ToMarkupLiterals, which shifts "<", ">" and "&" up by kLiteralBase into the
 * private-use range. FromMarkupLiterals shifts them back, and uses HasMarkupLiterals to return the
 * text untouched when it holds none.
 */
#include "Obj.DocPlaceholders.h"

#include "Obj.nStringList.h"

namespace {

// For example, "<" (0x3C) becomes U+E03C and back again.
constexpr char16_t kLiteralBase = 0xE000; // + the ASCII code of the character carried

constexpr bool IsCarried(QChar C) { return C == u'<' || C == u'>' || C == u'&'; }
constexpr bool IsLiteral(QChar C) {
  return C.unicode() == kLiteralBase + u'<' || C.unicode() == kLiteralBase + u'>' || C.unicode() == kLiteralBase + u'&';
}

// The value of the first entry named AName that has one.
const QString *Lookup(const TnStringList &AList, QStringView AName, QString &AValue) {
  for (const QString &entry : AList) {
    const qsizetype eq = entry.indexOf(u'=');
    // The "=" must sit right after exactly AName.size() characters, so only a name of the same
    // length can match. An entry without "=" gives -1 and is skipped.
    if (eq != AName.size()) continue;
    if (QStringView(entry).left(eq).compare(AName, Qt::CaseInsensitive) != 0) continue;
    AValue = entry.mid(eq + 1);
    return &AValue;
  }
  return nullptr;
}

QString ReplaceImpl(const TnStringList &AList, const QString &AText, bool AMarkup) {
  // With no "[" in the text or an empty list, the text is returned without copying.
  if (!AText.contains(u'[') || AList.Count() == 0) return AText;
  QString out;
  out.reserve(AText.size());
  QString value;
  qsizetype i = 0;
  const qsizetype n = AText.size();
  while (i < n) {
    const qsizetype open = AText.indexOf(u'[', i);
    if (open < 0) break;
    const qsizetype close = AText.indexOf(u']', open + 1);
    if (close < 0) break;
    // "[[Name]": the inner bracket starts the placeholder.
    const qsizetype inner = AText.indexOf(u'[', open + 1);
    // For example, in "[[Name]" open is 0 and inner is 1, which lies before close. The first "["
    // is copied and the scan restarts at the inner one.
    if (inner >= 0 && inner < close) {
      out += QStringView(AText).mid(i, inner - i);
      i = inner;
      continue;
    }
    out += QStringView(AText).mid(i, open - i);
    if (Lookup(AList, QStringView(AText).mid(open + 1, close - open - 1), value))
      out += AMarkup ? TDocPlaceholders::ToMarkupLiterals(value) : value;
    else
      out += QStringView(AText).mid(open, close + 1 - open);
    // The scan resumes after "]", so an inserted value is never scanned again.
    i = close + 1;
  }
  out += QStringView(AText).mid(i);
  return out;
}

} // namespace

QString TDocPlaceholders::Replace(const TnStringList &AList, const QString &AText) {
  return ReplaceImpl(AList, AText, false);
}

QString TDocPlaceholders::ReplaceInMarkup(const TnStringList &AList, const QString &AText) {
  return ReplaceImpl(AList, AText, true);
}

QString TDocPlaceholders::ToMarkupLiterals(const QString &AValue) {
  QString r = AValue;
  for (QChar &c : r)
    if (IsCarried(c)) c = QChar(char16_t(kLiteralBase + c.unicode()));
  return r;
}

bool TDocPlaceholders::HasMarkupLiterals(QStringView AText) {
  for (QChar c : AText)
    if (IsLiteral(c)) return true;
  return false;
}

QString TDocPlaceholders::FromMarkupLiterals(const QString &AText) {
  if (!HasMarkupLiterals(AText)) return AText;
  QString r = AText;
  for (QChar &c : r)
    if (IsLiteral(c)) c = QChar(char16_t(c.unicode() - kLiteralBase));
  return r;
}
