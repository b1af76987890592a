/*
 * Keeps snapshots in a vector, with FCurrent as the index of the document's present state, which
 * is -1 when empty.
 */
#include "ToolObj.nUndo.h"

void TnUndoMemStream::Clear() {
  FSnapshots.clear();
  FCurrent = -1;
}

void TnUndoMemStream::AddSnapshot(const QByteArray &ASnapshot) {
  // The same shared buffer as the current snapshot returns early, before the redo history is cut.
  if (FCurrent >= 0 && ASnapshot.isSharedWith(FSnapshots[size_t(FCurrent)])) return;
  // Cuts everything after the current index; with FCurrent -1 this empties the vector.
  FSnapshots.resize(size_t(FCurrent + 1));
  // QByteArray compares sizes first, then the bytes block-wise (memcmp).
  if (!FSnapshots.empty() && FSnapshots.back() == ASnapshot) return;
  FSnapshots.push_back(ASnapshot);
  while (FSnapshots.size() > size_t(MaxSnapshots)) FSnapshots.erase(FSnapshots.begin());
  FCurrent = int(FSnapshots.size()) - 1;
}

const QByteArray *TnUndoMemStream::CurrentUndo() const {
  return CanUndo() ? &FSnapshots[size_t(FCurrent - 1)] : nullptr;
}

const QByteArray *TnUndoMemStream::CurrentRedo() const {
  return CanRedo() ? &FSnapshots[size_t(FCurrent + 1)] : nullptr;
}

const QByteArray *TnUndoMemStream::Undo() {
  const QByteArray *s = CurrentUndo();
  if (s) --FCurrent;
  return s;
}

const QByteArray *TnUndoMemStream::Redo() {
  const QByteArray *s = CurrentRedo();
  if (s) ++FCurrent;
  return s;
}
