// Code 128: the symbol sequences are pinned for the encoder's set choices,
// and what is painted is read back with zxing-cpp.

#include "Obj.Barcode1D.h"
#include "TestSupport.h"
#include "ZXingSupport.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QSet>

#include <cmath>

using zxingsupport::TSymbology;

namespace {

constexpr int Scale = 3;

// The fitted painting at exactly Scale pixels per module, on white with a
// quiet zone of ten modules.
QImage Render(const QString &AText) {
  TBarcode1D bc;
  bc.Code = AText;
  bc.BackColor = 0x00000000u;
  const QImage moduleImage = bc.ModuleImage();
  bc.Width = float(moduleImage.width() * Scale);
  bc.Height = float(moduleImage.height() * Scale);
  QImage image(int(bc.Width), int(bc.Height), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    bc.Paint(painter);
  }
  return zxingsupport::OnWhite(image, 10 * Scale);
}

QString AllOf(int AFrom, int ATo) {
  QString text;
  for (int c = AFrom; c <= ATo; ++c) text += QChar(char16_t(c));
  return text;
}

QString PairsOfDigits() {
  QString text;
  for (int i = 0; i < 100; ++i) text += QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
  return text;
}

} // namespace

TEST(Barcode1D, SymbolSequences) {
  struct {
    QString Text;
    std::vector<int> Symbols; // without the stop
    QString Printed;
  } cases[] = {
      {QStringLiteral("ABC123"), {104, 33, 34, 35, 17, 18, 19, 67}, QStringLiteral("ABC123")},
      {QStringLiteral("12345678"), {104, 99, 12, 34, 56, 78, 16}, QStringLiteral("12345678")},
      {QStringLiteral("123"), {104, 17, 18, 19, 8}, QStringLiteral("123")},
      {QStringLiteral("12345"), {104, 99, 12, 34, 100, 21, 10}, QStringLiteral("12345")},
      {QStringLiteral("\t"), {104, 101, 73, 42}, QStringLiteral("\t")},
      // CODE A for the tab; the letter after it is reached by CODE B
      {QStringLiteral("A\tb"), {104, 33, 101, 73, 100, 66, 52}, QStringLiteral("A\tb")},
      // a lower-case letter is itself the next lower-case letter, so never SHIFT
      {QStringLiteral("\ta\t"), {104, 101, 73, 100, 65, 101, 73, 0}, QStringLiteral("\ta\t")},
      // "{" in set A with a control character before the next lower-case letter: SHIFT
      {QStringLiteral("\t{\t"), {104, 101, 73, 98, 91, 73, 35}, QStringLiteral("\t{\t")},
      // a single digit left in set C goes to A when a control character comes first
      {QStringLiteral("12345\t"), {104, 99, 12, 34, 101, 21, 73, 40}, QStringLiteral("12345\t")},
      {QStringLiteral("ABÇ1234"), {104, 33, 34, 99, 12, 34, 102}, QStringLiteral("AB1234")},
      {QStringLiteral("ABÇ"), {104, 33, 34, 99, 100, 78}, QStringLiteral("AB")},
      // the character after "Ç" is taken unmapped in set C: "Ê" switches back and is FNC1 in B
      {QStringLiteral("ÇÊ1"), {104, 99, 100, 102, 17, 56}, QStringLiteral("_1021")},
      {QStringLiteral("ÊAB"), {104, 102, 33, 34, 65}, QStringLiteral("_102AB")},
      {QStringLiteral("1234Ê56"), {104, 99, 12, 34, 102, 56, 90}, QStringLiteral("123456")},
      {QStringLiteral("aüb€"), {104, 65, 66, 95}, QStringLiteral("ab")},
      {QStringLiteral("ü€"), {104, 1}, QStringLiteral("ü€")},
      {QString(), {104, 1}, QString()},
  };
  for (const auto &c : cases) {
    TBarcode1D bc;
    bc.Code = c.Text;
    bc.Encode();
    std::vector<int> expected = c.Symbols;
    expected.push_back(TBarcode1D::StopSymbol);
    EXPECT_EQ(bc.Symbols(), expected) << c.Text.toStdString();
    EXPECT_EQ(bc.PrintedText(), c.Printed) << c.Text.toStdString();
    EXPECT_EQ(bc.ModuleCount(), int(c.Symbols.size()) * 11 + 13) << c.Text.toStdString();
  }
}

TEST(Barcode1D, PatternTableIsTheStandardOne) {
  QSet<QString> seen;
  for (int value = 0; value <= 106; ++value) {
    const QString widths = TBarcode1D::SymbolWidths(value);
    ASSERT_EQ(widths.size(), value == TBarcode1D::StopSymbol ? 7 : 6) << value;
    int modules = 0, barModules = 0;
    for (qsizetype e = 0; e < widths.size(); ++e) {
      const int w = widths[e].unicode() - u'0';
      EXPECT_TRUE(w >= 1 && w <= 4) << value;
      modules += w;
      if (e % 2 == 0) barModules += w;
    }
    EXPECT_EQ(modules, value == TBarcode1D::StopSymbol ? 13 : 11) << value;
    EXPECT_EQ(barModules % 2, 0) << value; // even bar parity of every Code 128 symbol
    seen.insert(widths);
  }
  EXPECT_EQ(seen.size(), 107);
  EXPECT_TRUE(TBarcode1D::SymbolWidths(107).isEmpty());
  EXPECT_TRUE(TBarcode1D::SymbolWidths(-1).isEmpty());

  TBarcode1D bc;
  bc.Code = QStringLiteral("ABC123");
  bc.Encode();
  // start B = 211214, then "A" = 111323
  EXPECT_TRUE(bc.ModulePattern().startsWith(QStringLiteral("11010010000" "10100011000")));
  EXPECT_TRUE(bc.ModulePattern().endsWith(QStringLiteral("1100011101011")));
}

TEST(Barcode1D, DecodesToTheText) {
  struct {
    QString Text;
    QString Expected;
  } cases[] = {
      {QStringLiteral("ABC123"), QStringLiteral("ABC123")},
      {QStringLiteral("12345678"), QStringLiteral("12345678")},
      {QStringLiteral("12345"), QStringLiteral("12345")},
      {QStringLiteral("A\tb"), QStringLiteral("A\tb")},
      {QStringLiteral("\t{\t"), QStringLiteral("\t{\t")},
      {QStringLiteral("\ta\t"), QStringLiteral("\ta\t")},
      {QStringLiteral("ABÇ1234"), QStringLiteral("AB1234")},
      {QStringLiteral("aüb€c"), QStringLiteral("abc")},
      {QStringLiteral("12345\tx"), QStringLiteral("12345\tx")},
      {AllOf(0, 127), AllOf(0, 127)}, // every value of sets A and B
      {PairsOfDigits(), PairsOfDigits()}, // every value of set C
  };
  for (const auto &c : cases) {
    const auto read = zxingsupport::Decode(Render(c.Text), TSymbology::Code128);
    ASSERT_TRUE(read.Valid) << c.Text.toStdString();
    EXPECT_EQ(read.Text, c.Expected);
  }
}

TEST(Barcode1D, BarHeightAndModuleImage) {
  struct {
    QString Text;
    int BarHeight;
  } cases[] = {
      {QStringLiteral("ABC123"), 33},          // round(0.45 * round(5.5 * 7 + 35)) = round(0.45 * 74)
      {QString(), 18},                         // round(0.45 * round(40.5)) = round(0.45 * 40)
      {QStringLiteral("123456789"), 40},       // round(0.45 * 90) = round(40.5): halves go to even
      {QString(49, QLatin1Char('A')), 140},    // round(0.45 * 310) = round(139.5)
  };
  for (const auto &c : cases) {
    TBarcode1D bc;
    bc.Code = c.Text;
    bc.BarColor = 0xFF203040u;
    bc.BackColor = 0x00000000u;
    const QImage image = bc.ModuleImage();
    EXPECT_EQ(bc.BarHeight(), c.BarHeight) << c.Text.toStdString();
    const int th = int(std::nearbyint(QFontMetricsF(bc.Font).height()));
    EXPECT_EQ(bc.CurrentX(), bc.ModuleCount());
    EXPECT_EQ(bc.CurrentY(), c.BarHeight + th + 1);
    ASSERT_EQ(image.size(), QSize(bc.ModuleCount(), bc.CurrentY() + 3)) << c.Text.toStdString();
    // Every row of the bars is the module pattern at one pixel per module.
    for (int y : {0, c.BarHeight / 2, c.BarHeight - 1})
      for (int x = 0; x < image.width(); ++x)
        ASSERT_EQ(image.pixel(x, y), bc.ModulePattern()[x] == QLatin1Char('1') ? 0xFF203040u : 0u) << x << "," << y;
    // The bars end at the bar height; the printed text starts half a text height below.
    for (int y = c.BarHeight; y < c.BarHeight + th / 2; ++y)
      for (int x = 0; x < image.width(); ++x) ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
    int inked = 0;
    for (int y = c.BarHeight + th / 2; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) != 0;
    EXPECT_EQ(inked > 0, !c.Text.isEmpty()) << c.Text.toStdString();
  }

  TBarcode1D fixed;
  fixed.Code = QStringLiteral("ABC123");
  fixed.BarHeightPixels = 50;
  fixed.Encode();
  EXPECT_EQ(fixed.BarHeight(), 50);
}

TEST(Barcode1D, PaintFitsKeepingAspectWithoutSmoothing) {
  TBarcode1D bc;
  bc.Code = QStringLiteral("ABC123");
  bc.BarColor = 0xFF000000u;
  bc.BackColor = 0xFFFFFFFFu;
  const QImage moduleImage = bc.ModuleImage();
  // A tall area: the width decides the scale (2.5, not a whole number) and the
  // code sits in the vertical middle.
  bc.Width = float(moduleImage.width() * 2.5);
  bc.Height = 400;
  QImage image(int(bc.Width), 400, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0xFF, 0x00, 0x00));
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true); // Paint turns it off
    bc.Paint(painter);
  }
  const double h = moduleImage.height() * 2.5;
  const int top = int(std::ceil((400 - h) / 2));
  const int bottom = int(std::floor((400 + h) / 2)) - 1;
  for (int x = 0; x < image.width(); x += 7) {
    EXPECT_EQ(image.pixel(x, top - 2), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(x, bottom + 2), 0xFFFF0000u);
  }
  // Only bar and back colour across the bars: nearest-neighbour sampling.
  QSet<QRgb> colours;
  for (int y = top + 1; y < top + int(bc.BarHeight() * 2.5) - 1; ++y)
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  EXPECT_EQ(colours, (QSet<QRgb>{0xFF000000u, 0xFFFFFFFFu}));
  const auto read = zxingsupport::Decode(zxingsupport::OnWhite(image.copy(0, top, image.width(), bottom - top), 30),
                                         TSymbology::Code128);
  ASSERT_TRUE(read.Valid);
  EXPECT_EQ(read.Text, QStringLiteral("ABC123"));
}

TEST(Barcode1D, HostileTextsDoNotCrash) {
  // A megabyte of text: encoded in linear time, too large to draw, nothing painted.
  TBarcode1D huge;
  huge.Code = QString(1 << 20, QLatin1Char('x'));
  huge.Width = 300;
  huge.Height = 100;
  QImage image(300, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0x12, 0x34, 0x56));
  const QImage before = image.copy();
  {
    QPainter painter(&image);
    huge.Paint(painter);
  }
  EXPECT_EQ(image, before);
  EXPECT_EQ(huge.Symbols().size(), size_t(1 << 20) + 3);
  EXPECT_TRUE(huge.ModuleImage().isNull());

  // NUL characters are set A values; lone surrogates are skipped.
  TBarcode1D odd;
  odd.Code = QStringLiteral("A") + QChar(0) + QChar(0xD800) + QStringLiteral("B") + QChar(0xDC00);
  odd.Encode();
  EXPECT_EQ(odd.Symbols(), (std::vector<int>{104, 33, 101, 64, 34, (104 + 33 + 202 + 192 + 136) % 103, 106}));
  const auto read = zxingsupport::Decode(Render(odd.Code), TSymbology::Code128);
  ASSERT_TRUE(read.Valid);
  EXPECT_EQ(read.Text, QStringLiteral("A") + QChar(0) + QStringLiteral("B"));

  // A zero-sized area leaves the image at module size at the origin.
  TBarcode1D zero;
  zero.Code = QStringLiteral("1");
  zero.BackColor = 0xFFFFFFFFu;
  QImage target(200, 100, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::transparent);
  {
    QPainter painter(&target);
    zero.Paint(painter);
  }
  EXPECT_EQ(target.pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(target.pixel(zero.ModuleCount(), 0), 0u);
}
