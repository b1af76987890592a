#pragma once
// Display texts by identifier: an INI document whose sections are component
// names and whose keys are identifiers; "~~" in a value is a line break. The
// built-in English text is the fallback for every text not found.

#include "ToolObj.nIni.h"

#include <QString>

class QObject;
class TnStringList;

class TnLang {
public:
  const QString &Filename() const noexcept { return FFilename; }

  // Raises EInOutError when the file cannot be read.
  void LoadFromFile(const QString &AFilename);
  void LoadFromStrings(const TnStringList &AStrings);
  void Clear() { FIni.Clear(); }

  // The text of AIdent in the section named like the component; ADefaultText
  // when there is none, AIdent itself when ADefaultText is empty too.
  QString GetTranslateComponentAndIdent(const QString &AComponentName, const QString &AIdent,
                                        const QString &ADefaultText = QString()) const;
  QString GetTranslateComponentAndIdent(const QObject *AComp, const QString &AIdent,
                                        const QString &ADefaultText = QString()) const;
  QString GetTranslateDefaultSectionAndIdent(const QString &AIdent, const QString &ADefaultText = QString()) const;

private:
  QString FFilename;
  TnIni FIni;
};
