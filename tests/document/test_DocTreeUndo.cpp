// Undo snapshots of whole documents, and cut, copy and paste of items
// through the clipboard.

#include "test_DocTreeSupport.h"

#include "Obj.nErrors.h"
#include "TestSupport.h"
#include "ToolObj.nClipboard.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace doctreetest;

namespace {

// Builds a QStringList from UTF-8 literals, so an expected log or child order can be written as
// one brace list.
QStringList L(std::initializer_list<const char *> ALines) {
  QStringList r;
  for (const char *s : ALines) r << QString::fromUtf8(s);
  return r;
}

// Lists each caption in the order First and Next visit the nodes; the page is visited first in
// these tests, so a document with no items reads as {"Page"}.
QStringList Captions(const TDocTree &ADoc) {
  QStringList r;
  for (PDocNode p = ADoc.DITree().First(); p; p = p->Next()) r << p->Data()->Caption;
  return r;
}

// Checks the undo flag whenever the document is cleared, and tries to undo
// and redo from inside the notification.
class TReentrantClient : public TRecordingClient {
public:
  using TRecordingClient::TRecordingClient;
  // Runs while the document is still inside its own Undo: it records UndoActive and then calls
  // Undo and Redo, which the test expects to change nothing, so the undo position moves by exactly
  // one step.
  void Clear() override {
    TRecordingClient::Clear();
    FlagSeen << DocTree->UndoActive();
    DocTree->Undo();
    DocTree->Redo();
  }
  // One entry per Clear notification, in order.
  QList<bool> FlagSeen;
};

} // namespace

TEST(DocTreeUndo, UndoAndRedoReplaceTheDocument) {
  TDocFixture f;
  EXPECT_FALSE(f.Doc.CanUndo());
  EXPECT_FALSE(f.Doc.CanRedo());

  // Nothing to undo: nothing happens.
  f.Doc.Undo();
  f.Doc.Redo();
  EXPECT_TRUE(f.Log.isEmpty());

  // The hash is kept so that the Redo below can be shown to restore this same item, not a new one
  // with a fresh hash.
  PDocNode r = f.Doc.InsertItem(TDocItemKind::Rectangle, true);
  const QString hash = r->Data()->Hash;
  // After this single snapshot the count is 2, so the stack already held one entry for the empty
  // page before it.
  f.Doc.AddUndoSnapshot();
  EXPECT_TRUE(f.Doc.CanUndo());
  f.Doc.AddUndoSnapshot(); // no change in between: no new step
  EXPECT_EQ(f.Doc.UndoStack().Count(), 2);

  f.Log.clear();
  // Stepping back to the base entry removes the rectangle, clears the focus and ends with an empty
  // selection rectangle.
  f.Doc.Undo();
  EXPECT_EQ(Captions(f.Doc), QStringList{"Page"});
  EXPECT_FALSE(f.Doc.CanUndo());
  EXPECT_TRUE(f.Doc.CanRedo());
  EXPECT_FALSE(f.Doc.UndoActive());
  EXPECT_EQ(f.Doc.FocusedItem(), nullptr);
  EXPECT_EQ(f.Log.back(), "Selection 0,0,0,0 #0");

  // Redo brings back the same hash, but the restored item is not selected.
  f.Doc.Redo();
  ASSERT_EQ(Captions(f.Doc), QStringList({"Page", "Rectangle_1"}));
  EXPECT_EQ(f.Doc.Page()->FirstChild()->Data()->Hash, hash);
  EXPECT_FALSE(f.Doc.Page()->FirstChild()->Data()->IsSelected());
  EXPECT_FALSE(f.Doc.CanRedo());

  // A new step after an undo drops the redo history.
  f.Doc.Undo();
  // Count stays 2 after this: the base entry plus the new ellipse step, which replaces the
  // rectangle step that could have been redone.
  f.Doc.InsertItem(TDocItemKind::Ellipse, false);
  f.Doc.AddUndoSnapshot();
  EXPECT_FALSE(f.Doc.CanRedo());
  EXPECT_EQ(f.Doc.UndoStack().Count(), 2);
  f.Doc.Undo();
  f.Doc.Redo();
  EXPECT_EQ(Captions(f.Doc), QStringList({"Page", "Ellipse_1"}));
  EXPECT_TRUE(f.Messages.Entries().isEmpty());

  // ResetUndo keeps one entry, the current document, as the new base.
  f.Doc.ResetUndo();
  EXPECT_FALSE(f.Doc.CanUndo());
  EXPECT_EQ(f.Doc.UndoStack().Count(), 1);
}

// The document is built without the fixture, so no message sink is set.
TEST(DocTreeUndo, FlagBlocksUndoFromInsideAnUndo) {
  QStringList log;
  TReentrantClient client(log, 0);
  TDocTree doc;
  client.DocTree = &doc;
  doc.DocClients.push_back(&client);
  doc.ClearWithNewPage();
  doc.InsertItem(TDocItemKind::Rectangle, false);
  doc.AddUndoSnapshot();
  doc.InsertItem(TDocItemKind::Rectangle, false);
  doc.AddUndoSnapshot();
  // Flags from setup are dropped so only those seen during the Undo below are checked.
  client.FlagSeen.clear();

  doc.Undo();
  EXPECT_EQ(client.FlagSeen, QList<bool>({true, true})); // both reads of the file form
  // Entries are base (0), first rectangle (1), second rectangle (2); one Undo lands on 1 even
  // though the nested Undo and Redo were called.
  EXPECT_EQ(doc.UndoStack().CurrentIndex(), 1);
  EXPECT_EQ(Captions(doc), QStringList({"Page", "Rectangle_1"}));
  EXPECT_FALSE(doc.UndoActive());
}

TEST(DocTreeUndo, StackKeepsTwoHundredSnapshots) {
  TDocFixture f;
  // Muted keeps 250 snapshots' worth of notifications out of the log.
  f.Clients[0]->Muted = true;
  PDocNode r = f.Doc.InsertItem(TDocItemKind::Rectangle, false);
  // Entry 1 is the base and entry k+1 holds PosX = k, giving 251 entries; keeping the newest 200
  // leaves entries 52 to 251, so the oldest has PosX 51.
  f.Doc.ResetUndo();
  for (int i = 1; i <= 250; ++i) {
    r->Data()->PosX = float(i);
    f.Doc.AddUndoSnapshot();
  }
  EXPECT_EQ(f.Doc.UndoStack().Count(), 200);
  int steps = 0;
  while (f.Doc.CanUndo()) {
    f.Doc.Undo();
    ++steps;
  }
  // 200 entries allow 199 steps back, and every one of them can be redone afterwards.
  EXPECT_EQ(steps, 199);
  EXPECT_EQ(f.Doc.Page()->FirstChild()->Data()->PosX, 51.0f);
  EXPECT_EQ(f.Doc.UndoStack().RedoCount(), 199);
}

TEST(DocTreeUndo, CopyAndPasteTwice) {
  TnClipboard clipboard;
  TDocFixture f;
  PDocNode c = f.Add(QStringLiteral("C"), {30, 30, 60, 60});
  f.Add(QStringLiteral("B"), {20, 20, 40, 40});
  // Each Add goes in front, so the page now holds A, B, C.
  PDocNode a = f.Add(QStringLiteral("A"), {10, 10, 50, 50});
  a->Data()->SetIsSelected(true);
  c->Data()->SetIsSelected(true);
  f.Doc.PlaceHolderList.Clear();
  f.Doc.PlaceHolderList.Add(QStringLiteral("Firstname=Ann"));

  f.Doc.ClipboardCopySelected(clipboard);
  const QString text = clipboard.AsString();
  EXPECT_TRUE(text.startsWith(QStringLiteral("ZLayout_v2\x07Version=ZLayout_v2\r\nPlaceholder=Firstname=Ann\r\n")));
  // Four lines: Version, Placeholder and one per selected item (A and C).
  EXPECT_EQ(TnStringList::SplitText(clipboard.GetAsTypedString(QStringLiteral("ZLayout_v2"))).size(), 4);

  // The placeholders are replaced so that the paste can be seen restoring the copied list.
  f.Doc.PlaceHolderList.Clear();
  f.Doc.PlaceHolderList.Add(QStringLiteral("Other"));
  f.Log.clear();
  f.Doc.ClipboardPaste(clipboard);
  // The selection rectangle is the union of A (10,10,50,50) and C (30,30,60,60), i.e. 10,10,60,60;
  // C is inserted before A, and each insert goes in front, so A ends up first.
  EXPECT_EQ(f.Log, L({"Focus none #0", "Update Page #0", "Update A #0", "Update B #0", "Update C #0",
                      "Selection 0,0,0,0 #0", "Insert C #0", "Insert A #0", "Focus A #0", "Selection 10,10,60,60 #0"}));
  EXPECT_EQ(f.Children(), L({"A", "C", "A", "B", "C"}));
  EXPECT_EQ(f.Doc.PlaceHolderList.Lines(), QStringList{"Firstname=Ann"});
  PDocNode pasted = f.Doc.Page()->FirstChild();
  EXPECT_EQ(f.Doc.FocusedItem(), pasted);
  EXPECT_EQ(pasted->Data()->BoundsRect(), a->Data()->BoundsRect());
  EXPECT_EQ(pasted->Data()->ID, a->Data()->ID); // taken from the text as it was
  EXPECT_EQ(f.Doc.SelectedCount(), 2);
  // The originals are deselected, so only the pasted pair stays selected.
  EXPECT_FALSE(a->Data()->IsSelected());

  f.Doc.ClipboardPaste(clipboard);
  // The second paste again puts A and C in front, with no offset from the first paste, and only
  // the newest pair is selected.
  EXPECT_EQ(f.Children(), L({"A", "C", "A", "C", "A", "B", "C"}));
  EXPECT_EQ(f.Doc.SelectedCount(), 2);
  EXPECT_EQ(NameOf(f.Doc.FirstSelected()), "A");
  QSet<QString> hashes;
  for (PDocNode n = f.Doc.DITree().First(); n; n = n->Next()) hashes.insert(n->Data()->Hash);
  // Page plus seven items give eight distinct hashes: each paste makes new hashes while keeping
  // the copied ID.
  EXPECT_EQ(hashes.size(), 8);
  EXPECT_EQ(f.Doc.Page()->FirstChild()->Data()->BoundsRect(), pasted->Data()->BoundsRect());
}

TEST(DocTreeUndo, CopyWithNothingSelectedCarriesOnlyThePlaceholders) {
  TnClipboard clipboard;
  TDocFixture f;
  f.Add(QStringLiteral("A"));
  f.Doc.PlaceHolderList.Clear();
  f.Doc.PlaceHolderList.Add(QStringLiteral("Lastname=Lee"));
  f.Doc.ClipboardCopySelected(clipboard);
  EXPECT_EQ(clipboard.AsString(), "ZLayout_v2\x07Version=ZLayout_v2\r\nPlaceholder=Lastname=Lee\r\n");

  f.Doc.PlaceHolderList.Clear();
  // A clipboard with no item lines still restores the placeholders, inserts nothing and leaves the
  // focus unset.
  f.Doc.ClipboardPaste(clipboard);
  EXPECT_EQ(f.Children(), L({"A"}));
  EXPECT_EQ(f.Doc.PlaceHolderList.Lines(), QStringList{"Lastname=Lee"});
  EXPECT_EQ(f.Doc.FocusedItem(), nullptr);
}

TEST(DocTreeUndo, CutRemovesAndPasteBrings) {
  TnClipboard clipboard;
  TDocFixture f;
  f.Add(QStringLiteral("B"));
  PDocNode a = f.Add(QStringLiteral("A"));
  a->Data()->SetIsSelected(true);
  const QString hash = a->Data()->Hash;
  f.Doc.ClipboardCutSelected(clipboard);
  // Cut deletes the item, clears the focus and resets the selection.
  EXPECT_EQ(f.Log, L({"Delete A #0", "Focus none #0", "Selection 0,0,0,0 #0"}));
  EXPECT_EQ(f.Children(), L({"B"}));
  f.Doc.ClipboardPaste(clipboard);
  EXPECT_EQ(f.Children(), L({"A", "B"}));
  // The pasted item gets a new hash, not the one the cut item had.
  EXPECT_NE(f.Doc.Page()->FirstChild()->Data()->Hash, hash);
}

TEST(DocTreeUndo, PasteAcceptsOnlyKnownFormats) {
  TnClipboard source;
  TDocFixture f;
  f.Add(QStringLiteral("A"))->Data()->SetIsSelected(true);
  f.Doc.ClipboardCopySelected(source);
  const QString body = source.GetAsTypedString(QStringLiteral("ZLayout_v2"));

  struct {
    QString Text;
    int Inserted;
  } cases[] = {
      {QStringLiteral("ZLayout_v1\x07") + body, 1},
      {QStringLiteral("zlayout_v2\x07") + body, 0},
      {QStringLiteral("ZLayout_v2") + body, 0},
      {QStringLiteral("ZLayout_v3\x07") + body, 0},
      {QStringLiteral("some text"), 0},
      {QString(), 0},
  };
  for (const auto &c : cases) {
    TnClipboard clipboard;
    clipboard.SetAsString(c.Text);
    // The page is checked before counting its children.
    const int before = f.Doc.Page() ? TDocTree::ChildCount(f.Doc.Page()) : 0;
    f.Log.clear();
    f.Doc.ClipboardPaste(clipboard);
    EXPECT_EQ(TDocTree::ChildCount(f.Doc.Page()) - before, c.Inserted) << c.Text.left(12).toStdString();
    if (c.Inserted == 0) {
      // A rejected paste sends no notification at all.
      EXPECT_TRUE(f.Log.isEmpty()) << c.Text.left(12).toStdString();
    }
  }
}

TEST(DocTreeUndo, MalformedPasteKeepsWhatCameBefore) {
  TnClipboard clipboard;
  TDocFixture f;
  PDocNode c = f.Add(QStringLiteral("C"));
  PDocNode a = f.Add(QStringLiteral("A"));
  // The item lines are A, then an item whose EditLevel is not a number, then C.
  const QString lines = QStringLiteral("Version=ZLayout_v2\r\nPlaceholder=\r\n") + a->Data()->AsStr() +
                        QStringLiteral("\r\nID=9,Kind=Rectangle,Caption=Bad,EditLevel=x\r\n") + c->Data()->AsStr() +
                        QStringLiteral("\r\n");
  clipboard.SetAsTypedString(QStringLiteral("ZLayout_v2"), lines);
  f.Log.clear();
  EXPECT_THROW(f.Doc.ClipboardPaste(clipboard), EConvertError);
  EXPECT_EQ(f.Children(), L({"C", "A", "C"}));
  // Items are inserted starting from the last line, so C goes in before the bad line throws, and
  // A, which lies above it, never does.
  EXPECT_EQ(f.Log.filter(QStringLiteral("Insert")), L({"Insert C #0"}));
  EXPECT_FALSE(f.Doc.IsCaptionUnique(QStringLiteral("C")));
  // Bad never reaches the document, so its caption is still free, while C now appears twice.
  EXPECT_TRUE(f.Doc.IsCaptionUnique(QStringLiteral("Bad")));
}
