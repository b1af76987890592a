#pragma once
// The mark-up interpreter of text items: lays a small HTML-like text out line
// by line and hands every styled run to a callback (the outline filler)
// instead of drawing it. Backgrounds, rules, pictures and error marks go
// straight onto the canvas's painter at their layout positions.

#include "Obj.DocItem.h"

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QPen>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

// What the interpreter paints with. It changes Font and Fill for every run
// before the run is handed on; Stroke is the caller's and stays as it is.
struct THtmlCanvas {
  QPainter *Painter = nullptr; // none: runs go to the callback only, nothing is drawn directly
  QFont Font;
  QBrush Fill{QColor::fromRgba(0xFF000000u)};
  QPen Stroke{Qt::NoPen};
};

struct THtmlTextFlags {
  bool RightToLeft = false;
};

using THtmlFillTextProc =
    std::function<void(THtmlCanvas &ACanvas, const QRectF &ARect, const QString &AText, bool AWordWrap, float AOpacity,
                       THtmlTextFlags AFlags, TDocTextAlign AHorzAlign, TDocTextAlign AVertAlign)>;

class THtmlBase {
public:
  THtmlBase();

  // Gets every run in reading order; without it runs are drawn with the
  // painter's own text drawing.
  THtmlFillTextProc OnFillText;

  // Lays AText out in ARectF and emits its runs. ARectF's bottom is set to
  // the bottom of the last line. False when text was left over below the
  // rectangle's bottom.
  bool HtmlOutEx(THtmlCanvas &ACanvas, QRectF &ARectF, const QString &AText, float ALineGap, QRgb ALinkColor,
                 bool AWordWrap, TDocTextAlign AHorzRectAlign, TDocTextAlign AVertRectAlign);

  // The text after entity decoding, "<#" marker removal and line end
  // conversion, ready for reading tags.
  static QString Preprocess(const QString &AText);
  // What a reader of AText sees, without mark-up: tags dropped (line breaks,
  // paragraph ends, list items and rules become line ends), entities decoded,
  // runs of blanks folded. For assistive technology and tests.
  static QString PlainText(const QString &AText);
  // "#RRGGBB" or a colour name; anything else gives opaque black.
  QRgb ColorOf(const QString &AValue) const;

  static constexpr QRgb kShadowColor = 0xFFA9A9A9u;
  static constexpr QRgb kErrorColor = 0xFFFF0000u;
  static constexpr QRgb kHighlightText = 0xFFFFFFFFu;
  static constexpr QRgb kHighlightBack = 0xFF316AC5u;
  static constexpr float kListIndent = 12;

private:
  // Lower-case colour names to colours; shared and never changed.
  const QHash<QString, QRgb> &FColorLookup;
};
