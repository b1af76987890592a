#pragma once
// Placeholder substitution: "[Name]" takes the value of the first entry
// "Name=value" of a placeholder list (names in any case). One pass over the
// text: a value is inserted as it is and never read for placeholders again,
// so values holding "[Other]" neither expand nor grow.

#include <QString>

class TnStringList;

class TDocPlaceholders {
public:
  TDocPlaceholders() = delete;

  // Names without an entry that has a value stay in the text as they are.
  static QString Replace(const TnStringList &AList, const QString &AText);
  // The same for mark-up text: what a value holds shows as plain characters,
  // even "<", ">" and "&", which mark-up would otherwise read as tags and
  // entities.
  static QString ReplaceInMarkup(const TnStringList &AList, const QString &AText);

  // Mark-up literals: "<", ">" and "&" of a value are carried through the
  // mark-up reader as private-use characters and turned back by the layout
  // when it measures and draws a run.
  static QString ToMarkupLiterals(const QString &AValue);
  static QString FromMarkupLiterals(const QString &AText);
  static bool HasMarkupLiterals(QStringView AText);
};
