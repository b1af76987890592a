#pragma once
// Control helpers: gradient angles, text insertion, painting a control into
// a picture, re-parenting, collapsing, popup menus; and a label that shows
// the system's own mark-up through the mark-up layout of text items.

#include <QImage>
#include <QString>
#include <QWidget>

struct TDocGradient;
class QAction;
class QKeySequence;
class QLineEdit;
class QToolButton;
class QMenu;
class QPlainTextEdit;

class TnFMXTools {
public:
  TnFMXTools() = delete;

  static void AngleToStartStopPosition(float AAngle, TDocGradient &AGradient);
  static float AngleFromStartStopPosition(const TDocGradient &AGradient);

  // Replaces the selection by AInsertText and puts the caret after it.
  static void InsertText(QLineEdit *AEdit, const QString &AInsertText);
  static void InsertText(QPlainTextEdit *AMemo, const QString &AInsertText);

  // The control painted at scale 1 into a transparent picture, shrunk to fit
  // a square of AMaxSide when larger.
  static void MakeScreenshot(QWidget *AControl, QImage &ABitmap, int AMaxSide = 16384);

  // Moves AControl into AControlParent's box layout: after the controls
  // there for top and left, before them for bottom and right.
  static void ChangeParent(QWidget *AControl, QWidget *AControlParent, Qt::Edge AAlign);
  // Hiding remembers a non-zero height and collapses the control to 0;
  // showing restores the remembered height.
  static void ChangeHeight(QWidget *AControl, bool AVisible);
  // Opens the menu at the control's bottom-left corner.
  static void ShowPopupMenu(QWidget *AControl, QMenu *APopupMenu);

  // An action of a tool bar on AOwner: the hint as status tip and, with the
  // shortcut, as tool tip; the shortcut works while the focus is in AOwner.
  static QAction *MakeAction(QWidget *AOwner, const char *AName, const QString &ACaption, const QString &AHint,
                             const QKeySequence &AShortcut);
  // A row of text buttons for the actions, named "Button" + the action's
  // name without "Action", each with the action's hint as accessible name.
  static QWidget *MakeToolRow(QWidget *AParent, const QList<QAction *> &AActions, const char *AName);
  // The row's button of AAction, or none.
  static QToolButton *ButtonOf(QWidget *ARow, const QAction *AAction);
};

// Shows a text in the system's mark-up (FONT, B, SUB, BR, ...) laid out by
// the same interpreter as text items; the height follows the text.
class TnHtmlLabel : public QWidget {
public:
  explicit TnHtmlLabel(QWidget *AParent = nullptr);

  const QString &Text() const { return FText; }
  // The text without mark-up; also the label's accessible name.
  QString PlainText() const { return accessibleName(); }
  void SetText(const QString &AText);
  // Font and colour of text without mark-up.
  void SetBaseFont(int APixelSize, QRgb AColor);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int AWidth) const override;

protected:
  void paintEvent(QPaintEvent *AEvent) override;

private:
  float Layout(QPainter *APainter, float AWidth) const;

  QString FText;
  int FPixelSize = 14;
  QRgb FColor = 0xFFFFFFFFu;
};
