/*
 * Splits "caption|body" messages and writes them to standard error. MessageSinkOrStdErr falls back
 * to that standard-error sink whenever no sink is passed.
 */
#include "ToolObj.nMessageSink.h"

#include <QRegularExpression>
#include <cstdio>

TnMessageText TnMessageText::Parse(const QString &AMessage) {
  TnMessageText r;
  // Only the first bar splits, so "A|B|C" gives caption "A" and body "B|C". Without a bar the
  // caption stays empty and the whole text is the body.
  const qsizetype bar = AMessage.indexOf(u'|');
  if (bar >= 0) {
    r.Caption = AMessage.left(bar);
    r.Body = AMessage.mid(bar + 1);
  } else {
    r.Body = AMessage;
  }
  // Static, so the pattern is built once and shared by every call. It matches "<br>" in any letter
  // case.
  static const QRegularExpression br(QStringLiteral("<BR>"), QRegularExpression::CaseInsensitiveOption);
  r.Body.replace(br, QStringLiteral("\n"));
  return r;
}

void TnStdErrMessageSink::ShowMessage(TMsgKind AKind, const QString &AMessage) {
  const TnMessageText t = TnMessageText::Parse(AMessage);
  const char *kind = AKind == TMsgKind::Error ? "error" : AKind == TMsgKind::Warning ? "warning" : "info";
  QString line = t.Caption.isEmpty() ? t.Body : t.Caption + QStringLiteral(": ") + t.Body;
  std::fprintf(stderr, "zelbo %s: %s\n", kind, line.toLocal8Bit().constData());
}

TnMessageSink &MessageSinkOrStdErr(TnMessageSink *ASink) {
  static TnStdErrMessageSink stdErrSink; // stateless
  return ASink ? *ASink : stdErrSink;
}
