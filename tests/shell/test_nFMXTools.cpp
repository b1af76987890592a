// Control helpers and the mark-up label.

#include "Obj.DocItem.h"
#include "ToolClass.nFMXTools.h"
#include "ToolObj.nIcons.h"

#include <QAction>
#include <QApplication>
#include <QPalette>
#include <QToolButton>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

// For 90 degrees the start point is (0.5, 0) and the stop point is (0.5, 1), a top-to-bottom run
// through the middle. For 0 degrees the start point's Y is 0.5 and the stop point's X is 1, a
// left-to-right run. AngleFromStartStopPosition must turn the 90-degree points back into 90.
TEST(nFMXTools, GradientAngles) {
  TDocGradient g;
  TnFMXTools::AngleToStartStopPosition(90, g);
  EXPECT_NEAR(g.StartPosition.X, 0.5, 1e-5);
  EXPECT_NEAR(g.StartPosition.Y, 0, 1e-5);
  EXPECT_NEAR(g.StopPosition.X, 0.5, 1e-5);
  EXPECT_NEAR(g.StopPosition.Y, 1, 1e-5);
  EXPECT_NEAR(TnFMXTools::AngleFromStartStopPosition(g), 90, 1e-3);
  // The same gradient is reused, so only the coordinates that differ from the 90-degree case are
  // checked.
  TnFMXTools::AngleToStartStopPosition(0, g);
  EXPECT_NEAR(g.StartPosition.Y, 0.5, 1e-5);
  EXPECT_NEAR(g.StopPosition.X, 1, 1e-5);
}

TEST(nFMXTools, InsertTextReplacesTheSelection) {
  QLineEdit edit(QStringLiteral("Hello World"));
  // Positions 6 to 10 of "Hello World" are "World", so the inserted text replaces that word.
  edit.setSelection(6, 5);
  TnFMXTools::InsertText(&edit, QStringLiteral("[Firstname]"));
  EXPECT_EQ(edit.text(), QStringLiteral("Hello [Firstname]"));
  // The cursor lands just past the inserted text: 6 plus the 11 characters of "[Firstname]" gives
  // 17.
  EXPECT_EQ(edit.cursorPosition(), 17);
  // With no selection the text goes in at the cursor, and the cursor moves on by the inserted
  // length (0 + 1).
  edit.setCursorPosition(0);
  TnFMXTools::InsertText(&edit, QStringLiteral(">"));
  EXPECT_EQ(edit.text(), QStringLiteral(">Hello [Firstname]"));
  EXPECT_EQ(edit.cursorPosition(), 1);

  QPlainTextEdit memo(QStringLiteral("ab\ncd"));
  QTextCursor c = memo.textCursor();
  // Anchor 1 and position 4 select "b\ncd"'s first three characters, "b\nc", across the line
  // break. The result is "a" + "XY" + "d", with the cursor at 1 + 2 = 3.
  c.setPosition(1);
  c.setPosition(4, QTextCursor::KeepAnchor);
  memo.setTextCursor(c);
  TnFMXTools::InsertText(&memo, QStringLiteral("XY"));
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("aXYd"));
  EXPECT_EQ(memo.textCursor().position(), 3);
}

TEST(nFMXTools, ChangeHeightRemembersAndRestores) {
  QWidget w;
  w.resize(100, 40);
  // Hiding sets the height to 0 and remembers 40. The second hide must not overwrite the
  // remembered height with the current 0, or showing would restore 0.
  TnFMXTools::ChangeHeight(&w, false);
  EXPECT_EQ(w.height(), 0);
  TnFMXTools::ChangeHeight(&w, false); // hiding again keeps the remembered 40
  TnFMXTools::ChangeHeight(&w, true);
  EXPECT_EQ(w.height(), 40);
}

// The expectations show that Qt::TopEdge appends after the layout's items and Qt::BottomEdge
// inserts at the front. The steps run [first] to [first, top] to [bottom, first, top].
TEST(nFMXTools, ChangeParentPlacesAfterOrBefore) {
  QWidget parent;
  auto *layout = new QVBoxLayout(&parent);
  QWidget first(&parent);
  layout->addWidget(&first);
  // The new widgets have no parent until ChangeParent puts them under parent, which then deletes
  // them.
  auto *top = new QWidget;
  TnFMXTools::ChangeParent(top, &parent, Qt::TopEdge);
  auto *bottom = new QWidget;
  TnFMXTools::ChangeParent(bottom, &parent, Qt::BottomEdge);
  EXPECT_EQ(top->parentWidget(), &parent);
  EXPECT_EQ(layout->indexOf(bottom), 0);
  EXPECT_EQ(layout->indexOf(&first), 1);
  EXPECT_EQ(layout->indexOf(top), 2);
  TnFMXTools::ChangeParent(top, &parent, Qt::BottomEdge); // same parent: nothing moves
  EXPECT_EQ(layout->indexOf(top), 2);
  layout->removeWidget(&first);
  first.setParent(nullptr);
}

TEST(nFMXTools, ScreenshotAndMarkupLabel) {
  TnHtmlLabel label;
  // 0xFFFFFFFF is opaque white, the exact value the screenshot loop counts as base text.
  label.SetBaseFont(14, 0xFFFFFFFFu);
  // The FONT tag colours "Job" red and enlarges it, and the BR forces a second line. Together they
  // give the label two styles and two lines to check.
  label.SetText(QStringLiteral("Caption <FONT size=\"24\" color=\"#FF0000\"><B>Job</B></FONT><BR>second line"));
  // The label is sized to the height the text needs at width 400, so the screenshot holds all of
  // it.
  label.resize(400, label.heightForWidth(400));
  EXPECT_GT(label.heightForWidth(400), 2 * 14) << "two lines";
  // At width 40 the words wrap onto more lines, so the needed height must grow.
  EXPECT_GT(label.heightForWidth(40), label.heightForWidth(400)) << "wraps when narrow";

  QImage shot;
  TnFMXTools::MakeScreenshot(&label, shot);
  ASSERT_EQ(shot.size(), label.size());
  int white = 0, red = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb p = shot.pixel(x, y);
      // Pure white counts base text. The red test uses thresholds rather than an exact value so
      // that anti-aliased edge pixels still count.
      if (p == 0xFFFFFFFFu) ++white;
      if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) ++red;
    }
  EXPECT_GT(white, 20) << "the base text";
  EXPECT_GT(red, 20) << "the coloured part";

  QImage small;
  // The third argument is the target width, and the height keeps the aspect ratio. A 60-pixel-high
  // label at width 400 gives 60 * 100 / 400 = 15.
  TnFMXTools::MakeScreenshot(&label, small, 100);
  EXPECT_EQ(small.width(), 100);
  EXPECT_EQ(small.height(), int(std::lround(label.height() * 100.0 / 400)));
}

namespace {

// Opaque pixels of an icon drawn at toolbar size; a missing file, resource
// or SVG reader draws none.
int InkOf(const QIcon &AIcon) {
  // The icon is converted to ARGB32 so that qAlpha reads real transparency. A pixel counts as ink
  // when its alpha is above 128, out of 22 * 22 = 484 pixels.
  const QImage image = AIcon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += qAlpha(image.pixel(x, y)) > 128;
  return ink;
}

} // namespace

// The window colours 0x2B and 0xF0 stand for a dark theme and a light theme. Every listed action
// must draw more than 10 opaque pixels under both.
TEST(nIcons, EveryNamedActionDrawsInBothPalettes) {
  // The application palette is global, so it is saved here and restored before the final checks to
  // leave later tests unaffected.
  const QPalette saved = QApplication::palette();
  const QStringList actions{"ActionNew", "ActionSave", "ActionCut", "ActionAddCode", "ActionAlignLeft",
                            "ActionToFront", "ActionUndo", "ActionZoomFit", "ActionViewGrid", "ActionPageBounds",
                            "ActionSort", "ActionFind", "ActionBold", "ActionItalic"};
  for (const QColor window : {QColor(0x2B, 0x2B, 0x2B), QColor(0xF0, 0xF0, 0xF0)}) {
    QPalette p = saved;
    p.setColor(QPalette::Window, window);
    QApplication::setPalette(p);
    for (const QString &a : actions) EXPECT_GT(InkOf(TnIcons::ForAction(a)), 10) << qPrintable(a);
  }
  // The dark palette gets light strokes, the light palette dark ones.
  const auto lightness = [](const QIcon &AIcon) {
    const QImage image = AIcon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
    int sum = 0, n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > 200) sum += qGray(image.pixel(x, y)), ++n;
    return n ? sum / n : -1;
  };
  QPalette dark = saved;
  dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
  QApplication::setPalette(dark);
  const int onDark = lightness(TnIcons::ForAction(QStringLiteral("ActionCut")));
  QPalette light = saved;
  light.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
  QApplication::setPalette(light);
  const int onLight = lightness(TnIcons::ForAction(QStringLiteral("ActionCut")));
  QApplication::setPalette(saved);
  // Light strokes on the dark window average above 160, and dark strokes on the light window
  // average below 100.
  EXPECT_GT(onDark, 160);
  EXPECT_LT(onLight, 100);
  // An unknown action name yields a null icon rather than a placeholder.
  EXPECT_TRUE(TnIcons::ForAction(QStringLiteral("ActionNoSuchThing")).isNull());
}

// An action whose name has an icon becomes an icon-only button, and one without an icon falls back
// to its text. The longer hint text becomes the accessible name and begins the tooltip, which may
// carry more after it.
TEST(nFMXTools, ToolRowShowsIconsAndKeepsCaptionsForAssistiveTechnology) {
  QWidget owner;
  QAction *withIcon = TnFMXTools::MakeAction(&owner, "ActionUndo", QStringLiteral("Undo"),
                                             QStringLiteral("Undo last operation"), QKeySequence::Undo);
  QAction *withoutIcon = TnFMXTools::MakeAction(&owner, "ActionWithoutIcon", QStringLiteral("Other"),
                                                QStringLiteral("Something else"), {});
  QWidget *row = TnFMXTools::MakeToolRow(&owner, {withIcon, withoutIcon}, "Row");
  QToolButton *a = TnFMXTools::ButtonOf(row, withIcon);
  QToolButton *b = TnFMXTools::ButtonOf(row, withoutIcon);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextOnly);
  EXPECT_EQ(a->accessibleName(), QStringLiteral("Undo last operation"));
  EXPECT_TRUE(a->toolTip().startsWith(QStringLiteral("Undo last operation")));
}
