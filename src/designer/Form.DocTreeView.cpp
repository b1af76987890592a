// The item tree panel.

#include "Form.DocTreeView.h"

#include "Fmx.nTreeViewDoc.h"

#include <QVBoxLayout>

TFormDocTreeView::TFormDocTreeView(QWidget *AParent) {
  FLayoutForm = new QWidget(AParent);
  FLayoutForm->setObjectName(QStringLiteral("LayoutForm"));
  FLayoutForm->setAccessibleName(QStringLiteral("Layer panel"));
  auto *layout = new QVBoxLayout(FLayoutForm);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FTreeView = new TnTreeViewDoc(FLayoutForm);
  layout->addWidget(FTreeView);
  Init(true);
}

TFormDocTreeView::~TFormDocTreeView() { delete FLayoutForm.data(); }

void TFormDocTreeView::Init(bool AIsDarkMode) {
  if (!FTreeView) return;
  FTreeView->SetDark(AIsDarkMode);
  FTreeView->SetIconSet(TnTreeIconSet::Make(AIsDarkMode));
}

bool TFormDocTreeView::IsDarkMode() const { return FTreeView && FTreeView->IsDark(); }
