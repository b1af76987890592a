// The item controls.

#include "Obj.DocControls.h"

#include "Obj.DocPlaceholders.h"

#include "Obj.Barcode1D.h"
#include "Obj.DocViewer.h"
#include "Obj.QRCode.h"
#include "ToolClass.nStr.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// A NaN opacity paints as fully transparent. It is tested first because std::clamp would pass a
// NaN through unchanged. Other values are held to 0..1, so 1.4 paints as 1 and -0.2 as 0.
float ItemOpacity(const TDocItem &AItem) {
  return std::isnan(AItem.Opacity) ? 0.0f : std::clamp(AItem.Opacity, 0.0f, 1.0f);
}

} // namespace

// Yields null for controls that paint no item, such as the frame or the grid, so every caller
// checks the result before use.
TDocItemLink *DocItemLinkOf(TnObject *AObject) { return dynamic_cast<TDocItemLink *>(AObject); }

// The page's item is looked up through the tree on each call. A control with no tree gets null,
// and callers then fall back to a DPI of 0 or an empty page size.
const TDocItem *TDocItemLink::PageItem() const { return DocTree ? TDocTree::GetDocItems(DocTree->Page()) : nullptr; }

void PrepareDocControlForPaint(TnControl &AControl, const TDocItem &AItem) {
  TEffectSettings effects;
  AControl.CollectEffects(effects);
  // The effects are gathered from the control's children, and the item's opacity is mapped through
  // them. The control's opacity is written only when the mapped value differs from what it already
  // holds.
  const float value = effects.ControlOpacity(ItemOpacity(AItem));
  if (AControl.Opacity() != value) AControl.SetOpacity(value);
}

// ---------------------------------------------------------------- shapes

TDocPage::TDocPage() { Stroke.Kind = TDocBrushKind::None; }

void TDocRectangle::PrepareForPaint(float) {
  if (DocItem) PrepareDocControlForPaint(*this, *DocItem);
}

// Reports the item's own opacity rather than the control's stored one, which
// PrepareDocControlForPaint may have mapped through the effects. A control without an item reports
// what it holds.
float TDocRectangle::ShownOpacity() const { return DocItem ? ItemOpacity(*DocItem) : Opacity(); }

void TDocEllipse::PrepareForPaint(float) {
  if (DocItem) PrepareDocControlForPaint(*this, *DocItem);
}

float TDocEllipse::ShownOpacity() const { return DocItem ? ItemOpacity(*DocItem) : Opacity(); }

// ---------------------------------------------------------------- text

QString TDocText::PaintedText() const {
  if (!DocItem) return {};
  // Placeholders are replaced before the case change, so replaced values are cased too. With
  // Upper, a placeholder that yields "smith" paints as "SMITH".
  QString text = DocItem->Text;
  if (DocViewer && DocViewer->ReplacePlaceholders() && DocTree)
    text = TDocPlaceholders::ReplaceInMarkup(DocTree->PlaceHolderList, text);
  switch (DocItem->TextSettings.CaseChange) {
  case TDocTextCaseChange::Upper: return QLocale::system().toUpper(text);
  case TDocTextCaseChange::Lower: return QLocale::system().toLower(text);
  case TDocTextCaseChange::Proper: return TnStr::ProperCase(text);
  default: return text;
  }
}

TnTextCanvas TDocText::TextCanvas() const {
  TnTextCanvas canvas;
  if (!DocItem) return canvas;
  const TDocItem *page = PageItem();
  const float dpi = page ? page->DPI : 0;
  DocItem->TextSettings.AssignToFont(canvas.Font, dpi);
  // With no page DPI (0), the stored size is used as is. Otherwise it is scaled against 96: size
  // 12 at 300 DPI becomes 12 * 300 / 96 = 37.5.
  canvas.FontSize = dpi == 0 ? DocItem->TextSettings.Size : DocItem->TextSettings.Size * dpi / 96;
  canvas.Fill = DocItem->Fill;
  canvas.Stroke = DocItem->Stroke;
  return canvas;
}

void TDocText::Paint(QPainter &APainter, float AOpacity) {
  TnTextFiller *filler = DocViewer ? DocViewer->TextFiller() : nullptr;
  if (!filler || !DocItem) return;
  const TDocTextSettings &ts = DocItem->TextSettings;
  // The filler's changes to the painter are undone by save and restore, so they do not carry into
  // the painting of later controls. The text lays out in item coordinates from the origin.
  APainter.save();
  filler->FillHtmlText(APainter, TextCanvas(), QRectF(0, 0, DocItem->SizeX, DocItem->SizeY), PaintedText(), ts.WordWrap,
                       AOpacity, ts.HorzAlign, ts.VertAlign);
  APainter.restore();
}

bool TDocText::TextFits() {
  TnTextFiller *filler = DocViewer ? DocViewer->TextFiller() : nullptr;
  if (!filler || !DocItem) return true;
  // The filler runs again only when the key changes, that is, the text, text settings, DPI,
  // brushes or size. The page check below runs on every call.
  QString key = PictureKey();
  if (key != FFitKey) {
    const TDocTextSettings &ts = DocItem->TextSettings;
    // Cleared before the filler runs, so a filler that reports no place leaves it empty, and
    // ShownOnPage then treats the text as shown.
    FShown = QRectF();
    FFits = filler->TextFits(TextCanvas(), QRectF(0, 0, DocItem->SizeX, DocItem->SizeY), PaintedText(), ts.WordWrap,
                             ts.HorzAlign, ts.VertAlign, &FShown);
    FFitKey = std::move(key);
  }
  return FFits && ShownOnPage();
}

// The place is not part of the key: moving the item or its group, or a
// smaller page, changes it.
bool TDocText::ShownOnPage() const {
  const TnControl *page = DocViewer ? DocViewer->Page() : nullptr;
  if (FShown.isEmpty() || !page) return true;
  bool invertible = false;
  // Item coordinates are mapped into the page's own coordinates: the control's absolute transform,
  // followed by the inverse of the page's. If the page cannot be inverted (for example, it is
  // scaled to zero), the text counts as shown.
  const QTransform toPage = AbsoluteTransform() * page->AbsoluteTransform().inverted(&invertible);
  if (!invertible) return true;
  // Half a pixel of antialiasing may fall off the edge unseen.
  return page->LocalRect().adjusted(-0.5, -0.5, 0.5, 0.5).contains(toPage.mapRect(FShown));
}

QString TDocText::PictureKey() const {
  if (!DocItem) return {};
  const TDocItem *page = PageItem();
  // Fields are joined with the 0x1F separator, so two neighbouring fields cannot run together into
  // the same key. Numbers keep 9 significant digits, so a small change in size or DPI still
  // changes the key.
  return QStringList{PaintedText(),
                     DocItem->TextSettings.AsStr(),
                     QString::number(page ? page->DPI : 0, 'g', 9),
                     DocItem->Fill.AsStr(),
                     DocItem->Stroke.AsStr(),
                     QString::number(DocItem->SizeX, 'g', 9),
                     QString::number(DocItem->SizeY, 'g', 9)}
      .join(QChar(0x1F));
}

void TDocText::PrepareForPaint(float) {
  if (DocItem) PrepareDocControlForPaint(*this, *DocItem);
}

float TDocText::ShownOpacity() const { return DocItem ? ItemOpacity(*DocItem) : Opacity(); }

// ---------------------------------------------------------------- codes

QString TDocCode::CodeText() const {
  if (!DocItem) return {};
  if (DocViewer && DocViewer->ReplacePlaceholders() && DocTree) return DocTree->ReplacePlaceHolders(DocItem->Text);
  return DocItem->Text;
}

namespace {

// Light modules either side of a code, as the symbologies ask for.
constexpr int kQuietModulesQR = 4;
constexpr int kQuietModules128 = 10;

// A malformed stored colour (a hand-edited file) means no background.
TAlphaColor CodeBackColor(const TDocItem &AItem) {
  // A colour of 0 has alpha 0, so Paint fills no background and the code painters get a
  // transparent back colour.
  try {
    return AItem.MiscSettings.GetValueColor(TDocEffectKey::CodeBackColor);
  } catch (const std::exception &) {
    return 0;
  }
}

} // namespace

// The AOpacity passed in is ignored on purpose, as the setting of opacity 1 below shows.
void TDocCode::Paint(QPainter &APainter, float /*AOpacity*/) {
  if (!DocItem) return;
  // Codes are painted opaque: a faded code would not scan. Only the fill's
  // colour counts, whatever its kind or gradient.
  const QRectF r(0, 0, DocItem->SizeX, DocItem->SizeY);
  const TAlphaColor back = CodeBackColor(*DocItem);
  const bool quiet = DocItem->MiscSettings.GetValueBool(TDocEffectKey::CodeQuietZone);
  APainter.save();
  APainter.setOpacity(1);
  if (qAlpha(back) != 0) APainter.fillRect(r, QColor::fromRgba(back));
  if (DocItem->CodeKind == TDocCodeKind::Barcode128) {
    TBarcode1D code;
    code.Code = CodeText();
    code.Width = float(r.width());
    code.Height = float(r.height());
    code.BackColor = back;
    code.BarColor = DocItem->Fill.Color;
    if (quiet) {
      // The bars shrink so the margins fit beside them at the same module size.
      code.Encode();
      // The code is encoded once at the full size to learn its extent. Ten modules are then added
      // each side, and 3 in height. For example, with CurrentX 100, CurrentY 50 and a 240 by 60
      // rect: wide = 120, high = 53, scale = min(2, 1.13) = 1.13, the bars take 113.2, and the
      // painter shifts right by (240 - 113.2) / 2 = 63.4 to centre them.
      const double wide = code.CurrentX() + 2 * kQuietModules128, high = code.CurrentY() + 3;
      // An empty encode or a zero extent gives scale 0, and so bars of zero width.
      const double scale = wide > 0 && high > 0 ? std::min(r.width() / wide, r.height() / high) : 0;
      code.Width = float(scale * code.CurrentX());
      APainter.translate((r.width() - double(code.Width)) / 2, 0);
    }
    code.Paint(APainter);
  } else {
    TQRCode code;
    code.Code = CodeText();
    code.BackColor = back;
    code.BarColor = DocItem->Fill.Color;
    QRectF square = r;
    // If Encode fails, the code is painted into the whole rect without a quiet zone. Otherwise, a
    // 21-module code in a 100-wide square gets inner = 100 * 21 / 29 = 72.4, centred in r.
    if (quiet && code.Encode()) {
      const double side = std::min(r.width(), r.height());
      const double inner = side * code.Size() / (code.Size() + 2 * kQuietModulesQR);
      square = QRectF(0, 0, inner, inner);
      square.moveCenter(r.center());
    }
    code.Paint(APainter, square);
  }
  APainter.restore();
}

QString TDocCode::PictureKey() const {
  if (!DocItem) return {};
  // The back colour and quiet zone enter as their stored strings, so a malformed colour still
  // yields a key that changes when it is edited.
  return QStringList{CodeText(),
                     QString::number(int(DocItem->CodeKind)),
                     QString::number(DocItem->Fill.Color),
                     DocItem->MiscSettings.GetValueStr(TDocEffectKey::CodeBackColor),
                     DocItem->MiscSettings.GetValueStr(TDocEffectKey::CodeQuietZone),
                     QString::number(DocItem->SizeX, 'g', 9),
                     QString::number(DocItem->SizeY, 'g', 9)}
      .join(QChar(0x1F));
}

void TDocCode::PrepareForPaint(float) {
  if (DocItem) PrepareDocControlForPaint(*this, *DocItem);
}

float TDocCode::ShownOpacity() const { return DocItem ? ItemOpacity(*DocItem) : Opacity(); }

// ---------------------------------------------------------------- images

QSizeF TDocImage::ShownOnPage(const TDocItem &AItem, const TDocItem *APage) {
  // The negated tests also reject NaN sizes, not just zero and negative ones.
  if (!APage || !(APage->SizeX > 0) || !(APage->SizeY > 0)) return {};
  double w = APage->SizeX, h = APage->SizeY;
  // A turned item may lie across the page in either direction.
  if (std::fmod(double(AItem.RotationAngle), 180.0) != 0) w = h = std::max(w, h);
  // Taken as absolute values, so a negative (mirrored) size still bounds the decode.
  return {std::min(std::fabs(double(AItem.SizeX)), w), std::min(std::fabs(double(AItem.SizeY)), h)};
}

void TDocImage::UpdateFileName(TDocViewer &AViewer, TDocItem &AItem) {
  ShownSize = ShownOnPage(AItem, PageItem());
  const QString resolved =
      AViewer.ReplacePlaceholders() && DocTree ? DocTree->ReplacePlaceHolders(AItem.Filename) : AItem.Filename;
  // The name is fixed when no placeholder changed it. Only fixed pictures are read into the item's
  // kept bytes.
  const bool fixed = resolved == AItem.Filename;

  // A fixed picture kept inside the document needs no file.
  if (fixed && resolved == AItem.ImageStreamFilename) {
    // The kept bytes are decoded again only when the control has no picture or holds another name.
    // If they fail to decode, a missing picture is counted, but only when there were bytes to
    // decode.
    if (!HasBitmap() || FileName != resolved) {
      DecodeScale = AViewer.ControlViewer().ControlScale();
      FileName = resolved;
      FUndecodable = false;
      if (!LoadFromBytes(AItem.ImageStream) && !AItem.ImageStream.isEmpty()) ++AViewer.MissingImageCount;
    }
    return;
  }

  const QFileInfo info(resolved);
  const bool exists = !resolved.isEmpty() && info.exists() && !info.isDir();
  // Counted on every update, so the caller learns it for each output image.
  if (!exists || (FileName == resolved && FUndecodable)) ++AViewer.MissingImageCount;
  // The same resolved name keeps the picture already held. A missing file was counted above but is
  // not retried.
  if (FileName == resolved) return;

  FileName = resolved;
  FUndecodable = false;
  // The designer shows a page fitted, often at a third of its pixels.
  DecodeScale = AViewer.ControlViewer().ControlScale();
  // The old kept bytes go before the new file is read, so a failed read leaves the item with no
  // bytes belonging to another file.
  AItem.ImageStream.clear();
  AItem.ImageStreamFilename.clear();
  ClearBitmap();
  if (!exists) return;
  bool decoded = false;
  // A fixed file is read whole, so its bytes can be kept in the item. A name made by placeholders
  // is loaded from the file each time and never kept.
  if (fixed) {
    QFile file(resolved);
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = file.readAll();
      decoded = LoadFromBytes(bytes);
      // Bytes that are no picture are not worth keeping in the template.
      if (decoded) {
        AItem.ImageStream = bytes;
        AItem.ImageStreamFilename = resolved;
      }
    }
  } else {
    decoded = LoadFromFile(resolved);
  }
  if (!decoded) {
    FUndecodable = true;
    ++AViewer.MissingImageCount;
  }
}

void TDocImage::Paint(QPainter &APainter, float AOpacity) {
  // The resolved file name is handed to the image control as its label before each paint.
  LabelText = FileName;
  TnCustomImage::Paint(APainter, AOpacity);
}

QString TDocImage::PictureKey() const {
  const QString base = TnCustomImage::PictureKey();
  // An empty base key stays empty. Otherwise the resolved file name goes first, so a change of
  // file changes the key.
  return base.isEmpty() ? base : FileName + QChar(0x1F) + base;
}

void TDocImage::PrepareForPaint(float AAbsoluteScale) {
  if (DocItem) {
    PrepareDocControlForPaint(*this, *DocItem);
    ShownSize = ShownOnPage(*DocItem, PageItem()); // the item may have grown since it was decoded
  }
  // ShownSize is refreshed before the base image control prepares its picture.
  TnCustomImage::PrepareForPaint(AAbsoluteScale);
}

float TDocImage::ShownOpacity() const { return DocItem ? ItemOpacity(*DocItem) : Opacity(); }
