/*
 * Static helpers for Qt widgets, plus TnHtmlLabel, which paints text in the system's mark-up. The
 * two angle functions only forward to TnGradientAngle. TnHtmlLabel routes measuring and painting
 * through one Layout routine: heightForWidth and the size hints call it without a painter, and
 * paintEvent calls it with one, so the measured height matches the painted one. MakeAction and
 * MakeToolRow are used together: actions created on an owner become tool buttons in a row, and
 * ButtonOf finds a button again from its action.
 */
#include "ToolClass.nFMXTools.h"

#include "Obj.DocItem.h"
#include "ToolObj.HtmlBase.h"
#include "ToolObj.nIcons.h"

#include <QAction>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolButton>
#include <QVariant>

#include <cmath>

void TnFMXTools::AngleToStartStopPosition(float AAngle, TDocGradient &AGradient) {
  TnGradientAngle::AngleToStartStopPosition(AAngle, AGradient);
}

float TnFMXTools::AngleFromStartStopPosition(const TDocGradient &AGradient) {
  return TnGradientAngle::AngleFromStartStopPosition(AGradient);
}

// Example: text "abcdef" with "cd" selected (start 2, length 2) and "XY" inserted gives "abXYef"
// with the caret at 4.
void TnFMXTools::InsertText(QLineEdit *AEdit, const QString &AInsertText) {
  if (!AEdit) return;
  const QString text = AEdit->text();
  int start = AEdit->cursorPosition();
  int length = 0;
  // With no selection, the length stays 0 and the text is inserted at the caret without removing
  // anything.
  if (AEdit->hasSelectedText()) {
    start = AEdit->selectionStart();
    length = AEdit->selectionLength();
  }
  AEdit->setText(text.left(start) + AInsertText + text.mid(start + length));
  AEdit->setCursorPosition(start + int(AInsertText.size()));
}

void TnFMXTools::InsertText(QPlainTextEdit *AMemo, const QString &AInsertText) {
  if (!AMemo) return;
  QTextCursor cursor = AMemo->textCursor();
  cursor.insertText(AInsertText); // replaces the selection, caret after the insert
  AMemo->setTextCursor(cursor);
}

void TnFMXTools::MakeScreenshot(QWidget *AControl, QImage &ABitmap, int AMaxSide) {
  if (!AControl) return;
  QSizeF size = AControl->size();
  // Example: a 2000×1000 control with AMaxSide 500 scales to 500×250, keeping the 2:1 ratio. A
  // control within the limit keeps its size.
  if (size.width() > AMaxSide || size.height() > AMaxSide) size.scale(AMaxSide, AMaxSide, Qt::KeepAspectRatio);
  // Sizes are rounded to whole pixels and clamped at 0, so the image size is never negative.
  const QSize pixels(std::max(0, int(std::lround(size.width()))), std::max(0, int(std::lround(size.height()))));
  ABitmap = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  ABitmap.fill(Qt::transparent);
  // A zero-sized control yields an empty transparent image, and the scale below, which divides by
  // the control's size, is never reached.
  if (pixels.isEmpty()) return;
  QPainter painter(&ABitmap);
  // Maps the control's own size onto the picture. In the example above both factors are 0.25.
  painter.scale(pixels.width() / qreal(AControl->width()), pixels.height() / qreal(AControl->height()));
  AControl->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

void TnFMXTools::ChangeParent(QWidget *AControl, QWidget *AControlParent, Qt::Edge AAlign) {
  // Returns without doing anything when the control is null or already has this parent, so a
  // control is never inserted into the layout twice.
  if (!AControl || AControl->parentWidget() == AControlParent) return;
  AControl->setParent(AControlParent);
  // With a null parent the control is only detached and is not shown again.
  if (!AControlParent) return;
  if (auto *box = qobject_cast<QBoxLayout *>(AControlParent->layout())) {
    // Top and left append at index count(), which places the control after the existing items;
    // bottom and right insert at index 0, before them.
    const bool atEnd = AAlign == Qt::TopEdge || AAlign == Qt::LeftEdge;
    box->insertWidget(atEnd ? box->count() : 0, AControl);
  }
  // In Qt, setParent hides a widget, so it must be shown again explicitly.
  AControl->show();
}

void TnFMXTools::ChangeHeight(QWidget *AControl, bool AVisible) {
  if (!AControl) return;
  static const char *const kTag = "nRememberedHeight";
  if (AVisible) {
    // A maximum height of 0 marks the control as collapsed by this function; showing a control
    // that is not collapsed changes nothing.
    if (AControl->maximumHeight() == 0) {
      const int h = AControl->property(kTag).toInt();
      AControl->setMaximumHeight(QWIDGETSIZE_MAX);
      // Without a remembered positive height, only the limit is lifted and the layout decides the
      // height.
      if (h > 0) AControl->resize(AControl->width(), h);
    }
  } else if (AControl->height() > 0 && AControl->maximumHeight() != 0) {
    AControl->setProperty(kTag, AControl->height());
    AControl->setMaximumHeight(0);
  }
}

void TnFMXTools::ShowPopupMenu(QWidget *AControl, QMenu *APopupMenu) {
  if (!AControl || !APopupMenu) return;
  // Maps the bottom-left corner to screen coordinates, so the menu opens just below the control.
  APopupMenu->popup(AControl->mapToGlobal(AControl->rect().bottomLeft()));
}

// --- TnHtmlLabel ---

TnHtmlLabel::TnHtmlLabel(QWidget *AParent) : QWidget(AParent) {
  // Height-for-width tells layouts to ask heightForWidth for each width they try.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void TnHtmlLabel::SetText(const QString &AText) {
  // The same text again causes no relayout or repaint.
  if (AText == FText) return;
  FText = AText;
  // Painted by us, so the plain text is what assistive technology reads.
  setAccessibleName(THtmlBase::PlainText(AText));
  // updateGeometry makes layouts ask heightForWidth again for the new text.
  updateGeometry();
  update();
}

void TnHtmlLabel::SetBaseFont(int APixelSize, QRgb AColor) {
  // No equality check here, so every call relayouts and repaints.
  FPixelSize = APixelSize;
  FColor = AColor;
  updateGeometry();
  update();
}

float TnHtmlLabel::Layout(QPainter *APainter, float AWidth) const {
  THtmlBase html;
  THtmlCanvas canvas;
  canvas.Painter = APainter;
  QFont font = this->font();
  font.setPixelSize(FPixelSize);
  canvas.Font = font;
  canvas.Fill = QBrush(QColor::fromRgba(FColor));
  // Without a painter the text callback is replaced by a no-op, so HtmlOutEx only lays out and
  // measures.
  if (!APainter)
    html.OnFillText = [](THtmlCanvas &, const QRectF &, const QString &, bool, float, THtmlTextFlags, TDocTextAlign,
                         TDocTextAlign) {}; // measuring only
  // The very tall rectangle leaves the height open. HtmlOutEx receives rect by reference, and its
  // bottom afterwards is returned as the text's height.
  QRectF rect(0, 0, AWidth, 1e6);
  html.HtmlOutEx(canvas, rect, FText, 1, 0xFF87CEEBu, true, TDocTextAlign::Leading, TDocTextAlign::Leading);
  return float(rect.bottom());
}

int TnHtmlLabel::heightForWidth(int AWidth) const {
  // Empty text reserves one line of FPixelSize. The width is clamped to at least 1 before
  // measuring.
  return FText.isEmpty() ? FPixelSize : int(std::ceil(Layout(nullptr, float(std::max(AWidth, 1)))));
}

QSize TnHtmlLabel::sizeHint() const {
  // At least 200 wide, so the hint stays usable before the label has been given a real width.
  const int w = std::max(width(), 200);
  return {w, heightForWidth(w)};
}

// The label may shrink to 50 wide, but its minimum height is still measured at the preferred
// width.
QSize TnHtmlLabel::minimumSizeHint() const { return {50, heightForWidth(std::max(width(), 200))}; }

void TnHtmlLabel::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Painting uses the same Layout call as measuring, so the drawn text fills exactly the height
  // reported.
  Layout(&painter, float(width()));
}

// ---------------------------------------------------------------- tool rows

QAction *TnFMXTools::MakeAction(QWidget *AOwner, const char *AName, const QString &ACaption, const QString &AHint,
                                const QKeySequence &AShortcut) {
  // The owner becomes the action's QObject parent and deletes it.
  auto *action = new QAction(ACaption, AOwner);
  action->setObjectName(QLatin1String(AName));
  // The icon is looked up by the action's object name, so the name passed in also selects the
  // icon.
  action->setIcon(TnIcons::ForAction(action->objectName()));
  action->setShortcut(AShortcut);
  // Only while the focus is inside the owner, so that a host keeps its keys.
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  action->setStatusTip(AHint);
  // Example: hint "Copy text" with shortcut Ctrl+C gives the tool tip "Copy text (Ctrl+C)",
  // written in the platform's notation.
  action->setToolTip(
      AShortcut.isEmpty() ? AHint : AHint + QStringLiteral(" (") + AShortcut.toString(QKeySequence::NativeText) + u')');
  // An action's shortcut only fires when the action is added to a widget, here the owner.
  AOwner->addAction(action);
  return action;
}

QWidget *TnFMXTools::MakeToolRow(QWidget *AParent, const QList<QAction *> &AActions, const char *AName) {
  auto *row = new QWidget(AParent);
  row->setObjectName(QLatin1String(AName));
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  for (QAction *a : AActions) {
    auto *button = new QToolButton(row);
    button->setDefaultAction(a);
    // Drops the first six characters of the action's name, so "ActionCopy" becomes "ButtonCopy".
    button->setObjectName(QStringLiteral("Button") + a->objectName().mid(6));
    // An icon stands for the caption; the caption stays reachable as the tool
    // tip and the hint as the accessible name.
    button->setToolButtonStyle(a->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    // The status tip holds the hint set by MakeAction.
    button->setAccessibleName(a->statusTip());
    // Tab focus only, so clicking a tool button does not take the focus away from the owner's
    // content.
    button->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(button);
  }
  // The trailing stretch keeps the buttons packed at the left.
  layout->addStretch(1);
  return row;
}

QToolButton *TnFMXTools::ButtonOf(QWidget *ARow, const QAction *AAction) {
  // Searches all descendants, not only direct children, and returns the first button whose default
  // action matches.
  for (QToolButton *b : ARow->findChildren<QToolButton *>())
    if (b->defaultAction() == AAction) return b;
  return nullptr;
}
