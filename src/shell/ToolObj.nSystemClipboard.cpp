/*
 * Reads and writes the clipboard of the running QGuiApplication; without one, for example under a
 * plain QCoreApplication, every call falls back to the base class's text.
 */
#include "ToolObj.nSystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

TnSystemClipboard::TnSystemClipboard() {
  if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) FClipboard = QGuiApplication::clipboard();
}

QString TnSystemClipboard::AsString() const { return FClipboard ? FClipboard->text() : TnClipboard::AsString(); }

void TnSystemClipboard::SetAsString(const QString &AValue) {
  if (FClipboard)
    FClipboard->setText(AValue);
  else
    TnClipboard::SetAsString(AValue);
}
