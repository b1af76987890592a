// The control tree: ownership, stacking, geometry, hit-testing and painting
// with opacity and effects; the shapes; the zoom host.

#include "Obj.nControl.h"

#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

float Clamp01(float AValue) { return std::isnan(AValue) ? 0.0f : std::clamp(AValue, 0.0f, 1.0f); }

// Off-screen pictures of effects stay below this side length.
constexpr int kMaxEffectSide = 16384;

// A view keeps a control's picture only up to this many pixels (64 MB);
// larger ones, seen at a high zoom, are mostly outside the view anyway.
constexpr double kMaxKeptPixels = 16.0 * 1024 * 1024;

// Moving an item by its corner points recomputes its size in floats, which
// may wobble in the last bits; that does not make a new picture.
bool SameSize(const QSizeF &A, const QSizeF &B) {
  return std::fabs(A.width() - B.width()) <= 1e-3 && std::fabs(A.height() - B.height()) <= 1e-3;
}

// Bytes of all kept pictures; views paint on the GUI thread, but the count
// must not tear if another thread ever keeps pictures.
std::atomic<qint64> GKeptBytes{0};

// Pictures are kept and put on whole pixels only for views (widgets, and
// pixmaps standing in for them); images are output (export, saved images)
// and are always painted exactly.
bool PaintsView(const QPainter &APainter) {
  const QPaintDevice *device = APainter.device();
  return device && (device->devType() == QInternal::Widget || device->devType() == QInternal::Pixmap);
}

} // namespace

// ---------------------------------------------------------------- TnObject

TnObject::~TnObject() {
  if (FParent) FParent->ForgetChild(this);
}

void TnObject::BringToFront() {
  if (FParent) FParent->MoveChild(this, true);
}

void TnObject::SendToBack() {
  if (FParent) FParent->MoveChild(this, false);
}

// ---------------------------------------------------------------- TnEffect

void TnEffect::AddTo(TEffectSettings &ASettings) const {
  switch (Kind) {
  case TnEffectKind::DropShadow:
    ASettings.ShadowEnabled = true;
    ASettings.ShadowDirection = ShadowDirection;
    ASettings.ShadowDistance = ShadowDistance;
    ASettings.ShadowOpacity = ShadowOpacity;
    ASettings.ShadowColor = ShadowColor;
    ASettings.ShadowSoftness = ShadowSoftness;
    break;
  case TnEffectKind::Monochrome: ASettings.MonochromeEnabled = true; break;
  case TnEffectKind::Contrast:
    ASettings.ContrastEnabled = true;
    ASettings.ContrastContrast = ContrastContrast;
    ASettings.ContrastBrightness = ContrastBrightness;
    break;
  case TnEffectKind::Reflection:
    ASettings.ReflectionEnabled = true;
    ASettings.ReflectionLength = ReflectionLength;
    ASettings.ReflectionOffset = ReflectionOffset;
    ASettings.ReflectionOpacity = ReflectionOpacity;
    break;
  case TnEffectKind::Bevel:
    ASettings.BevelEnabled = true;
    ASettings.BevelDirection = BevelDirection;
    ASettings.BevelSize = BevelSize;
    break;
  case TnEffectKind::GaussianBlur:
    ASettings.GaussianBlurEnabled = true;
    ASettings.GaussianBlurAmount = GaussianBlurAmount;
    break;
  }
}

// ---------------------------------------------------------------- TnControl: tree

TnControl::~TnControl() {
  // Children learn first that they have no parent, so none of them calls
  // back into a list that is being destroyed.
  std::vector<TChild> children = std::move(FChildren);
  FChildren.clear();
  for (TChild &c : children) c.Object->FParent = nullptr;
}

TnObject *TnControl::AddChild(std::unique_ptr<TnObject> AChild) {
  if (!AChild) return nullptr;
  TnObject *p = AChild.get();
  p->FParent = this;
  FChildren.push_back({p, std::move(AChild)});
  return p;
}

void TnControl::AttachChild(TnObject &AChild) {
  if (AChild.FParent == this) return;
  if (AChild.FParent) {
    const int i = AChild.FParent->IndexOfChild(&AChild);
    if (i >= 0 && AChild.FParent->FChildren[size_t(i)].Owner) return; // owned elsewhere: not ours to move
    AChild.FParent->ForgetChild(&AChild);
  }
  AChild.FParent = this;
  FChildren.push_back({&AChild, nullptr});
}

void TnControl::FreeChild(TnObject *AChild) {
  const int i = IndexOfChild(AChild);
  if (i < 0) return;
  std::unique_ptr<TnObject> owner = std::move(FChildren[size_t(i)].Owner);
  FChildren.erase(FChildren.begin() + i);
  AChild->FParent = nullptr;
  owner.reset();
}

void TnControl::RemoveChild(TnObject *AChild) {
  const int i = IndexOfChild(AChild);
  if (i < 0 || FChildren[size_t(i)].Owner) return;
  FChildren.erase(FChildren.begin() + i);
  AChild->FParent = nullptr;
}

void TnControl::ForgetChild(TnObject *AChild) {
  const int i = IndexOfChild(AChild);
  if (i < 0) return;
  // Only reached from the child's own destructor: the object is going
  // already, so an owning entry must not free it again.
  (void)FChildren[size_t(i)].Owner.release();
  FChildren.erase(FChildren.begin() + i);
}

int TnControl::IndexOfChild(const TnObject *AChild) const {
  for (size_t i = 0; i < FChildren.size(); ++i)
    if (FChildren[i].Object == AChild) return int(i);
  return -1;
}

int TnControl::ControlCount() const {
  int n = 0;
  for (const TChild &c : FChildren)
    if (c.Object->AsControl()) ++n;
  return n;
}

TnEffect *TnControl::FindEffect(TnEffectKind AKind) const {
  for (const TChild &c : FChildren)
    if (auto *e = dynamic_cast<TnEffect *>(c.Object); e && e->Kind == AKind) return e;
  return nullptr;
}

void TnControl::MoveChild(TnObject *AChild, bool AToFront) {
  const int i = IndexOfChild(AChild);
  if (i < 0) return;
  TChild entry = std::move(FChildren[size_t(i)]);
  FChildren.erase(FChildren.begin() + i);
  if (AToFront)
    FChildren.push_back(std::move(entry));
  else
    FChildren.insert(FChildren.begin(), std::move(entry));
}

// ---------------------------------------------------------------- TnControl: geometry

void TnControl::SetBoundsRect(const TRectF &ARect) { SetBounds(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()); }

void TnControl::SetBounds(float AX, float AY, float AWidth, float AHeight) {
  if (AX == FPosX && AY == FPosY && AWidth == FWidth && AHeight == FHeight) return;
  const QRectF before = RepaintRect();
  FPosX = AX;
  FPosY = AY;
  FWidth = AWidth;
  FHeight = AHeight;
  RequestRepaint(before | RepaintRect());
}

void TnControl::SetSize(float AWidth, float AHeight) {
  if (AWidth == FWidth && AHeight == FHeight) return;
  const QRectF before = RepaintRect();
  FWidth = AWidth;
  FHeight = AHeight;
  RequestRepaint(before | RepaintRect());
}

void TnControl::SetRotationAngle(float AValue) {
  if (AValue == FRotationAngle) return;
  const QRectF before = RepaintRect();
  FRotationAngle = AValue;
  RequestRepaint(before | RepaintRect());
}

void TnControl::SetVisible(bool AValue) {
  if (AValue == FVisible) return;
  FVisible = AValue;
  Repaint();
}

QRectF TnControl::RepaintRect() const {
  const qreal m = RepaintMargin();
  return LocalTransform().mapRect(LocalRect().adjusted(-m, -m, m, m));
}

void TnControl::Repaint() { RequestRepaint(RepaintRect()); }

QTransform TnControl::LocalTransform() const {
  QTransform t;
  t.translate(FPosX, FPosY);
  if (FRotationAngle != 0) {
    t.translate(FWidth / 2.0, FHeight / 2.0);
    t.rotate(FRotationAngle);
    t.translate(-FWidth / 2.0, -FHeight / 2.0);
  }
  return t;
}

QTransform TnControl::AbsoluteTransform() const {
  return FParent ? LocalTransform() * FParent->AbsoluteTransform() : LocalTransform();
}

float TnControl::AbsoluteOpacity() const { return FOpacity * (FParent ? FParent->AbsoluteOpacity() : 1.0f); }

bool TnControl::PointInObject(const QPointF &ALocalPoint) const {
  return ALocalPoint.x() >= 0 && ALocalPoint.y() >= 0 && ALocalPoint.x() < FWidth && ALocalPoint.y() < FHeight;
}

TnControl *TnControl::ControlAt(const QPointF &APoint) {
  if (!FVisible) return nullptr;
  bool invertible = false;
  const QTransform inverse = LocalTransform().inverted(&invertible);
  if (!invertible) return nullptr;
  const QPointF local = inverse.map(APoint);
  for (auto it = FChildren.rbegin(); it != FChildren.rend(); ++it)
    if (TnControl *c = it->Object->AsControl())
      if (TnControl *hit = c->ControlAt(local)) return hit;
  return FHitTest && PointInObject(local) ? this : nullptr;
}

void TnControl::MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX, float AY) {
  if (OnMouseDown) OnMouseDown(this, AButton, AShift, AX, AY);
}

void TnControl::MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX, float AY) {
  if (OnMouseUp) OnMouseUp(this, AButton, AShift, AX, AY);
}

void TnControl::MouseMove(Qt::MouseButtons /*AHeld*/, Qt::KeyboardModifiers /*AShift*/, float /*AX*/, float /*AY*/) {}

void TnControl::MouseLeave() {}

void TnControl::Click() {
  if (OnClick) OnClick(this);
}

// ---------------------------------------------------------------- TnControl: painting

void TnControl::Paint(QPainter & /*APainter*/, float /*AOpacity*/) {}

bool TnControl::CollectEffects(TEffectSettings &AEffects) const {
  bool any = false;
  for (const TChild &c : FChildren)
    if (auto *e = dynamic_cast<const TnEffect *>(c.Object); e && e->Enabled) {
      e->AddTo(AEffects);
      any = true;
    }
  return any;
}

void TnControl::PaintTo(QPainter &APainter, float AParentOpacity) {
  if (!FVisible) return;
  if (AlignToParent && FParent) {
    FPosX = 0;
    FPosY = 0;
    FWidth = FParent->FWidth;
    FHeight = FParent->FHeight;
  }
  APainter.save();
  APainter.setTransform(LocalTransform(), true);
  const QTransform t = APainter.combinedTransform();
  PrepareForPaint(float(std::hypot(t.m11(), t.m12())));
  const float opacity = Clamp01(ShownOpacity() * (InheritsOpacity() ? AParentOpacity : 1.0f));
  TEffectSettings effects;
  if (CollectEffects(effects))
    PaintWithEffects(APainter, opacity, effects);
  else
    PaintSelfAndChildren(APainter, opacity);
  APainter.restore();
}

void TnControl::PaintSelfAndChildren(QPainter &APainter, float AOpacity) {
  if (CachePictures && FChildren.empty() && PaintsView(APainter) && PaintKeptPicture(APainter, AOpacity)) return;
  Paint(APainter, AOpacity);
  // Children may be added or removed only between paints, so the list is stable here.
  for (const TChild &c : FChildren)
    if (TnControl *control = c.Object->AsControl()) control->PaintTo(APainter, AOpacity);
}

qint64 TnControl::KeptPictureBudget = 256LL * 1024 * 1024;

qint64 TnControl::KeptPictureBytes() { return GKeptBytes.load(); }

TnControl::TKeptPicture::TKeptPicture(QImage ALayer, QString AKey, const QTransform &ALinear, QSizeF ASize,
                                      float AOpacity, int AHints, QPointF AOffset)
    : Layer(std::move(ALayer)), Key(std::move(AKey)), Linear(ALinear), Size(ASize), Opacity(AOpacity), Hints(AHints),
      Offset(AOffset) {
  GKeptBytes += Layer.sizeInBytes();
}

TnControl::TKeptPicture::~TKeptPicture() { GKeptBytes -= Layer.sizeInBytes(); }

bool TnControl::PaintKeptPicture(QPainter &APainter, float AOpacity) {
  if (APainter.viewTransformEnabled()) return false;
  QString key = PictureKey();
  if (key.isEmpty()) return false;
  const QTransform t = APainter.worldTransform();
  const double scale = std::hypot(t.m11(), t.m12());
  if (!(scale > 0) || !std::isfinite(scale)) return false;
  // Antialiased edges and strokes reach a little beyond the bounds.
  const double margin = RepaintMargin() + 2 / scale;
  const QRectF device = t.mapRect(LocalRect().adjusted(-margin, -margin, margin, margin));
  if (!device.isValid() || !(device.width() * device.height() <= kMaxKeptPixels)) return false;
  const QTransform linear(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
  const int hints = int(APainter.renderHints());
  TKeptPicture *kept = FKeptPicture.get();
  if (!kept || kept->Key != key || kept->Linear != linear || !SameSize(kept->Size, QSizeF(FWidth, FHeight)) ||
      kept->Opacity != AOpacity || kept->Hints != hints) {
    const QPointF origin(std::floor(device.left()), std::floor(device.top()));
    const int w = int(std::ceil(device.right()) - origin.x());
    const int h = int(std::ceil(device.bottom()) - origin.y());
    // Over the budget (many items at a high zoom): painted every time.
    const qint64 had = kept ? kept->Layer.sizeInBytes() : 0;
    if (GKeptBytes.load() - had + qint64(w) * h * 4 > KeptPictureBudget) {
      FKeptPicture.reset();
      return false;
    }
    QImage layer(w, h, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return false;
    layer.fill(Qt::transparent);
    {
      QPainter p(&layer);
      p.setRenderHints(APainter.renderHints());
      p.setTransform(t * QTransform::fromTranslate(-origin.x(), -origin.y()));
      Paint(p, AOpacity);
    }
    FKeptPicture.reset();
    FKeptPicture = std::make_unique<TKeptPicture>(std::move(layer), std::move(key), linear, QSizeF(FWidth, FHeight),
                                                  AOpacity, hints, QPointF(t.dx(), t.dy()) - origin);
    kept = FKeptPicture.get();
  }
  // On the nearest whole pixel, so the picture is copied, not resampled;
  // the opacity is in its pixels already.
  APainter.save();
  APainter.setWorldTransform(QTransform());
  APainter.setOpacity(1);
  APainter.drawImage(QPointF(std::round(t.dx() - kept->Offset.x()), std::round(t.dy() - kept->Offset.y())),
                     kept->Layer);
  APainter.restore();
  return true;
}

// Where a control's effect picture lies in device pixels.
struct TnControl::TEffectPlace {
  double Scale = 0;              // device pixels per local unit, limited to kMaxEffectSide
  bool View = false;             // painting on a view that keeps pictures
  double FracX = 0, FracY = 0;   // the item's offset into its first device pixel
  double ShiftX = 0, ShiftY = 0; // to the nearest whole pixel, on a view
  int ItemW = 0, ItemH = 0;
  QMargins Margins; // what the effects need around the item
  QSize Size;

  float Scalef() const { return float(Scale); }
};

void TnControl::PaintWithEffects(QPainter &APainter, float AOpacity, const TEffectSettings &AEffects) {
  // The subtree is painted at its own opacity into a picture in device
  // pixels, the effects run on it, and the result is composed once with the
  // control's opacity, so the item shows its opacity exactly once.
  TEffectPlace place;
  if (!PlaceEffects(APainter, AEffects, place)) return;
  const QImage picture = EffectPicture(APainter, place, AEffects);
  if (picture.isNull()) return;
  APainter.save();
  APainter.setOpacity(AOpacity);
  const QRectF target(-(place.Margins.left() + place.FracX - place.ShiftX) / place.Scale,
                      -(place.Margins.top() + place.FracY - place.ShiftY) / place.Scale, picture.width() / place.Scale,
                      picture.height() / place.Scale);
  APainter.drawImage(target, picture);
  APainter.restore();
}

// Without rotation the picture is aligned to whole device pixels, so
// composing it copies pixels instead of resampling them; a view that keeps
// pictures puts it on the nearest whole pixel instead (shift), so an item
// moved by a fraction of a pixel reuses its effects. False where nothing
// can be painted.
bool TnControl::PlaceEffects(const QPainter &APainter, const TEffectSettings &AEffects, TEffectPlace &APlace) const {
  const QTransform t = APainter.combinedTransform();
  double scale = std::hypot(t.m11(), t.m12());
  if (!(scale > 0) || !std::isfinite(scale) || !(FWidth > 0) || !(FHeight > 0)) return false;
  const double longest = std::max(double(FWidth), double(FHeight)) * scale;
  if (longest > kMaxEffectSide / 2) scale *= kMaxEffectSide / 2 / longest;
  APlace.Scale = scale;
  APlace.View = CachePictures && PaintsView(APainter);
  const bool axisAligned =
      t.type() <= QTransform::TxScale && t.m11() == t.m22() && scale == std::hypot(t.m11(), t.m12());
  if (axisAligned && APlace.View) {
    APlace.ShiftX = std::round(t.dx()) - t.dx();
    APlace.ShiftY = std::round(t.dy()) - t.dy();
  } else if (axisAligned) {
    APlace.FracX = t.dx() - std::floor(t.dx());
    APlace.FracY = t.dy() - std::floor(t.dy());
  }
  APlace.ItemW = std::max(1, int(std::ceil(FWidth * scale + APlace.FracX)));
  APlace.ItemH = std::max(1, int(std::ceil(FHeight * scale + APlace.FracY)));
  const QMargins m = TnBmpEffects::RequiredMargins(AEffects, QSizeF(FWidth, FHeight), APlace.Scalef());
  APlace.Margins = m;
  APlace.Size = QSize(APlace.ItemW + m.left() + m.right(), APlace.ItemH + m.top() + m.bottom());
  return true;
}

// A control that describes its picture by a key is not even painted when
// the key says its effect result still holds; others are painted and
// compared with what the effects last ran on.
QImage TnControl::EffectPicture(const QPainter &APainter, const TEffectPlace &APlace, const TEffectSettings &AEffects) {
  QString key = APlace.View && FChildren.empty() ? PictureKey() : QString();
  const TEffectCache *cache = CachePictures ? FEffectCache.get() : nullptr;
  const bool same = cache && cache->Scale == APlace.Scalef() && cache->Effects == AEffects &&
                    SameSize(cache->Size, QSizeF(FWidth, FHeight)) && cache->Result.size() == APlace.Size;
  if (same && !key.isEmpty() && cache->Key == key && cache->Snapped) return cache->Result;
  QImage picture = PaintForEffects(APainter, APlace, !key.isEmpty());
  if (picture.isNull()) return picture;
  if (same && key.isEmpty() && cache->Key.isEmpty() && cache->Source == picture) return cache->Result;
  ApplyEffects(picture, APlace, AEffects, std::move(key));
  return picture;
}

// The effect result is kept by key, so with AOwnOnly a second kept picture
// of the control itself would only take memory.
QImage TnControl::PaintForEffects(const QPainter &APainter, const TEffectPlace &APlace, bool AOwnOnly) {
  QImage picture(APlace.Size, QImage::Format_ARGB32_Premultiplied);
  if (picture.isNull()) return picture;
  picture.fill(Qt::transparent);
  {
    QPainter p(&picture);
    p.setRenderHints(APainter.renderHints());
    p.translate(APlace.Margins.left() + APlace.FracX, APlace.Margins.top() + APlace.FracY);
    p.scale(APlace.Scale, APlace.Scale);
    if (AOwnOnly)
      Paint(p, 1.0f);
    else
      PaintSelfAndChildren(p, 1.0f);
  }
  return picture;
}

void TnControl::ApplyEffects(QImage &APicture, const TEffectPlace &APlace, const TEffectSettings &AEffects,
                             QString AKey) {
  QImage source = CachePictures && AKey.isEmpty() ? APicture.copy() : QImage();
  const QRect item(APlace.Margins.left(), APlace.Margins.top(), APlace.ItemW, APlace.ItemH);
  TnBmpEffects::Apply(APicture, item, AEffects, APlace.Scalef());
  ++FEffectRuns;
  if (!CachePictures) return;
  if (!FEffectCache) FEffectCache = std::make_unique<TEffectCache>();
  *FEffectCache = TEffectCache{std::move(source),       APicture,        AEffects,   APlace.Scalef(),
                               QSizeF(FWidth, FHeight), std::move(AKey), APlace.View};
}

// ---------------------------------------------------------------- brushes

bool TnBrushTools::Paints(const TDocBrush &ABrush) {
  return ABrush.Kind == TDocBrushKind::Solid || ABrush.Kind == TDocBrushKind::Gradient;
}

QBrush TnBrushTools::MakeBrush(const TDocBrush &ABrush) {
  switch (ABrush.Kind) {
  case TDocBrushKind::Solid: return QBrush(QColor::fromRgba(ABrush.Color));
  case TDocBrushKind::Gradient: {
    const TDocGradient &g = ABrush.Gradient;
    const QColor c0 = QColor::fromRgba(g.Stops[0].Color);
    const QColor c1 = QColor::fromRgba(g.Stops[1].Color);
    const qreal o0 = Clamp01(g.Stops[0].Offset);
    const qreal o1 = Clamp01(g.Stops[1].Offset);
    if (g.Style == TDocGradientStyle::Radial) {
      QRadialGradient r(0.5, 0.5, 0.5);
      r.setCoordinateMode(QGradient::ObjectMode);
      r.setColorAt(1 - o1, c1);
      r.setColorAt(1 - o0, c0);
      return QBrush(r);
    }
    QLinearGradient l(g.StartPosition.X, g.StartPosition.Y, g.StopPosition.X, g.StopPosition.Y);
    l.setCoordinateMode(QGradient::ObjectMode);
    l.setColorAt(o0, c0);
    l.setColorAt(o1, c1);
    return QBrush(l);
  }
  default: return QBrush(Qt::NoBrush);
  }
}

QPen TnBrushTools::MakePen(const TDocStrokeBrush &AStroke) {
  if (!Paints(AStroke) || !(AStroke.Thickness > 0)) return QPen(Qt::NoPen);
  QPen pen(MakeBrush(AStroke), AStroke.Thickness);
  switch (AStroke.Dash) {
  case TDocStrokeDash::Dash: pen.setStyle(Qt::DashLine); break;
  case TDocStrokeDash::Dot: pen.setStyle(Qt::DotLine); break;
  case TDocStrokeDash::DashDot: pen.setStyle(Qt::DashDotLine); break;
  case TDocStrokeDash::DashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
  default: pen.setStyle(Qt::SolidLine); break; // Custom carries no pattern
  }
  pen.setCapStyle(AStroke.Cap == TDocStrokeCap::Round ? Qt::RoundCap : Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

// ---------------------------------------------------------------- shapes

QRectF TnShape::ShapeRect() const {
  QRectF r = LocalRect();
  if (TnBrushTools::Paints(Stroke) && Stroke.Thickness > 0) {
    const qreal h = Stroke.Thickness / 2.0;
    r.adjust(h, h, -h, -h);
  }
  return r;
}

namespace {

// Corner i of a rectangle, clockwise from the top-left: the corner point and
// where the outline meets the incoming and the outgoing side.
struct TCornerGeo {
  QPointF C, In, Out;
  bool Rounded = false;
};

void CornerGeometry(const QRectF &R, qreal rx, qreal ry, TDocCorners ACorners, TCornerGeo (&G)[4]) {
  const qreal L = R.left(), T = R.top(), Rt = R.right(), B = R.bottom();
  static constexpr TDocCorner kOrder[4] = {TDocCorner::TopLeft, TDocCorner::TopRight, TDocCorner::BottomRight,
                                           TDocCorner::BottomLeft};
  G[0] = {{L, T}, {L, T + ry}, {L + rx, T}};
  G[1] = {{Rt, T}, {Rt - rx, T}, {Rt, T + ry}};
  G[2] = {{Rt, B}, {Rt, B - ry}, {Rt - rx, B}};
  G[3] = {{L, B}, {L + rx, B}, {L, B - ry}};
  for (int i = 0; i < 4; ++i) {
    G[i].Rounded = rx > 0 && ry > 0 && ACorners.Contains(kOrder[i]);
    if (!G[i].Rounded) G[i].In = G[i].Out = G[i].C;
  }
}

// Continues APath (at the corner's In point) round corner i to its Out point.
void AppendCorner(QPainterPath &APath, const TCornerGeo &G, int i, qreal rx, qreal ry, TDocCornerType AType) {
  if (!G.Rounded) {
    APath.lineTo(G.C);
    return;
  }
  switch (AType) {
  case TDocCornerType::Round: {
    static constexpr qreal kStart[4] = {180, 90, 0, 270};
    const QPointF e = G.In + G.Out - G.C; // centre of the convex arc
    APath.arcTo(QRectF(e.x() - rx, e.y() - ry, 2 * rx, 2 * ry), kStart[i], -90);
    break;
  }
  case TDocCornerType::InnerRound: {
    static constexpr qreal kStart[4] = {270, 180, 90, 0};
    APath.arcTo(QRectF(G.C.x() - rx, G.C.y() - ry, 2 * rx, 2 * ry), kStart[i], 90);
    break;
  }
  case TDocCornerType::Bevel: APath.lineTo(G.Out); break;
  case TDocCornerType::InnerLine:
    APath.lineTo(G.In + (G.Out - G.C) / 2);
    APath.lineTo(G.Out + (G.In - G.C) / 2);
    APath.lineTo(G.Out);
    break;
  }
}

void LimitRadii(const QRectF &ARect, float AXRadius, float AYRadius, qreal &rx, qreal &ry) {
  rx = std::isnan(AXRadius) ? 0 : std::clamp(qreal(AXRadius), 0.0, std::max(0.0, ARect.width() / 2));
  ry = std::isnan(AYRadius) ? 0 : std::clamp(qreal(AYRadius), 0.0, std::max(0.0, ARect.height() / 2));
}

} // namespace

QPainterPath TRectangleEx::RoundRectPath(const QRectF &ARect, float AXRadius, float AYRadius, TDocCorners ACorners,
                                         TDocCornerType ACornerType) {
  qreal rx, ry;
  LimitRadii(ARect, AXRadius, AYRadius, rx, ry);
  TCornerGeo g[4];
  CornerGeometry(ARect, rx, ry, ACorners, g);
  QPainterPath path;
  path.moveTo(g[0].In);
  for (int i = 0; i < 4; ++i) {
    AppendCorner(path, g[i], i, rx, ry, ACornerType);
    path.lineTo(g[(i + 1) % 4].In);
  }
  path.closeSubpath();
  return path;
}

QPainterPath TRectangleEx::SidesPath(const QRectF &ARect, float AXRadius, float AYRadius, TDocCorners ACorners,
                                     TDocCornerType ACornerType, TDocSides ASides) {
  // Side i runs from corner i to corner i + 1 (clockwise from the top-left).
  const bool side[4] = {ASides.Contains(TDocSide::Top), ASides.Contains(TDocSide::Right),
                        ASides.Contains(TDocSide::Bottom), ASides.Contains(TDocSide::Left)};
  if (side[0] && side[1] && side[2] && side[3]) return RoundRectPath(ARect, AXRadius, AYRadius, ACorners, ACornerType);
  qreal rx, ry;
  LimitRadii(ARect, AXRadius, AYRadius, rx, ry);
  TCornerGeo g[4];
  CornerGeometry(ARect, rx, ry, ACorners, g);
  QPainterPath path;
  // Each run of neighbouring chosen sides is one open subpath.
  for (int first = 0; first < 4; ++first) {
    if (!side[first] || side[(first + 3) % 4]) continue;
    path.moveTo(g[first].Out);
    for (int i = first; side[i % 4]; ++i) {
      const int next = (i + 1) % 4;
      path.lineTo(g[next].In);
      if (side[next]) AppendCorner(path, g[next], next, rx, ry, ACornerType);
    }
  }
  return path;
}

void TRectangleEx::PaintShape(QPainter &APainter, float AFillOpacity, float AStrokeOpacity) {
  const QRectF r = ShapeRect();
  if (TnBrushTools::Paints(Fill)) {
    APainter.setOpacity(AFillOpacity);
    APainter.fillPath(RoundRectPath(r, XRadius, YRadius, Corners, CornerType), TnBrushTools::MakeBrush(Fill));
  }
  const QPen pen = TnBrushTools::MakePen(Stroke);
  if (pen.style() != Qt::NoPen && !Sides.IsEmpty()) {
    APainter.setOpacity(AStrokeOpacity);
    APainter.strokePath(SidesPath(r, XRadius, YRadius, Corners, CornerType, Sides), pen);
  }
}

void TRectangleEx::Paint(QPainter &APainter, float AOpacity) { PaintShape(APainter, AOpacity, AOpacity); }

void TEllipseEx::Paint(QPainter &APainter, float AOpacity) {
  const QRectF r = ShapeRect();
  QPainterPath path;
  path.addEllipse(r);
  if (TnBrushTools::Paints(Fill)) {
    APainter.setOpacity(AOpacity);
    APainter.fillPath(path, TnBrushTools::MakeBrush(Fill));
  }
  const QPen pen = TnBrushTools::MakePen(Stroke);
  if (pen.style() != Qt::NoPen) {
    APainter.setOpacity(AOpacity);
    APainter.strokePath(path, pen);
  }
}

bool TEllipseEx::PointInObject(const QPointF &ALocalPoint) const {
  if (!(Width() > 0) || !(Height() > 0)) return false;
  const double x = (ALocalPoint.x() - Width() / 2.0) / (Width() / 2.0);
  const double y = (ALocalPoint.y() - Height() / 2.0) / (Height() / 2.0);
  return x * x + y * y <= 1;
}

void TPaintBoxEx::Paint(QPainter &APainter, float AOpacity) {
  if (OnPaint) OnPaint(APainter, LocalRect(), AOpacity);
}

// ---------------------------------------------------------------- TnControlViewer

void TnControlViewer::SetControl(TnControl *AControl) {
  FControl = AControl;
  const bool changed = FControlScale != 1;
  FControlScale = 1;
  if (changed && OnResize) OnResize();
  if (OnControlChanged) OnControlChanged();
  Invalidate();
}

void TnControlViewer::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0 && FInvalid) Invalidate();
}

void TnControlViewer::Invalidate() {
  FInvalid = FUpdateCount > 0;
  if (!FInvalid && OnInvalidate) OnInvalidate();
}

void TnControlViewer::SetControlScale(float AValue) {
  float s = std::max(AValue, AllowedScaleMin);
  s = std::min(s, AllowedScaleMax);
  if (std::fabs(s - FControlScale) < 0.0001f) return;
  FControlScale = s;
  if (OnResize) OnResize();
  Invalidate();
}

void TnControlViewer::PaintTo(QPainter &APainter) const {
  if (!FControl) return;
  APainter.save();
  APainter.scale(FControlScale, FControlScale);
  FControl->PaintTo(APainter, 1);
  APainter.restore();
}
