#pragma once
// Shared by the renderer tests: a document wired to a viewer as the designer
// wires them, item helpers, pixel access and a text filler that paints each
// text's rectangle in its fill colour and records what it was given.

#include "Obj.DocClientDocViewer.h"
#include "Obj.DocControls.h"
#include "Obj.DocTree.h"
#include "Obj.DocViewer.h"
#include "ToolObj.nMessageSink.h"

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <string>
#include <memory>
#include <vector>

namespace rendertest {

// Unpremultiplied colour of a snapshot pixel.
inline QRgb Px(const QImage &AImage, int AX, int AY) {
  return qUnpremultiply(reinterpret_cast<const QRgb *>(AImage.constScanLine(AY))[AX]);
}

// Colours within ATolerance per channel (alpha included).
inline bool Near(QRgb A, QRgb B, int ATolerance = 3) {
  return std::abs(qRed(A) - qRed(B)) <= ATolerance && std::abs(qGreen(A) - qGreen(B)) <= ATolerance &&
         std::abs(qBlue(A) - qBlue(B)) <= ATolerance && std::abs(qAlpha(A) - qAlpha(B)) <= ATolerance;
}

inline std::string Hex(QRgb A) { return QStringLiteral("#%1").arg(A, 8, 16, QLatin1Char('0')).toUpper().toStdString(); }

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kBlue = 0xFF0000FFu;
constexpr QRgb kGreen = 0xFF00FF00u;
constexpr QRgb kBlack = 0xFF000000u;

struct TFillCall {
  QString Text;
  QFont Font;
  float FontSize = 0;
  float Opacity = 0;
  QRectF Rect;
};

class TRecordingFiller : public TnTextFiller {
public:
  explicit TRecordingFiller(std::vector<TFillCall> &ACalls) : FCalls(ACalls) {}
  bool FillHtmlText(QPainter &ACanvas, const TnTextCanvas &ATextCanvas, const QRectF &ARectDst, const QString &AText,
                    bool, float AOpacity, TDocTextAlign, TDocTextAlign) override {
    FCalls.push_back({AText, ATextCanvas.Font, ATextCanvas.FontSize, AOpacity, ARectDst});
    ACanvas.setOpacity(AOpacity);
    ACanvas.fillRect(ARectDst, QColor::fromRgba(ATextCanvas.Fill.Color));
    return true;
  }
  bool TextFits(const TnTextCanvas &, const QRectF &, const QString &, bool, TDocTextAlign, TDocTextAlign,
                QRectF *) override {
    return true;
  }

private:
  std::vector<TFillCall> &FCalls;
};

// A document with a white page of the given size shown by a viewer.
struct TRenderDoc {
  explicit TRenderDoc(float AWidth = 200, float AHeight = 200) {
    Doc.SetMessageSink(&Messages);
    Client.DocTree = &Doc;
    Client.SetDocViewer(&Viewer);
    Viewer.DocTree = &Doc;
    Doc.DocClients.push_back(&Client);
    Doc.ClearWithNewPage();
    TDocItem &page = *Doc.Page()->Data();
    page.SizeX = AWidth;
    page.SizeY = AHeight;
    Doc.ClientsUpdateItem(Doc.Page(), nullptr);
  }
  ~TRenderDoc() { Doc.DocClients.clear(); }

  // An item of the kind with plain settings: visible, opaque, solid fill in
  // AColor, no outline, at ABounds relative to its parent (the page when none).
  PDocNode Add(TDocItemKind AKind, TRectF ABounds, TAlphaColor AColor = kBlue, PDocNode AParent = nullptr) {
    PDocNode n = Doc.InsertChildFirst(AKind, AParent ? AParent : Doc.Page());
    TDocItem &item = *n->Data();
    item.IsVisible = true;
    item.Opacity = 1;
    item.SetBoundsRect(ABounds);
    item.Fill.Kind = TDocBrushKind::Solid;
    item.Fill.Color = AColor;
    item.Stroke.Kind = TDocBrushKind::None;
    item.ImageSettings.AutoRotateMode = TDocImageAutoRotateMode::None;
    Doc.ClientsUpdateItem(n, nullptr);
    return n;
  }

  void Update(PDocNode ANode) { Doc.ClientsUpdateItem(ANode, nullptr); }
  TnControl *ControlOf(PDocNode ANode) const { return TDocClientDocViewer::ControlOf(ANode, 0); }
  QImage Shot() { return Viewer.MakeScreenShot(); }
  void UseRecordingFiller() { Viewer.SetTextFiller(std::make_unique<TRecordingFiller>(FillCalls)); }

  TnRecordingMessageSink Messages;
  TDocTree Doc;
  TDocViewer Viewer;
  TDocClientDocViewer Client;
  std::vector<TFillCall> FillCalls;
};

} // namespace rendertest
