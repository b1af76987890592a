#pragma once
// A designer window on a document of its own, shown offscreen, with its
// dialogs answered from a queue and mouse events sent to its page view.

#include "Fmx.nControlViewer.h"
#include "Form.DocEdit.h"
#include "ToolObj.nClipboard.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace designertest {

struct TEditFixture {
  explicit TEditFixture(TDocEditMode AMode = TDocEditMode::Full) {
    Dlg.SetAnswerProvider(Answers.Provider());
    Edit.Init(Dlg, true);
    Edit.SetClipboard(&Clipboard);
    Edit.SetMode(AMode);
    Edit.SetDocTree(&Doc);
    Edit.Layout()->resize(1400, 1000);
    Edit.Layout()->show();
    QApplication::processEvents();
    Edit.View().BestFit(true);
  }

  QAction *Action(const char *AName) const {
    auto *a = Edit.Layout()->findChild<QAction *>(QLatin1String(AName));
    EXPECT_NE(a, nullptr) << AName;
    return a;
  }
  void Trigger(const char *AName) {
    if (QAction *a = Action(AName)) a->trigger();
  }
  TnControlViewerWidget &View() { return Edit.View(); }
  // A page point where the view shows it.
  QPoint At(float AX, float AY) { return View().ControlToViewport(QPointF(AX, AY)).toPoint(); }

  // One mouse event on the view's viewport with the buttons held after it.
  void Mouse(QEvent::Type AType, QPoint APos, Qt::MouseButton AButton, Qt::MouseButtons AHeld,
             Qt::KeyboardModifiers AMods = Qt::NoModifier) {
    QWidget *vp = View().viewport();
    QMouseEvent e(AType, QPointF(APos), vp->mapToGlobal(QPointF(APos)), AButton, AHeld, AMods);
    QApplication::sendEvent(vp, &e);
  }
  // Press at AFrom, move in steps to ATo, release.
  void Drag(QPoint AFrom, QPoint ATo, Qt::KeyboardModifiers AMods = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, AFrom, Qt::LeftButton, Qt::LeftButton, AMods);
    for (int i = 1; i <= 4; ++i)
      Mouse(QEvent::MouseMove, AFrom + (ATo - AFrom) * i / 4, Qt::NoButton, Qt::LeftButton, AMods);
    Mouse(QEvent::MouseButtonRelease, ATo, Qt::LeftButton, Qt::NoButton, AMods);
  }

  // The items below the page in document order.
  std::vector<TDocItem *> Items() const {
    std::vector<TDocItem *> r;
    for (PDocNode n = Doc.DITree().First(); n; n = n->Next())
      if (n->Data()->Kind != TDocItemKind::Page) r.push_back(n->Data());
    return r;
  }
  TDocItem *AddItem(TDocItemKind AKind, TRectF ABounds) {
    Edit.InsertItem(AKind);
    TDocItem *item = TDocTree::GetDocItems(Doc.FocusedItem());
    item->SetBoundsRect(ABounds);
    Doc.ClientsUpdateItems(nullptr);
    Doc.ClientsUpdateSelection(nullptr);
    Doc.AddUndoSnapshot();
    return item;
  }

  TnDlgAnswers Answers;
  TnDlg Dlg;
  TDocTree Doc;
  TnClipboard Clipboard;
  TFormDocEdit Edit; // freed before the document, as hosts do
};

} // namespace designertest
