// Text items through the viewer's own mark-up filler: the snapshot shows the
// placeholder-replaced text inside the item and nothing outside it.

#include "test_RenderSupport.h"
#include "ToolObj.nHtmlText.h"

#include <QPixmap>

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

TEST(DocTextRender, LongAndShortValuesShowWholeInsideTheItem) {
  // "Class of 2026 [Firstname]" at 36 points (112.5 pixels at 300 DPI) in a
  // box of 1200 x 160 pixels: a long value is made smaller until every glyph
  // lies inside the box, a short one keeps its size; neither loses a letter.
  struct {
    const char *Name;
    const char *Value;
    bool Bold, WordWrap;
  } cases[] = {{"short", "Ann", false, false},
               {"long", "Maximiliane-Josephine", false, false},
               {"long bold", "Maximiliane-Josephine", true, false},
               {"long wrapped", "Maximiliane-Josephine", true, true}};
  const QRect box(100, 70, 1200, 160);
  int shortWidth = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TRenderDoc r(1400, 300);
    r.Doc.PlaceHolderList.SetValue(QStringLiteral("Firstname"), QString::fromUtf8(c.Value));
    r.Doc.Page()->Data()->DPI = 300;
    PDocNode text = r.Add(TDocItemKind::Text, {100, 70, 1300, 230}, kBlack);
    TDocItem &item = *text->Data();
    item.Text = QStringLiteral("Class of 2026 [Firstname]");
    item.TextSettings.Size = 36;
    item.TextSettings.WordWrap = c.WordWrap;
    if (c.Bold) item.TextSettings.Style.Include(TDocFontStyle::Bold);
    r.Update(r.Doc.Page());
    r.Update(text);

    const QRect ink = InkBox(r.Shot());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(ink))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    // A view at half size that keeps the text as a device picture shows the
    // same: nothing of the text lies outside the item's picture.
    r.Viewer.Page()->CachePictures = true;
    for (int i = 0; i < r.Viewer.Page()->ChildCount(); ++i)
      if (TnControl *c = r.Viewer.Page()->Child(i)->AsControl()) c->CachePictures = true;
    QPixmap view(700, 150);
    view.fill(Qt::white);
    {
      QPainter p(&view);
      p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
      p.scale(0.5, 0.5);
      r.Viewer.Page()->PaintTo(p, 1);
    }
    const QRect viewInk = InkBox(view.toImage());
    EXPECT_NEAR(viewInk.width() * 2, ink.width(), 6);
    EXPECT_NEAR(viewInk.left() * 2, ink.left(), 6);
    EXPECT_TRUE(r.Viewer.TextsCut().isEmpty());
    // Centred: as much room on the left as on the right.
    EXPECT_NEAR(ink.left() - box.left(), box.right() - ink.right(), 3);
    if (QByteArray(c.Name) == "short") {
      EXPECT_GT(ink.height(), 70); // the capitals of a 112-pixel font
      EXPECT_LT(ink.width(), box.width() - 100);
      shortWidth = ink.width();
      continue;
    }
    if (!c.WordWrap) {
      // One line as wide as the box: made smaller, not cut.
      EXPECT_GT(ink.width(), box.width() - 6);
      EXPECT_GT(ink.width(), shortWidth);
    }
  }
}

TEST(DocTextRender, TextThatCannotShowWholeIsNamed) {
  // A name longer than a run may be wide (32767 layout pixels) loses its
  // end; the viewer names that layer, before and after painting, and only it.
  TRenderDoc r(1400, 300);
  r.Doc.Page()->Data()->DPI = 300;
  PDocNode fits = r.Add(TDocItemKind::Text, {0, 0, 1400, 100}, kBlack);
  fits->Data()->Caption = QStringLiteral("Class");
  fits->Data()->Text = QStringLiteral("Class of 2026");
  PDocNode cut = r.Add(TDocItemKind::Text, {0, 150, 1400, 250}, kBlack);
  cut->Data()->Caption = QStringLiteral("Name");
  cut->Data()->Text = QStringLiteral("[Firstname]");
  for (PDocNode n : {fits, cut}) n->Data()->TextSettings.Size = 36;
  r.Update(r.Doc.Page());
  r.Doc.PlaceHolderList.SetValue(QStringLiteral("Firstname"), QStringLiteral("Ann"));
  r.Doc.ClientsUpdateItems(nullptr);
  EXPECT_TRUE(r.Viewer.TextsCut().isEmpty());
  r.Doc.PlaceHolderList.SetValue(QStringLiteral("Firstname"), QStringLiteral("Ann").repeated(400));
  r.Doc.ClientsUpdateItems(nullptr);
  EXPECT_EQ(r.Viewer.TextsCut(), QStringList{QStringLiteral("Name")});
  (void)r.Shot();
  EXPECT_EQ(r.Viewer.TextsCut(), QStringList{QStringLiteral("Name")});
  // Hidden, it shows nothing and is not named.
  cut->Data()->IsVisible = false;
  r.Update(cut);
  EXPECT_TRUE(r.Viewer.TextsCut().isEmpty());
}

TEST(DocTextRender, TextReachingPastThePageEdgeIsNamed) {
  // A centred line in a box wider than the page loses both ends in every
  // picture of the page ("lass of 2026 Alexandra-Mari"), though the box
  // holds it whole; the same box with a short name shows it whole.
  const QString longName = QStringLiteral("Alexandra-Maria");
  struct {
    TRectF Box;
    QString Name;
    bool Cut;
  } cases[] = {{{100, 0, 1300, 150}, longName, false},
               {{-200, 0, 1600, 150}, longName, true},
               {{-200, 0, 1600, 150}, QStringLiteral("Ann"), false},
               {{700, 0, 2100, 150}, QStringLiteral("Ann"), true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Box.Left << ".." << c.Box.Right << " " << c.Name.toStdString());
    TRenderDoc r(1400, 150);
    r.Doc.Page()->Data()->DPI = 300;
    r.Update(r.Doc.Page());
    PDocNode text = r.Add(TDocItemKind::Text, c.Box, kBlack);
    text->Data()->Caption = QStringLiteral("Class");
    text->Data()->Text = QStringLiteral("Class of 2026 [Firstname]");
    text->Data()->TextSettings.Size = 36;
    r.Doc.PlaceHolderList.SetValue(QStringLiteral("Firstname"), c.Name);
    r.Doc.ClientsUpdateItems(nullptr);
    EXPECT_EQ(r.Viewer.TextsCut(), c.Cut ? QStringList{QStringLiteral("Class")} : QStringList());
    // What the page shows agrees: ink up to an edge where the text is cut.
    const QRect ink = InkBox(r.Shot());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_EQ(ink.left() == 0 || ink.right() == 1399, c.Cut) << ink.left() << ".." << ink.right();
  }
}
