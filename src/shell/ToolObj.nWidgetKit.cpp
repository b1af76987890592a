/*
 * Small builders for Qt widgets and layouts that every form uses. Each one creates its object
 * under the given parent, sets an object name for lookup and an accessible name for assistive
 * technology, and returns a raw pointer whose lifetime the Qt parent manages. SetStatus is the
 * only function that changes an existing widget; it keeps a status line's text and accessible name
 * equal.
 */
#include "ToolObj.nWidgetKit.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

namespace TnWidgetKit {

QPushButton *Button(QWidget *AParent, const char *AName, const QString &ACaption, const QString &AHint) {
  auto *button = new QPushButton(ACaption, AParent); // owned by AParent
  button->setObjectName(QLatin1String(AName));
  button->setAccessibleName(ACaption);
  if (!AHint.isEmpty()) button->setToolTip(AHint);
  return button;
}

void ClickOnKey(QAbstractButton *AButton, const QKeySequence &AKey) {
  // activated is connected straight to click(), so the key skips the animated press the button's
  // own shortcut would show; as a child of AButton, the shortcut is deleted with it.
  auto *shortcut = new QShortcut(AKey, AButton); // owned by AButton, whose state it follows
  QObject::connect(shortcut, &QShortcut::activated, AButton, &QAbstractButton::click);
  const QString key = AKey.toString(QKeySequence::NativeText);
  const QString hint = AButton->toolTip().isEmpty() ? AButton->text() : AButton->toolTip();
  // For example a button without a tool tip and captioned "Save", given Ctrl+S, gets "Save
  // (Ctrl+S)"; a second call appends a second key to the text.
  AButton->setToolTip(hint + QStringLiteral(" (") + key + u')');
}

QLabel *Note(const QString &AText, QWidget *AParent) {
  auto *label = new QLabel(AText, AParent); // owned by AParent
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: #909090;"));
  return label;
}

QLabel *StatusLine(QWidget *AParent, const char *AName, const QString &AText) {
  auto *label = new QLabel(AText, AParent); // owned by AParent
  label->setObjectName(QLatin1String(AName));
  label->setWordWrap(true);
  label->setAccessibleName(AText);
  return label;
}

void SetStatus(QLabel *ALabel, const QString &AText) {
  // Returns early when nothing changed, so assistive technology is not told again about a name it
  // already has.
  if (ALabel->text() == AText && ALabel->accessibleName() == AText) return;
  ALabel->setText(AText);
  ALabel->setAccessibleName(AText);
  // The event is sent after the name is set, so a screen reader that queries the label in response
  // reads the new text.
  QAccessibleEvent event(ALabel, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

QProgressBar *Progress(QWidget *AParent, const char *AName, const QString &AAccessibleName) {
  auto *bar = new QProgressBar(AParent); // owned by AParent
  bar->setObjectName(QLatin1String(AName));
  bar->setAccessibleName(AAccessibleName);
  bar->setRange(0, 100);
  bar->setValue(0);
  return bar;
}

QWidget *Section(QWidget *AParent, const char *AName) {
  auto *section = new QWidget(AParent); // owned by AParent
  section->setObjectName(QLatin1String(AName));
  return section;
}

namespace {

template <class TLayout>
TLayout *EdgeToEdge(QWidget *AOwner, int ASpacing) {
  // With a non-null owner the layout installs itself on that widget; with a null owner it stays
  // unparented until another layout adopts it.
  auto *layout = new TLayout(AOwner); // owned by AOwner, or by the layout it is added to
  layout->setContentsMargins(0, 0, 0, 0);
  // A negative ASpacing leaves the style's default spacing in place.
  if (ASpacing >= 0) layout->setSpacing(ASpacing);
  return layout;
}

} // namespace

QVBoxLayout *Column(QWidget *AOwner, int ASpacing) { return EdgeToEdge<QVBoxLayout>(AOwner, ASpacing); }
QHBoxLayout *Row(QWidget *AOwner, int ASpacing) { return EdgeToEdge<QHBoxLayout>(AOwner, ASpacing); }

QVBoxLayout *AddColumn(QBoxLayout *AColumns, int AStretch) {
  auto *column = new QVBoxLayout(); // owned by AColumns
  // addLayout makes AColumns the parent of the new column, so AStretch sets its share of the row's
  // width against its sibling columns.
  AColumns->addLayout(column, AStretch);
  return column;
}

} // namespace TnWidgetKit
