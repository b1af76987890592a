/*
 * Typed texts are one clipboard string: type, the character 7, value.
 */
#include "ToolObj.nClipboard.h"

QString TnClipboard::GetAsTypedString(const QString &AType) const {
  const QString text = AsString();
  const QString prefix = AType + TypeSeparator;
  // Another type, a missing separator or an empty value all give an empty result.
  return text.startsWith(prefix, Qt::CaseSensitive) ? text.mid(prefix.size()) : QString();
}

void TnClipboard::SetAsTypedString(const QString &AType, const QString &AValue) {
  SetAsString(AType + TypeSeparator + AValue);
}

QString TnClipboard::StringType() const {
  const QString text = AsString();
  qsizetype end = 0;
  while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
  return text.left(end);
}
