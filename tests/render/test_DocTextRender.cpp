// Text items through the viewer's own mark-up filler: the snapshot shows the
// placeholder-replaced text inside the item and nothing outside it.

#include "test_RenderSupport.h"
#include "ToolObj.nHtmlText.h"

#include <gtest/gtest.h>

using namespace rendertest;

namespace {

// Bounding box of the pixels that are not white.
QRect InkBox(const QImage &AImage) {
  QRect box;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
      if (!Near(Px(AImage, x, y), kWhite, 40)) box |= QRect(x, y, 1, 1);
  return box;
}

} // namespace

TEST(DocTextRender, ViewerPaintsMarkupTextInsideTheItem) {
  TRenderDoc r(400, 200);
  r.Doc.PlaceHolderList.SetValue(QStringLiteral("Firstname"), QStringLiteral("Ann"));
  PDocNode text = r.Add(TDocItemKind::Text, {50, 50, 350, 150}, kBlack);
  r.Doc.Page()->Data()->DPI = 96; // 24 px font
  text->Data()->Text = QStringLiteral("Hello <B>[Firstname]</B>");
  r.Update(r.Doc.Page());
  r.Update(text);

  const QImage shot = r.Shot();
  const QRect ink = InkBox(shot);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_TRUE(QRect(50, 50, 300, 100).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
  EXPECT_GT(ink.width(), 60); // "Hello Ann" at 24 px, not a dot

  // The raw placeholder text is longer than the replaced one.
  r.Viewer.SetReplacePlaceholders(false);
  const QRect raw = InkBox(r.Shot());
  EXPECT_GT(raw.width(), ink.width());
}

TEST(DocTextRender, FractionalFontSizesAreKept) {
  // The font holds whole pixels; the filler scales the laid-out text to the
  // exact size it stands for.
  auto inkHeight = [](float AFontSize) {
    QImage img(600, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    TnTextCanvas canvas;
    canvas.Font.setFamily(QStringLiteral("Arial"));
    canvas.Font.setPixelSize(80);
    canvas.FontSize = AFontSize;
    canvas.Fill = TDocBrush(TDocBrushKind::Solid, 0xFF000000u);
    canvas.Stroke = TDocStrokeBrush(TDocBrushKind::None, 0xFF000000u);
    THtmlText filler;
    filler.FillHtmlText(p, canvas, QRectF(0, 0, 600, 300), QStringLiteral("Hxg"), false, 1, TDocTextAlign::Center,
                        TDocTextAlign::Center);
    p.end();
    return InkBox(img).height();
  };
  const int full = inkHeight(80);
  const int half = inkHeight(40);
  EXPECT_GT(full, 50);
  EXPECT_NEAR(half * 2, full, 4);
}
