// Mark-up text: entity and colour reading, the runs the interpreter lays out
// for each tag, line breaking and alignment, and the outline filler's
// shrink-to-fit, alignment, brushes and opacity on painted pixels.

#include "Obj.DocPlaceholders.h"
#include "Obj.nStringList.h"
#include "ToolObj.HtmlBase.h"
#include "ToolObj.nHtmlText.h"
#include "test_RenderSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>

using namespace rendertest;

namespace {

// Tests the mark-up interpreter THtmlBase and the outline filler THtmlText through a few helpers,
// all starting from Arial at 20 pixels so that expected positions can be worked out with
// QFontMetricsF of the same font. Lay runs HtmlOutEx with an OnFillText callback that captures
// each text run's rectangle, font and fill colour instead of drawing it. Fill paints with
// FillHtmlText onto a white ARGB page and can hand back the filler so that its PathList can be
// inspected. InkBox and CountNear reduce painted pages to a bounding box and a pixel count that
// the assertions compare with tolerances.
QFont TestFont(int APixelSize = 20) {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(APixelSize);
  return f;
}

// One captured run: the text exactly as the interpreter split it, including trailing spaces, plus
// the rectangle, font and fill colour in force when the callback fired.
struct TRun {
  QString Text;
  QRectF Rect;
  QFont Font;
  // Zero until the callback copies in the canvas fill; a run is only ever created through the
  // callback, so it always gets a real colour.
  QRgb Color = 0;
};

// Runs are kept in callback order, which is layout order; a shadow, for example, is pushed before
// the text it belongs to. Rect holds the area handed to HtmlOutEx and is read back after layout.
struct TLaid {
  std::vector<TRun> Runs;
  QRectF Rect;
  // Joins run texts with "|", so "A <B> C" laid out with a bold middle compares as "A | C", with
  // the spaces kept.
  QString Texts() const {
    QStringList l;
    for (const TRun &r : Runs) l << r.Text;
    return l.join(u'|');
  }
  // Returns the first run whose text matches exactly, or nullptr; tests that dereference the
  // result without checking rely on the text occurring.
  const TRun *Find(const QString &AText) const {
    for (const TRun &r : Runs)
      if (r.Text == AText) return &r;
    return nullptr;
  }
};

// Lays AText out without painting and records the runs.
TLaid Lay(const QString &AText, bool AWordWrap = false, TDocTextAlign AAlign = TDocTextAlign::Leading,
          QRectF ARect = QRectF(0, 0, 400, 1000), QPainter *APainter = nullptr) {
  TLaid laid;
  THtmlBase html;
  // Every text run reaches this callback and nothing reaches the painter, so a page painted during
  // Lay holds only the drawings the interpreter makes itself (backgrounds, rules, marks,
  // pictures).
  html.OnFillText = [&](THtmlCanvas &C, const QRectF &R, const QString &T, bool, float AOpacity, THtmlTextFlags,
                        TDocTextAlign H, TDocTextAlign V) {
    // HtmlOutEx gets opacity 1 below, and these checks hold the interpreter to passing the same
    // opacity and per-run alignment for every run, whatever the paragraph alignment is.
    EXPECT_EQ(AOpacity, 1.0f);
    EXPECT_EQ(H, TDocTextAlign::Leading);
    EXPECT_EQ(V, TDocTextAlign::Center);
    laid.Runs.push_back({T, R, C.Font, C.Fill.color().rgba()});
  };
  THtmlCanvas canvas;
  // Null unless a test passes a painter; with one, the direct drawings land on that page.
  canvas.Painter = APainter;
  canvas.Font = TestFont();
  canvas.Fill = QBrush(QColor::fromRgba(kBlack));
  // Passed by reference: HtmlOutEx writes the laid-out area back, and tests compare laid.Rect
  // heights, e.g. a sub/sup line against a plain one.
  laid.Rect = ARect;
  // The 0xFF87CEEB argument is the link colour; the LinksHighlightHiddenShadowAndScripts test
  // expects it on the run inside <A>.
  html.HtmlOutEx(canvas, laid.Rect, AText, 1, 0xFF87CEEBu, AWordWrap, AAlign, TDocTextAlign::Leading);
  return laid;
}

QImage WhitePage(int AWidth, int AHeight) {
  // Premultiplied ARGB matches QPainter's fast path; Px is used for all reads, so the pixel format
  // is handled in one place.
  QImage image(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(kWhite);
  return image;
}

// Builds a filler canvas with a solid fill and an optional stroke of thickness 1. Passing
// TDocBrushKind::None (the default) gives fill-only text.
TnTextCanvas TextCanvas(int APixelSize, QRgb AFill, TDocBrushKind AStrokeKind = TDocBrushKind::None,
                        QRgb AStroke = kBlack) {
  TnTextCanvas c;
  c.Font = TestFont(APixelSize);
  c.Fill = TDocBrush(TDocBrushKind::Solid, AFill);
  c.Stroke = TDocStrokeBrush(AStrokeKind, AStroke);
  c.Stroke.Thickness = 1;
  return c;
}

// Paints AText into ARect on a white page with the filler.
QImage Fill(const QString &AText, const QRectF &ARect, const TnTextCanvas &ACanvas, bool AWordWrap = false,
            TDocTextAlign AH = TDocTextAlign::Center, TDocTextAlign AV = TDocTextAlign::Center, float AOpacity = 1,
            QSize APage = QSize(400, 300), THtmlText *AFiller = nullptr) {
  QImage image = WhitePage(APage.width(), APage.height());
  // A local filler is used unless the caller supplies one, which lets a test look at PathList
  // after the fill or reuse one filler across fills.
  THtmlText own;
  THtmlText &filler = AFiller ? *AFiller : own;
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  filler.FillHtmlText(p, ACanvas, ARect, AText, AWordWrap, AOpacity, AH, AV);
  // The painter must be ended before the image is returned or read, so that all drawing is
  // flushed.
  p.end();
  return image;
}

// Bounding box of the pixels that are not white.
QRect InkBox(const QImage &AImage) {
  // Starts as a null QRect; uniting it with a 1×1 rect yields that rect, so an all-white page
  // returns an empty box that tests check with isEmpty.
  QRect box;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
      if (Px(AImage, x, y) != kWhite) box = box.united(QRect(x, y, 1, 1));
  return box;
}

// ATolerance is per channel through Near; tests use 3 for exact colours and 60 or 80 where
// antialiasing blends edges.
int CountNear(const QImage &AImage, QRgb AColor, int ATolerance = 3) {
  int n = 0;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
      if (Near(Px(AImage, x, y), AColor, ATolerance)) ++n;
  return n;
}

} // namespace

TEST(HtmlBase, PreprocessDecodesEntitiesMarkersAndLineEnds) {
  // Each In is run through Preprocess alone. The table covers named and numeric entities, repeated
  // decoding of "&amp;", "<#...>" markers that keep their contents, and line ends, where "\r\n"
  // becomes <BR> and a lone "\n" is dropped.
  const struct {
    const char16_t *In;
    const char16_t *Out;
  } cases[] = {
      {u"A &lt;B&gt; C", u"A <B> C"},
      {u"&LT;x&Gt;", u"<x>"},                     // names match in any case
      {u"&amp;lt;", u"&lt;"},                     // decoded once, stays visible
      {u"&amp;amp;amp;amp;", u"&"},               // collapsed until none is left
      {u"&quot;&nbsp;&#39;", u"\" '"},
      {u"&eacute;&Eacute;&EACUTE;", u"éÉé"},      // an upper-case entity of its own wins
      {u"&Otilde &otilde; &#x00FD;&#221;", u"Õ õ ýÝ"},
      {u"&euro;&trade;&permil;&ETH;&szlig;", u"€™‰Ðß"},
      {u"&#65;&unknown;", u"&#65;&unknown;"},     // no other references
      {u"a<#keep>b<#>c", u"akeepbc"},
      {u"a<#open", u"aopen"},
      {u"one\r\ntwo\nthree", u"one<BR>twothree"},
  };
  // The input is streamed into the failure message so that a failing row can be found in the
  // table.
  for (const auto &c : cases)
    EXPECT_EQ(THtmlBase::Preprocess(QString::fromUtf16(c.In)), QString::fromUtf16(c.Out))
        << QString::fromUtf16(c.In).toStdString();
}

TEST(HtmlBase, PlainTextIsWhatAReaderSees) {
  const struct {
    const char16_t *In;
    const char16_t *Out;
  } cases[] = {
      {u"<FONT size=\"12\" color=\"#FFFFFF\">No jobs</B></FONT>", u"No jobs"},
      {u"one<BR>two<br/>three", u"one\ntwo\nthree"},
      {u"<P align=\"center\">a</P><P>b</P>", u"a\nb"},
      {u"<UL><LI>x<LI>y</UL>", u"x\ny"},
      {u"  spaced \r\n   out&nbsp;&nbsp;text ", u"spaced out text"},
      {u"A &lt;B&gt; &amp; C", u"A <B> & C"},
      {u"a<#keep>b", u"akeepb"},
      {u"x<HR>y", u"x\ny"},
      {u"unclosed <B", u"unclosed <B"},
      {u"<BR><BR>", u""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(THtmlBase::PlainText(QString::fromUtf16(c.In)), QString::fromUtf16(c.Out))
        << QString::fromUtf16(c.In).toStdString();
}

TEST(HtmlBase, PlaceholderValuesShowAsTheyAre) {
  TnStringList list;
  // The value itself holds mark-up and an entity; ReplaceInMarkup must leave them visible, so the
  // whole value comes out as one run, character for character.
  list.Add(QStringLiteral("Name=Tom <b>Lee</b> & Sons &amp; Co"));
  const QString text = TDocPlaceholders::ReplaceInMarkup(list, QStringLiteral("<B>[Name]</B>"));
  const TLaid laid = Lay(text);
  EXPECT_EQ(laid.Texts(), QStringLiteral("Tom <b>Lee</b> & Sons &amp; Co"));
  ASSERT_FALSE(laid.Runs.empty());
  // Runs.front() is the substituted value, bold from the surrounding <B>.
  EXPECT_TRUE(laid.Runs.front().Font.bold()) << "the template's own mark-up still applies";
}

TEST(HtmlBase, ColoursByHexAndName) {
  THtmlBase html;
  const struct {
    const char *In;
    QRgb Out;
  } cases[] = {
      {"#FF0000", 0xFFFF0000u}, {"#ff0000", 0xFFFF0000u}, {"#0a0B0c", 0xFF0A0B0Cu}, {" #00FF00 ", 0xFF00FF00u},
      {"red", 0xFFFF0000u},     {"Navy", 0xFF000080u},    {"SKYBLUE", 0xFF87CEEBu}, {"nosuchcolour", kBlack},
      {"#F00", kBlack},         {"#GG0000", kBlack},      {"#+FFFFF", kBlack},      {"", kBlack},
      {"FF0000", kBlack},
  };
  for (const auto &c : cases) EXPECT_EQ(Hex(html.ColorOf(QString::fromLatin1(c.In))), Hex(c.Out)) << c.In;
}

TEST(HtmlBase, StyleTagsChangeTheRuns) {
  // Decoded "<" and ">" form a tag.
  TLaid laid = Lay(QStringLiteral("A &lt;B&gt; C"));
  // "&lt;B&gt;" decodes to "<B>", which is then read as a tag, so the middle text vanishes and
  // only "A " and " C" remain, the second one bold.
  ASSERT_EQ(laid.Texts(), "A | C");
  EXPECT_FALSE(laid.Runs[0].Font.bold());
  EXPECT_TRUE(laid.Runs[1].Font.bold());

  laid = Lay(QStringLiteral("<b>b</b><I>i</i><U>u</U><S>s</S>n<B><I>bi"));
  ASSERT_EQ(laid.Texts(), "b|i|u|s|n|bi");
  // Encodes bold, italic, underline and strike-out as "1"/"0" digits in that order; bool arguments
  // to arg are formatted as integers.
  auto styles = [](const QFont &F) {
    return QStringLiteral("%1%2%3%4").arg(F.bold()).arg(F.italic()).arg(F.underline()).arg(F.strikeOut());
  };
  EXPECT_EQ(styles(laid.Runs[0].Font), "1000");
  EXPECT_EQ(styles(laid.Runs[1].Font), "0100");
  EXPECT_EQ(styles(laid.Runs[2].Font), "0010");
  EXPECT_EQ(styles(laid.Runs[3].Font), "0001");
  EXPECT_EQ(styles(laid.Runs[4].Font), "0000");
  EXPECT_EQ(styles(laid.Runs[5].Font), "1100"); // unclosed tags last to the end

  // Runs follow each other on the pen.
  EXPECT_NEAR(laid.Runs[1].Rect.left(), laid.Runs[0].Rect.right(), 0.01);
}

TEST(HtmlBase, FontTagSetsFaceSizeColourAndRestores) {
  const TLaid laid = Lay(QStringLiteral("a<FONT face=\"DejaVu Sans\" size=\"1\" color=\"#00ff00\">b"
                                        "<FONT size=\"5\" COLOR=\"blue\">c</FONT>d</FONT>e"
                                        "<font size=\"2\">f</font><font size=\"3\">g</font><font size=\"4\">h</font>"
                                        "<font size=\"40\">i</font><font size=\"x\" color=\"nosuch\">j</font>"));
  ASSERT_EQ(laid.Texts(), "a|b|c|d|e|f|g|h|i|j");
  // Expected per run. Nested FONT tags restore the outer face, size and colour on close ("d" is
  // green 8 again, "e" is back to black 20 Arial). Sizes 1 to 5 map to 8, 10, 12, 14 and 16
  // pixels, 40 is taken as pixels, and "x" gives 1 while the unknown colour name stays black.
  const struct {
    int Size;
    QRgb Color;
    const char *Family;
  } expect[] = {{20, kBlack, "Arial"},          {8, kGreen, "DejaVu Sans"}, {16, kBlue, "DejaVu Sans"},
                {8, kGreen, "DejaVu Sans"},     {20, kBlack, "Arial"},      {10, kBlack, "Arial"},
                {12, kBlack, "Arial"},          {14, kBlack, "Arial"},      {40, kBlack, "Arial"},
                {1, kBlack, "Arial"}};
  for (size_t i = 0; i < laid.Runs.size(); ++i) {
    SCOPED_TRACE(laid.Runs[i].Text.toStdString());
    EXPECT_EQ(laid.Runs[i].Font.pixelSize(), expect[i].Size);
    EXPECT_EQ(Hex(laid.Runs[i].Color), Hex(expect[i].Color));
    EXPECT_EQ(laid.Runs[i].Font.family(), QString::fromLatin1(expect[i].Family));
  }
}

TEST(HtmlBase, LinksHighlightHiddenShadowAndScripts) {
  TLaid laid = Lay(QStringLiteral("<A href=\"target\">link</A> <HI>hi</HI><Z>gone</Z>x<SHAD>sh</SHAD>"));
  // The <Z> text produces no run, and <SHAD> yields two runs with the same text: the grey shadow
  // first, then the text itself.
  ASSERT_EQ(laid.Texts(), "link| |hi|x|sh|sh");
  EXPECT_EQ(Hex(laid.Runs[0].Color), Hex(0xFF87CEEBu));
  EXPECT_EQ(Hex(laid.Runs[1].Color), Hex(kBlack));
  EXPECT_EQ(Hex(laid.Runs[2].Color), Hex(THtmlBase::kHighlightText));
  // The shadow comes first, shifted down and right in grey; hidden text takes no room.
  EXPECT_EQ(Hex(laid.Runs[4].Color), Hex(THtmlBase::kShadowColor));
  EXPECT_EQ(Hex(laid.Runs[5].Color), Hex(kBlack));
  EXPECT_GT(laid.Runs[4].Rect.left(), laid.Runs[5].Rect.left());
  EXPECT_GT(laid.Runs[4].Rect.top(), laid.Runs[5].Rect.top());
  EXPECT_NEAR(laid.Runs[3].Rect.left(), laid.Runs[2].Rect.right(), 0.01);

  laid = Lay(QStringLiteral("n<SUB>d</SUB><SUP>u</SUP>"));
  ASSERT_EQ(laid.Texts(), "n|d|u");
  // Sub- and superscript shift the run by a quarter of the font height without shrinking the font;
  // at 20 pixels, a line height h gives q = h/4 down for SUB and up for SUP.
  const qreal q = QFontMetricsF(TestFont()).height() / 4;
  EXPECT_NEAR(laid.Runs[1].Rect.top() - laid.Runs[0].Rect.top(), q, 0.01);
  EXPECT_NEAR(laid.Runs[0].Rect.top() - laid.Runs[2].Rect.top(), q, 0.01);
  EXPECT_EQ(laid.Runs[1].Font.pixelSize(), 20); // the font stays
  // The line grows by what both add.
  const TLaid plain = Lay(QStringLiteral("n"));
  // A line holding both is taller by q + q = h/2 than one with plain "n".
  EXPECT_NEAR(laid.Rect.height() - plain.Rect.height(), 2 * q, 0.01);
}

TEST(HtmlBase, LinesBreakAtTagsAndWrapAtSpaces) {
  // Line pitch is the font height plus one pixel, so each break must move the next run down by at
  // least that.
  const qreal lineH = QFontMetricsF(TestFont()).height() + 1;
  // Each of these ends a line; a trailing break is trimmed away.
  for (const char *text : {"one<BR>two", "<P>one</P>two", "one<HR>two", "one<LI>two", "one\rtwo\r\n"}) {
    const TLaid laid = Lay(QString::fromLatin1(text));
    SCOPED_TRACE(text);
    ASSERT_GE(laid.Runs.size(), 2u);
    const TRun *one = laid.Find(QStringLiteral("one"));
    const TRun *two = laid.Find(QStringLiteral("two"));
    ASSERT_TRUE(one && two);
    EXPECT_GE(two->Rect.top() - one->Rect.top(), lineH - 0.01);
  }
  // A trailing "\r" is trimmed, so a single line is laid out and the rect ends one pitch below its
  // top.
  EXPECT_NEAR(Lay(QStringLiteral("one\r")).Rect.height(), lineH, 0.01);

  const QString words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta");
  const QFontMetricsF fm(TestFont());
  // One pixel wider than "alpha beta gamma", so exactly three words fit on the first line and
  // "delta" must wrap.
  const QRectF narrow(0, 0, fm.horizontalAdvance(QStringLiteral("alpha beta gamma")) + 1, 1000);
  const TLaid wrapped = Lay(words, true, TDocTextAlign::Leading, narrow);
  // Wrapping splits at spaces into one run per word, eight here, each run keeping its trailing
  // space.
  ASSERT_EQ(wrapped.Runs.size(), 8u);
  EXPECT_EQ(wrapped.Runs[2].Rect.top(), wrapped.Runs[0].Rect.top());
  EXPECT_GT(wrapped.Runs[3].Rect.top(), wrapped.Runs[2].Rect.top()); // "delta" starts line 2
  EXPECT_EQ(wrapped.Runs[3].Rect.left(), 0);
  // Trailing spaces are trimmed before measuring; a space hanging past the right edge is allowed,
  // ink is not.
  for (const TRun &r : wrapped.Runs) EXPECT_LE(r.Rect.left() + fm.horizontalAdvance(r.Text.trimmed()), narrow.right());

  // Without wrap it is one run on one line; a word wider than the box is placed anyway.
  EXPECT_EQ(Lay(words, false, TDocTextAlign::Leading, narrow).Texts(), words);
  const TLaid tiny = Lay(QStringLiteral("wide word"), true, TDocTextAlign::Leading, QRectF(0, 0, 5, 100));
  // Even a 5-pixel box gets each word placed, one per line, instead of being dropped or looping.
  EXPECT_EQ(tiny.Texts(), "wide |word");
  EXPECT_GT(tiny.Runs[1].Rect.top(), tiny.Runs[0].Rect.top());
}

TEST(HtmlBase, ParagraphAlignmentIndentListsAndPen) {
  const QFontMetricsF fm(TestFont());
  const qreal w = fm.horizontalAdvance(QStringLiteral("word"));
  const struct {
    const char *Text;
    TDocTextAlign Align;
    qreal Left;
  } cases[] = {
      {"word", TDocTextAlign::Leading, 0},
      {"word", TDocTextAlign::Trailing, 400 - w},
      {"word", TDocTextAlign::Center, (400 - w) / 2},
      {"<P align=\"right\">word</P>", TDocTextAlign::Center, 400 - w},
      {"<P ALIGN=\"LEFT RIGHT\">word</P>", TDocTextAlign::Leading, 400 - w},
      {"<P align=\"center left\">word</P>", TDocTextAlign::Leading, (400 - w) / 2},
      {"<P>word</P>", TDocTextAlign::Trailing, 0},
      {"<P indent=\"30\">word</P>", TDocTextAlign::Leading, 30},
      {"<P indent=\"30\" align=\"center\">word</P>", TDocTextAlign::Leading, 30 + (370 - w) / 2},
      {"<P indent=\"abc\">word</P>", TDocTextAlign::Leading, 0},
      {"<IND x=\"50\">word", TDocTextAlign::Leading, 50},
      {"<OFS x=\"50\">word", TDocTextAlign::Leading, 50},
  };
  for (const auto &c : cases) {
    const TLaid laid = Lay(QString::fromLatin1(c.Text), false, c.Align);
    SCOPED_TRACE(c.Text);
    const TRun *run = laid.Find(QStringLiteral("word"));
    ASSERT_TRUE(run);
    EXPECT_NEAR(run->Rect.left(), c.Left, 0.01);
  }

  // IND only moves right, OFS moves either way.
  TLaid laid = Lay(QStringLiteral("wordword<IND x=\"5\">a<OFS x=\"5\">b"));
  // The pen is already past 5 after "wordword", so IND leaves "a" where it was.
  EXPECT_NEAR(laid.Find(QStringLiteral("a"))->Rect.left(), fm.horizontalAdvance(QStringLiteral("wordword")), 0.01);
  // OFS sets the pen to the absolute x even when that is to the left, so "b" starts at 5.
  EXPECT_NEAR(laid.Find(QStringLiteral("b"))->Rect.left(), 5, 0.01);

  // List items: a bullet in the item colour, 12 pixels in per level.
  laid = Lay(QStringLiteral("<UL><LI>one</LI><UL><LI type=\"square\" color=\"red\">two</LI></UL></UL><LI>three"));
  // Bullets are separate runs before each item: "•" by default, "■" for type="square".
  ASSERT_EQ(laid.Texts(), QString::fromUtf16(u"•|one|■|two|•|three"));
  EXPECT_NEAR(laid.Runs[0].Rect.left(), 12, 0.01);
  EXPECT_NEAR(laid.Runs[2].Rect.left(), 24, 0.01);
  EXPECT_EQ(Hex(laid.Runs[2].Color), Hex(kRed));
  // The item's color attribute colours only its bullet; the item text keeps the surrounding black.
  EXPECT_EQ(Hex(laid.Runs[3].Color), Hex(kBlack));
  // After both lists close, a stray LI has no nesting, so its bullet starts at 0 rather than 12.
  EXPECT_NEAR(laid.Runs[4].Rect.left(), 0, 0.01);
  EXPECT_GT(laid.Runs[2].Rect.top(), laid.Runs[0].Rect.top());
  EXPECT_GT(laid.Runs[4].Rect.top(), laid.Runs[2].Rect.top());
}

TEST(HtmlBase, BadMarkupNeverFailsOrHangs) {
  const struct {
    const char *Text;
    const char *Runs;
  } cases[] = {
      {"a<B", "a"},                                   // missing ">" drops the rest
      {"a<UNKNOWN attr=\"1\">b</UNKNOWN>c", "a|b|c"}, // unknown tags are consumed
      {"a<>b< >c</>d", "a|b|c|d"},
      {"<FONT size=\"\" color=\"#zz\" face=\"\">x", "x"},
      {"<P align=\"center", ""},
      {"</B></FONT></P></UL></A>x", "x"},
      {"<FONT color=\"red>x</FONT>y", "x|y"}, // the tag ends at the first ">"
      {"<IMG src=\"/no/such/file.png\">x<IMG>y<IMG src=\"IDX:3\">", "x|y"},
      {"&&&;&amp&lt", "&&&;&amp&lt"},
      {"<LI><LI><LI>", "•|•|•"},
  };
  for (const auto &c : cases) EXPECT_EQ(Lay(QString::fromLatin1(c.Text)).Texts(), QString::fromUtf8(c.Runs)) << c.Text;

  // An empty rectangle lays nothing out.
  EXPECT_TRUE(Lay(QStringLiteral("x"), false, TDocTextAlign::Leading, QRectF(0, 0, 0, 100)).Runs.empty());

  // Deep nesting and megabyte texts finish (a hang ends in the test's time-out).
  QString deep;
  // 2000 levels of FONT and P, cycling sizes 1 to 30, all closed again before "y".
  for (int i = 0; i < 2000; ++i) deep += QStringLiteral("<FONT size=\"%1\"><P align=\"right\">").arg(i % 30 + 1);
  deep += QStringLiteral("x");
  for (int i = 0; i < 2000; ++i) deep += QStringLiteral("</P></FONT>");
  deep += QStringLiteral("y");
  const TLaid d = Lay(deep);
  ASSERT_EQ(d.Texts(), "x|y");
  // After all 2000 closes, "y" is back at the canvas size, so the interpreter's saved-font stack
  // unwinds fully.
  EXPECT_EQ(d.Runs[1].Font.pixelSize(), 20);

  // About a million characters: shrunk to (nearly) nothing, but inside the item.
  const QString mega = QString(QStringLiteral("word <B>bold</B> &amp; ")).repeated(43000);
  const TnTextCanvas canvas = TextCanvas(20, kBlack);
  const QRect item(10, 10, 300, 100);
  for (bool wrap : {true, false}) {
    THtmlText filler;
    const QImage image = Fill(mega, item, canvas, wrap, TDocTextAlign::Center, TDocTextAlign::Center, 1,
                              QSize(400, 300), &filler);
    // The filler still records more than a thousand path items, so the text really was laid out
    // rather than skipped.
    EXPECT_GT(filler.PathList().size(), 1000u);
    const QRect ink = InkBox(image);
    // Whatever is drawn must stay within the item plus one pixel for antialiasing; an empty result
    // is also accepted, since shrinking may leave no visible pixel.
    EXPECT_TRUE(ink.isEmpty() || item.adjusted(-1, -1, 1, 1).contains(ink)) << wrap;
  }
  // 2^18 line breaks and no text must paint nothing and must finish.
  const QImage breaks = Fill(QStringLiteral("<BR>").repeated(1 << 18), item, canvas);
  EXPECT_TRUE(InkBox(breaks).isEmpty());
  // One unbreakable word of 2^20 characters still leaves some ink after shrinking.
  const QImage word = Fill(QStringLiteral("x").repeated(1 << 20), item, canvas);
  EXPECT_FALSE(InkBox(word).isEmpty());
}

TEST(HtmlText, PlainTextIsCentredAndNeverEnlarged) {
  const QRectF item(50, 100, 300, 100);
  const QImage image = Fill(QStringLiteral("Hello"), item, TextCanvas(30, kBlack));
  const QRect ink = InkBox(image);
  ASSERT_FALSE(ink.isEmpty());
  // Both centres must be within 2 pixels of the item's centre for Center/Center alignment.
  EXPECT_NEAR(ink.center().x(), item.center().x(), 2);
  EXPECT_NEAR(ink.center().y(), item.center().y(), 2);
  // Natural size, not blown up to the item.
  QPainterPath natural;
  natural.addText(0, 0, TestFont(30), QStringLiteral("Hello"));
  // A 30-pixel "Hello" in a 300×100 item fits, so its ink width equals the unscaled glyph outline
  // width within 3 pixels.
  EXPECT_NEAR(ink.width(), natural.boundingRect().width(), 3);

  // The corners by alignment.
  const struct {
    TDocTextAlign H, V;
    bool Left, Top;
  } corners[] = {{TDocTextAlign::Leading, TDocTextAlign::Leading, true, true},
                 {TDocTextAlign::Trailing, TDocTextAlign::Trailing, false, false}};
  for (const auto &c : corners) {
    const QRect box = InkBox(Fill(QStringLiteral("Hello"), item, TextCanvas(30, kBlack), false, c.H, c.V));
    // QRect::right is one short of the exclusive edge, hence the + 1. For item x 50 to 350 a
    // Trailing fit has box.right() + 1 ≈ 350.
    EXPECT_NEAR(c.Left ? box.left() : box.right() + 1, c.Left ? item.left() : item.right(), 2);
    EXPECT_NEAR(c.Top ? box.top() : box.bottom() + 1, c.Top ? item.top() : item.bottom(), 2);
  }
}

TEST(HtmlText, TooLargeTextIsShrunkUniformly) {
  const QRectF item(20, 20, 300, 100);
  const QString text = QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen "
                                      "fourteen fifteen sixteen seventeen eighteen nineteen twenty");
  THtmlText filler;
  const QImage image =
      Fill(text, item, TextCanvas(30, kBlack), true, TDocTextAlign::Center, TDocTextAlign::Center, 1, {400, 300},
           &filler);
  QRectF laid;
  // The path items are unscaled layout outlines; their union is the natural size before shrinking.
  for (const TPathItem &p : filler.PathList()) laid = laid.united(p.PathData.boundingRect());
  ASSERT_GT(laid.height(), item.height() * 2); // really too tall
  // One uniform factor for both axes, the smaller ratio, so the aspect ratio is kept; a layout
  // twice the item's height, for instance, gives k ≤ 0.5.
  const qreal k = std::min(item.width() / laid.width(), item.height() / laid.height());
  const QRect ink = InkBox(image);
  EXPECT_GE(ink.top(), item.top() - 1);
  EXPECT_LE(ink.bottom(), item.bottom() + 1);
  EXPECT_GE(ink.left(), item.left() - 1);
  EXPECT_LE(ink.right(), item.right() + 1);
  EXPECT_NEAR(ink.height(), laid.height() * k, 2);
  EXPECT_NEAR(ink.width(), laid.width() * k, 2);
  EXPECT_NEAR(ink.center().x(), item.center().x(), 2);
  // The filler's list starts afresh every fill.
  Fill(QStringLiteral("x"), item, TextCanvas(30, kBlack), true, TDocTextAlign::Center, TDocTextAlign::Center, 1,
       {400, 300}, &filler);
  EXPECT_EQ(filler.PathList().size(), 1u);
}

TEST(HtmlText, RunColoursStrokeAndOpacity) {
  const QRectF item(0, 0, 400, 300);
  // Red by hex in either case, black for an unknown name.
  for (const char *colour : {"#ff0000", "#FF0000"}) {
    const QImage image = Fill(QStringLiteral("<FONT color=\"%1\">\u2588\u2588</FONT>").arg(QLatin1String(colour)),
                              item, TextCanvas(80, kBlue));
    EXPECT_GT(CountNear(image, kRed), 500) << colour;
    // The run colour replaces the canvas fill entirely; with tolerance 60 not even blended blue
    // edge pixels may appear.
    EXPECT_EQ(CountNear(image, kBlue, 60), 0) << colour;
  }
  const QImage unknown = Fill(QStringLiteral("<FONT color=\"nosuch\">\u2588</FONT>"), item, TextCanvas(80, kBlue));
  EXPECT_GT(CountNear(unknown, kBlack), 500);

  // Fill only, outline only, both.
  const QString block = QStringLiteral("\u2588");
  const QImage filled = Fill(block, item, TextCanvas(100, kRed));
  const QImage outlined = Fill(block, item, TextCanvas(100, kRed, TDocBrushKind::Solid, kBlue));
  TnTextCanvas strokeOnly = TextCanvas(100, kRed, TDocBrushKind::Solid, kBlue);
  // Turning only the fill kind off leaves the blue outline around an unfilled, white interior.
  strokeOnly.Fill.Kind = TDocBrushKind::None;
  const QImage hollow = Fill(block, item, strokeOnly);
  const QPoint centre = InkBox(filled).center();
  EXPECT_TRUE(Near(Px(filled, centre.x(), centre.y()), kRed));
  EXPECT_EQ(CountNear(filled, kBlue, 60), 0);
  EXPECT_TRUE(Near(Px(outlined, centre.x(), centre.y()), kRed));
  EXPECT_GT(CountNear(outlined, kBlue, 60), 100);
  EXPECT_TRUE(Near(Px(hollow, centre.x(), centre.y()), kWhite));
  EXPECT_GT(CountNear(hollow, kBlue, 60), 100);

  // Half opacity for every run, whatever its colour.
  const QImage half = Fill(QStringLiteral("\u2588<FONT color=\"#00FF00\">\u2588</FONT>"), item, TextCanvas(100, kRed),
                           false, TDocTextAlign::Leading, TDocTextAlign::Leading, 0.5f);
  // Half opacity over white: red 0xFF0000 at 0.5 gives 255, 128, 128 per channel, i.e. 0xFF8080,
  // within 4. The green run gets the same factor.
  EXPECT_TRUE(Near(Px(half, 20, 50), 0xFFFF8080u, 4)) << Hex(Px(half, 20, 50));
  const QRect ink = InkBox(half);
  // The second block is green, so 20 pixels inside the right ink edge must read as half-blended
  // green.
  EXPECT_TRUE(Near(Px(half, ink.right() - 20, 50), 0xFF80FF80u, 4)) << Hex(Px(half, ink.right() - 20, 50));
}

TEST(HtmlText, DirectDrawingsBackgroundsRulesMarksAndPictures) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A 10×10 green picture, written to disk so that the IMG tag can load it by file path.
  QImage green(10, 10, QImage::Format_ARGB32);
  green.fill(kGreen);
  const QString file = dir.filePath(QStringLiteral("dot.png"));
  ASSERT_TRUE(green.save(file));

  QImage page = WhitePage(400, 300);
  QPainter p(&page);
  // A painter is passed, so backgrounds, the error mark, the picture and the rule are drawn on the
  // page, while the text runs still go only to the callback.
  const TLaid laid = Lay(QStringLiteral("<FONT bgcolor=\"#0000FF\">bg</FONT>x<E>err</E><IMG src=\"FILE://%1\" "
                                        "width=\"40\" align=\"top\"><HR color=\"red\">"
                                        "<P bgcolor=\"#00FF00\">para</P>")
                             .arg(file),
                         false, TDocTextAlign::Leading, QRectF(0, 0, 400, 300), &p);
  p.end();
  ASSERT_EQ(laid.Texts(), "bg|x|err|para");
  const TRun &bg = laid.Runs[0], &err = laid.Runs[2], &para = laid.Runs[3];
  // The run background sits under the run only.
  EXPECT_TRUE(Near(Px(page, int(bg.Rect.center().x()), int(bg.Rect.center().y())), kBlue));
  // The "x" run's centre, at the bg row's height, stays white: the background does not reach past
  // its own run, and text itself is not painted here.
  EXPECT_TRUE(Near(Px(page, int(laid.Runs[1].Rect.center().x()), int(bg.Rect.center().y())), kWhite));
  // A red zig-zag under the marked run.
  int red = 0;
  // Scans from the middle of "err" to 3 pixels below it, where the zig-zag is drawn.
  for (int y = int(err.Rect.center().y()); y < int(err.Rect.bottom()) + 3; ++y)
    for (int x = int(err.Rect.left()); x < int(err.Rect.right()); ++x) red += Near(Px(page, x, y), kRed, 80);
  // More red pixels than half the run's width, enough for a line spanning the run.
  EXPECT_GT(red, int(err.Rect.width() / 2));
  // The picture at 40 x 40 after the marked run, at the top of the line.
  const int px = int(err.Rect.right()) + 20;
  EXPECT_TRUE(Near(Px(page, px, 20), kGreen)) << Hex(Px(page, px, 20));
  EXPECT_TRUE(Near(Px(page, int(err.Rect.right()) + 45, 20), kWhite));
  // The line is as tall as the picture; the rule runs across below it.
  EXPECT_GE(para.Rect.top(), 40);
  int ruleRow = -1;
  // Keeps the last red row at x = 390 between the picture line and the paragraph; the rule must be
  // below the 40-pixel line.
  for (int y = 40; y < int(para.Rect.top()); ++y)
    if (Near(Px(page, 390, y), kRed, 80)) ruleRow = y;
  EXPECT_GE(ruleRow, 40);
  // The paragraph background fills the width of its line.
  EXPECT_TRUE(Near(Px(page, 395, int(para.Rect.center().y())), kGreen));

  // A missing picture is skipped, the text stays.
  QImage missing = WhitePage(200, 100);
  QPainter mp(&missing);
  // The missing file is skipped without breaking the runs on either side, and nothing green is
  // drawn.
  EXPECT_EQ(Lay(QStringLiteral("a<IMG src=\"%1\">b").arg(dir.filePath(QStringLiteral("none.png"))), false,
                TDocTextAlign::Leading, QRectF(0, 0, 200, 100), &mp)
                .Texts(),
            "a|b");
  mp.end();
  EXPECT_EQ(CountNear(missing, kGreen, 60), 0);
}

TEST(HtmlText, BodyBackgroundAndDrawingWithoutCallback) {
  // Without a callback the runs are drawn with the painter; the body
  // colour covers the text area from the top of the rectangle.
  QImage page = WhitePage(300, 200);
  QPainter p(&page);
  THtmlBase html;
  THtmlCanvas canvas;
  canvas.Painter = &p;
  canvas.Font = TestFont(40);
  QRectF rect(10, 10, 280, 180);
  // No OnFillText is set, so HtmlOutEx draws the red blocks itself through canvas.Painter.
  html.HtmlOutEx(canvas, rect, QStringLiteral("<BODY bgcolor=\"#0000ff\"><FONT color=\"red\">\u2588\u2588</FONT>"), 1,
                 0xFF87CEEBu, false, TDocTextAlign::Leading, TDocTextAlign::Leading);
  p.end();
  const int lineBottom = int(rect.bottom());
  // The call shrinks rect to the laid-out text: top 10 plus one line of the 40-pixel font and its
  // one-pixel gap.
  EXPECT_NEAR(lineBottom, 10 + QFontMetricsF(TestFont(40)).height() + 1, 1);
  EXPECT_GT(CountNear(page, kRed), 200);
  // The body colour spans the rectangle's full width at its top (x = 285 is right of the text).
  EXPECT_TRUE(Near(Px(page, 285, 12), kBlue));
  // Below the laid-out line, and left of the rectangle at x = 5, the page stays white, so the body
  // colour is bounded by the text area.
  EXPECT_TRUE(Near(Px(page, 285, lineBottom + 2), kWhite));
  EXPECT_TRUE(Near(Px(page, 5, 12), kWhite));
}

TEST(HtmlText, DecorationsBelongToTheOutline) {
  THtmlText filler;
  // Reuses one filler and returns the union of the outlines from the last fill; each fill starts a
  // fresh list, so earlier texts do not leak in.
  auto bounds = [&](const QString &AText) {
    Fill(AText, QRectF(0, 0, 400, 300), TextCanvas(40, kBlack), false, TDocTextAlign::Leading,
         TDocTextAlign::Leading, 1, QSize(400, 300), &filler);
    QRectF b;
    for (const TPathItem &item : filler.PathList()) b = b.united(item.PathData.boundingRect());
    return b;
  };
  const QRectF plain = bounds(QStringLiteral("oo"));
  // The underline is part of the outline, so the bounds reach more than a pixel below plain "oo".
  EXPECT_GT(bounds(QStringLiteral("<U>oo</U>")).bottom(), plain.bottom() + 1);
  // Underscores sit low, so a strike-out line through them raises the outline's top and adds more
  // than 5 pixels of height.
  EXPECT_GT(bounds(QStringLiteral("<S>__</S>")).height(), bounds(QStringLiteral("__")).height() + 5);
}
