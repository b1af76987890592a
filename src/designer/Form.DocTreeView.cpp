// The item tree panel.

#include "Form.DocTreeView.h"

#include "Fmx.nTreeViewDoc.h"
#include "ToolObj.nWidgetKit.h"

#include <QVBoxLayout>

// Puts the tree view in a column filling the panel and starts in dark style.
TFormDocTreeView::TFormDocTreeView(QWidget *AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("LayoutForm"));
  setAccessibleName(QStringLiteral("Layer panel"));
  auto *layout = TnWidgetKit::Column(this, 0);
  FTreeView = new TnTreeViewDoc(this);
  layout->addWidget(FTreeView);
  Init(true);
}

// Can be called again to switch between dark and light.
void TFormDocTreeView::Init(bool AIsDarkMode) {
  FTreeView->SetDark(AIsDarkMode);
  FTreeView->SetIconSet(TnTreeIconSet::Make(AIsDarkMode));
}

bool TFormDocTreeView::IsDarkMode() const { return FTreeView->IsDark(); }
