#pragma once
// The document client of the property panel: shows the document's focused
// item in the panel and turns the panel's changes into notifications of the
// other clients and an undo snapshot.

#include "Obj.DocTree.h"

class QObject;
class TFormDocProp;

class TDocClientProp : public TDocClient {
public:
  TDocClientProp() = default;

  TFormDocProp *FormDocProp() const { return FFormDocProp; }
  // The panel starts empty.
  void SetFormDocProp(TFormDocProp *AForm);

  void BeginUpdate() override {}
  void EndUpdate() override {}
  // The nodes go: the panel lets go of the one it shows.
  void Clear() override;
  void InsertItem(PDocNode, int) override {}
  void DeleteItem(PDocNode PItem, int AClientIndex) override;
  void UpdateItem(PDocNode PItem, int AClientIndex) override;
  void ModifyItem(PDocNode, int, TEnumOptions, TModifyClientOperation) override {}
  void ChangeFocusedItem(PDocNode PItem, int AClientIndex) override;
  void UpdateSelection(const TRectF &, int) override {}

private:
  void ShowItem(PDocNode PItem);
  void PropChanged(QObject *ASender);

  TFormDocProp *FFormDocProp = nullptr;
};
