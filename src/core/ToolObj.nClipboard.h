#pragma once
// The clipboard with typed texts: type name, the character with code 7, value.
// This base keeps the text in memory (command line, headless tests); the
// desktop program uses the system clipboard through a derived class.

#include <QString>

class TnClipboard {
public:
  virtual ~TnClipboard() = default;

  virtual QString AsString() const { return FText; }
  virtual void SetAsString(const QString &AValue) { FText = AValue; }
  QString GetAsTypedString(const QString &AType) const;
  void SetAsTypedString(const QString &AType, const QString &AValue);
  // The first line of the clipboard text; empty when there is none.
  QString StringType() const;

  static constexpr QChar TypeSeparator = QChar(7);

private:
  QString FText;
};
