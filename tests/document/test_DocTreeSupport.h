#pragma once
// Shared by the document tree tests: a client that records every notification
// as one line, and a document wired to a message recorder.

#include "Obj.DocTree.h"
#include "ToolObj.nMessageSink.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace doctreetest {

inline QString NameOf(PDocNode ANode) { return ANode ? ANode->Data()->Caption : QStringLiteral("none"); }

inline QString RectText(const TRectF &R) {
  return QStringLiteral("%1,%2,%3,%4").arg(R.Left).arg(R.Top).arg(R.Right).arg(R.Bottom);
}

inline QString OpName(TModifyClientOperation AOp) {
  static const char *names[] = {"BringToFront", "SendToBack", "AfterLoad", "Show", "Hide", "Lock", "Unlock"};
  return QString::fromLatin1(names[int(AOp)]);
}

// Appends one line per notification to a log that several clients may share,
// so the order across clients is visible too. Calls without a client index
// are recorded with the index the client was given when it was made.
class TRecordingClient : public TDocClient {
public:
  TRecordingClient(QStringList &ALog, int AIndex) : FLog(ALog), FIndex(AIndex) {}

  void BeginUpdate() override { Add(QStringLiteral("Begin #%1").arg(FIndex)); }
  void EndUpdate() override { Add(QStringLiteral("End #%1").arg(FIndex)); }
  void Clear() override { Add(QStringLiteral("Clear #%1").arg(FIndex)); }
  void InsertItem(PDocNode PItem, int AClientIndex) override {
    Add(QStringLiteral("Insert %1 #%2").arg(NameOf(PItem)).arg(AClientIndex));
    SlotsSeen.push_back(PItem->Data()->ClientItems.size());
  }
  void DeleteItem(PDocNode PItem, int AClientIndex) override {
    Add(QStringLiteral("Delete %1 #%2").arg(NameOf(PItem)).arg(AClientIndex));
  }
  void UpdateItem(PDocNode PItem, int AClientIndex) override {
    Add(QStringLiteral("Update %1 #%2").arg(NameOf(PItem)).arg(AClientIndex));
  }
  void ModifyItem(PDocNode PItem, int AClientIndex, TEnumOptions AEnumOptions,
                  TModifyClientOperation AModifyClientOperation) override {
    const QString dir = AEnumOptions.Contains(TEnumOption::EnumReverse) ? QStringLiteral("rev") : QStringLiteral("fwd");
    Add(QStringLiteral("Modify %1 #%2 %3 %4").arg(NameOf(PItem)).arg(AClientIndex).arg(dir, OpName(AModifyClientOperation)));
  }
  void ChangeFocusedItem(PDocNode PItem, int AClientIndex) override {
    Add(QStringLiteral("Focus %1 #%2").arg(NameOf(PItem)).arg(AClientIndex));
  }
  void UpdateSelection(const TRectF &ASelectionRect, int AClientIndex) override {
    Add(QStringLiteral("Selection %1 #%2").arg(RectText(ASelectionRect)).arg(AClientIndex));
  }

  // ClientItems.size() of each item at the moment it was announced.
  std::vector<size_t> SlotsSeen;
  bool Muted = false;

private:
  void Add(const QString &ALine) {
    if (!Muted) FLog << ALine;
  }
  QStringList &FLog;
  int FIndex;
};

// A document with recording clients and a message recorder, started as the
// designer starts one.
struct TDocFixture {
  explicit TDocFixture(int AClientCount = 1, bool ANewPage = true) {
    Doc.SetMessageSink(&Messages);
    for (int i = 0; i < AClientCount; ++i) {
      Clients.push_back(std::make_unique<TRecordingClient>(Log, i));
      Clients.back()->DocTree = &Doc;
      Doc.DocClients.push_back(Clients.back().get());
    }
    if (ANewPage) Doc.ClearWithNewPage();
    Log.clear();
  }

  // Inserts a rectangle in front of the others and names it.
  PDocNode Add(const QString &ACaption, TRectF ABounds = {0, 0, 100, 100}, PDocNode AParent = nullptr) {
    PDocNode n = AParent ? Doc.InsertChildFirst(TDocItemKind::Rectangle, AParent)
                         : Doc.InsertItem(TDocItemKind::Rectangle, false);
    n->Data()->Caption = ACaption;
    n->Data()->SetBoundsRect(ABounds);
    n->Data()->SetIsSelected(false);
    Log.clear();
    return n;
  }

  // Captions of the page's children in order.
  QStringList Children(PDocNode AParent = nullptr) const {
    QStringList r;
    PDocNode p = AParent ? AParent : Doc.Page();
    for (PDocNode c = p->FirstChild(); c; c = c->NextSibling()) r << c->Data()->Caption;
    return r;
  }

  QStringList MessageBodies() const {
    QStringList r;
    for (const auto &e : Messages.Entries()) r << TnMessageText::Parse(e.Message).Body;
    return r;
  }

  QStringList Log;
  TnRecordingMessageSink Messages;
  TDocTree Doc;
  std::vector<std::unique_ptr<TRecordingClient>> Clients;
};

} // namespace doctreetest
