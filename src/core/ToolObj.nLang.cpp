/*
 * Looks up display texts in an INI document. The QObject overload and the Default-section shortcut
 * both end in the string overload. That overload reads the value, turns "~~" into line breaks, and
 * falls back to the caller's default and then to the identifier itself.
 */
#include "ToolObj.nLang.h"

#include "Obj.nStringList.h"

#include <QObject>

void TnLang::LoadFromFile(const QString &AFilename) {
  FFilename = AFilename;
  FIni.LoadFromFile(AFilename);
}

void TnLang::LoadFromStrings(const TnStringList &AStrings) { FIni.SetLines(AStrings.Lines()); }

QString TnLang::GetTranslateComponentAndIdent(const QString &AComponentName, const QString &AIdent,
                                              const QString &ADefaultText) const {
  QString text = FIni.ReadString(AComponentName, AIdent);
  // The replacement runs before the empty check, so a stored value of just "~~" counts as found
  // and yields a single line break.
  text.replace(QStringLiteral("~~"), QStringLiteral("\n"));
  if (!text.isEmpty()) return text;
  return ADefaultText.isEmpty() ? AIdent : ADefaultText;
}

QString TnLang::GetTranslateComponentAndIdent(const QObject *AComp, const QString &AIdent,
                                              const QString &ADefaultText) const {
  // A null component is looked up under an empty section name.
  return GetTranslateComponentAndIdent(AComp ? AComp->objectName() : QString(), AIdent, ADefaultText);
}

QString TnLang::GetTranslateDefaultSectionAndIdent(const QString &AIdent, const QString &ADefaultText) const {
  return GetTranslateComponentAndIdent(QStringLiteral("Default"), AIdent, ADefaultText);
}
