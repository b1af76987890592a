// Document items and the item text. The texts written here are the storage
// format of template files, undo snapshots and the clipboard, so every writer
// is exact to the character and every reader accepts what the writers produce
// and rejects required values it cannot read.

#include "Obj.DocItem.h"

#include "Obj.DocEntries.h"
#include "Obj.DocTree.h"

#include <algorithm>

using namespace DocEntries;

// ---------------------------------------------------------------- the item

TDocItem::TDocItem() : Hash(TnStr::HashShort32NewGuid()) {
  // Corner setters call OnChanged whenever it is set, so a fresh item gets a lambda that does
  // nothing until an owner replaces it; Corners.SetAsStr never calls it.
  Corners.OnChanged = [] {};
}

void TDocItem::SetDocTree(TDocTree *ADocTree) {
  FDocTree = ADocTree;
  if (!ADocTree) return;
  // A negative client count is clamped to zero before the conversion to size_t, which would
  // otherwise wrap to a huge size. The vector only grows: slots already filled keep their pointers
  // and extra slots stay.
  const auto clients = std::size_t(std::max(0, ADocTree->ClientCount()));
  if (ClientItems.size() < clients) ClientItems.resize(clients, nullptr);
}

// A request to select the page is stored as false, so the page never counts in FirstSelected,
// SelectedCount or SelectedOnly walks.
void TDocItem::SetIsSelected(bool AValue) { FIsSelected = AValue && Kind != TDocItemKind::Page; }

// BoundsRect builds {PosX, PosY, PosX + SizeX, PosY + SizeY}, and this stores that rectangle back,
// so the two round-trip. For example, {10, 20, 40, 60} gives position (10, 20) and size 30 x 40.
void TDocItem::SetBoundsRect(const TRectF &ARect) {
  PosX = ARect.Left;
  PosY = ARect.Top;
  SizeX = ARect.Width();
  SizeY = ARect.Height();
}

QString TDocItem::AsStr() const {
  QString text = Text;
  // CRLF line breaks become "|" so the Text entry stays on one line; SetAsStr turns each "|" back
  // into CRLF.
  text.replace(QLatin1String("\r\n"), QLatin1String("|"));

  TnStringList list;
  // The entries are written in this order. The readers look each one up by name.
  Put(list, "ID", TDocValueText::IntToStr(ID));
  Put(list, "ParentID", TDocValueText::IntToStr(ParentID));
  Put(list, "Kind", EnumToName(Kind));
  Put(list, "DPI", TDocValueText::FloatToStr(DPI));
  Put(list, "Units", EnumToName(Units));
  Put(list, "Caption", Caption);
  Put(list, "Hash", Hash);
  Put(list, "EditLevel", TDocValueText::IntToStr(EditLevel));
  Put(list, "IsVisible", TnStr::BoolToStr(IsVisible));
  Put(list, "IsLocked", TnStr::BoolToStr(IsLocked));
  Put(list, "PosX", TDocValueText::FloatToStr(PosX));
  Put(list, "PosY", TDocValueText::FloatToStr(PosY));
  Put(list, "SizeX", TDocValueText::FloatToStr(SizeX));
  Put(list, "SizeY", TDocValueText::FloatToStr(SizeY));
  Put(list, "RotationAngle", TDocValueText::FloatToStr(RotationAngle));
  Put(list, "Opacity", TDocValueText::FloatToStr(Opacity));
  Put(list, "Fill", Fill.AsStr());
  Put(list, "Stroke", Stroke.AsStr());
  Put(list, "Corners", Corners.AsStr());
  Put(list, "Sides", EnumSetToStr(Sides));
  Put(list, "Text", text);
  Put(list, "TextSettings", TextSettings.AsStr());
  Put(list, "CodeKind", EnumToName(CodeKind));
  Put(list, "FileName", Filename);
  Put(list, "ImageStreamFilename", ImageStreamFilename);
  Put(list, "ImageSettings", ImageSettings.AsStr());
  Put(list, "MiscSettings", MiscSettings.AsStr());
  return list.CommaText();
}

void TDocItem::SetAsStr(const QString &AText) {
  TnStringList list;
  list.SetCommaText(AText);

  // ID and ParentID keep their current values when the text lacks them. Every other field below is
  // assigned whatever its getter returns.
  if (Has(list, "ID")) ID = GetInt(list, "ID");
  if (Has(list, "ParentID")) ParentID = GetInt(list, "ParentID");
  Kind = GetEnum(list, "Kind", TDocItemKind::Undefined);
  Caption = Get(list, "Caption");
  EditLevel = GetInt(list, "EditLevel");
  const QString hash = Get(list, "Hash");
  // A missing or empty hash gets a new one, so every item that has been read has a hash.
  Hash = hash.isEmpty() ? TnStr::HashShort32NewGuid() : hash;

  IsVisible = GetBool(list, "IsVisible");
  IsLocked = GetBool(list, "IsLocked");
  PosX = GetFloat(list, "PosX");
  PosY = GetFloat(list, "PosY");
  SizeX = GetFloat(list, "SizeX");
  SizeY = GetFloat(list, "SizeY");
  RotationAngle = GetFloat(list, "RotationAngle");
  Opacity = GetFloat(list, "Opacity");

  ReadSubText(list, "Fill", [this](const QString &AValue) { Fill.SetAsStr(AValue); });
  ReadSubText(list, "Stroke", [this](const QString &AValue) { Stroke.SetAsStr(AValue); });
  ReadSubText(list, "Corners", [this](const QString &AValue) { Corners.SetAsStr(AValue); });
  Sides = GetSet<TDocSide>(list, "Sides");

  // This undoes the "|" replacement made in AsStr.
  Text = Get(list, "Text").replace(u'|', QLatin1String("\r\n"));
  ReadSubText(list, "TextSettings", [this](const QString &AValue) { TextSettings.SetAsStr(AValue); });
  CodeKind = GetEnum(list, "CodeKind", TDocCodeKind::QRCode);
  Filename = Get(list, "FileName");
  ImageStreamFilename = Get(list, "ImageStreamFilename");

  // ImageSettings is only read when the entry exists, so without it the current image settings
  // stay. MiscSettings, by contrast, is always replaced by whatever Get returns for its entry.
  if (Has(list, "ImageSettings"))
    ReadSubText(list, "ImageSettings", [this](const QString &AValue) { ImageSettings.SetAsStr(AValue); });
  MiscSettings.SetAsStr(Get(list, "MiscSettings"));

  // Resolution and display unit belong to the page; other items carry them
  // only as written.
  if (Kind == TDocItemKind::Page) {
    // For items that are not the page, DPI and Units keep the values they had before the read.
    DPI = GetFloat(list, "DPI");
    Units = GetEnum(list, "Units", TnUnits::Pixel);
  }
}
