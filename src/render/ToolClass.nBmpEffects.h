#pragma once
// The image effects an item can carry (drop shadow, monochrome, contrast and
// brightness, reflection, bevel, Gaussian blur). The renderer paints an item
// with effects into an off-screen premultiplied image with room around it,
// runs the chain on that image, then composes it with the item's opacity.
//
// Every operation takes any QImage: a picture in another format is processed
// as Format_ARGB32_Premultiplied and converted back to its own format. Null
// and empty pictures are left alone. Nothing here keeps state between calls,
// so pictures may be processed in several threads at once.

#include "ToolClass.nStr.h"

#include <QImage>
#include <QMargins>
#include <QRect>

class TDocMiscSettings;

struct TEffectSettings {
  bool ShadowEnabled = false;
  float ShadowDirection = 45;
  float ShadowDistance = 6;
  float ShadowOpacity = 1;
  TAlphaColor ShadowColor = 0xFF000000u;
  float ShadowSoftness = 0.6f;
  bool MonochromeEnabled = false;
  bool ContrastEnabled = false;
  float ContrastContrast = 1;
  float ContrastBrightness = 0;
  bool ReflectionEnabled = false;
  float ReflectionLength = 0.8f;
  int ReflectionOffset = 0;
  float ReflectionOpacity = 1;
  bool BevelEnabled = false;
  float BevelDirection = 45;
  int BevelSize = 10;
  bool GaussianBlurEnabled = false;
  float GaussianBlurAmount = 1;

  // Reads the values of an item's effect settings; malformed stored values
  // (and numbers that are not finite) fall back to their defaults, since
  // rendering never fails on them.
  static TEffectSettings FromMisc(const TDocMiscSettings &AMisc);
  bool operator==(const TEffectSettings &) const = default;
  bool AnyEnabled() const {
    return ShadowEnabled || MonochromeEnabled || ContrastEnabled || ReflectionEnabled || BevelEnabled ||
           GaussianBlurEnabled;
  }
  // The item's opacity as its control holds it: the square root of AOpacity
  // when the first effect is monochrome, bevel or blur (the effect's picture
  // is composed with it once more), else AOpacity. Effects are attached in the
  // order of the fields above, so the first enabled one is the first effect.
  float ControlOpacity(float AOpacity) const;
};

class TnBmpEffects {
public:
  TnBmpEffects() = delete;

  // Room in device pixels that the enabled effects need around an item of
  // AItemSize page pixels painted at AScale (1 for output, the zoom factor in
  // the designer), so that Apply cuts nothing off: the shadow's offset and
  // softness, the reflection below the item, at least 5 pixels for the bevel,
  // and the blur radius on top of everything.
  static QMargins RequiredMargins(const TEffectSettings &ASettings, const QSizeF &AItemSize, float AScale);

  // Runs the enabled effects, in the order drop shadow, monochrome, contrast,
  // reflection, bevel, Gaussian blur, on AImage, in which the item's own
  // picture occupies AItemRect (device pixels).
  //
  // Distances are page pixels and are multiplied by AScale. The bevel size and
  // the blur amount are the stored values, except when that effect is the
  // first enabled one: then the bevel size becomes round(BevelSize × AScale ×
  // 5) and the blur amount GaussianBlurAmount × AScale × 5, as the control
  // does before painting with its first effect. Callers pass unscaled values.
  static void Apply(QImage &AImage, const QRect &AItemRect, const TEffectSettings &ASettings, float AScale);

  // The single effects, usable on their own.

  // Puts a shadow of the picture's pixels behind them: their alpha, moved by
  // ADistance × AScale pixels towards ADirection degrees (0 = right, 90 =
  // down), blurred with a radius of ASoftness × 10 × AScale pixels and filled
  // with AColor at AOpacity.
  static void DropShadow(QImage &AImage, float ADirection, float ADistance, float AOpacity, TAlphaColor AColor,
                         float ASoftness, float AScale);
  // Grey levels (ITU-R 601 luma weights); alpha is kept.
  static void Monochrome(QImage &AImage);
  // Each colour channel v (0..1, unpremultiplied) becomes
  // (v − 0.5) × AContrast + 0.5 + ABrightness, limited to 0..1; alpha is kept.
  static void ContrastBrightness(QImage &AImage, float AContrast, float ABrightness);
  // Puts a mirrored copy of the rows of AItemRect behind the pixels below it:
  // AOffset × AScale pixels under the item, ALength (0..1) of its height long,
  // at AOpacity at its top fading out towards its end.
  static void Reflection(QImage &AImage, const QRect &AItemRect, float ALength, int AOffset, float AOpacity,
                         float AScale);
  // Lights the rim of the painted shape from ADirection degrees; ASize is the
  // blur radius of the rim and the strength of the shading (0 or less: no
  // change). The last row and column stay untouched.
  static void Bevel(QImage &AImage, float ADirection, int ASize);
  // Stack Blur with a radius of twice AAmount pixels (rounded).
  static void GaussianBlur(QImage &AImage, float AAmount);
  // Stack Blur of all four premultiplied channels with the given radius,
  // horizontal pass first, pixels beyond the edges repeating the edge pixel.
  // The radius is limited to 1000; 0 or less leaves the picture unchanged.
  static void StackBlur(QImage &AImage, int ARadius);
};
