#include "Obj.DocClientProp.h"

#include "Form.DocProp.h"

void TDocClientProp::SetFormDocProp(TFormDocProp *AForm) {
  FFormDocProp = AForm;
  if (!AForm) return;
  AForm->ClearItem();
  AForm->PrepareGUI();
}

void TDocClientProp::Clear() {
  if (!FFormDocProp) return;
  FFormDocProp->ClearItem();
  FFormDocProp->PrepareGUI();
}

void TDocClientProp::DeleteItem(PDocNode PItem, int) {
  if (FFormDocProp && PItem && FFormDocProp->Item() == PItem) Clear();
}

// A changed page may have new units: the shown item's lengths are shown anew.
void TDocClientProp::UpdateItem(PDocNode PItem, int) {
  ShowItem(DocTree && PItem && PItem == DocTree->Page() ? DocTree->FocusedItem() : PItem);
}

void TDocClientProp::ChangeFocusedItem(PDocNode PItem, int) { ShowItem(PItem); }

void TDocClientProp::ShowItem(PDocNode PItem) {
  if (!FFormDocProp || !DocTree || PItem != DocTree->FocusedItem()) return;
  FFormDocProp->SetDocTree(DocTree);
  FFormDocProp->OnPropChanged = [this](QObject *ASender) { PropChanged(ASender); };
  FFormDocProp->SetItem(PItem);
  FFormDocProp->PrepareGUI();
  FFormDocProp->ToGUI();
}

void TDocClientProp::PropChanged(QObject *) {
  if (!DocTree) return;
  // This client's own refresh is skipped while the change is applied.
  DocTree->ClientsUpdateItems(this);
  DocTree->ClientsUpdateSelection(this);
  DocTree->AddUndoSnapshot();
}
