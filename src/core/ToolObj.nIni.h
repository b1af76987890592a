#pragma once
// A small in-memory INI document: "[Section]" lines followed by "Name=Value"
// lines. Section and key names are compared without regard to case.
//
// Every line read is kept as it was (comments, blank lines, lines without "=",
// lines before the first section, repeated sections and keys), so a document
// loaded and saved again loses nothing; only lines that are written change.
// Lookups take the first match; a section that occurs twice is searched in
// order of appearance.

#include "ToolClass.nCodePage.h"

#include <QString>
#include <QStringList>

#include <vector>

class TnIni {
public:
  void Clear();
  bool IsEmpty() const noexcept { return FLead.isEmpty() && FSections.empty(); }

  // --- whole document ---
  QStringList Lines() const;
  void SetLines(const QStringList &ALines);
  // Raises EInOutError when the file cannot be read. A file without a mark
  // that is valid UTF-8 is read as UTF-8 (hand-edited on this system),
  // anything else as Windows-1252.
  void LoadFromFile(const QString &AFileName);
  // Creates the folder when missing; the file is replaced atomically, in
  // Windows-1252 when every character fits, else UTF-8 with mark. Raises
  // EInOutError on failure, leaving any previous file intact.
  void SaveToFile(const QString &AFileName) const;
  static QString DecodeFileText(const QByteArray &ABytes);

  // --- values ---
  bool SectionExists(const QString &ASection) const;
  bool ValueExists(const QString &ASection, const QString &AName) const;
  // Names of the sections (first spelling, each once) and of a section's keys.
  QStringList SectionNames() const;
  QStringList KeyNames(const QString &ASection) const;
  QString ReadString(const QString &ASection, const QString &AName, const QString &ADefault = QString()) const;
  // Replaces the value of the first matching key (its spelling stays) or adds
  // the key at the end of the section, adding the section when missing.
  // Raises EArgumentError for names and values that would change the
  // document's structure (line breaks, "=" or brackets in names, blank names).
  void WriteString(const QString &ASection, const QString &AName, const QString &AValue);

private:
  struct TSection {
    QString Name;
    QString Header; // the section line as read
    QStringList Lines;
  };
  // Name and value of a key line; false for comments and lines without "=".
  static bool SplitKeyLine(const QString &ALine, QString &AName, QString &AValue);
  static void CheckName(const QString &AWhat, const QString &AName);

  QStringList FLead; // lines before the first section
  std::vector<TSection> FSections;
};
