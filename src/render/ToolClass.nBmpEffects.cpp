// The item effects and the Stack Blur they share.

#include "ToolClass.nBmpEffects.h"

#include "Obj.DocItem.h"
#include "Obj.nErrors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

// Limits that keep pictures and working buffers bounded whatever a template
// stores: blur radii, and distances in device pixels.
constexpr int kMaxRadius = 1000;
constexpr int kMaxOffset = 2048;
// Up to this radius the division by (radius + 1)² is a table look-up of
// 256 × (radius + 1)² bytes (16.6 MB at most); beyond, a plain division.
constexpr int kMaxTableRadius = 254;
// Room the bevel needs around the item's picture.
constexpr int kBevelMargin = 5;

// A finite double rounded (halves to even) and limited to ALo..AHi; NaN gives 0.
int RoundClamp(double AValue, int ALo, int AHi) {
  if (std::isnan(AValue)) return 0;
  return int(std::clamp(std::nearbyint(AValue), double(ALo), double(AHi)));
}

float Clamp01(float AValue) { return std::isnan(AValue) ? 0.0f : std::clamp(AValue, 0.0f, 1.0f); }

float SafeScale(float AScale) { return std::isfinite(AScale) && AScale > 0 ? AScale : 1.0f; }

// Processes a picture of any format as premultiplied ARGB32 and gives it its
// own format back afterwards.
class TPremultiplied {
public:
  explicit TPremultiplied(QImage &AImage) : FImage(AImage), FFormat(AImage.format()) {
    if (!FImage.isNull() && FFormat != QImage::Format_ARGB32_Premultiplied)
      FImage.convertTo(QImage::Format_ARGB32_Premultiplied);
  }
  ~TPremultiplied() {
    if (!FImage.isNull() && FFormat != QImage::Format_ARGB32_Premultiplied) FImage.convertTo(FFormat);
  }
  TPremultiplied(const TPremultiplied &) = delete;
  TPremultiplied &operator=(const TPremultiplied &) = delete;
  bool Usable() const {
    return !FImage.isNull() && FImage.width() > 0 && FImage.height() > 0 &&
           FImage.format() == QImage::Format_ARGB32_Premultiplied;
  }

private:
  QImage &FImage;
  QImage::Format FFormat;
};

QRgb *Row(QImage &AImage, int AY) { return reinterpret_cast<QRgb *>(AImage.scanLine(AY)); }

// A × B ÷ 255 rounded to the nearest, for A and B in 0..255, without a division.
inline int Mul255(int A, int B) {
  const int t = A * B + 128;
  return (t + (t >> 8)) >> 8;
}

// ---------------------------------------------------------------- Stack Blur

// floor(sum ÷ (radius + 1)²) for the sums a blur can reach.
class TTableDivider {
public:
  explicit TTableDivider(int ARadius) {
    const int div = (ARadius + 1) * (ARadius + 1);
    FTable.resize(size_t(256) * size_t(div));
    for (int v = 0; v < 256; ++v) std::fill_n(FTable.begin() + size_t(v) * div, div, std::uint8_t(v));
  }
  std::uint8_t operator()(int ASum) const { return FTable[size_t(ASum)]; }

private:
  std::vector<std::uint8_t> FTable;
};

class TPlainDivider {
public:
  explicit TPlainDivider(int ARadius) : FDiv((ARadius + 1) * (ARadius + 1)) {}
  std::uint8_t operator()(int ASum) const { return std::uint8_t(ASum / FDiv); }

private:
  int FDiv;
};

// The row pass of Stack Blur for one row of AW pixels with AC channels, using
// ALine as working space.
template <int AC, class TDivider>
void StackBlurRow(const std::uint8_t *ASrc, std::uint8_t *AOut, int AW, int ARadius, const TDivider &ADivide,
                  std::vector<std::uint8_t> &ALine) {
  const int r = ARadius;
  const qsizetype n = qsizetype(AW) * AC;
  // The line is padded with r copies of the first pixel on the left and r + 1
  // of the last on the right, so no index needs clamping.
  ALine.resize(size_t(AW + 2 * r + 1) * AC);
  for (int i = 0; i < r; ++i)
    for (int c = 0; c < AC; ++c) ALine[size_t(i) * AC + c] = ASrc[c];
  std::copy_n(ASrc, n, ALine.begin() + size_t(r) * AC);
  for (int i = 0; i <= r; ++i)
    for (int c = 0; c < AC; ++c) ALine[size_t(r + AW + i) * AC + c] = ASrc[n - AC + c];
  const std::uint8_t *p = ALine.data() + size_t(r) * AC; // p[x * AC + c] is pixel x
  int sum[AC] = {}, sumIn[AC] = {}, sumOut[AC] = {};
  for (int i = -r; i <= r; ++i)
    for (int c = 0; c < AC; ++c) {
      const int v = p[i * AC + c];
      sum[c] += v * (r + 1 - std::abs(i));
      (i > 0 ? sumIn[c] : sumOut[c]) += v;
    }
  for (int x = 0; x < AW; ++x)
    for (int c = 0; c < AC; ++c) {
      AOut[x * AC + c] = ADivide(sum[c]);
      const int leaving = p[(x - r) * AC + c];
      const int next = p[(x + 1) * AC + c];
      const int entering = p[(x + r + 1) * AC + c];
      sum[c] += sumIn[c] + entering - sumOut[c];
      sumOut[c] += next - leaving;
      sumIn[c] += entering - next;
    }
}

// One Stack Blur of a plane of AW × AH pixels with AC interleaved 8-bit
// channels. Each output is the sum of the pixels within ARadius weighted by
// radius + 1 − distance, divided by (radius + 1)² and truncated, with edge
// pixels repeated; rows first, then columns. The sums run along the lines, so
// the cost per pixel does not depend on the radius. ASrc and ADst may be the
// same plane: a source row is always read before its output row is written.
template <int AC, class TDivider>
void StackBlurPlane(const std::uint8_t *ASrc, qsizetype ASrcStride, std::uint8_t *ADst, qsizetype ADstStride, int AW,
                    int AH, int ARadius, const TDivider &ADivide) {
  const int r = ARadius;
  const qsizetype n = qsizetype(AW) * AC; // bytes in a tight row

  // The column pass needs the row-blurred rows from r above to r + 1 below
  // the current one; they are kept in a ring, computed as they come in reach.
  const int ringRows = std::min(AH, 2 * r + 2);
  std::vector<std::uint8_t> ring(size_t(n) * size_t(ringRows));
  std::vector<std::uint8_t> line;
  auto ringRow = [&](int AY) { return ring.data() + size_t(std::clamp(AY, 0, AH - 1) % ringRows) * size_t(n); };
  auto blurRow = [&](int AY) {
    StackBlurRow<AC>(ASrc + qsizetype(AY) * ASrcStride, ringRow(AY), AW, r, ADivide, line);
  };

  for (int y = 0; y <= std::min(r, AH - 1); ++y) blurRow(y);
  // Columns, all of them at once row by row, so memory is read in order.
  std::vector<int> sum(size_t(n), 0), sumIn(size_t(n), 0), sumOut(size_t(n), 0);
  for (int i = -r; i <= r; ++i) {
    const std::uint8_t *row = ringRow(i);
    const int weight = r + 1 - std::abs(i);
    int *side = i > 0 ? sumIn.data() : sumOut.data();
    for (qsizetype j = 0; j < n; ++j) {
      sum[j] += row[j] * weight;
      side[j] += row[j];
    }
  }
  for (int y = 0; y < AH; ++y) {
    if (y + r + 1 < AH) blurRow(y + r + 1); // replaces row y − r − 1, no longer needed
    std::uint8_t *out = ADst + qsizetype(y) * ADstStride;
    for (qsizetype j = 0; j < n; ++j) out[j] = ADivide(sum[j]);
    if (y == AH - 1) break;
    const std::uint8_t *leaving = ringRow(y - r);
    const std::uint8_t *next = ringRow(y + 1);
    const std::uint8_t *entering = ringRow(y + r + 1);
    for (qsizetype j = 0; j < n; ++j) {
      sum[j] += sumIn[j] + entering[j] - sumOut[j];
      sumOut[j] += next[j] - leaving[j];
      sumIn[j] += entering[j] - next[j];
    }
  }
}

template <int AC>
void StackBlurPlane(const std::uint8_t *ASrc, qsizetype ASrcStride, std::uint8_t *ADst, qsizetype ADstStride, int AW,
                    int AH, int ARadius) {
  if (AW <= 0 || AH <= 0) return;
  const int r = std::min(ARadius, kMaxRadius);
  if (r <= 0) {
    if (ASrc != ADst)
      for (int y = 0; y < AH; ++y)
        std::copy_n(ASrc + qsizetype(y) * ASrcStride, qsizetype(AW) * AC, ADst + qsizetype(y) * ADstStride);
    return;
  }
  if (r <= kMaxTableRadius)
    StackBlurPlane<AC>(ASrc, ASrcStride, ADst, ADstStride, AW, AH, r, TTableDivider(r));
  else
    StackBlurPlane<AC>(ASrc, ASrcStride, ADst, ADstStride, AW, AH, r, TPlainDivider(r));
}

// ---------------------------------------------------------------- effect parameters

enum class TEffectOrder { None, Shadow, Monochrome, Contrast, Reflection, Bevel, Blur };

// The first effect the control holds, since effects are attached in this order.
TEffectOrder FirstEffect(const TEffectSettings &ASettings) {
  if (ASettings.ShadowEnabled) return TEffectOrder::Shadow;
  if (ASettings.MonochromeEnabled) return TEffectOrder::Monochrome;
  if (ASettings.ContrastEnabled) return TEffectOrder::Contrast;
  if (ASettings.ReflectionEnabled) return TEffectOrder::Reflection;
  if (ASettings.BevelEnabled) return TEffectOrder::Bevel;
  if (ASettings.GaussianBlurEnabled) return TEffectOrder::Blur;
  return TEffectOrder::None;
}

int EffectiveBevelSize(const TEffectSettings &ASettings, float AScale) {
  if (FirstEffect(ASettings) != TEffectOrder::Bevel) return ASettings.BevelSize;
  return RoundClamp(double(ASettings.BevelSize) * AScale * 5, INT32_MIN, INT32_MAX);
}

float EffectiveBlurAmount(const TEffectSettings &ASettings, float AScale) {
  if (FirstEffect(ASettings) != TEffectOrder::Blur) return ASettings.GaussianBlurAmount;
  return ASettings.GaussianBlurAmount * AScale * 5;
}

int BlurRadius(float AAmount) { return RoundClamp(double(AAmount) * 2, 0, kMaxRadius); }

int ShadowRadius(float ASoftness, float AScale) { return RoundClamp(double(ASoftness) * 10 * AScale, 0, kMaxRadius); }

QPoint ShadowOffset(float ADirection, float ADistance, float AScale) {
  const double d = double(ADirection) * std::numbers::pi / 180;
  const double length = double(ADistance) * AScale;
  return {RoundClamp(std::cos(d) * length, -kMaxOffset, kMaxOffset),
          RoundClamp(std::sin(d) * length, -kMaxOffset, kMaxOffset)};
}

int ReflectionGap(int AOffset, float AScale) { return RoundClamp(double(AOffset) * AScale, -kMaxOffset, kMaxOffset); }

int ReflectionRows(float ALength, int AItemHeight) {
  return RoundClamp(double(Clamp01(ALength)) * AItemHeight, 0, std::max(AItemHeight, 0));
}

// ---------------------------------------------------------------- bevel shading

void RgbToHsl(double AR, double AG, double AB, double &AH, double &AS, double &AL) {
  const double mx = std::max({AR, AG, AB});
  const double mn = std::min({AR, AG, AB});
  AL = (mx + mn) / 2;
  AH = 0;
  AS = 0;
  if (mx == mn) return;
  const double d = mx - mn;
  AS = AL < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
  if (AR == mx)
    AH = (AG - AB) / d;
  else if (AG == mx)
    AH = 2 + (AB - AR) / d;
  else
    AH = 4 + (AR - AG) / d;
  AH /= 6;
  if (AH < 0) AH += 1;
}

double HueToChannel(double AP, double AQ, double AT) {
  if (AT < 0) AT += 1;
  if (AT > 1) AT -= 1;
  if (AT < 1.0 / 6) return AP + (AQ - AP) * 6 * AT;
  if (AT < 0.5) return AQ;
  if (AT < 2.0 / 3) return AP + (AQ - AP) * (2.0 / 3 - AT) * 6;
  return AP;
}

void HslToRgb(double AH, double AS, double AL, double &AR, double &AG, double &AB) {
  if (AS == 0) {
    AR = AG = AB = AL;
    return;
  }
  const double q = AL < 0.5 ? AL * (1 + AS) : AL + AS - AL * AS;
  const double p = 2 * AL - q;
  AR = HueToChannel(p, q, AH + 1.0 / 3);
  AG = HueToChannel(p, q, AH);
  AB = HueToChannel(p, q, AH - 1.0 / 3);
}

// Halves go to the even neighbour, as everywhere in rendering.
int ToByte(double AValue) { return std::clamp(int(std::nearbyint(AValue * 255)), 0, 255); }

} // namespace

// ---------------------------------------------------------------- TEffectSettings

TEffectSettings TEffectSettings::FromMisc(const TDocMiscSettings &AMisc) {
  TEffectSettings s;
  auto Float = [&](const QString &AName, float &AValue) {
    try {
      const float v = AMisc.GetValueFloat(AName);
      if (std::isfinite(v)) AValue = v;
    } catch (const EConvertError &) {}
  };
  auto Int = [&](const QString &AName, int &AValue) {
    try {
      AValue = AMisc.GetValueInt(AName);
    } catch (const EConvertError &) {}
  };
  auto Bool = [&](const QString &AName) { return AMisc.GetValueBool(AName); };

  s.ShadowEnabled = Bool(TDocEffectKey::ShadowEnabled);
  Float(TDocEffectKey::ShadowDirection, s.ShadowDirection);
  Float(TDocEffectKey::ShadowDistance, s.ShadowDistance);
  Float(TDocEffectKey::ShadowOpacity, s.ShadowOpacity);
  try {
    s.ShadowColor = AMisc.GetValueColor(TDocEffectKey::ShadowColor);
  } catch (const EConvertError &) {}
  Float(TDocEffectKey::ShadowSoftness, s.ShadowSoftness);
  s.MonochromeEnabled = Bool(TDocEffectKey::MonochromeEnabled);
  s.ContrastEnabled = Bool(TDocEffectKey::ContrastEnabled);
  Float(TDocEffectKey::ContrastContrast, s.ContrastContrast);
  Float(TDocEffectKey::ContrastBrightness, s.ContrastBrightness);
  s.ReflectionEnabled = Bool(TDocEffectKey::ReflectionEnabled);
  Float(TDocEffectKey::ReflectionLength, s.ReflectionLength);
  Int(TDocEffectKey::ReflectionOffset, s.ReflectionOffset);
  Float(TDocEffectKey::ReflectionOpacity, s.ReflectionOpacity);
  s.BevelEnabled = Bool(TDocEffectKey::BevelEnabled);
  Float(TDocEffectKey::BevelDirection, s.BevelDirection);
  Int(TDocEffectKey::BevelSize, s.BevelSize);
  s.GaussianBlurEnabled = Bool(TDocEffectKey::GaussianBlurEnabled);
  Float(TDocEffectKey::GaussianBlurAmount, s.GaussianBlurAmount);
  return s;
}

float TEffectSettings::ControlOpacity(float AOpacity) const {
  switch (FirstEffect(*this)) {
  case TEffectOrder::Monochrome:
  case TEffectOrder::Bevel:
  case TEffectOrder::Blur: return std::sqrt(std::max(AOpacity, 0.0f));
  default: return AOpacity;
  }
}

// ---------------------------------------------------------------- TnBmpEffects

QMargins TnBmpEffects::RequiredMargins(const TEffectSettings &ASettings, const QSizeF &AItemSize, float AScale) {
  const float s = SafeScale(AScale);
  int left = 0, top = 0, right = 0, bottom = 0;
  if (ASettings.ShadowEnabled) {
    const QPoint o = ShadowOffset(ASettings.ShadowDirection, ASettings.ShadowDistance, s);
    const int r = ShadowRadius(ASettings.ShadowSoftness, s);
    left = std::max(0, -o.x()) + r;
    right = std::max(0, o.x()) + r;
    top = std::max(0, -o.y()) + r;
    bottom = std::max(0, o.y()) + r;
  }
  if (ASettings.ReflectionEnabled) {
    // One row more than the item's height in device pixels, for a picture
    // that starts between two pixels.
    const double h = std::isfinite(AItemSize.height()) ? std::max(AItemSize.height(), 0.0) : 0.0;
    const int itemRows = RoundClamp(std::ceil(h * s) + 1, 0, INT32_MAX / 4);
    const int below =
        ReflectionGap(ASettings.ReflectionOffset, s) + ReflectionRows(ASettings.ReflectionLength, itemRows);
    bottom = std::max(bottom, below);
  }
  if (ASettings.BevelEnabled) {
    left = std::max(left, kBevelMargin);
    top = std::max(top, kBevelMargin);
    right = std::max(right, kBevelMargin);
    bottom = std::max(bottom, kBevelMargin);
  }
  if (ASettings.GaussianBlurEnabled) {
    const int r = BlurRadius(EffectiveBlurAmount(ASettings, s));
    left += r;
    top += r;
    right += r;
    bottom += r;
  }
  return {left, top, right, bottom};
}

void TnBmpEffects::Apply(QImage &AImage, const QRect &AItemRect, const TEffectSettings &ASettings, float AScale) {
  TPremultiplied scope(AImage);
  if (!scope.Usable()) return;
  const float s = SafeScale(AScale);
  if (ASettings.ShadowEnabled)
    DropShadow(AImage, ASettings.ShadowDirection, ASettings.ShadowDistance, ASettings.ShadowOpacity,
               ASettings.ShadowColor, ASettings.ShadowSoftness, s);
  if (ASettings.MonochromeEnabled) Monochrome(AImage);
  if (ASettings.ContrastEnabled) ContrastBrightness(AImage, ASettings.ContrastContrast, ASettings.ContrastBrightness);
  if (ASettings.ReflectionEnabled)
    Reflection(AImage, AItemRect, ASettings.ReflectionLength, ASettings.ReflectionOffset, ASettings.ReflectionOpacity,
               s);
  if (ASettings.BevelEnabled) Bevel(AImage, ASettings.BevelDirection, EffectiveBevelSize(ASettings, s));
  if (ASettings.GaussianBlurEnabled) GaussianBlur(AImage, EffectiveBlurAmount(ASettings, s));
}

void TnBmpEffects::DropShadow(QImage &AImage, float ADirection, float ADistance, float AOpacity, TAlphaColor AColor,
                              float ASoftness, float AScale) {
  TPremultiplied scope(AImage);
  if (!scope.Usable()) return;
  const float s = SafeScale(AScale);
  const int strength = RoundClamp(double(Clamp01(AOpacity)) * qAlpha(AColor), 0, 255);
  if (strength == 0) return;
  const int w = AImage.width(), h = AImage.height();
  const QPoint o = ShadowOffset(ADirection, ADistance, s);
  const int r = ShadowRadius(ASoftness, s);

  // The moved alpha in a plane with r empty pixels on every side, so the blur
  // sees transparency, not repeated edges, beyond the picture.
  const int pw = w + 2 * r, ph = h + 2 * r;
  std::vector<std::uint8_t> plane(size_t(pw) * size_t(ph), 0);
  const int x0 = std::max(0, o.x()), x1 = std::min(w, w + o.x());
  for (int y = std::max(0, o.y()); y < std::min(h, h + o.y()); ++y) {
    const QRgb *src = reinterpret_cast<const QRgb *>(AImage.constScanLine(y - o.y()));
    std::uint8_t *dst = plane.data() + size_t(y + r) * size_t(pw) + r;
    for (int x = x0; x < x1; ++x) dst[x] = std::uint8_t(qAlpha(src[x - o.x()]));
  }
  StackBlurPlane<1>(plane.data(), pw, plane.data(), pw, pw, ph, r);

  const int cr = qRed(AColor), cg = qGreen(AColor), cb = qBlue(AColor);
  for (int y = 0; y < h; ++y) {
    QRgb *row = Row(AImage, y);
    const std::uint8_t *shade = plane.data() + size_t(y + r) * size_t(pw) + r;
    for (int x = 0; x < w; ++x) {
      const int sa = Mul255(shade[x], strength);
      const QRgb p = row[x];
      const int behind = 255 - qAlpha(p);
      if (sa == 0 || behind == 0) continue;
      // Shadow over nothing, then the pixel over the shadow.
      row[x] = qRgba(qRed(p) + Mul255(Mul255(cr, sa), behind), qGreen(p) + Mul255(Mul255(cg, sa), behind),
                     qBlue(p) + Mul255(Mul255(cb, sa), behind), qAlpha(p) + Mul255(sa, behind));
    }
  }
}

void TnBmpEffects::Monochrome(QImage &AImage) {
  TPremultiplied scope(AImage);
  if (!scope.Usable()) return;
  for (int y = 0; y < AImage.height(); ++y) {
    QRgb *row = Row(AImage, y);
    for (int x = 0; x < AImage.width(); ++x) {
      const QRgb p = row[x];
      // Luma of premultiplied channels is the premultiplied luma.
      const int grey = (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114 + 500) / 1000;
      row[x] = qRgba(grey, grey, grey, qAlpha(p));
    }
  }
}

void TnBmpEffects::ContrastBrightness(QImage &AImage, float AContrast, float ABrightness) {
  TPremultiplied scope(AImage);
  if (!scope.Usable()) return;
  const float k = std::isfinite(AContrast) ? AContrast : 1.0f;
  const float b = std::isfinite(ABrightness) ? ABrightness : 0.0f;
  // With v = c ÷ a: ((v − 0.5) × k + 0.5 + b) × a = k × c + (0.5 × (1 − k) + b) × a,
  // so the premultiplied channels need no division.
  const float shift = 0.5f * (1 - k) + b;
  for (int y = 0; y < AImage.height(); ++y) {
    QRgb *row = Row(AImage, y);
    for (int x = 0; x < AImage.width(); ++x) {
      const QRgb p = row[x];
      const int a = qAlpha(p);
      if (a == 0) continue;
      const float base = shift * float(a);
      auto Channel = [&](int AValue) {
        return int(std::nearbyint(std::clamp(k * float(AValue) + base, 0.0f, float(a))));
      };
      row[x] = qRgba(Channel(qRed(p)), Channel(qGreen(p)), Channel(qBlue(p)), a);
    }
  }
}

void TnBmpEffects::Reflection(QImage &AImage, const QRect &AItemRect, float ALength, int AOffset, float AOpacity,
                              float AScale) {
  TPremultiplied scope(AImage);
  if (!scope.Usable()) return;
  const QRect item = AItemRect.normalized();
  if (item.isEmpty()) return;
  const int rows = ReflectionRows(ALength, item.height());
  const float opacity = Clamp01(AOpacity);
  if (rows == 0 || opacity == 0) return;
  const int w = AImage.width(), h = AImage.height();
  const int firstRow = item.bottom() + 1 + ReflectionGap(AOffset, SafeScale(AScale));

  // The mirrored rows are read before any is written: with a negative gap the
  // reflection lies over the item itself.
  std::vector<QRgb> source;
  std::vector<int> sourceRows;
  for (int i = 0; i < rows; ++i) {
    const int from = item.bottom() - i, to = firstRow + i;
    if (from < 0 || from >= h || to < 0 || to >= h) continue;
    const QRgb *row = reinterpret_cast<const QRgb *>(AImage.constScanLine(from));
    source.insert(source.end(), row, row + w);
    sourceRows.push_back(i);
  }
  for (size_t k = 0; k < sourceRows.size(); ++k) {
    const int i = sourceRows[k];
    // Full opacity at the item's edge, fading linearly to nothing.
    const int f = RoundClamp(256.0 * opacity * double(rows - i) / rows, 0, 256);
    const QRgb *src = source.data() + k * size_t(w);
    QRgb *dst = Row(AImage, firstRow + i);
    for (int x = 0; x < w; ++x) {
      const QRgb m = src[x];
      const int ma = (qAlpha(m) * f) >> 8;
      if (ma == 0) continue;
      const QRgb p = dst[x];
      const int behind = 255 - qAlpha(p);
      auto under = [&](int AValue) { return (((AValue * f) >> 8) * behind + 127) / 255; };
      dst[x] = qRgba(qRed(p) + under(qRed(m)), qGreen(p) + under(qGreen(m)), qBlue(p) + under(qBlue(m)),
                     qAlpha(p) + under(qAlpha(m)));
    }
  }
}

void TnBmpEffects::Bevel(QImage &AImage, float ADirection, int ASize) {
  if (ASize <= 0) return;
  TPremultiplied scope(AImage);
  if (!scope.Usable()) return;
  const int w = AImage.width(), h = AImage.height();
  if (w < 2 || h < 2) return; // only the last row or column: nothing is shaded

  // Only the blurred alpha is read, so only alpha is blurred.
  std::vector<std::uint8_t> alpha(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    const QRgb *row = reinterpret_cast<const QRgb *>(AImage.constScanLine(y));
    for (int x = 0; x < w; ++x) alpha[size_t(y) * w + x] = std::uint8_t(qAlpha(row[x]));
  }
  StackBlurPlane<1>(alpha.data(), w, alpha.data(), w, w, h, ASize);

  const double d = double(ADirection) * std::numbers::pi / 180;
  const double lx = std::cos(d), lz = std::sin(d);
  const double lengthL = std::sqrt(lx * lx + lz * lz);
  const double strength = double(ASize) * 0.4;
  for (int y = h - 2; y >= 0; --y) {
    QRgb *row = Row(AImage, y);
    const std::uint8_t *blurred = alpha.data() + size_t(y) * w;
    const std::uint8_t *blurredBelow = blurred + w;
    for (int x = w - 2; x >= 0; --x) {
      const QRgb p = row[x];
      const int a = qAlpha(p);
      if (a == 0) continue;
      const double aR = blurred[x + 1] / 255.0, aD = blurredBelow[x] / 255.0, aRD = blurredBelow[x + 1] / 255.0;
      const double nx = aRD - aR, nz = aRD - aD;
      double c = 0; // a flat surface faces no light
      if (nx != 0 || nz != 0 || !(lengthL > 1e-40)) {
        const double norm = lengthL * std::sqrt(nx * nx + 1 + nz * nz);
        c = norm > 1e-40 ? (lx * nx + lz * nz) / norm : 1.0;
      }
      int red = qRed(p), green = qGreen(p), blue = qBlue(p);
      // Unlit pixels skip the colour conversion, whose round trip gives every
      // 8-bit colour back unchanged.
      if (c != 0) {
        double hue, sat, light, rr, gg, bb;
        RgbToHsl(red / 255.0, green / 255.0, blue / 255.0, hue, sat, light);
        light = std::clamp(light + c * strength, 0.0, 1.0);
        HslToRgb(hue, sat, light, rr, gg, bb);
        red = ToByte(rr);
        green = ToByte(gg);
        blue = ToByte(bb);
      }
      const int na = a < 255 ? a * a / 255 : 255;
      if (na < 255) {
        red = red * na / 255;
        green = green * na / 255;
        blue = blue * na / 255;
      }
      row[x] = qRgba(red, green, blue, na);
    }
  }
}

void TnBmpEffects::GaussianBlur(QImage &AImage, float AAmount) { StackBlur(AImage, BlurRadius(AAmount)); }

void TnBmpEffects::StackBlur(QImage &AImage, int ARadius) {
  if (ARadius <= 0) return;
  TPremultiplied scope(AImage);
  if (!scope.Usable()) return;
  std::uint8_t *bits = AImage.bits();
  StackBlurPlane<4>(bits, AImage.bytesPerLine(), bits, AImage.bytesPerLine(), AImage.width(), AImage.height(), ARadius);
}
