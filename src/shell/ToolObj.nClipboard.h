#pragma once
// The clipboard with typed texts: type name, the character with code 7, value.
// Uses the system clipboard when the program has a GUI application object;
// otherwise (command line, headless tests) the text lives in this object.

#include <QString>

class QClipboard;

class TnClipboard {
public:
  enum class TMode { Auto, InMemory };
  explicit TnClipboard(TMode AMode = TMode::Auto);

  QString AsString() const;
  void SetAsString(const QString &AValue);
  QString GetAsTypedString(const QString &AType) const;
  void SetAsTypedString(const QString &AType, const QString &AValue);
  // The first line of the clipboard text; empty when there is none.
  QString StringType() const;

  bool UsesSystemClipboard() const { return FClipboard != nullptr; }

  static constexpr QChar TypeSeparator = QChar(7);

private:
  QClipboard *FClipboard = nullptr; // owned by the application
  QString FText;
};
