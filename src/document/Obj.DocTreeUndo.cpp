// Whole-document undo snapshots and the clipboard.

#include "Obj.DocTree.h"

#include "ToolObj.nClipboard.h"

#include <QBuffer>
#include <QScopedValueRollback>

namespace {

// The type tag is written in front of the payload when copying, and pasting checks for it. Pasting
// also accepts the older tag; clipboard text with neither tag is ignored.
const QString kClipboardType = QStringLiteral("ZLayout_v2");
const QString kOldClipboardType = QStringLiteral("ZLayout_v1");

} // namespace

// Clearing the stack and then recording the current state gives it a base snapshot to return to,
// so the first Undo after a reset has something to go back to.
void TDocTree::ResetUndo() {
  FUndo.Clear();
  AddUndoSnapshot();
}

void TDocTree::AddUndoSnapshot() {
  QByteArray snapshot;
  try {
    QBuffer buffer(&snapshot);
    buffer.open(QIODevice::WriteOnly);
    // Serialises the whole document into the in-memory buffer. If an exception is thrown, a
    // message is shown and no partial snapshot is pushed.
    WriteFileForm(buffer, QString());
  } catch (const std::exception &) {
    ShowMessage(QStringLiteral("Error in TDocTree.AddUndoSnapshot"));
    return;
  }
  FUndo.AddSnapshot(snapshot);
}

void TDocTree::Undo() {
  if (FUndoActive || !FUndo.CanUndo()) return;
  // FUndoActive stays true while the snapshot reloads, so a nested Undo or Redo returns at the
  // check above. The rollback restores the previous value on any exit, including an exception from
  // LoadFromStream.
  const QScopedValueRollback undoing(FUndoActive, true);
  // A copy (shared, not duplicated): a failed load resets the stack.
  QBuffer buffer;
  buffer.setData(*FUndo.Undo());
  buffer.open(QIODevice::ReadOnly);
  LoadFromStream(buffer, QString());
  ClientsUpdateSelection(nullptr);
}

void TDocTree::Redo() {
  if (FUndoActive || !FUndo.CanRedo()) return;
  const QScopedValueRollback undoing(FUndoActive, true);
  QBuffer buffer;
  buffer.setData(*FUndo.Redo());
  buffer.open(QIODevice::ReadOnly);
  LoadFromStream(buffer, QString());
  ClientsUpdateSelection(nullptr);
}

void TDocTree::ClipboardCopySelected(TnClipboard &AClipboard) {
  AClipboard.SetAsTypedString(kClipboardType, SaveToString(QString(), true, false));
}

void TDocTree::ClipboardCutSelected(TnClipboard &AClipboard) {
  ClipboardCopySelected(AClipboard);
  DeleteSelected();
}

void TDocTree::ClipboardPaste(TnClipboard &AClipboard) {
  const QString text = AClipboard.AsString();
  QString rest;
  // The "+ 1" in the mid() calls below steps over the one-character separator, so rest is only the
  // payload.
  if (text.startsWith(kClipboardType + TnClipboard::TypeSeparator, Qt::CaseSensitive))
    rest = text.mid(kClipboardType.size() + 1);
  else if (text.startsWith(kOldClipboardType + TnClipboard::TypeSeparator, Qt::CaseSensitive))
    rest = text.mid(kOldClipboardType.size() + 1);
  else
    return;
  LoadFromString(rest, QString(), false, true, false, false);
}
