#pragma once
// One item of a template document and the one-line text form ("item text")
// that it writes and reads. The item text is the storage format of template
// files, undo snapshots, the clipboard and the per-job template changes, so
// every character of it matters. Its value types and settings are in
// Obj.DocEnums.h, Obj.DocValues.h and Obj.DocSettings.h.

#include "Obj.DocSettings.h"

#include <QByteArray>
#include <QString>

#include <vector>

class TDocTree;

// ---------------------------------------------------------------- the item

class TDocItem {
public:
  TDocItem();
  TDocItem(const TDocItem &) = delete;
  TDocItem &operator=(const TDocItem &) = delete;

  TDocTree *DocTree() const { return FDocTree; }
  // Gives ClientItems one slot per client of ADocTree.
  void SetDocTree(TDocTree *ADocTree);

  bool IsSelected() const { return FIsSelected; }
  void SetIsSelected(bool AValue); // ignored on the page

  TRectF BoundsRect() const { return {PosX, PosY, PosX + SizeX, PosY + SizeY}; }
  void SetBoundsRect(const TRectF &ARect);

  qint32 ID = 0;
  qint32 ParentID = 0;
  TDocItemKind Kind = TDocItemKind::Undefined;
  QString Caption;
  QString Hash;
  float DPI = 0;
  TnUnits Units = TnUnits::Pixel;
  qint32 EditLevel = 0;
  bool IsVisible = false;
  bool IsLocked = false;
  bool IsExpanded = false; // tree panel state, not stored
  float PosX = 0, PosY = 0, SizeX = 0, SizeY = 0;
  float RotationAngle = 0;
  float Opacity = 0;
  TDocBrush Fill{TDocBrushKind::Solid, 0xFFFFFFFFu};
  TDocStrokeBrush Stroke{TDocBrushKind::Solid, 0xFFFFFFFFu};
  TDocItemCorners Corners;
  TDocSides Sides{TDocSide::Top, TDocSide::Left, TDocSide::Bottom, TDocSide::Right};
  QString Text;
  TDocTextSettings TextSettings;
  TDocCodeKind CodeKind = TDocCodeKind::QRCode;
  QString ImageStreamFilename;
  QByteArray ImageStream;
  QString Filename;
  TDocImageSettings ImageSettings;
  TDocMiscSettings MiscSettings;
  // One slot per client of the document, indexed by the client's position;
  // the clients own what the slots point to.
  std::vector<void *> ClientItems;

  // The item text. SetAsStr raises EConvertError on the malformed values that
  // are required; fields read before the error keep their new values.
  QString AsStr() const;
  void SetAsStr(const QString &AText);

private:
  TDocTree *FDocTree = nullptr;
  bool FIsSelected = false;
};
