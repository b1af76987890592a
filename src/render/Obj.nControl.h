#pragma once
// The renderer's own control tree: plain objects with bounds relative to
// their parent, rotation about their centre, opacity, visibility, hit-testing
// and children in stacking order, painting on a QPainter. No widgets: the
// same tree paints the designer's page view and every output snapshot, in any
// thread that owns it.

#include "Obj.DocItem.h"
#include "Obj.nGeometry.h"
#include "ToolClass.nBmpEffects.h"

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TnControl;

// Anything that can sit in a control's child list: controls and effects.
class TnObject {
public:
  TnObject() = default;
  TnObject(const TnObject &) = delete;
  TnObject &operator=(const TnObject &) = delete;
  virtual ~TnObject();

  TnControl *Parent() const { return FParent; }
  virtual TnControl *AsControl() { return nullptr; }

  // Moves this object to the end (front) or start (back) of its parent's
  // child list; nothing without a parent.
  void BringToFront();
  void SendToBack();

private:
  friend class TnControl;
  TnControl *FParent = nullptr;
};

// ---------------------------------------------------------------- effects

enum class TnEffectKind { DropShadow, Monochrome, Contrast, Reflection, Bevel, GaussianBlur };

// One image effect attached to a control. Only the fields of its kind are
// used; they are copied into the effect chain when the control paints.
class TnEffect : public TnObject {
public:
  explicit TnEffect(TnEffectKind AKind) : Kind(AKind) {}

  const TnEffectKind Kind;
  bool Enabled = true;
  // Parameters, named as in TEffectSettings.
  float ShadowDirection = 45, ShadowDistance = 6, ShadowOpacity = 1, ShadowSoftness = 0.6f;
  TAlphaColor ShadowColor = 0xFF000000u;
  float ContrastContrast = 1, ContrastBrightness = 0;
  float ReflectionLength = 0.8f, ReflectionOpacity = 1;
  int ReflectionOffset = 0;
  float BevelDirection = 45;
  int BevelSize = 10;
  float GaussianBlurAmount = 1;

  // Enables this effect in ASettings with this effect's parameters.
  void AddTo(TEffectSettings &ASettings) const;
};

// ---------------------------------------------------------------- controls

class TnControl : public TnObject {
public:
  TnControl() = default;
  ~TnControl() override;

  TnControl *AsControl() override { return this; }

  // --- tree ---
  // Appends an owned child on top of the others.
  TnObject *AddChild(std::unique_ptr<TnObject> AChild);
  template <class T>
  T *AddChild(std::unique_ptr<T> AChild) {
    T *p = AChild.get();
    AddChild(std::unique_ptr<TnObject>(std::move(AChild)));
    return p;
  }
  // Appends a child that someone else owns (the viewer's frame and grid);
  // it is detached, not freed, when this control goes.
  void AttachChild(TnObject &AChild);
  // Frees an owned child (with its subtree) or detaches a borrowed one.
  void FreeChild(TnObject *AChild);
  // Detaches a borrowed child; owned children stay.
  void RemoveChild(TnObject *AChild);
  int ChildCount() const { return int(FChildren.size()); }
  TnObject *Child(int AIndex) const { return FChildren[size_t(AIndex)].Object; }
  int IndexOfChild(const TnObject *AChild) const;
  int ControlCount() const;
  // The first child of the given effect kind, or none.
  TnEffect *FindEffect(TnEffectKind AKind) const;
  // Enables in AEffects every enabled effect among the children; false
  // when there is none.
  bool CollectEffects(TEffectSettings &AEffects) const;

  // --- geometry, relative to the parent ---
  TRectF BoundsRect() const { return {FPosX, FPosY, FPosX + FWidth, FPosY + FHeight}; }
  void SetBoundsRect(const TRectF &ARect);
  // The same by position and size, so a move keeps the size to the bit.
  void SetBounds(float AX, float AY, float AWidth, float AHeight);
  float PosX() const { return FPosX; }
  float PosY() const { return FPosY; }
  float Width() const { return FWidth; }
  float Height() const { return FHeight; }
  void SetSize(float AWidth, float AHeight);
  QRectF LocalRect() const { return QRectF(0, 0, FWidth, FHeight); }
  // Degrees about the centre of the bounds; positive turns clockwise (y down).
  float RotationAngle() const { return FRotationAngle; }
  void SetRotationAngle(float AValue);
  // Maps local coordinates into the parent's.
  QTransform LocalTransform() const;
  // Maps local coordinates into the top-level control's.
  QTransform AbsoluteTransform() const;

  // --- appearance ---
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  bool HitTest() const { return FHitTest; }
  void SetHitTest(bool AValue) { FHitTest = AValue; }
  float Opacity() const { return FOpacity; }
  void SetOpacity(float AValue) { FOpacity = AValue; }
  // Opacity times the parent's absolute opacity (1 above the top).
  float AbsoluteOpacity() const;
  // Fills the parent's local rectangle whenever it paints.
  bool AlignToParent = false;

  // --- hit-testing ---
  // The topmost visible, hit-testable control of this subtree (this one
  // included) at APoint, given in this control's parent's coordinates.
  TnControl *ControlAt(const QPointF &APoint);
  virtual bool PointInObject(const QPointF &ALocalPoint) const;

  // --- mouse ---
  // A view routes the pointer to the control under it (or to the one that
  // captures the mouse) in that control's local coordinates. The base
  // control only raises the hooks the document viewer assigns.
  using TMouseHook = std::function<void(TnControl *, Qt::MouseButton, Qt::KeyboardModifiers, float, float)>;
  TMouseHook OnMouseDown;
  TMouseHook OnMouseUp;
  std::function<void(TnControl *)> OnClick;
  virtual void MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX, float AY);
  virtual void MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX, float AY);
  virtual void MouseMove(Qt::MouseButtons AHeld, Qt::KeyboardModifiers AShift, float AX, float AY);
  virtual void MouseLeave();
  void Click();
  // True while a button pressed on this control is held: the view keeps
  // sending it the pointer wherever the pointer goes.
  virtual bool CapturesMouse() const { return false; }
  // The pointer shape the view shows over (or while captured by) this control.
  Qt::CursorShape Cursor() const { return FCursor; }
  void SetCursor(Qt::CursorShape AValue) { FCursor = AValue; }

  // --- repainting ---
  // Asked for the region, in the parent's coordinates, that has to be
  // painted again: after a change of bounds (old and new region together),
  // of visibility, or of anything the control paints.
  std::function<void(const QRectF &AParentRect)> OnRepaint;
  // The bounds in the parent's coordinates grown by RepaintMargin.
  QRectF RepaintRect() const;
  void Repaint();

  // --- painting ---
  // Keeps painted pictures (the last effect result; text, codes and photos
  // scaled to the device) and reuses them while what they show is
  // unchanged. For a view that repaints while items move: painting on a
  // widget or pixmap, pictures sit on whole device pixels, so moving an item
  // by any amount reuses them; painting into an image (output, saved
  // images) stays exact and reuses only effect results made from the same
  // pixels. Output leaves it off, since every image differs.
  bool CachePictures = false;
  // What all kept pictures of the process may take together (256 MB by
  // default); beyond it controls are painted every time.
  static qint64 KeptPictureBudget;
  static qint64 KeptPictureBytes();
  // How often the effects ran on this control's picture.
  int EffectRuns() const { return FEffectRuns; }

  // Paints this control and its subtree. The painter is in the parent's
  // coordinates; AParentOpacity is the opacity the parent paints with.
  void PaintTo(QPainter &APainter, float AParentOpacity = 1);

protected:
  // Paints the control itself in local coordinates (0, 0, Width, Height).
  virtual void Paint(QPainter &APainter, float AOpacity);
  // How far the control paints beyond its bounds, in local units.
  virtual float RepaintMargin() const { return 0; }
  // Calls OnRepaint with ARect unless nothing listens.
  void RequestRepaint(const QRectF &ARect) {
    if (OnRepaint) OnRepaint(ARect);
  }
  // Called before anything paints, with the device pixels per local unit.
  virtual void PrepareForPaint(float /*AAbsoluteScale*/) {}
  // Everything the control's own picture depends on besides its size, the
  // device and the opacity, as text. A control without children that gives
  // one is painted once and its picture kept while CachePictures is on;
  // empty (the default): painted every time.
  virtual QString PictureKey() const { return {}; }
  // The opacity the control appears with, before the parent's.
  virtual float ShownOpacity() const { return FOpacity; }
  // Whether the parent's opacity multiplies this control's.
  virtual bool InheritsOpacity() const { return true; }

private:
  struct TChild {
    TnObject *Object = nullptr;
    std::unique_ptr<TnObject> Owner; // empty for borrowed children
  };
  friend class TnObject;
  void ForgetChild(TnObject *AChild);
  void MoveChild(TnObject *AChild, bool AToFront);
  void PaintSelfAndChildren(QPainter &APainter, float AOpacity);
  void PaintWithEffects(QPainter &APainter, float AOpacity, const TEffectSettings &AEffects);
  struct TEffectPlace;
  bool PlaceEffects(const QPainter &APainter, const TEffectSettings &AEffects, TEffectPlace &APlace) const;
  QImage EffectPicture(const QPainter &APainter, const TEffectPlace &APlace, const TEffectSettings &AEffects);
  QImage PaintForEffects(const QPainter &APainter, const TEffectPlace &APlace, bool AOwnOnly);
  void ApplyEffects(QImage &APicture, const TEffectPlace &APlace, const TEffectSettings &AEffects, QString AKey);
  // Paints from the kept picture, making it first where it is missing or
  // outdated; false where the control or the painter does not allow it.
  bool PaintKeptPicture(QPainter &APainter, float AOpacity);

  // Counts its bytes into the process's total while it lives.
  struct TKeptPicture {
    TKeptPicture(QImage ALayer, QString AKey, const QTransform &ALinear, QSizeF ASize, float AOpacity, int AHints,
                 QPointF AOffset);
    ~TKeptPicture();
    TKeptPicture(const TKeptPicture &) = delete;
    TKeptPicture &operator=(const TKeptPicture &) = delete;
    QImage Layer;
    QString Key;
    QTransform Linear; // local -> device, without the translation
    QSizeF Size;
    float Opacity = 1;
    int Hints = 0;
    QPointF Offset; // where local (0, 0) lies inside Layer
  };
  std::unique_ptr<TKeptPicture> FKeptPicture;

  struct TEffectCache {
    QImage Source; // the subtree's picture the effects ran on (no key)
    QImage Result;
    TEffectSettings Effects;
    float Scale = 0;
    QSizeF Size;
    QString Key;          // the control's picture key, if it gives one
    bool Snapped = false; // made for a view, on whole pixels
  };
  std::unique_ptr<TEffectCache> FEffectCache;
  int FEffectRuns = 0;

  std::vector<TChild> FChildren;
  float FPosX = 0, FPosY = 0, FWidth = 0, FHeight = 0;
  float FRotationAngle = 0;
  float FOpacity = 1;
  bool FVisible = true;
  bool FHitTest = true;
  Qt::CursorShape FCursor = Qt::ArrowCursor;
};

// ---------------------------------------------------------------- brushes

class TnBrushTools {
public:
  TnBrushTools() = delete;
  // Qt brush of a document brush. Gradients span the unit square of the
  // painted object (its bounding box): linear from the start to the stop
  // point, radial from the centre (stop 1) to the inscribed ellipse's rim
  // (stop 0). None, Bitmap and Resource paint nothing.
  static QBrush MakeBrush(const TDocBrush &ABrush);
  // Pen of a stroke brush: its brush, thickness, dash, cap and mitred joins.
  // Qt::NoPen for a stroke that paints nothing.
  static QPen MakePen(const TDocStrokeBrush &AStroke);
  static bool Paints(const TDocBrush &ABrush);
};

// ---------------------------------------------------------------- shapes

// A control with a fill and a stroke; the shape lies inside the bounds
// inset by half the stroke thickness, so the outline stays within them.
class TnShape : public TnControl {
public:
  TDocBrush Fill{TDocBrushKind::Solid, 0xFFFFFFFFu};
  TDocStrokeBrush Stroke{TDocBrushKind::Solid, 0xFF000000u};

protected:
  QRectF ShapeRect() const;
};

class TRectangleEx : public TnShape {
public:
  TDocCornerType CornerType = TDocCornerType::Round;
  TDocCorners Corners{TDocCorner::TopLeft, TDocCorner::TopRight, TDocCorner::BottomLeft, TDocCorner::BottomRight};
  float XRadius = 0;
  float YRadius = 0;
  TDocSides Sides{TDocSide::Top, TDocSide::Left, TDocSide::Bottom, TDocSide::Right};

  // Outline of ARect with the corner settings; radii are limited to half
  // the width and height. Round is a quarter ellipse, Bevel a straight cut,
  // InnerRound a quarter ellipse about the corner point (concave), InnerLine
  // a concave step through the radii's midpoints.
  static QPainterPath RoundRectPath(const QRectF &ARect, float AXRadius, float AYRadius, TDocCorners ACorners,
                                    TDocCornerType ACornerType);
  // The stroked part: everything when all sides are chosen, else each chosen
  // side with the corners whose both sides are chosen.
  static QPainterPath SidesPath(const QRectF &ARect, float AXRadius, float AYRadius, TDocCorners ACorners,
                                TDocCornerType ACornerType, TDocSides ASides);

  // Paints as a shape with ARect as its local rectangle; the page and image
  // frames use it too.
  void PaintShape(QPainter &APainter, float AFillOpacity, float AStrokeOpacity);

protected:
  void Paint(QPainter &APainter, float AOpacity) override;
};

class TEllipseEx : public TnShape {
protected:
  void Paint(QPainter &APainter, float AOpacity) override;
  bool PointInObject(const QPointF &ALocalPoint) const override;
};

// A control whose painting another object supplies.
class TPaintBoxEx : public TnControl {
public:
  std::function<void(QPainter &, const QRectF &, float)> OnPaint;

protected:
  void Paint(QPainter &APainter, float AOpacity) override;
};

// ---------------------------------------------------------------- zoom host
// What the document viewer holds for the designer's page view; scrolling and
// fitting into a visible area belong to the widget that shows it. The frame
// and the grid are controls of their own (Fmx.nSelection, Fmx.nPlotGrid).

// Zoom host of one control (the page).
class TnControlViewer {
public:
  TnControl *Control() const { return FControl; }
  // Shows AControl (not owned) at scale 1. Fitting it into a visible area
  // is the interactive view's part.
  void SetControl(TnControl *AControl);
  float ControlScale() const { return FControlScale; }
  // Kept within AllowedScaleMin..AllowedScaleMax; a change below 0.0001 is
  // ignored. Raises OnResize, since the shown size changes.
  void SetControlScale(float AValue);
  float AllowedScaleMin = 0.05f;
  float AllowedScaleMax = 2;
  std::function<void()> OnResize;

  // Raised when another control is shown (or none), so that a view fits it.
  std::function<void()> OnControlChanged;

  // Suspends repainting of the view while bulk changes run.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  bool IsUpdating() const { return FUpdateCount > 0; }
  // Something shown changed: raises OnInvalidate now, or once the last
  // update ends.
  void Invalidate();
  std::function<void()> OnInvalidate;

  // Paints the control magnified by ControlScale at the painter's origin.
  void PaintTo(QPainter &APainter) const;

private:
  TnControl *FControl = nullptr;
  float FControlScale = 1;
  int FUpdateCount = 0;
  bool FInvalid = false;
};
