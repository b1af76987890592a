#pragma once
// A bounded stack of whole-document snapshots for undo and redo. The snapshot
// at the current index is the state the document is in.

#include <QByteArray>

#include <vector>

class TnUndoMemStream {
public:
  static constexpr int MaxSnapshots = 200;

  void Clear();
  // Drops the redo history, ignores a snapshot identical to the last one,
  // and keeps at most MaxSnapshots.
  void AddSnapshot(const QByteArray &ASnapshot);

  int UndoCount() const { return FCurrent; }
  bool CanUndo() const { return FCurrent > 0; }
  int RedoCount() const { return int(FSnapshots.size()) - FCurrent - 1; }
  bool CanRedo() const { return RedoCount() > 0; }
  int Count() const { return int(FSnapshots.size()); }
  int CurrentIndex() const { return FCurrent; }

  // The snapshot before / after the current one; nullptr when there is none.
  const QByteArray *CurrentUndo() const;
  const QByteArray *CurrentRedo() const;
  // The same, moving the current index.
  const QByteArray *Undo();
  const QByteArray *Redo();

private:
  std::vector<QByteArray> FSnapshots;
  int FCurrent = -1;
};
