#pragma once
// The document client that mirrors a document into the viewer's controls:
// it creates, updates, restacks and frees one control per item.

#include "Obj.DocTree.h"

#include <memory>
#include <vector>

class TDocViewer;
class TnControl;

class TDocClientDocViewer : public TDocClient {
public:
  TDocClientDocViewer() = default;
  ~TDocClientDocViewer() override;

  TDocViewer *DocViewer() const { return FDocViewer; }
  // After each tracked move of the selection frame all items are updated.
  void SetDocViewer(TDocViewer *AViewer);

  void BeginUpdate() override;
  void EndUpdate() override;
  void Clear() override;
  void InsertItem(PDocNode PItem, int AClientIndex) override;
  void DeleteItem(PDocNode PItem, int AClientIndex) override;
  void UpdateItem(PDocNode PItem, int AClientIndex) override;
  void ModifyItem(PDocNode PItem, int AClientIndex, TEnumOptions AEnumOptions,
                  TModifyClientOperation AModifyClientOperation) override;
  void ChangeFocusedItem(PDocNode PItem, int AClientIndex) override;
  void UpdateSelection(const TRectF &ASelectionRect, int AClientIndex) override;

  // The control at this client's slot of an item, or none.
  static TnControl *ControlOf(PDocNode PItem, int AClientIndex);

  // Controls paint, hit-test and free their children recursively, so items
  // nested deeper than this get no control; no real template comes near it.
  static constexpr int kMaxNesting = TDocTree::kMaxNesting;
  // Items left out for their depth since the last Clear.
  int TooDeepCount() const { return FTooDeepCount; }

private:
  void BringPlotGridToFront();
  void FreeControl(TnControl *AControl);

  TDocViewer *FDocViewer = nullptr;
  // Controls of top-level items of a document without a page: nothing else
  // owns them.
  std::vector<std::unique_ptr<TnControl>> FOrphans;
  int FTooDeepCount = 0;
};
