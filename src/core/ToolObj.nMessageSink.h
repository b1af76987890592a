#pragma once
// Core code reports messages meant for the user through this interface; the
// desktop program routes them to its dialogs, the command line to stderr and
// tests to a recorder. A message is "caption|body" with "<BR>" as line break.

#include <QString>
#include <QStringList>

enum class TMsgKind { Info, Warning, Error };

class TnMessageSink {
public:
  virtual ~TnMessageSink() = default;
  virtual void ShowMessage(TMsgKind AKind, const QString &AMessage) = 0;
};

// ASink, or a sink writing to standard error when ASink is null.
TnMessageSink &MessageSinkOrStdErr(TnMessageSink *ASink);

// Writes "caption: body" lines to standard error.
class TnStdErrMessageSink final : public TnMessageSink {
public:
  void ShowMessage(TMsgKind AKind, const QString &AMessage) override;
};

// Keeps every message; used by tests and by batch code that reports later.
class TnRecordingMessageSink final : public TnMessageSink {
public:
  struct TEntry {
    TMsgKind Kind;
    QString Message;
  };
  void ShowMessage(TMsgKind AKind, const QString &AMessage) override { FEntries.push_back({AKind, AMessage}); }
  const QList<TEntry> &Entries() const { return FEntries; }
  void Clear() { FEntries.clear(); }

private:
  QList<TEntry> FEntries;
};

// Splits "caption|body" into its parts and turns "<BR>" into line breaks.
struct TnMessageText {
  QString Caption;
  QString Body;
  static TnMessageText Parse(const QString &AMessage);
};
