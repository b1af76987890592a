#pragma once
// The item controls: one per document item, nested as the items are, each
// painting its item. Shapes paint with the item's brushes, texts through the
// viewer's text filler, codes through the code painters, images through the
// image control.

#include "Fmx.nImage.h"
#include "Obj.DocTree.h"
#include "Obj.nControl.h"
#include "ToolObj.nTextFiller.h"

#include <QString>

class TDocViewer;

// The back references every item control holds.
class TDocItemLink {
public:
  virtual ~TDocItemLink() = default;

  TDocTree *DocTree = nullptr;
  TDocItem *DocItem = nullptr;
  TDocViewer *DocViewer = nullptr;
  // The item's tree node.
  PDocNode TagObject = nullptr;
  // The client slot that holds this control in the item's ClientItems.
  int ClientIndex = -1;

  // Forgets the item (its document was cleared); the control then paints
  // with what it holds and never touches the item again.
  void Unlink() {
    DocItem = nullptr;
    TagObject = nullptr;
  }

  // The page of the control's document (size, DPI); none without one.
  const TDocItem *PageItem() const;
};

// The link of a control, or none for controls that paint no item.
TDocItemLink *DocItemLinkOf(TnObject *AObject);

// The opacity is taken from the item right before painting. With a
// monochrome, bevel or blur effect first in the effects' order the control
// holds the square root of the item's opacity; the picture still shows the
// item's opacity once, since the effect picture is composed with the item's
// opacity alone. The effects scale the bevel size and blur amount themselves.
void PrepareDocControlForPaint(TnControl &AControl, const TDocItem &AItem);

class TDocPage : public TRectangleEx, public TDocItemLink {
public:
  TDocPage();
};

class TDocRectangle : public TRectangleEx, public TDocItemLink {
protected:
  void PrepareForPaint(float AAbsoluteScale) override;
  float ShownOpacity() const override;
};

class TDocEllipse : public TEllipseEx, public TDocItemLink {
protected:
  void PrepareForPaint(float AAbsoluteScale) override;
  float ShownOpacity() const override;
};

class TDocText : public TPaintBoxEx, public TDocItemLink {
public:
  // The text as painted: placeholders replaced when the viewer says so,
  // then the case change.
  QString PaintedText() const;
  // The canvas state the filler gets: the item's brushes and its font with
  // the page's DPI.
  TnTextCanvas TextCanvas() const;
  // Whether the whole text shows: the filler fits it into the item's
  // rectangle, and where it lands lies on the page (a box reaching past the
  // page's edge loses the letters out there in every picture of the page).
  bool TextFits();

protected:
  void Paint(QPainter &APainter, float AOpacity) override;
  void PrepareForPaint(float AAbsoluteScale) override;
  float ShownOpacity() const override;
  QString PictureKey() const override;
  // A nested text shows its own opacity only.
  bool InheritsOpacity() const override { return false; }

private:
  bool ShownOnPage() const;

  // What the filler found for the text of this key.
  QString FFitKey;
  bool FFits = true;
  QRectF FShown; // where the text lands, in item coordinates; empty: nothing or unknown
};

class TDocCode : public TPaintBoxEx, public TDocItemLink {
public:
  QString CodeText() const;

protected:
  void Paint(QPainter &APainter, float AOpacity) override;
  void PrepareForPaint(float AAbsoluteScale) override;
  float ShownOpacity() const override;
  QString PictureKey() const override;
};

class TDocImage : public TnCustomImage, public TDocItemLink {
public:
  // The resolved file name whose picture the control holds.
  QString FileName;

  // Resolves the item's file name and loads the picture as needed: fixed
  // pictures from the bytes kept in the item, others from their file.
  // Missing and undecodable pictures are counted in the viewer.
  void UpdateFileName(TDocViewer &AViewer, TDocItem &AItem);

  // How much of AItem a page of APage's size can show, in page pixels (the
  // bound of its picture's decode); empty without a page size.
  static QSizeF ShownOnPage(const TDocItem &AItem, const TDocItem *APage);

  // The file under FileName exists but is no picture that reads.
  bool Undecodable() const { return FUndecodable; }

protected:
  void Paint(QPainter &APainter, float AOpacity) override;
  void PrepareForPaint(float AAbsoluteScale) override;
  float ShownOpacity() const override;
  QString PictureKey() const override;

private:
  // The file under FileName exists but did not decode.
  bool FUndecodable = false;
};
