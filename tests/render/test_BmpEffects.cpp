// Item effects: Stack Blur against a direct evaluation of its kernel, the
// bevel's shading rules, the other effects' pixels, the chain with its
// margins, and reading the settings.

#include "Obj.DocItem.h"
#include "ToolClass.nBmpEffects.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

// The value is stored as given, with no conversion, so callers pass an already premultiplied
// pixel.
QImage Filled(int AW, int AH, QRgb APremultiplied) {
  QImage image(AW, AH, QImage::Format_ARGB32_Premultiplied);
  image.fill(APremultiplied);
  return image;
}

// Reads the stored 32-bit word itself, so tests compare premultiplied values exactly; the image
// must have a 32-bit format.
QRgb Pixel(const QImage &AImage, int AX, int AY) {
  return reinterpret_cast<const QRgb *>(AImage.constScanLine(AY))[AX];
}

void SetPixel(QImage &AImage, int AX, int AY, QRgb APremultiplied) {
  reinterpret_cast<QRgb *>(AImage.scanLine(AY))[AX] = APremultiplied;
}

// Bottom and right are inclusive, as QRect defines them; nothing is clipped, so the rectangle must
// lie inside the image.
void FillRect(QImage &AImage, const QRect &ARect, QRgb APremultiplied) {
  for (int y = ARect.top(); y <= ARect.bottom(); ++y)
    for (int x = ARect.left(); x <= ARect.right(); ++x) SetPixel(AImage, x, y, APremultiplied);
}

// Valid premultiplied pixels, with fully transparent and opaque ones mixed in.
QImage RandomImage(int AW, int AH, unsigned ASeed) {
  // A fixed seed gives the same picture on every run, so failures repeat.
  std::mt19937 rng(ASeed);
  QImage image(AW, AH, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < AH; ++y)
    for (int x = 0; x < AW; ++x) {
      // One pixel in eight is fully transparent and one in eight opaque; the rest get a random
      // alpha.
      const unsigned pick = rng() % 8;
      const int a = pick == 0 ? 0 : pick == 1 ? 255 : int(rng() % 256);
      // Each channel is drawn from 0 to a, never above alpha, so the pixel stays a valid
      // premultiplied value; at a = 0 all channels are 0.
      SetPixel(image, x, y, qRgba(int(rng() % (a + 1)), int(rng() % (a + 1)), int(rng() % (a + 1)), a));
    }
  return image;
}

// Stack Blur evaluated directly: each channel is the sum over the window of
// (radius + 1 − distance) × pixel, edge pixels repeated, divided by
// (radius + 1)² and truncated; rows first, then columns.
QImage ReferenceStackBlur(const QImage &ASource, int ARadius) {
  const int w = ASource.width(), h = ASource.height(), r = ARadius;
  // The weights of a window add up to (r + 1)²: for r = 1 they are 1, 2, 1, summing to 4.
  const int div = (r + 1) * (r + 1);
  // Channels are addressed by byte position; their order does not matter, since every channel is
  // treated alike.
  auto byteAt = [](const QImage &AImage, int AX, int AY, int AC) { return int(AImage.constScanLine(AY)[AX * 4 + AC]); };
  QImage rows(w, h, QImage::Format_ARGB32_Premultiplied), out(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        // Clamping repeats the edge pixel: on a picture one pixel wide every tap reads that pixel,
        // so the sum is (r + 1)² × v and the division gives v back.
        for (int i = -r; i <= r; ++i) sum += (r + 1 - std::abs(i)) * byteAt(ASource, std::clamp(x + i, 0, w - 1), y, c);
        // The row pass is stored as truncated bytes before the column pass reads it, so the
        // rounding between the two passes is part of the reference.
        rows.scanLine(y)[x * 4 + c] = uchar(sum / div);
      }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int i = -r; i <= r; ++i) sum += (r + 1 - std::abs(i)) * byteAt(rows, x, std::clamp(y + i, 0, h - 1), c);
        out.scanLine(y)[x * 4 + c] = uchar(sum / div);
      }
  return out;
}

// Pixels of two pictures that differ, "x,y" each, at most a few.
std::string Differences(const QImage &A, const QImage &B) {
  if (A.size() != B.size()) return "sizes differ";
  std::string text;
  int count = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x)
      if (Pixel(A, x, y) != Pixel(B, x, y) && ++count <= 5) text += std::to_string(x) + "," + std::to_string(y) + " ";
  // An empty string means the pictures are equal, which is what the tests compare against.
  return count ? std::to_string(count) + " differ: " + text : std::string();
}

// QColor::fromRgb ignores alpha, so this is used only on opaque pixels.
double Lightness(QRgb APixel) { return QColor::fromRgb(APixel).lightnessF(); }

} // namespace

// ---------------------------------------------------------------- Stack Blur

TEST(BmpEffectsStackBlur, MatchesDirectEvaluation) {
  // Expected is the radius that the reference must be given to match; for the last case it shows
  // the radius is held at 1000.
  struct {
    int W, H, Radius, Expected;
  } cases[] = {
      {1, 1, 3, 3},      {7, 5, 1, 1},     {13, 9, 4, 4},  {16, 12, 7, 7},
      {5, 17, 20, 20},   // radius larger than the picture
      {40, 3, 254, 254}, // the largest table
      {6, 5, 300, 300},  // divided without a table
      {4, 3, 5000, 1000} // limited radius
  };
  // The seed grows with each case, so every case blurs a different picture.
  unsigned seed = 1;
  for (const auto &c : cases) {
    const QImage source = RandomImage(c.W, c.H, seed++);
    QImage blurred = source;
    TnBmpEffects::StackBlur(blurred, c.Radius);
    // The comparison is exact: no pixel may differ by even one level.
    EXPECT_EQ(Differences(blurred, ReferenceStackBlur(source, c.Expected)), "")
        << c.W << "x" << c.H << " radius " << c.Radius;
  }
}

// Radii of 0 or less leave a picture unchanged; a flat picture stays flat at any radius, because a
// weighted sum of equal values divided by its total weight is that value.
TEST(BmpEffectsStackBlur, IdentityCasesAndForeignLayouts) {
  const QImage random = RandomImage(11, 7, 99);
  for (int radius : {0, -3}) {
    QImage image = random;
    TnBmpEffects::StackBlur(image, radius);
    EXPECT_EQ(Differences(image, random), "") << radius;
  }
  for (int radius : {1, 6, 40}) {
    const QRgb colour = qRgba(10, 60, 90, 200);
    QImage image = Filled(9, 14, colour);
    TnBmpEffects::StackBlur(image, radius);
    EXPECT_EQ(Differences(image, Filled(9, 14, colour)), "") << radius;
  }

  // A picture over a buffer with padding at the end of each row: the padding
  // is neither read nor written.
  const int w = 6, h = 5, stride = (w + 3) * 4;
  // Every byte starts as the marker 0xAB; each row's w × 4 bytes of pixels are then copied in at
  // its stride, leaving the marker in the padding.
  std::vector<uchar> buffer(size_t(stride) * h, 0xAB);
  const QImage source = RandomImage(w, h, 7);
  for (int y = 0; y < h; ++y) std::copy_n(source.constScanLine(y), w * 4, buffer.data() + y * stride);
  {
    // The QImage wraps the buffer, so the effect works on the buffer's own bytes, including
    // whatever lies between the rows.
    QImage wrapped(buffer.data(), w, h, stride, QImage::Format_ARGB32_Premultiplied);
    TnBmpEffects::StackBlur(wrapped, 2);
    EXPECT_EQ(Differences(wrapped, ReferenceStackBlur(source, 2)), "");
  }
  // Every byte past a row's pixels must still hold the marker.
  for (int y = 0; y < h; ++y)
    for (int i = w * 4; i < stride; ++i) EXPECT_EQ(buffer[size_t(y) * stride + i], 0xAB);

  // Other formats are processed as premultiplied and keep their format.
  QImage straight = source.convertToFormat(QImage::Format_ARGB32);
  TnBmpEffects::StackBlur(straight, 3);
  EXPECT_EQ(straight.format(), QImage::Format_ARGB32);
  // The expected picture repeats the conversions around the blur: the source goes to straight and
  // back to premultiplied before blurring, and the result goes to straight and back again, so both
  // sides carry the same rounding.
  EXPECT_EQ(Differences(straight.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                        ReferenceStackBlur(source.convertToFormat(QImage::Format_ARGB32)
                                               .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                           3)
                            .convertToFormat(QImage::Format_ARGB32)
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied)),
            "");
}

// ---------------------------------------------------------------- bevel

TEST(BmpEffectsBevel, LeavesPicturesAloneWhereItMust) {
  const QImage random = RandomImage(20, 16, 5);
  QImage image = random;
  // A bevel size of 0 leaves every pixel as it was.
  TnBmpEffects::Bevel(image, 45, 0);
  EXPECT_EQ(Differences(image, random), "") << "size 0";

  QImage clear = Filled(20, 16, 0);
  // A fully transparent picture has no edges to shade and stays unchanged.
  TnBmpEffects::Bevel(clear, 45, 10);
  EXPECT_EQ(Differences(clear, Filled(20, 16, 0)), "") << "transparent";

  // The last row and column are never shaded.
  image = random;
  TnBmpEffects::Bevel(image, 45, 3);
  // The compared row and column are the picture's last, 15 and 19.
  for (int x = 0; x < 20; ++x) EXPECT_EQ(Pixel(image, x, 15), Pixel(random, x, 15)) << x;
  for (int y = 0; y < 16; ++y) EXPECT_EQ(Pixel(image, 19, y), Pixel(random, 19, y)) << y;
}

TEST(BmpEffectsBevel, LightsTheRimFacingTheLight) {
  // An opaque square with 10 pixels of transparency around it.
  const QRgb colour = qRgba(60, 110, 170, 255);
  // The square covers 10 to 49 in both directions; everything else is transparent.
  QImage square = Filled(60, 60, 0);
  FillRect(square, QRect(10, 10, 40, 40), colour);
  struct {
    float Direction;
    bool TopLeftLighter;
  } cases[] = {{45, true}, {225, false}};
  for (const auto &c : cases) {
    QImage image = square;
    TnBmpEffects::Bevel(image, c.Direction, 4);
    const double base = Lightness(colour);
    // Points on the outermost rim and one pixel further in, in the middle of each side.
    const QPoint topLeftRim[] = {{30, 10}, {10, 30}, {30, 11}, {11, 30}};
    const QPoint bottomRightRim[] = {{30, 49}, {49, 30}, {30, 48}, {48, 30}};
    for (QPoint p : topLeftRim)
      EXPECT_EQ(Lightness(Pixel(image, p.x(), p.y())) > base, c.TopLeftLighter) << c.Direction << " " << p.x() << "," << p.y();
    for (QPoint p : bottomRightRim)
      EXPECT_EQ(Lightness(Pixel(image, p.x(), p.y())) < base, c.TopLeftLighter) << c.Direction << " " << p.x() << "," << p.y();
    // Further inside than the blur reaches, and outside, nothing changes.
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        // Six pixels in from each side of the square, beyond the size of 4.
        const bool inner = x >= 16 && x <= 43 && y >= 16 && y <= 43;
        // The transparent frame around the square stays transparent.
        const bool outside = x < 10 || x >= 50 || y < 10 || y >= 50;
        if (inner || outside) {
          ASSERT_EQ(Pixel(image, x, y), Pixel(square, x, y)) << c.Direction << " " << x << "," << y;
        }
      }
    // Every pixel of the square stays opaque.
    EXPECT_EQ(qAlpha(Pixel(image, 10, 10)), 255);
    EXPECT_EQ(qAlpha(Pixel(image, 48, 48)), 255);
  }
}

TEST(BmpEffectsBevel, SemiTransparentPixelsLoseAlpha) {
  // A flat picture is not shaded; only its alpha is squared and the stored
  // colour premultiplied once more.
  const int alphas[] = {1, 77, 128, 200, 254};
  for (int a : alphas) {
    const QRgb stored = qPremultiply(qRgba(200, 120, 40, a));
    QImage image = Filled(8, 6, stored);
    TnBmpEffects::Bevel(image, 45, 5);
    // Alpha is squared and truncated: a = 128 gives 16384 / 255 = 64, a = 254 gives 253.
    const int na = a * a / 255;
    // Each stored channel is multiplied by the new alpha once more and truncated.
    const QRgb expected = qRgba(qRed(stored) * na / 255, qGreen(stored) * na / 255, qBlue(stored) * na / 255, na);
    // Only x below 7 and y below 5: the last row and column are never touched, which is checked
    // next on the corner pixel.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) ASSERT_EQ(Pixel(image, x, y), expected) << "alpha " << a << " at " << x << "," << y;
    EXPECT_EQ(Pixel(image, 7, 5), stored) << a;
  }
}

// ---------------------------------------------------------------- colour effects

TEST(BmpEffectsColour, MonochromeGreyLevelsKeepAlpha) {
  // The expected greys fit the weights 0.299, 0.587 and 0.114: red 255 gives 76, green 255 gives
  // 150, blue 255 gives 29.
  struct {
    QRgb Stored;
    QRgb Expected;
  } cases[] = {
      {qRgba(255, 0, 0, 255), qRgba(76, 76, 76, 255)},
      {qRgba(0, 255, 0, 255), qRgba(150, 150, 150, 255)},
      {qRgba(0, 0, 255, 255), qRgba(29, 29, 29, 255)},
      {qRgba(255, 255, 255, 255), qRgba(255, 255, 255, 255)},
      {qRgba(100, 50, 20, 100), qRgba(62, 62, 62, 100)}, // premultiplied stays valid
      {0, 0},
  };
  // One row, with one case per pixel, processed in a single call.
  QImage image(int(std::size(cases)), 1, QImage::Format_ARGB32_Premultiplied);
  for (int i = 0; i < int(std::size(cases)); ++i) SetPixel(image, i, 0, cases[i].Stored);
  TnBmpEffects::Monochrome(image);
  for (int i = 0; i < int(std::size(cases)); ++i) EXPECT_EQ(Pixel(image, i, 0), cases[i].Expected) << i;
}

TEST(BmpEffectsColour, ContrastAndBrightness) {
  const QImage random = RandomImage(17, 13, 3);
  QImage image = random;
  // A contrast of 1 with a brightness of 0 must leave every pixel exactly as it was.
  TnBmpEffects::ContrastBrightness(image, 1, 0);
  EXPECT_EQ(Differences(image, random), "") << "identity";

  // Worked on the unpremultiplied value v: (v − 0.5) × contrast + 0.5 + brightness.
  struct {
    QRgb Straight;
    float Contrast, Brightness;
    QRgb ExpectedStraight;
  } cases[] = {
      {qRgba(10, 128, 250, 255), 0, 0, qRgba(128, 128, 128, 255)},   // no contrast: mid-grey
      {qRgba(10, 128, 250, 255), 1, 1, qRgba(255, 255, 255, 255)},   // bright: white
      {qRgba(10, 128, 250, 255), 1, -0.2f, qRgba(0, 77, 199, 255)},  // darker, limited at 0
      {qRgba(64, 128, 192, 255), 2, 0, qRgba(0, 128, 255, 255)},     // stretched around mid-grey
      {qRgba(64, 128, 192, 102), 2, 0, qRgba(0, 128, 255, 102)},     // the same under alpha
      {qRgba(200, 100, 0, 51), 0.5f, 0.1f, qRgba(190, 140, 90, 51)}, // and once more
  };
  for (const auto &c : cases) {
    QImage one = Filled(1, 1, qPremultiply(c.Straight));
    TnBmpEffects::ContrastBrightness(one, c.Contrast, c.Brightness);
    // The result is compared after unpremultiplying, because the expected values are straight
    // colours.
    const QRgb got = qUnpremultiply(Pixel(one, 0, 0));
    EXPECT_EQ(qAlpha(got), qAlpha(c.ExpectedStraight));
    // Premultiplying leaves room of a few levels at low alpha.
    const int tolerance = 255 / qAlpha(c.ExpectedStraight) + 1;
    EXPECT_LE(std::abs(qRed(got) - qRed(c.ExpectedStraight)), tolerance) << c.Contrast << " " << c.Brightness;
    EXPECT_LE(std::abs(qGreen(got) - qGreen(c.ExpectedStraight)), tolerance) << c.Contrast << " " << c.Brightness;
    EXPECT_LE(std::abs(qBlue(got) - qBlue(c.ExpectedStraight)), tolerance) << c.Contrast << " " << c.Brightness;
  }
}

// ---------------------------------------------------------------- shadow and reflection

TEST(BmpEffectsShadow, FallsAtItsOffsetBehindTheItem) {
  // DropShadow is given a direction in degrees, a distance, an opacity, a colour, a softness and a
  // scale; here opacity is 1 and softness 0, for a hard shadow.
  const QRgb white = qRgba(255, 255, 255, 255);
  const QRect item(20, 20, 10, 10);
  QImage source = Filled(50, 50, 0);
  FillRect(source, item, white);
  struct {
    float Direction, Distance, Scale;
    QPoint Offset;
  } cases[] = {
      {0, 6, 1, {6, 0}}, {90, 6, 1, {0, 6}}, {180, 6, 1, {-6, 0}}, {270, 4, 1, {0, -4}},
      {45, 5, 2, {7, 7}}, // 10 pixels at 45 degrees
  };
  for (const auto &c : cases) {
    QImage image = source;
    TnBmpEffects::DropShadow(image, c.Direction, c.Distance, 1, 0xFF0000FFu, 0, c.Scale);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 50; ++x) {
        const QPoint p(x, y);
        // Where the item and its shadow overlap, the item wins; elsewhere the shadow is the opaque
        // blue of the given colour.
        const QRgb expected = item.contains(p) ? white : item.translated(c.Offset).contains(p) ? qRgba(0, 0, 255, 255) : 0;
        ASSERT_EQ(Pixel(image, x, y), expected) << c.Direction << " at " << x << "," << y;
      }
  }

  // Softness spreads the shadow's edge; opacity and the colour's alpha scale it.
  QImage soft = source;
  // The colour's alpha 0x80 = 128 times an opacity of 0.5 gives the core alpha of 64.
  TnBmpEffects::DropShadow(soft, 0, 6, 0.5f, 0x80000000u, 0.4f, 1);
  const int core = qAlpha(Pixel(soft, 31, 25)); // 4 pixels from any edge of the shadow
  EXPECT_EQ(core, 64);
  EXPECT_GT(qAlpha(Pixel(soft, 37, 25)), 0);        // beyond the hard edge at x = 35
  EXPECT_LT(qAlpha(Pixel(soft, 37, 25)), core);
  // The item's own pixels stay white even under a soft shadow.
  EXPECT_EQ(Pixel(soft, 25, 25), white);            // never over the item
  EXPECT_EQ(qAlpha(Pixel(soft, 45, 25)), 0);        // out of reach
}

TEST(BmpEffectsReflection, MirrorsBelowWithAGapAndFades) {
  // An item of 8 rows, each row a different colour, with room below it.
  const QRect item(4, 2, 6, 8);
  // The item's rows 2 to 9 differ in red and green, so each mirrored row can be told apart.
  QImage source = Filled(14, 30, 0);
  for (int row = 0; row < item.height(); ++row)
    FillRect(source, QRect(item.left(), item.top() + row, item.width(), 1), qRgba(row * 30, 255 - row * 30, 0, 255));
  struct {
    float Length;
    int Offset;
    float Scale;
    int Gap, Rows;
  } cases[] = {{1, 3, 1, 3, 8}, {0.5f, 0, 1, 0, 4}, {1, 2, 2, 4, 8}};
  for (const auto &c : cases) {
    QImage image = source;
    TnBmpEffects::Reflection(image, item, c.Length, c.Offset, 1, c.Scale);
    // The item's bottom row is 9, so the reflection starts at row 10 plus the gap.
    const int first = item.bottom() + 1 + c.Gap;
    for (int y = 0; y < 30; ++y) {
      const QRgb middle = Pixel(image, 6, y);
      if (y <= item.bottom()) {
        ASSERT_EQ(middle, Pixel(source, 6, y)) << y; // the item is untouched
      } else if (y < first || y >= first + c.Rows) {
        ASSERT_EQ(middle, 0u) << "gap or beyond at " << y;
      } else {
        // Row first mirrors the item's bottom row, the next row the one above it, and so on
        // upwards.
        const QRgb mirrored = Pixel(source, 6, item.bottom() - (y - first));
        const int alpha = qAlpha(middle);
        // Full strength at the top, fading out row by row.
        if (y == first) {
          EXPECT_EQ(middle, mirrored);
        } else {
          EXPECT_LT(alpha, qAlpha(Pixel(image, 6, y - 1))) << y;
        }
        EXPECT_GT(alpha, 0) << y;
        const QRgb straight = qUnpremultiply(middle);
        // The colours are compared straight, with room of 8 levels, because the fading alpha
        // rounds them.
        EXPECT_NEAR(qRed(straight), qRed(mirrored), 8) << y;
        EXPECT_NEAR(qGreen(straight), qGreen(mirrored), 8) << y;
      }
      // Column 0 lies left of the item's columns 4 to 9 and must stay empty.
      EXPECT_EQ(Pixel(image, 0, y), 0u) << "outside the item's columns at " << y;
    }
  }
}

// ---------------------------------------------------------------- the chain

TEST(BmpEffectsChain, MarginsHoldEverything) {
  TEffectSettings settings;
  settings.ShadowEnabled = true;
  settings.ShadowDirection = 135;
  settings.ShadowDistance = 8;
  settings.ShadowSoftness = 0.5f;
  settings.ReflectionEnabled = true;
  settings.ReflectionLength = 0.5f;
  settings.ReflectionOffset = 3;
  settings.BevelEnabled = true;
  settings.BevelSize = 3;
  settings.GaussianBlurEnabled = true;
  settings.GaussianBlurAmount = 2;
  const float scale = 1.5f;
  const QSizeF itemSize(20, 12);
  // The item's size in pixels is its size times the scale: 20 × 1.5 = 30, 12 × 1.5 = 18.
  const QSize itemPixels(30, 18);
  // QMargins takes left, top, right and bottom in that order. The expected value keeps the
  // softness and the blur on every side and adds the shadow's distance only on the sides it moves
  // towards: left and bottom.
  const QMargins m = TnBmpEffects::RequiredMargins(settings, itemSize, scale);
  // Shadow towards the lower left: 12 pixels away (8 each way), softness
  // radius 7.5 → 8 (halves to even); reflection 4.5 → 4 pixels below, then
  // half of 19 rows → 10; blur radius 4 (not the first effect: unscaled).
  EXPECT_EQ(m, QMargins(8 + 8 + 4, 8 + 4, 8 + 4, std::max(8 + 8, 4 + 10) + 4));

  // Lays the item out as an opaque rectangle inside the given margins and runs the whole chain
  // over it.
  auto render = [&](const QMargins &AM) {
    QImage image = Filled(itemPixels.width() + AM.left() + AM.right(), itemPixels.height() + AM.top() + AM.bottom(), 0);
    const QRect rect(AM.left(), AM.top(), itemPixels.width(), itemPixels.height());
    FillRect(image, rect, qRgba(40, 160, 90, 255));
    TnBmpEffects::Apply(image, rect, settings, scale);
    return image;
  };
  const QImage tight = render(m);
  const int extra = 25;
  // 25 more pixels on every side than the margins ask for.
  const QImage roomy = render(m + QMargins(extra, extra, extra, extra));
  // More room changes nothing: the tight picture cut nothing off.
  EXPECT_EQ(Differences(roomy.copy(extra, extra, tight.width(), tight.height()), tight), "");
  // With the tight area cleared, the roomy picture must be empty: nothing was drawn beyond the
  // required margins.
  QImage outside = roomy;
  FillRect(outside, QRect(extra, extra, tight.width(), tight.height()), 0);
  EXPECT_EQ(Differences(outside, Filled(roomy.width(), roomy.height(), 0)), "");

  TEffectSettings bevelOnly;
  bevelOnly.BevelEnabled = true;
  EXPECT_EQ(TnBmpEffects::RequiredMargins(bevelOnly, itemSize, 3), QMargins(5, 5, 5, 5));
  // With no effect enabled no margin is needed.
  EXPECT_EQ(TnBmpEffects::RequiredMargins(TEffectSettings(), itemSize, 1), QMargins());
}

TEST(BmpEffectsChain, FirstEffectScalesBevelAndBlur) {
  const QImage source = [] {
    QImage image = Filled(40, 40, 0);
    FillRect(image, QRect(8, 8, 24, 20), qRgba(150, 90, 30, 255));
    return image;
  }();
  // The item rectangle is larger than the painted block; the expected pictures below are built
  // from the whole source.
  const QRect item(5, 5, 30, 30);
  auto applied = [&](const TEffectSettings &ASettings, float AScale) {
    QImage image = source;
    TnBmpEffects::Apply(image, item, ASettings, AScale);
    return image;
  };

  TEffectSettings bevel;
  bevel.BevelEnabled = true;
  bevel.BevelSize = 3;
  QImage expected = source;
  // As the first effect, the bevel size 3 at scale 2 becomes 3 × 2 × 5 = 30, in the default
  // direction of 45.
  TnBmpEffects::Bevel(expected, 45, 3 * 2 * 5);
  EXPECT_EQ(Differences(applied(bevel, 2), expected), "") << "bevel first";
  // Contrast 1 with brightness 0 changes no pixel but takes first place, so the bevel is then
  // applied with its plain size 3.
  bevel.ContrastEnabled = true; // neutral, but now first
  expected = source;
  TnBmpEffects::Bevel(expected, 45, 3);
  EXPECT_EQ(Differences(applied(bevel, 2), expected), "") << "bevel after contrast";

  TEffectSettings blur;
  blur.GaussianBlurEnabled = true;
  blur.GaussianBlurAmount = 0.5f;
  expected = source;
  TnBmpEffects::StackBlur(expected, 5); // amount 0.5 × 5 → radius 5
  EXPECT_EQ(Differences(applied(blur, 1), expected), "") << "blur first";
  blur.MonochromeEnabled = true;
  expected = source;
  TnBmpEffects::Monochrome(expected);
  TnBmpEffects::StackBlur(expected, 1); // amount 0.5 → radius 1
  EXPECT_EQ(Differences(applied(blur, 1), expected), "") << "blur after monochrome";
}

TEST(BmpEffectsChain, OddPicturesAreSafe) {
  TEffectSettings all;
  all.ShadowEnabled = all.MonochromeEnabled = all.ContrastEnabled = all.ReflectionEnabled = all.BevelEnabled =
      all.GaussianBlurEnabled = true;
  // The distance and offset below are far beyond the pictures as well, with a NaN scale and NaN
  // angles further down.
  all.GaussianBlurAmount = 40; // radius far beyond the pictures
  all.ShadowDistance = 1e30f;
  all.ReflectionOffset = -1000000;
  const std::function<void(QImage &)> effects[] = {
      [&](QImage &I) { TnBmpEffects::Apply(I, I.rect(), all, 1); },
      [&](QImage &I) { TnBmpEffects::Apply(I, QRect(-5, -5, 100, 100), all, std::nanf("")); },
      [](QImage &I) { TnBmpEffects::StackBlur(I, 300); },
      [](QImage &I) { TnBmpEffects::Bevel(I, 45, 1000000); },
      [](QImage &I) { TnBmpEffects::DropShadow(I, std::nanf(""), 5, 1, 0xFF000000u, 30, 1); },
      [](QImage &I) { TnBmpEffects::Reflection(I, QRect(0, 0, 5, 5), 2, 1, 1, 1); },
      [](QImage &I) { TnBmpEffects::ContrastBrightness(I, std::nanf(""), 0.5f); },
      [](QImage &I) { TnBmpEffects::Monochrome(I); },
  };
  const QSize sizes[] = {{1, 1}, {1, 4}, {5, 1}, {3, 3}};
  // Each effect is run on a null picture, which must stay null, and on pictures one pixel wide or
  // high, in both formats; none may change size or format.
  for (const auto &effect : effects) {
    QImage null;
    effect(null);
    EXPECT_TRUE(null.isNull());
    for (QSize size : sizes)
      for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        QImage image = RandomImage(size.width(), size.height(), 11).convertToFormat(format);
        effect(image);
        EXPECT_EQ(image.size(), size);
        EXPECT_EQ(image.format(), format);
      }
  }

  // A single pixel blurs into itself.
  const QRgb one = qRgba(20, 40, 60, 90);
  QImage pixel = Filled(1, 1, one);
  // Every tap of the window reads the single pixel, so the blur returns it exactly.
  TnBmpEffects::StackBlur(pixel, 50);
  EXPECT_EQ(Pixel(pixel, 0, 0), one);
}

// ---------------------------------------------------------------- settings

TEST(BmpEffectsSettings, ControlOpacityFollowsTheFirstEffect) {
  // Expected is the square root of Opacity where the case's first effect is the bevel, monochrome
  // or blur, for example 0.25 gives 0.5; with shadow, contrast or reflection first, or nothing
  // enabled, the opacity comes back as given.
  struct {
    std::function<void(TEffectSettings &)> Enable;
    float Opacity, Expected;
  } cases[] = {
      {[](TEffectSettings &S) { S.BevelEnabled = true; }, 0.25f, 0.5f},
      {[](TEffectSettings &S) { S.BevelEnabled = S.ShadowEnabled = true; }, 0.25f, 0.25f},
      {[](TEffectSettings &S) { S.MonochromeEnabled = true; }, 0.64f, 0.8f},
      {[](TEffectSettings &S) { S.MonochromeEnabled = S.BevelEnabled = true; }, 0.81f, 0.9f},
      {[](TEffectSettings &S) { S.GaussianBlurEnabled = true; }, 0.36f, 0.6f},
      {[](TEffectSettings &S) { S.ContrastEnabled = S.GaussianBlurEnabled = true; }, 0.36f, 0.36f},
      {[](TEffectSettings &S) { S.ReflectionEnabled = S.BevelEnabled = true; }, 0.49f, 0.49f},
      {[](TEffectSettings &) {}, 0.25f, 0.25f},
  };
  int i = 0;
  for (const auto &c : cases) {
    TEffectSettings s;
    c.Enable(s);
    EXPECT_FLOAT_EQ(s.ControlOpacity(c.Opacity), c.Expected) << "case " << i++;
  }
}

TEST(BmpEffectsSettings, FromMiscReadsValuesAndFallsBack) {
  // Every key with a stored value, a malformed text, and the field it fills.
  struct {
    // Malformed is a text the key must not accept: a comma decimal, a word, a value too large for
    // a float, or a fraction where a whole number is read.
    const char *Key, *Text, *Malformed;
    std::function<double(const TEffectSettings &)> Field;
    // Default is what both an absent key and a malformed text must give.
    double Stored, Default;
  } cases[] = {
      {"ShadowDirection", "90.5", "1,5", [](const TEffectSettings &S) { return S.ShadowDirection; }, 90.5, 45},
      {"ShadowDistance", "12", "far", [](const TEffectSettings &S) { return S.ShadowDistance; }, 12, 6},
      {"ShadowOpacity", "0.25", "1e39", [](const TEffectSettings &S) { return S.ShadowOpacity; }, 0.25, 1},
      {"ShadowColor", "#80FF0000", "#red", [](const TEffectSettings &S) { return double(S.ShadowColor); },
       double(0x80FF0000u), double(0xFF000000u)},
      {"ShadowSoftness", "0.125", "soft", [](const TEffectSettings &S) { return S.ShadowSoftness; }, 0.125, 0.6f},
      {"ContrastContrast", "1.5", "x", [](const TEffectSettings &S) { return S.ContrastContrast; }, 1.5, 1},
      {"ContrastBrightness", "-0.5", "0..1", [](const TEffectSettings &S) { return S.ContrastBrightness; }, -0.5, 0},
      {"ReflectionLength", "0.5", "0.5.1", [](const TEffectSettings &S) { return S.ReflectionLength; }, 0.5, 0.8f},
      {"ReflectionOffset", "-4", "4.5", [](const TEffectSettings &S) { return S.ReflectionOffset; }, -4, 0},
      {"ReflectionOpacity", "0.75", "-", [](const TEffectSettings &S) { return S.ReflectionOpacity; }, 0.75, 1},
      {"BevelDirection", "200", "south", [](const TEffectSettings &S) { return S.BevelDirection; }, 200, 45},
      {"BevelSize", "3", "1.5", [](const TEffectSettings &S) { return S.BevelSize; }, 3, 10},
      {"GaussianBlurAmount", "2.25", "2,25", [](const TEffectSettings &S) { return S.GaussianBlurAmount; }, 2.25, 1},
  };
  // Each object receives every key: one with the good texts, the other with the malformed ones.
  TDocMiscSettings stored, malformed;
  for (const auto &c : cases) {
    stored.SetValueStr(QString::fromLatin1(c.Key), QString::fromLatin1(c.Text));
    malformed.SetValueStr(QString::fromLatin1(c.Key), QString::fromLatin1(c.Malformed));
  }
  const TEffectSettings read = TEffectSettings::FromMisc(stored);
  const TEffectSettings fallen = TEffectSettings::FromMisc(malformed);
  const TEffectSettings defaults = TEffectSettings::FromMisc(TDocMiscSettings());
  for (const auto &c : cases) {
    EXPECT_DOUBLE_EQ(c.Field(read), c.Stored) << c.Key;
    // A malformed text behaves exactly like a missing key.
    EXPECT_DOUBLE_EQ(c.Field(fallen), c.Default) << c.Key;
    EXPECT_DOUBLE_EQ(c.Field(defaults), c.Default) << c.Key;
  }

  // The switches: only "True" enables.
  const char *switches[] = {"ShadowEnabled",     "MonochromeEnabled", "ContrastEnabled",
                            "ReflectionEnabled", "BevelEnabled",      "GaussianBlurEnabled"};
  // Nothing is enabled when no switch is stored at all.
  EXPECT_FALSE(defaults.AnyEnabled());
  // Each round stores "True" for one switch and "yes" for all the others, so only that one switch
  // may come out enabled.
  for (int on = 0; on < int(std::size(switches)); ++on) {
    TDocMiscSettings misc;
    for (int i = 0; i < int(std::size(switches)); ++i)
      misc.SetValueStr(QString::fromLatin1(switches[i]), i == on ? QStringLiteral("True") : QStringLiteral("yes"));
    const TEffectSettings s = TEffectSettings::FromMisc(misc);
    const bool flags[] = {s.ShadowEnabled, s.MonochromeEnabled, s.ContrastEnabled,
                          s.ReflectionEnabled, s.BevelEnabled, s.GaussianBlurEnabled};
    for (int i = 0; i < int(std::size(switches)); ++i) EXPECT_EQ(flags[i], i == on) << switches[on] << " " << i;
  }
}
