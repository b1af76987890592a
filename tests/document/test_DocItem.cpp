// The item text and the sub-texts of the settings objects: exact output,
// reading order and fallbacks, and robustness against damaged text.

#include "Obj.DocItem.h"
#include "Obj.DocTree.h"
#include "Obj.nErrors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Reads the literal as UTF-8.
QString L(const char *AText) { return QString::fromUtf8(AText); }

// The page of a new document after renumbering, as built by the document.
void MakePage(TDocItem &AItem) {
  // Sets only the fields of a new document's page that differ from a fresh item. The fixed hash
  // replaces the random one every new item gets, so the written text can match kPageText exactly.
  AItem.ID = 0;
  AItem.ParentID = -1;
  AItem.Kind = TDocItemKind::Page;
  AItem.DPI = 300;
  AItem.Units = TnUnits::Inch;
  AItem.Caption = L("Page");
  AItem.Hash = L("1KX9QZ");
  AItem.IsVisible = true;
  AItem.SizeX = 2400;
  AItem.SizeY = 3000;
  AItem.Opacity = 1;
  AItem.Stroke.Kind = TDocBrushKind::None;
}

// Entries are name=value pairs joined by commas in the written order. An entry that holds a comma
// is wrapped in double quotes with inner quotes doubled, so Corners, a sub-text that is itself
// quoted, shows doubled quotes.
const char *const kPageText =
    R"(ID=0,ParentID=-1,Kind=Page,DPI=300,Units=Inch,Caption=Page,Hash=1KX9QZ,EditLevel=0,IsVisible=True,)"
    R"(IsLocked=False,PosX=0,PosY=0,SizeX=2400,SizeY=3000,RotationAngle=0,Opacity=1,)"
    R"("Fill=Kind=Solid,GradientStyle=Linear,Color1=White,Color2=White,Angle=90",)"
    R"("Stroke=Kind=None,GradientStyle=Linear,Color1=White,Color2=White,Angle=90,Thickness=1,Dash=Solid,Cap=Flat",)"
    R"("Corners=""Corners=TopLeft,TopRight,BottomLeft,BottomRight"",Kind=Round,RadiusX=0,RadiusY=0",)"
    R"("Sides=Top,Left,Bottom,Right",Text=,)"
    R"("TextSettings=Name=Arial,Size=24,Style=,HorzAlign=Center,VertAlign=Center,CaseChange=None,WordWrap=False",)"
    R"(CodeKind=QRCode,FileName=,ImageStreamFilename=,)"
    R"("ImageSettings=PaintMode=Inside,CropMode=None,AutoRotateMode=Left,AlignH=Center,AlignV=Center,Scale=1,DeltaX=0,DeltaY=0",)"
    R"(MiscSettings=)";

// An item with every written field away from its default.
void MakeBusyItem(TDocItem &AItem) {
  // The values are chosen to strain writing: 0.1 and 1/3 have no short decimal form, 0.00009 is
  // tiny, -0.0 carries only a sign, and the caption, text and file name hold commas, quotes,
  // backslashes and CR LF.
  AItem.ID = 7;
  AItem.ParentID = 3;
  AItem.Kind = TDocItemKind::Text;
  AItem.Caption = L("Name, \"first\"");
  AItem.Hash = L("ABC123");
  AItem.EditLevel = 1;
  AItem.IsVisible = true;
  AItem.IsLocked = true;
  AItem.PosX = 0.1f;
  AItem.PosY = 1.0f / 3.0f;
  AItem.SizeX = 1234.5f;
  AItem.SizeY = 0.00009f;
  AItem.RotationAngle = -0.0f;
  AItem.Opacity = 0.75f;
  AItem.Fill.Kind = TDocBrushKind::Gradient;
  AItem.Fill.Gradient.Style = TDocGradientStyle::Radial;
  AItem.Fill.Gradient.Stops[0].Color = 0xFFFF0000;
  // Color1 writes Stops[0] for a gradient and the brush colour otherwise, so both are set alike
  // for the round trip to match.
  AItem.Fill.Color = 0xFFFF0000;
  AItem.Fill.Gradient.Stops[1].Color = 0x80123456;
  // Turns 30 into the gradient's start and stop positions; these are compared after reading with a
  // tolerance.
  TnGradientAngle::AngleToStartStopPosition(30, AItem.Fill.Gradient);
  AItem.Stroke.Kind = TDocBrushKind::Resource;
  AItem.Stroke.Color = 0xFF404040;
  AItem.Stroke.Gradient.Stops[1].Color = 0xFF404040;
  AItem.Stroke.Thickness = 2.5f;
  AItem.Stroke.Dash = TDocStrokeDash::DashDotDot;
  AItem.Stroke.Cap = TDocStrokeCap::Round;
  AItem.Corners.SetCorners({TDocCorner::TopRight, TDocCorner::BottomLeft});
  AItem.Corners.SetKind(TDocCornerType::InnerLine);
  AItem.Corners.SetRadiusX(12);
  AItem.Corners.SetRadiusY(0.5f);
  AItem.Sides = {TDocSide::Left, TDocSide::Right};
  AItem.Text = L("Hello [FirstName]\r\nline two, \"quoted\"");
  AItem.TextSettings.Name = L("DejaVu Sans");
  AItem.TextSettings.Size = 10.5f;
  AItem.TextSettings.Style = {TDocFontStyle::Bold, TDocFontStyle::Italic};
  AItem.TextSettings.HorzAlign = TDocTextAlign::Trailing;
  AItem.TextSettings.VertAlign = TDocTextAlign::Leading;
  AItem.TextSettings.CaseChange = TDocTextCaseChange::Proper;
  AItem.TextSettings.WordWrap = true;
  AItem.CodeKind = TDocCodeKind::Barcode128;
  AItem.Filename = L("[PhotoFile]");
  AItem.ImageStreamFilename = L("C:\\photos\\a,b.jpg");
  AItem.ImageSettings.PaintMode = TDocImagePaintMode::Scaled;
  AItem.ImageSettings.CropMode = TDocImageCropMode::Area;
  AItem.ImageSettings.AutoRotateMode = TDocImageAutoRotateMode::None;
  AItem.ImageSettings.AlignH = TDocHorzRectAlign::Right;
  AItem.ImageSettings.AlignV = TDocVertRectAlign::Bottom;
  AItem.ImageSettings.Scale = 1.25f;
  AItem.ImageSettings.DeltaX = -3;
  AItem.ImageSettings.DeltaY = 4.5f;
  AItem.MiscSettings.SetValueBool(L("ShadowEnabled"), true);
  AItem.MiscSettings.SetValueFloat(L("ShadowDirection"), 30);
  AItem.MiscSettings.SetValueColor(L("ShadowColor"), 0x80FF0000);
}

// Parses the comma text, drops the named entry and writes it again; rewriting may requote other
// entries.
QString WithoutEntry(const QString &AText, const QString &AName) {
  TnStringList list;
  list.SetCommaText(AText);
  list.DeleteByName(AName);
  return list.CommaText();
}

// Parses the comma text, sets or replaces one value and writes the text again.
QString WithEntry(const QString &AText, const QString &AName, const QString &AValue) {
  TnStringList list;
  list.SetCommaText(AText);
  list.SetValue(AName, AValue);
  return list.CommaText();
}

// A client that ignores every notification; the item only counts clients.
class TSilentClient final : public TDocClient {
public:
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void Clear() override {}
  void InsertItem(PDocNode, int) override {}
  void DeleteItem(PDocNode, int) override {}
  void UpdateItem(PDocNode, int) override {}
  void ModifyItem(PDocNode, int, TEnumOptions, TModifyClientOperation) override {}
  void ChangeFocusedItem(PDocNode, int) override {}
  void UpdateSelection(const TRectF &, int) override {}
};

} // namespace

TEST(DocItem, NewPageTextIsExact) {
  TDocItem page;
  MakePage(page);
  // The page text is compared character for character, so any change to field order, quoting or
  // number format shows up here.
  EXPECT_EQ(page.AsStr(), L(kPageText));

  TDocItem back;
  back.SetAsStr(L(kPageText));
  EXPECT_EQ(back.AsStr(), L(kPageText));
  // DPI and Units are read back because the kind is Page.
  EXPECT_EQ(back.DPI, 300.0f);
  EXPECT_EQ(back.Units, TnUnits::Inch);
  EXPECT_EQ(back.ParentID, -1);
}

TEST(DocItem, ConstructionDefaults) {
  TDocItem a, b;
  // Each item gets its own random non-empty hash at construction.
  EXPECT_FALSE(a.Hash.isEmpty());
  EXPECT_NE(a.Hash, b.Hash);
  EXPECT_EQ(a.Fill.Kind, TDocBrushKind::Solid);
  EXPECT_EQ(a.Fill.Color, 0xFFFFFFFFu);
  EXPECT_EQ(a.Fill.Gradient.Stops[0].Color, 0xFF000000u);
  EXPECT_EQ(a.Stroke.Thickness, 1.0f);
  EXPECT_EQ(a.Corners.Corners(), (TDocCorners{TDocCorner::TopLeft, TDocCorner::TopRight, TDocCorner::BottomLeft,
                                              TDocCorner::BottomRight}));
  EXPECT_EQ(a.ImageSettings.AutoRotateMode, TDocImageAutoRotateMode::Left);
  EXPECT_TRUE(a.MiscSettings.AsStr().isEmpty());
  EXPECT_TRUE(a.ClientItems.empty());
}

TEST(DocItem, EveryWrittenFieldReadsBack) {
  TDocItem item;
  MakeBusyItem(item);
  const QString text = item.AsStr();
  TDocItem back;
  back.SetAsStr(text);
  // Writing what was read must give the identical text, not just equal fields.
  EXPECT_EQ(back.AsStr(), text);

  EXPECT_EQ(back.ID, 7);
  EXPECT_EQ(back.ParentID, 3);
  EXPECT_EQ(back.Kind, TDocItemKind::Text);
  EXPECT_EQ(back.Caption, item.Caption);
  EXPECT_EQ(back.Hash, L("ABC123"));
  EXPECT_EQ(back.EditLevel, 1);
  EXPECT_TRUE(back.IsVisible);
  EXPECT_TRUE(back.IsLocked);
  // Floats are compared exactly, so the written text must keep enough digits to restore 0.1f and
  // 1/3 bit for bit.
  EXPECT_EQ(back.PosX, 0.1f);
  EXPECT_EQ(back.PosY, 1.0f / 3.0f);
  EXPECT_EQ(back.SizeX, 1234.5f);
  EXPECT_EQ(back.SizeY, 0.00009f);
  // -0.0 equals 0.0 in a comparison, so only the sign bit shows that it survived.
  EXPECT_TRUE(std::signbit(back.RotationAngle));
  EXPECT_EQ(back.Opacity, 0.75f);
  EXPECT_EQ(back.Fill.Kind, TDocBrushKind::Gradient);
  EXPECT_EQ(back.Fill.Gradient.Style, TDocGradientStyle::Radial);
  EXPECT_EQ(back.Fill.Color, 0xFFFF0000u);
  EXPECT_EQ(back.Fill.Gradient.Stops[0].Color, 0xFFFF0000u);
  EXPECT_EQ(back.Fill.Gradient.Stops[1].Color, 0x80123456u);
  EXPECT_NEAR(back.Fill.Gradient.StartPosition.Y, item.Fill.Gradient.StartPosition.Y, 1e-6);
  EXPECT_EQ(back.Stroke.Kind, TDocBrushKind::Resource);
  EXPECT_EQ(back.Stroke.Color, 0xFF404040u);
  EXPECT_EQ(back.Stroke.Thickness, 2.5f);
  EXPECT_EQ(back.Stroke.Dash, TDocStrokeDash::DashDotDot);
  EXPECT_EQ(back.Stroke.Cap, TDocStrokeCap::Round);
  EXPECT_EQ(back.Corners.Corners(), (TDocCorners{TDocCorner::TopRight, TDocCorner::BottomLeft}));
  EXPECT_EQ(back.Corners.Kind(), TDocCornerType::InnerLine);
  EXPECT_EQ(back.Corners.RadiusX(), 12.0f);
  EXPECT_EQ(back.Corners.RadiusY(), 0.5f);
  EXPECT_EQ(back.Sides, (TDocSides{TDocSide::Left, TDocSide::Right}));
  EXPECT_EQ(back.Text, item.Text);
  EXPECT_EQ(back.TextSettings.Name, L("DejaVu Sans"));
  EXPECT_EQ(back.TextSettings.Size, 10.5f);
  EXPECT_EQ(back.TextSettings.Style, (TDocFontStyles{TDocFontStyle::Bold, TDocFontStyle::Italic}));
  EXPECT_EQ(back.TextSettings.HorzAlign, TDocTextAlign::Trailing);
  EXPECT_EQ(back.TextSettings.VertAlign, TDocTextAlign::Leading);
  EXPECT_EQ(back.TextSettings.CaseChange, TDocTextCaseChange::Proper);
  EXPECT_TRUE(back.TextSettings.WordWrap);
  EXPECT_EQ(back.CodeKind, TDocCodeKind::Barcode128);
  EXPECT_EQ(back.Filename, L("[PhotoFile]"));
  EXPECT_EQ(back.ImageStreamFilename, item.ImageStreamFilename);
  EXPECT_EQ(back.ImageSettings.PaintMode, TDocImagePaintMode::Scaled);
  EXPECT_EQ(back.ImageSettings.CropMode, TDocImageCropMode::Area);
  EXPECT_EQ(back.ImageSettings.AutoRotateMode, TDocImageAutoRotateMode::None);
  EXPECT_EQ(back.ImageSettings.AlignH, TDocHorzRectAlign::Right);
  EXPECT_EQ(back.ImageSettings.AlignV, TDocVertRectAlign::Bottom);
  EXPECT_EQ(back.ImageSettings.Scale, 1.25f);
  EXPECT_EQ(back.ImageSettings.DeltaX, -3.0f);
  EXPECT_EQ(back.ImageSettings.DeltaY, 4.5f);
  // Floats are stored with ten decimals and colours as #AARRGGBB hex.
  EXPECT_EQ(back.MiscSettings.AsStr(), L("ShadowEnabled=True,ShadowDirection=30.0000000000,ShadowColor=#80FF0000"));

  // A fresh item (random hash, all defaults) also reads back unchanged.
  TDocItem fresh, freshBack;
  freshBack.SetAsStr(fresh.AsStr());
  EXPECT_EQ(freshBack.AsStr(), fresh.AsStr());
}

TEST(DocItem, LineBreaksAndBars) {
  TDocItem item;
  item.Text = L("a\r\nb\nc\rd|e");
  TnStringList entries;
  entries.SetCommaText(item.AsStr());
  // Only CR LF pairs become bars; a lone LF, a lone CR and the existing bar stay as they are.
  EXPECT_EQ(entries.GetValue(L("Text")), L("a|b\nc\rd|e")); // only CR LF pairs become bars

  TDocItem back;
  back.SetAsStr(item.AsStr());
  // Reading turns every bar into CR LF, so the original bar in "d|e" comes back as a line break.
  EXPECT_EQ(back.Text, L("a\r\nb\nc\rd\r\ne"));
  back.SetAsStr(WithEntry(item.AsStr(), L("Text"), L("|x||")));
  // Leading, inner and doubled bars each become one line break.
  EXPECT_EQ(back.Text, L("\r\nx\r\n\r\n"));
}

TEST(DocItem, AbsentEntriesKeepOrRenew) {
  TDocItem source;
  MakeBusyItem(source);
  const QString text = source.AsStr();

  TDocItem item;
  item.ID = 41;
  item.ParentID = 40;
  item.ImageSettings.Scale = 9;
  item.ImageSettings.PaintMode = TDocImagePaintMode::Stretch;
  item.TextSettings.CaseChange = TDocTextCaseChange::Lower;
  // Missing ID, ParentID and ImageSettings entries keep the item's earlier values, and an empty
  // CaseChange keeps Lower.
  QString reduced = WithoutEntry(WithoutEntry(WithoutEntry(text, L("ID")), L("ParentID")), L("ImageSettings"));
  reduced = WithEntry(reduced, L("TextSettings"),
                      L("Name=Arial,Size=24,Style=,HorzAlign=Center,VertAlign=Center,CaseChange=,WordWrap=False"));
  item.SetAsStr(reduced);
  EXPECT_EQ(item.ID, 41);
  EXPECT_EQ(item.ParentID, 40);
  EXPECT_EQ(item.ImageSettings.Scale, 9.0f);
  EXPECT_EQ(item.ImageSettings.PaintMode, TDocImagePaintMode::Stretch);
  EXPECT_EQ(item.TextSettings.CaseChange, TDocTextCaseChange::Lower);
  EXPECT_EQ(item.Caption, source.Caption);

  // A missing hash and an empty hash both give a new random one, different from the item's
  // previous hash and from the written one.
  for (const QString &t : {WithoutEntry(text, L("Hash")), WithEntry(text, L("Hash"), QString())}) {
    TDocItem renewed;
    const QString before = renewed.Hash;
    renewed.SetAsStr(t);
    EXPECT_FALSE(renewed.Hash.isEmpty());
    EXPECT_NE(renewed.Hash, before);
    EXPECT_NE(renewed.Hash, L("ABC123"));
  }

  // Entries without required values: strings empty, colours 0, sets empty.
  TDocItem minimal;
  minimal.Caption = L("old");
  minimal.Sides = {TDocSide::Top};
  // Unlike ID, a missing Caption, Sides or FileName clears the field instead of keeping it.
  minimal.SetAsStr(WithoutEntry(WithoutEntry(WithoutEntry(text, L("Caption")), L("Sides")), L("FileName")));
  EXPECT_TRUE(minimal.Caption.isEmpty());
  EXPECT_TRUE(minimal.Sides.IsEmpty());
  EXPECT_TRUE(minimal.Filename.isEmpty());
  TDocBrush brush;
  // Without Color1 and Color2 both colours read as 0.
  brush.SetAsStr(L("Kind=Solid,Angle=0"));
  EXPECT_EQ(brush.Color, 0u);
  EXPECT_EQ(brush.Gradient.Stops[1].Color, 0u);
}

TEST(DocItem, DpiAndUnitsOnlyOnThePage) {
  TDocItem rect;
  rect.Kind = TDocItemKind::Rectangle;
  rect.DPI = 72;
  rect.Units = TnUnits::MM;
  const QString written = rect.AsStr();
  // Any kind writes DPI and Units.
  EXPECT_TRUE(written.contains(L("DPI=72,Units=MM")));

  TDocItem target;
  target.SetAsStr(written);
  // Only a page reads them back; another kind keeps 0 and Pixel even with values present.
  EXPECT_EQ(target.DPI, 0.0f);
  EXPECT_EQ(target.Units, TnUnits::Pixel);
  target.SetAsStr(WithEntry(written, L("DPI"), L("junk"))); // never read, so no error
  EXPECT_EQ(target.DPI, 0.0f);

  // On the page they are read last: a bad DPI fails after everything else.
  TDocItem page;
  MakePage(page);
  TDocItem other;
  // An empty DPI on a page raises, but only after Caption has been applied, because DPI is read
  // last.
  EXPECT_THROW(other.SetAsStr(WithEntry(WithEntry(page.AsStr(), L("DPI"), QString()), L("Caption"), L("Late"))),
               EConvertError);
  EXPECT_EQ(other.Caption, L("Late"));
  EXPECT_TRUE(other.MiscSettings.AsStr().isEmpty());
  EXPECT_EQ(other.DPI, 0.0f);
  // An unknown unit name falls back to Pixel without an error, and DPI is still read.
  other.SetAsStr(WithEntry(page.AsStr(), L("Units"), L("Furlong")));
  EXPECT_EQ(other.Units, TnUnits::Pixel);
  EXPECT_EQ(other.DPI, 300.0f);
}

TEST(DocItem, ErrorStopsReadingWithEarlierFieldsAssigned) {
  TDocItem source;
  MakeBusyItem(source);
  TDocItem item;
  try {
    // Reading stops at the first bad entry: the fields written before PosX keep their read values,
    // and the later ones keep the fresh item's values, such as PosY and Opacity at 0.
    item.SetAsStr(WithoutEntry(source.AsStr(), L("PosX")));
    FAIL() << "no error";
  } catch (const EConvertError &e) {
    EXPECT_TRUE(e.Message().contains(L("PosX")));
  }
  EXPECT_EQ(item.ID, 7);
  EXPECT_EQ(item.Kind, TDocItemKind::Text);
  EXPECT_EQ(item.Caption, source.Caption);
  EXPECT_EQ(item.Hash, L("ABC123"));
  EXPECT_EQ(item.EditLevel, 1);
  EXPECT_TRUE(item.IsVisible);
  EXPECT_TRUE(item.IsLocked);
  EXPECT_EQ(item.PosY, 0.0f);
  EXPECT_EQ(item.Opacity, 0.0f);
  EXPECT_EQ(item.Fill.Kind, TDocBrushKind::Solid);
  EXPECT_TRUE(item.Text.isEmpty());
}

// Each case replaces one value with a bad one: empty required values, an integer or float out of
// range, a comma as decimal sign, NAN and INF, an unknown colour, a set member of unknown name, or
// a sub-text that lacks required entries such as Angle or WordWrap.
TEST(DocItem, MalformedRequiredValuesRaise) {
  TDocItem source;
  MakeBusyItem(source);
  const QString text = source.AsStr();
  struct {
    const char *Name;
    const char *Value;
  } cases[] = {
      {"ID", ""},
      {"ParentID", "x"},
      {"EditLevel", ""},
      {"EditLevel", "99999999999"},
      {"IsVisible", "maybe"},
      {"IsLocked", ""},
      {"PosY", "1e400"},
      {"SizeX", "1,5"},
      {"SizeY", ""},
      {"RotationAngle", "NAN"},
      {"Opacity", "INF"},
      {"Fill", ""},
      {"Fill", "Kind=Solid,Color1=Blurple,Angle=0"},
      {"Stroke", "Kind=Solid,Angle=0"},
      {"Stroke", "Kind=Solid,Angle=,Thickness=1"},
      {"Corners", "Corners=TopLeft,Kind=Round,RadiusX=0"},
      {"Corners", R"("Corners=TopLeft,Middle",Kind=Round,RadiusX=0,RadiusY=0)"},
      {"Sides", "Top,Front"},
      {"TextSettings", ""},
      {"TextSettings", "Name=Arial,Size=24,Style=Heavy,WordWrap=False"},
      {"TextSettings", "Name=Arial,Size=24"},
      {"ImageSettings", ""},
      {"ImageSettings", "Scale=1,DeltaX=0"},
  };
  for (const auto &c : cases) {
    TDocItem item;
    EXPECT_THROW(item.SetAsStr(WithEntry(text, L(c.Name), L(c.Value))), EConvertError) << c.Name << "=" << c.Value;
  }
}

// An unknown enum name falls back to that field's default without an error, unlike an unknown set
// member, which raises. WordWrap=0 reads as false.
TEST(DocItem, UnrecognisedMemberNamesFallBack) {
  TDocItem source;
  MakeBusyItem(source);
  QString text = WithEntry(source.AsStr(), L("CodeKind"), L("DataMatrix"));
  text = WithEntry(text, L("Kind"), L("Star"));
  text = WithEntry(text, L("ImageSettings"),
                   L("PaintMode=Tiled,CropMode=Some,AutoRotateMode=Up,AlignH=Middle,AlignV=,Scale=1,DeltaX=0,DeltaY=0"));
  text = WithEntry(text, L("TextSettings"),
                   L("Name=A,Size=1,Style=,HorzAlign=Justify,VertAlign=x,CaseChange=Title,WordWrap=0"));
  text = WithEntry(text, L("Stroke"),
                   L("Kind=Hatch,GradientStyle=Conic,Color1=,Color2=,Angle=0,Thickness=1,Dash=Zigzag,Cap=Square"));
  text = WithEntry(text, L("Corners"), L("Corners=,Kind=Notch,RadiusX=0,RadiusY=0"));
  TDocItem item;
  item.SetAsStr(text);
  EXPECT_EQ(item.CodeKind, TDocCodeKind::QRCode);
  EXPECT_EQ(item.Kind, TDocItemKind::Undefined);
  EXPECT_EQ(item.ImageSettings.PaintMode, TDocImagePaintMode::Inside);
  EXPECT_EQ(item.ImageSettings.CropMode, TDocImageCropMode::None);
  EXPECT_EQ(item.ImageSettings.AutoRotateMode, TDocImageAutoRotateMode::Left);
  EXPECT_EQ(item.ImageSettings.AlignH, TDocHorzRectAlign::Center);
  EXPECT_EQ(item.ImageSettings.AlignV, TDocVertRectAlign::Center);
  EXPECT_EQ(item.TextSettings.HorzAlign, TDocTextAlign::Center);
  EXPECT_EQ(item.TextSettings.VertAlign, TDocTextAlign::Center);
  EXPECT_EQ(item.TextSettings.CaseChange, TDocTextCaseChange::None);
  EXPECT_FALSE(item.TextSettings.WordWrap);
  EXPECT_EQ(item.Stroke.Kind, TDocBrushKind::None);
  EXPECT_EQ(item.Stroke.Gradient.Style, TDocGradientStyle::Linear);
  EXPECT_EQ(item.Stroke.Dash, TDocStrokeDash::Solid);
  EXPECT_EQ(item.Stroke.Cap, TDocStrokeCap::Flat);
  EXPECT_EQ(item.Corners.Kind(), TDocCornerType::Round);
  EXPECT_TRUE(item.Corners.Corners().IsEmpty());

  // Names in any case are members, not unknowns.
  TDocImageSettings is;
  // Member names and enum names are matched without regard to case.
  is.SetAsStr(L("paintmode=STRETCH,cropmode=area,AUTOROTATEMODE=right,alignh=left,alignv=top,scale=2,deltax=1,deltay=1"));
  EXPECT_EQ(is.PaintMode, TDocImagePaintMode::Stretch);
  EXPECT_EQ(is.CropMode, TDocImageCropMode::Area);
  EXPECT_EQ(is.AutoRotateMode, TDocImageAutoRotateMode::Right);
  EXPECT_EQ(is.AlignH, TDocHorzRectAlign::Left);
  EXPECT_EQ(is.AlignV, TDocVertRectAlign::Top);
  EXPECT_EQ(is.Scale, 2.0f);
}

TEST(DocItem, BrushColourForms) {
  // A name, a name with a prefix, #hex, x-hex and the decimal form all read as the same colour,
  // and each is written back as the name Red. The empty Color2 reads as 0 and is written as
  // #00000000.
  for (const char *c : {"red", "claRed", "#FFFF0000", "xFFFF0000", "4294901760"}) {
    TDocBrush brush;
    brush.SetAsStr(L("Kind=Solid,Color1=") + L(c) + L(",Color2=,Angle=90"));
    EXPECT_EQ(brush.Color, 0xFFFF0000u) << c;
    EXPECT_EQ(brush.Gradient.Stops[0].Color, 0xFFFF0000u) << c;
    EXPECT_EQ(brush.AsStr(), L("Kind=Solid,GradientStyle=Linear,Color1=Red,Color2=#00000000,Angle=90")) << c;
  }
  // Color1 is the first stop of a gradient and the brush colour otherwise.
  TDocBrush brush(TDocBrushKind::Solid, 0xFF0000FF);
  brush.Gradient.Stops[0].Color = 0xFF00FF00;
  EXPECT_TRUE(brush.AsStr().contains(L("Color1=Blue,Color2=White")));
  brush.Kind = TDocBrushKind::Gradient;
  EXPECT_TRUE(brush.AsStr().contains(L("Color1=Lime,Color2=White")));
}

TEST(DocItem, StyleTexts) {
  const TDocFontStyles boldItalic{TDocFontStyle::Bold, TDocFontStyle::Italic};
  // Plain comma lists, bracketed sets and space-separated names in any case all read as Bold and
  // Italic. The text is always written in the quoted comma form, and absent alignments take their
  // defaults.
  for (const char *style : {"\"Style=Bold,Italic\"", "\"Style=[Bold, Italic]\"", "Style=bold italic"}) {
    TDocTextSettings ts;
    ts.SetAsStr(L("Name=Arial,Size=24,") + L(style) + L(",WordWrap=False"));
    EXPECT_EQ(ts.Style, boldItalic) << style;
    EXPECT_EQ(ts.AsStr(),
              L(R"(Name=Arial,Size=24,"Style=Bold,Italic",HorzAlign=Center,VertAlign=Center,CaseChange=None,WordWrap=False)"));
  }
  TDocTextSettings ts;
  EXPECT_THROW(ts.SetAsStr(L("Name=Arial,Size=24,Style=Heavy,WordWrap=False")), EConvertError);
}

TEST(DocItem, CornersNotifyFromSettersOnly) {
  TDocItemCorners corners;
  int changes = 0;
  corners.OnChanged = [&] { ++changes; };
  // Reading from text sets all four values without firing OnChanged; each of the four setters that
  // follow fires it once.
  corners.SetAsStr(L(R"("Corners=TopLeft,BottomRight",Kind=Bevel,RadiusX=3,RadiusY=4)"));
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(corners.Kind(), TDocCornerType::Bevel);
  EXPECT_EQ(corners.RadiusY(), 4.0f);
  corners.SetCorners({TDocCorner::TopLeft});
  corners.SetKind(TDocCornerType::InnerRound);
  corners.SetRadiusX(5);
  corners.SetRadiusY(6);
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(corners.AsStr(), L("Corners=TopLeft,Kind=InnerRound,RadiusX=5,RadiusY=6"));

  // A new item connects its own handler, so a setter call on the item's corners goes through it.
  TDocItem item; // the item's own handler does nothing, but is connected
  ASSERT_TRUE(bool(item.Corners.OnChanged));
  item.Corners.SetRadiusX(1);
  EXPECT_EQ(item.Corners.RadiusX(), 1.0f);
}

TEST(DocItem, SelectionAndBounds) {
  TDocItem item;
  item.Kind = TDocItemKind::Ellipse;
  item.SetIsSelected(true);
  EXPECT_TRUE(item.IsSelected());
  // On a Page, SetIsSelected(true) leaves the item unselected.
  item.Kind = TDocItemKind::Page;
  item.SetIsSelected(true);
  EXPECT_FALSE(item.IsSelected());

  // Left, top, right and bottom become a position and a size: 110 - 10 = 100 and 70 - 20 = 50.
  item.SetBoundsRect({10, 20, 110, 70});
  EXPECT_EQ(item.PosX, 10.0f);
  EXPECT_EQ(item.PosY, 20.0f);
  EXPECT_EQ(item.SizeX, 100.0f);
  EXPECT_EQ(item.SizeY, 50.0f);
  EXPECT_EQ(item.BoundsRect(), (TRectF{10, 20, 110, 70}));
}

TEST(DocItem, ClientSlotsFollowTheDocument) {
  TSilentClient c1, c2, c3;
  TDocTree tree;
  tree.DocClients = {&c1, &c2};
  TDocItem item;
  // The slots match DocClients one to one, starting as null.
  item.SetDocTree(&tree);
  EXPECT_EQ(item.DocTree(), &tree);
  ASSERT_EQ(item.ClientItems.size(), 2u);
  EXPECT_EQ(item.ClientItems[0], nullptr);
  EXPECT_EQ(item.ClientItems[1], nullptr);

  int mine = 0;
  item.ClientItems[0] = &mine;
  tree.DocClients.push_back(&c3);
  // A second call adds slots for new clients and leaves the filled ones alone.
  item.SetDocTree(&tree);
  ASSERT_EQ(item.ClientItems.size(), 3u);
  EXPECT_EQ(item.ClientItems[0], &mine); // existing slots stay as their clients left them
  EXPECT_EQ(item.ClientItems[2], nullptr);

  // Detaching clears the tree but keeps the slots.
  item.SetDocTree(nullptr);
  EXPECT_EQ(item.DocTree(), nullptr);
  EXPECT_EQ(item.ClientItems.size(), 3u);
}

TEST(DocMiscSettings, StoredVersusDefault) {
  TDocMiscSettings ms;
  // Names are found without regard to case; an unknown name and OutputFormat both give an empty
  // default.
  EXPECT_EQ(ms.GetValueStr(L("ShadowDirection")), L("45"));
  EXPECT_EQ(ms.GetValueStr(L("shadowdirection")), L("45"));
  EXPECT_EQ(ms.GetValueStr(L("NoSuchName")), QString());
  EXPECT_EQ(ms.GetValueStr(L("OutputFormat")), QString());
  EXPECT_FALSE(ms.GetValueBool(L("ShadowEnabled")));
  EXPECT_EQ(ms.GetValueInt(L("BevelSize")), 10);
  EXPECT_EQ(ms.GetValueColor(L("ShadowColor")), 0xFF000000u);
  EXPECT_FLOAT_EQ(ms.GetValueFloat(L("ShadowSoftness")), 0.6f);

  // A stored value that equals the default text is removed. "45.0000000000" differs from "45", so
  // it stays; setting the text "45" removes it.
  ms.SetValueFloat(L("ShadowDirection"), 45);
  EXPECT_EQ(ms.AsStr(), L("ShadowDirection=45.0000000000"));
  EXPECT_TRUE(ms.NameExists(L("ShadowDirection")));
  EXPECT_EQ(ms.GetValueFloat(L("ShadowDirection")), 45.0f);
  ms.SetValueStr(L("ShadowDirection"), L("45"));
  EXPECT_EQ(ms.AsStr(), QString());
  EXPECT_FALSE(ms.NameExists(L("ShadowDirection")));
  EXPECT_EQ(ms.GetValueFloat(L("ShadowDirection")), 45.0f);

  // Defaults compare case-sensitively; typed setters write the stored forms.
  ms.SetValueStr(L("ShadowEnabled"), L("false"));
  EXPECT_TRUE(ms.NameExists(L("ShadowEnabled")));
  ms.SetValueBool(L("ShadowEnabled"), false);
  EXPECT_FALSE(ms.NameExists(L("ShadowEnabled")));
  ms.SetValueInt(L("BevelSize"), 10);
  EXPECT_FALSE(ms.NameExists(L("BevelSize")));
  ms.SetValueInt(L("BevelSize"), -3);
  ms.SetValueColor(L("ShadowColor"), 0xFF000000);
  EXPECT_FALSE(ms.NameExists(L("ShadowColor")));
  ms.SetValueColor(L("ShadowColor"), 0x80FF0000);
  ms.SetValueStr(L("OutputFormat"), L(".png"));
  EXPECT_EQ(ms.AsStr(), L("BevelSize=-3,ShadowColor=#80FF0000,OutputFormat=.png"));
  EXPECT_EQ(ms.GetValueInt(L("BevelSize")), -3);
  EXPECT_EQ(ms.GetValueColor(L("ShadowColor")), 0x80FF0000u);

  // A name set again keeps its place; removed and set again goes to the end.
  ms.SetValueInt(L("BevelSize"), 4);
  EXPECT_EQ(ms.AsStr(), L("BevelSize=4,ShadowColor=#80FF0000,OutputFormat=.png"));
  // An empty value removes the entry, so the next set appends it at the end.
  ms.SetValueStr(L("BevelSize"), QString());
  ms.SetValueInt(L("BevelSize"), 5);
  EXPECT_EQ(ms.AsStr(), L("ShadowColor=#80FF0000,OutputFormat=.png,BevelSize=5"));
  ms.SetValueStr(L("OutputFormat"), QString());
  EXPECT_EQ(ms.AsStr(), L("ShadowColor=#80FF0000,BevelSize=5"));
}

TEST(DocMiscSettings, TextIsTakenAsItIs) {
  TDocMiscSettings ms;
  ms.SetValueStr(L("BevelSize"), L("3"));
  const QString text = L("FutureEffect=on,ShadowEnabled=True,\"Odd=a,b\",ShadowEnabled=False");
  // The whole text replaces the earlier entries verbatim, unknown names, quoted entries and
  // duplicates included.
  ms.SetAsStr(text);
  EXPECT_EQ(ms.AsStr(), text);
  EXPECT_FALSE(ms.NameExists(L("BevelSize")));
  EXPECT_EQ(ms.GetValueStr(L("FutureEffect")), L("on"));
  EXPECT_TRUE(ms.GetValueBool(L("ShadowEnabled"))); // the first entry counts
  ms.SetValueBool(L("ShadowEnabled"), false);      // removes every entry of the name
  EXPECT_FALSE(ms.NameExists(L("ShadowEnabled")));

  struct {
    const char *Value;
    bool Result;
  } bools[] = {{"TRUE", true}, {"1", true}, {"0", false}, {"yes", false}, {"", false}};
  for (const auto &c : bools) {
    ms.SetAsStr(L("MonochromeEnabled=") + L(c.Value));
    EXPECT_EQ(ms.GetValueBool(L("MonochromeEnabled")), c.Result) << c.Value;
  }
  // Bad stored text raises on the typed getter, not on reading; GetValueInt also raises for a name
  // with no default.
  ms.SetAsStr(L("BevelSize=abc,ShadowDistance=1.2.3,ShadowColor=Red"));
  EXPECT_THROW(ms.GetValueInt(L("BevelSize")), EConvertError);
  EXPECT_THROW(ms.GetValueFloat(L("ShadowDistance")), EConvertError);
  EXPECT_THROW(ms.GetValueColor(L("ShadowColor")), EConvertError);
  EXPECT_THROW(ms.GetValueInt(L("NoSuchName")), EConvertError);
}

TEST(DocItem, DamagedTextRaisesConversionErrorsOnly) {
  TDocItem busy;
  MakeBusyItem(busy);
  TDocItem page;
  MakePage(page);
  // Starts from both a busy item and a page, so that the page-only DPI and Units paths are damaged
  // too.
  const QString texts[] = {busy.AsStr(), page.AsStr()};

  // Anything but a conversion error escapes and fails the test; whatever was
  // accepted must write a text that reads again.
  int accepted = 0, refused = 0;
  // Only EConvertError is caught; any other exception fails the test. An accepted text must write
  // a text that reads again.
  const auto feed = [&](const QString &AText) {
    TDocItem item;
    try {
      item.SetAsStr(AText);
    } catch (const EConvertError &) {
      ++refused;
      return;
    }
    ++accepted;
    TDocItem again;
    EXPECT_NO_THROW(again.SetAsStr(item.AsStr())) << AText.toStdString();
  };
  // Every truncation, which cuts quotes, sub-texts and values short.
  for (const QString &t : texts)
    for (qsizetype n = 0; n <= t.size(); ++n) feed(t.left(n));

  // Random edits with the characters that matter to the parsers.
  const QString alphabet = L("\",=|[] x9e-.$#\r\n") + QChar(0) + QChar(0xD800);
  // A fixed seed makes the random edits the same on every run.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    QString t = texts[round % 2];
    const int edits = 1 + int(rng() % 6);
    for (int e = 0; e < edits && !t.isEmpty(); ++e) {
      const qsizetype pos = qsizetype(rng() % quint32(t.size()));
      const QChar c = alphabet[qsizetype(rng() % quint32(alphabet.size()))];
      switch (rng() % 3) {
      case 0: t[pos] = c; break;
      case 1: t.insert(pos, c); break;
      default: t.remove(pos, 1); break;
      }
    }
    feed(t);
  }
  // Tiny texts: empty, lone delimiters, unbalanced quotes, a bare name and a huge number.
  for (const char *t : {"", ",", "\"", "\"\"\"", "=", "ID", "ID=1e99", "\"Fill=\"\"\"\"\"", "[,]"}) feed(L(t));
  // Long runs of one delimiter stress the quote and comma scanning.
  feed(QString(100000, u'"'));
  feed(QString(100000, u','));
  // Both counts above 100 show that the damage reaches both the accepting and the refusing paths.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 100);
}
