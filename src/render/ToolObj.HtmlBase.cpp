/*
 * Lays out and paints a small tag mark-up (bold, fonts, paragraphs, lists, pictures, rules, a body
 * background) into a rectangle on a canvas. HtmlOutEx wraps the text in a paragraph that carries
 * the requested horizontal alignment, and passes the result of Preprocess to a TLayout, which
 * splits it into text tokens and known-tag tokens. Run walks the tokens twice through the same
 * WalkLine step. The first walk uses TMeasureSink to break and size lines until the rectangle's
 * bottom is passed; then the formatting state S is reset and the second walk uses TDrawSink to
 * paint the body background and each measured line. Text runs go to the OnFillText callback when
 * one is set, else straight to the canvas painter; PlainText reduces the same mark-up to plain
 * lines.
 */
#include "ToolObj.HtmlBase.h"

#include "Obj.DocPlaceholders.h"

#include <QColor>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// One entity: its name as written in the mark-up and the text that replaces it.
struct TEntity {
  const char16_t *Name;
  const char16_t *Text;
};

// Replaced one after the other in this order; "&amp;" comes before the
// others so that "&amp;lt;" stays visible text.
const TEntity kEntities[] = {
    {u"&lt;", u"<"},     {u"&gt;", u">"},     {u"&amp;", u"&"},    {u"&quot;", u"\""},  {u"&nbsp;", u" "},
    {u"&eacute;", u"é"}, {u"&egrave;", u"è"}, {u"&euml;", u"ë"},   {u"&ecirc;", u"ê"},  {u"&oacute;", u"ó"},
    {u"&ograve;", u"ò"}, {u"&ouml;", u"ö"},   {u"&ocirc;", u"ô"},  {u"&iacute;", u"í"}, {u"&igrave;", u"ì"},
    {u"&iuml;", u"ï"},   {u"&icirc;", u"î"},  {u"&uacute;", u"ú"}, {u"&ugrave;", u"ù"}, {u"&uuml;", u"ü"},
    {u"&ucirc;", u"û"},  {u"&aacute;", u"á"}, {u"&agrave;", u"à"}, {u"&auml;", u"ä"},   {u"&acirc;", u"â"},
    {u"&Eacute;", u"É"}, {u"&Egrave;", u"È"}, {u"&Euml;", u"Ë"},   {u"&Ecirc;", u"Ê"},  {u"&Oacute;", u"Ó"},
    {u"&Ograve;", u"Ò"}, {u"&Ouml;", u"Ö"},   {u"&Ocirc;", u"Ô"},  {u"&Iacute;", u"Í"}, {u"&Igrave;", u"Ì"},
    {u"&Iuml;", u"Ï"},   {u"&Icirc;", u"Î"},  {u"&Uacute;", u"Ú"}, {u"&Ugrave;", u"Ù"}, {u"&Uuml;", u"Ü"},
    {u"&Ucirc;", u"Û"},  {u"&Aacute;", u"Á"}, {u"&Agrave;", u"À"}, {u"&Auml;", u"Ä"},   {u"&Acirc;", u"Â"},
    {u"&ccedil;", u"ç"}, {u"&Ccedil;", u"Ç"}, {u"&oslash;", u"ø"}, {u"&Oslash;", u"Ø"}, {u"&aring;", u"å"},
    {u"&Aring;", u"Å"},  {u"&copy;", u"©"},   {u"&reg;", u"®"},    {u"&euro;", u"€"},   {u"&laquo;", u"«"},
    {u"&raquo;", u"»"},  {u"&atilde;", u"ã"}, {u"&Atilde;", u"Ã"}, {u"&otilde;", u"õ"}, {u"&Otilde", u"Õ"},
    {u"&trade;", u"™"},  {u"&sect;", u"§"},   {u"&para;", u"¶"},   {u"&szlig;", u"ß"},  {u"&pound;", u"£"},
    {u"&dollar;", u"$"}, {u"&permil;", u"‰"}, {u"&#39;", u"'"},    {u"&yen;", u"¥"},    {u"&curren;", u"¤"},
    {u"&cent;", u"¢"},   {u"&plusmn;", u"±"}, {u"&iexcl;", u"¡"},  {u"&deg;", u"°"},    {u"&#x00FD;", u"ý"},
    {u"&#221;", u"Ý"},   {u"&frac14;", u"¼"}, {u"&frac12;", u"½"}, {u"&frac34;", u"¾"}, {u"&AElig;", u"Æ"},
    {u"&aelig;", u"æ"},  {u"&Ntilde;", u"Ñ"}, {u"&ntilde;", u"ñ"}, {u"&ETH;", u"Ð"},
};

// Names match without regard to case, except that an upper-case name that
// is an entity of its own ("&Eacute;") is left for that entity.
bool IsOtherEntityAt(const QString &AText, qsizetype APos, const TEntity &AEntity) {
  // Called for each case-insensitive match of AEntity. It is true when the text there is, letter
  // for letter, another table entry of the same length that differs only in case. Example: while
  // replacing "&eacute;", the text "&Eacute;" matches that entry exactly and is skipped;
  // "&EACUTE;" matches no entry exactly and becomes the lower-case letter.
  const QStringView name(AEntity.Name);
  for (const TEntity &e : kEntities) {
    const QStringView other(e.Name);
    // Entries of a different length cannot be the same name in another case.
    if (&e == &AEntity || other.size() != name.size()) continue;
    if (QStringView(AText).mid(APos, other.size()) == other && other.compare(name, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

void ReplaceEntity(QString &AText, const TEntity &AEntity) {
  const QStringView name(AEntity.Name);
  qsizetype pos = AText.indexOf(name, 0, Qt::CaseInsensitive);
  if (pos < 0) return;
  QString out;
  out.reserve(AText.size());
  qsizetype from = 0;
  while (pos >= 0) {
    if (IsOtherEntityAt(AText, pos, AEntity)) {
      // A skipped match is not copied yet: from stays put, so it goes out with the next chunk of
      // text, and the search resumes one character further on.
      pos = AText.indexOf(name, pos + 1, Qt::CaseInsensitive);
      continue;
    }
    out += QStringView(AText).mid(from, pos - from);
    out += QStringView(AEntity.Text);
    from = pos + name.size();
    pos = AText.indexOf(name, from, Qt::CaseInsensitive);
  }
  out += QStringView(AText).mid(from);
  // out is built separately from AText, so inserted text is not searched again for this entity;
  // entities later in the table do see it.
  AText = out;
}

// "&amp;" replaced by "&" until none is left, in one pass: a "&" swallows
// every "amp;" that follows it.
QString CollapseAmp(const QString &AText) {
  QString out;
  out.reserve(AText.size());
  const QStringView rest(AText);
  qsizetype i = 0;
  // ReplaceEntity replaces only one layer, so nested forms remain for this pass. Example:
  // "&amp;amp;amp;" becomes "&amp;amp;" there, and this loop then turns it into "&".
  while (i < rest.size()) {
    const QChar c = rest[i++];
    out += c;
    if (c != u'&') continue;
    while (rest.mid(i, 4).compare(u"amp;", Qt::CaseInsensitive) == 0) i += 4;
  }
  return out;
}

// Built on first use, and once only thanks to the function-local static. Each colour name Qt knows
// is mapped in lower case to its opaque ARGB value, which ColorOf looks up.
const QHash<QString, QRgb> &ColorTable() {
  static const QHash<QString, QRgb> table = [] {
    QHash<QString, QRgb> h;
    const QStringList names = QColor::colorNames();
    for (const QString &n : names) h.insert(n.toLower(), QColor::fromString(n).rgba());
    return h;
  }();
  return table;
}

// Non-numbers, infinities and NaN all give 0. Example: " 12.5 " gives 12.5, and "12px" gives 0.
float NumberOf(const QString &AValue) {
  bool ok = false;
  const float v = AValue.trimmed().toFloat(&ok);
  return ok && std::isfinite(v) ? v : 0.0f;
}

// Pictures and sizes from mark-up are kept within what a layout can hold.
constexpr float kMaxExtent = 32767;

enum class TTagKind { Unknown, B, I, U, S, Sub, Sup, Shad, Font, Br, P, A, Hi, E, Hr, Ul, Li, Ind, Ofs, Img, Body, Z };

struct TTag {
  TTagKind Kind = TTagKind::Unknown;
  bool Closing = false;
  QList<std::pair<QString, QString>> Attrs; // upper-case names
  // The text between the first two double quotes anywhere after the tag name, whatever attribute
  // it belongs to. <A> uses it as the link target and <IND>/<OFS> as a position. An unterminated
  // quote runs to the end of the tag.
  QString FirstQuoted;
  bool HasFirstQuoted = false;

  // A linear search; when a name occurs twice the first wins. An attribute written without "=" is
  // found with an empty value.
  std::optional<QString> Attr(QStringView AName) const {
    for (const auto &a : Attrs)
      if (a.first == AName) return a.second;
    return std::nullopt;
  }
};

// Tag names are matched case-insensitively against this fixed list; any other name gives Unknown,
// and the tokenizer then drops the tag.
TTagKind KindOf(QStringView AName) {
  static constexpr std::pair<const char16_t *, TTagKind> kNames[] = {
      {u"B", TTagKind::B},     {u"I", TTagKind::I},     {u"U", TTagKind::U},       {u"S", TTagKind::S},
      {u"SUB", TTagKind::Sub}, {u"SUP", TTagKind::Sup}, {u"SHAD", TTagKind::Shad}, {u"FONT", TTagKind::Font},
      {u"BR", TTagKind::Br},   {u"P", TTagKind::P},     {u"A", TTagKind::A},       {u"HI", TTagKind::Hi},
      {u"E", TTagKind::E},     {u"HR", TTagKind::Hr},   {u"UL", TTagKind::Ul},     {u"LI", TTagKind::Li},
      {u"IND", TTagKind::Ind}, {u"OFS", TTagKind::Ofs}, {u"IMG", TTagKind::Img},   {u"BODY", TTagKind::Body},
      {u"Z", TTagKind::Z}};
  for (const auto &[n, k] : kNames)
    if (AName.compare(QStringView(n), Qt::CaseInsensitive) == 0) return k;
  return TTagKind::Unknown;
}

// Only these four characters separate the parts of a tag.
bool IsSpace(QChar C) { return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r'; }

// The inside of "<...>": name, then name=value pairs; values between double
// quotes (unquoted values are taken up to the next space).
TTag ParseTag(QStringView AText) {
  TTag tag;
  qsizetype i = 0;
  const qsizetype n = AText.size();
  while (i < n && IsSpace(AText[i])) ++i;
  if (i < n && AText[i] == u'/') {
    tag.Closing = true;
    ++i;
  }
  const qsizetype nameStart = i;
  while (i < n && !IsSpace(AText[i]) && AText[i] != u'/') ++i;
  tag.Kind = KindOf(AText.mid(nameStart, i - nameStart));
  // An unknown tag keeps no attributes, because Tokenize discards it anyway.
  if (tag.Kind == TTagKind::Unknown) return tag;

  const qsizetype q = AText.indexOf(u'"', i);
  if (q >= 0) {
    const qsizetype qe = AText.indexOf(u'"', q + 1);
    tag.FirstQuoted = AText.mid(q + 1, (qe < 0 ? n : qe) - q - 1).toString();
    tag.HasFirstQuoted = true;
  }
  while (i < n) {
    while (i < n && (IsSpace(AText[i]) || AText[i] == u'/')) ++i;
    const qsizetype an = i;
    while (i < n && !IsSpace(AText[i]) && AText[i] != u'=' && AText[i] != u'"') ++i;
    // Names are upper-cased here, which is what Attr's lookups rely on.
    const QString attrName = AText.mid(an, i - an).toString().toUpper();
    while (i < n && IsSpace(AText[i])) ++i;
    QString value;
    if (i < n && AText[i] == u'=') {
      ++i;
      while (i < n && IsSpace(AText[i])) ++i;
      if (i < n && AText[i] == u'"') {
        const qsizetype ve = AText.indexOf(u'"', i + 1);
        const qsizetype end = ve < 0 ? n : ve;
        value = AText.mid(i + 1, end - i - 1).toString();
        // An unterminated quoted value takes the rest of the tag.
        i = ve < 0 ? n : ve + 1;
      } else {
        const qsizetype vs = i;
        while (i < n && !IsSpace(AText[i])) ++i;
        value = AText.mid(vs, i - vs).toString();
      }
    } else if (i < n && AText[i] == u'"') {
      // A stray quoted value: skip it.
      const qsizetype ve = AText.indexOf(u'"', i + 1);
      i = ve < 0 ? n : ve + 1;
    }
    // A value that has no name, such as "=x", is dropped.
    if (!attrName.isEmpty()) tag.Attrs.append({attrName, value});
    if (an == i) ++i; // never stand still
  }
  return tag;
}

// Start and Length index FText; for a tag the span includes the angle brackets, and TagIndex
// points into FTags (−1 for text).
struct TToken {
  bool IsTag = false;
  qsizetype Start = 0;
  qsizetype Length = 0;
  int TagIndex = -1;
};

enum class TParaAlign { Left, Right, Center };

// Pushed by OpenFont and popped by CloseFont. Bold, italic and the other flags are not saved, so
// closing a FONT does not undo them.
struct TFontSave {
  QString Family;
  int Size = 0;
  QBrush Color;
  std::optional<QRgb> BgColor;
};

struct TParaSave {
  TParaAlign Align = TParaAlign::Left;
  float Indent = 0;
  std::optional<QRgb> Bg, BgTo;
};

// Nesting deeper than this is not remembered: further openings still take
// effect, their closings restore nothing.
constexpr size_t kMaxNesting = 256;

// The formatting in effect at the current token. Run resets it to FInitial before measuring and
// again before drawing, so both walks see the same state at the same token. The overflow counters
// record openings beyond kMaxNesting so that their closings consume nothing from the stacks.
struct TState {
  QString Family;
  int Size = 12;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  QBrush Color;
  std::optional<QRgb> BgColor;
  bool Link = false;
  QString LinkTarget;
  int ListLevel = 0;
  bool Sub = false, Sup = false, Shadow = false, Highlight = false, Error = false, Hidden = false;
  TParaAlign Align = TParaAlign::Left;
  float Indent = 0;
  std::optional<QRgb> ParaBg, ParaBgTo;
  std::vector<TFontSave> Fonts;
  size_t FontOverflow = 0;
  std::vector<TParaSave> Paras;
  size_t ParaOverflow = 0;
};

// A point in the token list: the token index, and a character offset inside that token when it is
// text.
struct TPos {
  size_t Tok = 0;
  qsizetype Ofs = 0;
};

struct TLine {
  // Start and End bound the tokens that drawing replays; Top is the absolute y of the line on the
  // canvas.
  TPos Start, End;
  float Top = 0;
  float Height = 0; // whole line including gap and rule
  float BoxTop = 0; // top of the box runs are centred in, from Top
  float BoxH = 0;   // text and picture height
  float Shift = 0;  // alignment shift against the left-aligned measure
  std::optional<QRgb> ParaBg, ParaBgTo;
  std::optional<QRgb> Rule; // <HR> colour
};

// Taken from the first <BODY>: a fill colour, an optional gradient end colour and its direction,
// and a picture to tile, which takes precedence over the colours.
struct TBody {
  std::optional<QRgb> Color, ColorTo;
  bool Horizontal = false;
  QString Picture;
};

// The extent of the line that one walk covered.
struct TLineExtent {
  float ContentRight = 0;
  std::optional<TParaAlign> Align; // of the first content
  float AlignIndent = 0;
  float TextH = 0, ImageH = 0;
  float SupAdd = 0, SubAdd = 0;
  std::optional<QRgb> ParaBg, ParaBgTo;
  std::optional<QRgb> Rule;
};

// One walk over the tokens of a line: where it stands, whether the line has
// content yet and has ended, and the extent covered so far.
struct TLineWalk {
  TLineWalk(TPos &APos, const TPos *AEnd, float ALeft, float ARight)
      : Pos(APos), End(AEnd), Left(ALeft), Right(ARight) {}

  TPos &Pos;
  const TPos *End; // where a measured line ends; none while measuring
  float Left = 0, Right = 0;
  float X = 0;
  bool Content = false;
  bool Ended = false;
  TLineExtent Extent;

  bool Measuring() const { return End == nullptr; }
  // True once the position reaches End; drawing then stops exactly where measuring stopped.
  bool AtEnd() const { return End && (Pos.Tok > End->Tok || (Pos.Tok == End->Tok && Pos.Ofs >= End->Ofs)); }
  // The measured end lies at AOfs of the current text token.
  bool EndsAt(qsizetype AOfs) const { return End && Pos.Tok == End->Tok && AOfs >= End->Ofs; }
  // A new token is always entered at offset 0.
  void NextToken() {
    ++Pos.Tok;
    Pos.Ofs = 0;
  }
};

// A word and the spaces after it, from AFrom of a text token; without word
// wrap the whole rest of the token is one word.
struct TWordSpan {
  qsizetype End = 0;     // past the spaces
  qsizetype TrimEnd = 0; // past the word
};

// Example with wrapping: "ab  cd" from 0 gives TrimEnd 2 and End 4. From a space the word is empty
// and only spaces follow, so leading spaces cost width but no trimmed width. Without wrapping,
// AFrom is ignored and the span ends at the token's end.
TWordSpan WordAt(QStringView AText, qsizetype AFrom, bool AWordWrap) {
  if (!AWordWrap) return {AText.size(), AText.size()};
  qsizetype j = AFrom;
  while (j < AText.size() && AText[j] != u' ') ++j;
  const qsizetype trimEnd = j;
  while (j < AText.size() && AText[j] == u' ') ++j;
  return {j, trimEnd};
}

QString BulletGlyph(const TTag &ATag) {
  // TYPE SQUARE or CIRCLE picks those glyphs; any other or missing type gives the default glyph.
  const QString kind = ATag.Attr(u"TYPE").value_or(QString()).toUpper();
  return kind == u"SQUARE"   ? QStringLiteral("\u25A0")
         : kind == u"CIRCLE" ? QStringLiteral("\u25CF")
                             : QStringLiteral("\u2022");
}

// <FONT SIZE>: 1 to 5 name the sizes 8 to 16, other numbers are pixels.
int FontSizeOf(const QString &AValue) {
  const float n = NumberOf(AValue);
  static constexpr int kSizes[] = {8, 10, 12, 14, 16};
  // Only the exact values 1 to 5 are looked up. Other values pass through, are limited to
  // 1..kMaxExtent and rounded. Example: "3" gives 12, "13.6" gives 14, and "0" or "abc" give 1.
  const float size = (n == 1 || n == 2 || n == 3 || n == 4 || n == 5) ? float(kSizes[int(n) - 1]) : n;
  return int(std::nearbyint(std::clamp(size, 1.0f, kMaxExtent)));
}

TParaAlign ParaAlignOf(const TTag &ATag) {
  TParaAlign align = TParaAlign::Left;
  if (const auto v = ATag.Attr(u"ALIGN")) {
    const QString a = v->toUpper();
    // The three checks run in order, so the last word found wins: "LEFTCENTER" gives Center. A tag
    // without ALIGN gives Left.
    if (a.contains(u"LEFT")) align = TParaAlign::Left;
    if (a.contains(u"RIGHT")) align = TParaAlign::Right;
    if (a.contains(u"CENTER")) align = TParaAlign::Center;
  }
  return align;
}

// One layout serves one HtmlOutEx call. It holds references to the owner, the canvas and the
// callback, and keeps all its parse and formatting state for the two walks of Run.
class TLayout {
public:
  TLayout(const THtmlBase &AOwner, THtmlCanvas &ACanvas, const QRectF &ARect, float ALineGap, QRgb ALinkColor,
          bool AWordWrap, const THtmlFillTextProc &AOnFillText)
      : FOwner(AOwner), FCanvas(ACanvas), FRect(ARect), FLineGap(ALineGap), FLinkColor(ALinkColor),
        FWordWrap(AWordWrap), FOnFillText(AOnFillText) {}

  float Run(const QString &AText);
  // After Run: no text was left over below the rectangle.
  bool Whole() const { return FWhole; }

  // What drawing a measured line places.
  void EmitRun(const QString &AText, float AX, float AWidth, const TLine &ALine);
  void DrawPicture(const TTag &ATag, const QImage &AImage, const QSizeF &ASize, float AX, bool AFloatLeft,
                   bool AFloatRight, const TLine &ALine);
  void DrawBullet(const TTag &ATag, const QString &AText, float AX, float AWidth, const TLine &ALine);

private:
  const THtmlBase &FOwner;
  THtmlCanvas &FCanvas;
  QRectF FRect;
  float FLineGap;
  QRgb FLinkColor;
  bool FWordWrap;
  const THtmlFillTextProc &FOnFillText;

  QString FText;
  std::vector<TToken> FTokens;
  std::vector<TTag> FTags;
  // The formatting taken from the canvas font and fill when Run starts; each walk begins from a
  // copy of it.
  TState FInitial;
  TState S;
  std::optional<TBody> FBody;
  // Pictures keyed by the SRC text as written. Images that fail to load are cached as null images,
  // so each file is read at most once per layout.
  QHash<QString, QImage> FPictures;

  bool FWhole = true;
  QFont FBaseFont;
  QFont FFont;
  // Built lazily from S by Metrics; FontChanged drops it whenever a tag changes the font.
  std::optional<QFontMetricsF> FMetrics;

  void Tokenize();
  void FontChanged() { FMetrics.reset(); }
  const QFontMetricsF &Metrics();
  float TextH() { return float(Metrics().height()); }
  template <class TSink>
  TLineExtent WalkLine(TPos &APos, const TPos *AEnd, TSink &ASink);
  TLineWalk StartWalk(TPos &APos, const TPos *AEnd);
  void MarkContent(TLineWalk &W);
  template <class TSink>
  void WalkPicture(TLineWalk &W, const TTag &ATag, TSink &ASink);
  template <class TSink>
  void WalkTag(TLineWalk &W, const TTag &ATag, TSink &ASink);
  template <class TSink>
  void PlaceBullet(TLineWalk &W, const TTag &ATag, TSink &ASink);
  template <class TSink>
  void WalkText(TLineWalk &W, const TToken &AToken, TSink &ASink);
  template <class TSink>
  bool PlaceWord(TLineWalk &W, QStringView AWord, qsizetype ATrimmed, TSink &ASink);
  bool MeasureLine(TPos &APos, TLine &ALine);
  void DrawLine(const TLine &ALine);
  void ApplyTag(const TTag &ATag, float &AX, bool AHasContent);
  void OpenFont(const TTag &ATag);
  void CloseFont();
  void OpenPara(const TTag &ATag);
  void ClosePara();
  TBody BodyOf(const TTag &ATag) const;
  void Fire(const QRectF &ARect, const QString &AText);
  const QImage &Picture(const QString &ASrc);
  QSizeF PictureSize(const TTag &ATag, const QImage &AImage) const;
  void PaintBody(float AHeight);
};

// FFont is rebuilt along with the metrics, and EmitRun hands FFont to the canvas. A run therefore
// needs Metrics (through TextH) called after the last font change, which EmitRun does first.
const QFontMetricsF &TLayout::Metrics() {
  if (!FMetrics) {
    FFont = FBaseFont;
    FFont.setFamily(S.Family);
    FFont.setPixelSize(S.Size);
    FFont.setBold(S.Bold);
    FFont.setItalic(S.Italic);
    FFont.setUnderline(S.Underline);
    FFont.setStrikeOut(S.StrikeOut);
    FMetrics.emplace(FFont);
  }
  return *FMetrics;
}

// Text before each "<" becomes a text token, and only known tags become tag tokens; unknown tags
// vanish together with their brackets. Example: "a<x>b<B>c" gives "a", "b", B, "c". A "<" with no
// ">" after it ends tokenizing, so the rest is dropped.
void TLayout::Tokenize() {
  const qsizetype n = FText.size();
  qsizetype i = 0;
  while (i < n) {
    const qsizetype lt = FText.indexOf(u'<', i);
    const qsizetype textEnd = lt < 0 ? n : lt;
    if (textEnd > i) FTokens.push_back({false, i, textEnd - i, -1});
    if (lt < 0) break;
    const qsizetype gt = FText.indexOf(u'>', lt + 1);
    if (gt < 0) break; // the rest is an unfinished tag
    TTag tag = ParseTag(QStringView(FText).mid(lt + 1, gt - lt - 1));
    if (tag.Kind != TTagKind::Unknown) {
      FTags.push_back(std::move(tag));
      FTokens.push_back({true, lt, gt - lt + 1, int(FTags.size() - 1)});
    }
    i = gt + 1;
  }
}

const QImage &TLayout::Picture(const QString &ASrc) {
  auto it = FPictures.constFind(ASrc);
  if (it != FPictures.constEnd()) return *it;
  QString file = ASrc.trimmed();
  if (file.startsWith(u"FILE://", Qt::CaseInsensitive))
    file = file.mid(7);
  else if (file.startsWith(u"IDX:", Qt::CaseInsensitive))
    file = file.mid(4);
  QImage image;
  if (!file.isEmpty() && QFileInfo(file).isFile()) {
    QImageReader reader(file);
    image = reader.read();
  }
  return *FPictures.insert(ASrc, image);
}

// When only one dimension is given, the other follows the aspect ratio; when neither is given, the
// natural size is used. Example: a 200×100 image with WIDTH=50 gives 50×25. Callers pass only
// non-null images, so iw and ih are not 0.
QSizeF TLayout::PictureSize(const TTag &ATag, const QImage &AImage) const {
  const float iw = AImage.width(), ih = AImage.height();
  const auto wAttr = ATag.Attr(u"WIDTH");
  const auto hAttr = ATag.Attr(u"HEIGHT");
  float w = wAttr ? std::clamp(NumberOf(*wAttr), 0.0f, kMaxExtent) : 0;
  float h = hAttr ? std::clamp(NumberOf(*hAttr), 0.0f, kMaxExtent) : 0;
  if (w > 0 && h <= 0)
    h = w * ih / iw;
  else if (h > 0 && w <= 0)
    w = h * iw / ih;
  else if (w <= 0 && h <= 0) {
    w = iw;
    h = ih;
  }
  return {std::min(w, kMaxExtent), std::min(h, kMaxExtent)};
}

// With a callback the run is handed over at full opacity, left-aligned and vertically centred in
// its box. Otherwise it is drawn with the canvas font and fill, unclipped. Without a painter
// nothing is drawn.
void TLayout::Fire(const QRectF &ARect, const QString &AText) {
  if (FOnFillText) {
    FOnFillText(FCanvas, ARect, AText, FWordWrap, 1.0f, THtmlTextFlags{}, TDocTextAlign::Leading,
                TDocTextAlign::Center);
    return;
  }
  if (!FCanvas.Painter) return;
  QPainter &p = *FCanvas.Painter;
  p.save();
  p.setFont(FCanvas.Font);
  p.setPen(QPen(FCanvas.Fill, 1));
  p.drawText(ARect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, AText);
  p.restore();
}

void TLayout::EmitRun(const QString &AText, float AX, float AWidth, const TLine &ALine) {
  const float h = TextH();
  // The box is the line's run box moved by the line's alignment shift. Subscript moves it down and
  // superscript up by a quarter of the text height, matching the room MeasureLine added for them.
  QRectF box(AX + ALine.Shift, ALine.Top + ALine.BoxTop, AWidth, ALine.BoxH);
  if (S.Sub) box.translate(0, h / 4);
  if (S.Sup) box.translate(0, -h / 4);
  // The text is centred in the box: with BoxH 30 and a text height of 20 it starts 5 pixels below
  // the box top.
  const float textTop = float(box.top()) + (ALine.BoxH - h) / 2;

  QPainter *p = FCanvas.Painter;
  // A highlight background overrides any BGCOLOR of the font.
  const std::optional<QRgb> bg = S.Highlight ? std::optional<QRgb>(THtmlBase::kHighlightBack) : S.BgColor;
  if (bg && p) p->fillRect(QRectF(box.left(), textTop, AWidth, h), QColor::fromRgba(*bg));

  FCanvas.Font = FFont;
  if (S.Shadow) {
    // The shadow offset grows with the text: a height of 20 gives 1 pixel and 40 gives 3 (2.5
    // rounded away from zero).
    const float off = std::max(1.0f, std::round(h / 16));
    FCanvas.Fill = QBrush(QColor::fromRgba(THtmlBase::kShadowColor));
    Fire(box.translated(off, off), AText);
  }
  // Colour priority: highlight text colour, then link colour, then the run's own colour. The
  // callback reads it from FCanvas.Fill, and Run restores both font and fill at the end.
  if (S.Highlight)
    FCanvas.Fill = QBrush(QColor::fromRgba(THtmlBase::kHighlightText));
  else if (S.Link)
    FCanvas.Fill = QBrush(QColor::fromRgba(FLinkColor));
  else
    FCanvas.Fill = S.Color;
  Fire(box, AText);

  if (S.Error && p) {
    // Zig-zag under the run, kept to the layout's width.
    const float y = textTop + h;
    const float x0 = std::max(float(box.left()), float(FRect.left()));
    const float x1 = std::min(float(box.left()) + AWidth, float(FRect.right()));
    if (x1 > x0) {
      QPolygonF zig;
      bool up = true;
      // The points alternate 1 pixel above and below the line every 2 pixels, and the last point
      // lands exactly on x1.
      for (float x = x0; x < x1; x += 2, up = !up) zig << QPointF(x, up ? y - 1 : y + 1);
      zig << QPointF(x1, up ? y - 1 : y + 1);
      p->save();
      p->setPen(QPen(QColor::fromRgba(THtmlBase::kErrorColor), 1));
      p->setBrush(Qt::NoBrush);
      p->drawPolyline(zig);
      p->restore();
    }
  }
}

// Closing tags simply clear their flag, whatever the nesting: in "<B><B>a</B>b" the b is not bold.
// AX is the pen, passed by reference so that P, IND and OFS can move it.
void TLayout::ApplyTag(const TTag &T, float &AX, bool AHasContent) {
  const bool on = !T.Closing;
  switch (T.Kind) {
  case TTagKind::B:
    S.Bold = on;
    FontChanged();
    break;
  case TTagKind::I:
    S.Italic = on;
    FontChanged();
    break;
  case TTagKind::U:
    S.Underline = on;
    FontChanged();
    break;
  case TTagKind::S:
    S.StrikeOut = on;
    FontChanged();
    break;
  case TTagKind::Sub: S.Sub = on; break;
  case TTagKind::Sup: S.Sup = on; break;
  case TTagKind::Shad: S.Shadow = on; break;
  case TTagKind::Hi: S.Highlight = on; break;
  case TTagKind::E: S.Error = on; break;
  case TTagKind::Z: S.Hidden = on; break;
  case TTagKind::A:
    S.Link = on;
    S.LinkTarget = on ? T.FirstQuoted : QString();
    break;
  // Extra closing ULs never take the level below 0.
  case TTagKind::Ul: S.ListLevel = on ? S.ListLevel + 1 : std::max(0, S.ListLevel - 1); break;
  case TTagKind::Font:
    if (on)
      OpenFont(T);
    else
      CloseFont();
    FontChanged();
    break;
  case TTagKind::P:
    if (on)
      OpenPara(T);
    else
      ClosePara();
    // Only before any content on the line does a paragraph tag move the pen to the new indent;
    // after content, the line keeps its pen.
    if (!AHasContent) AX = float(FRect.left()) + S.Indent;
    break;
  case TTagKind::Ind:
  case TTagKind::Ofs:
    // Positions are measured from the rectangle's left edge. OFS sets the pen outright, while IND
    // only moves it to the right. Example: left 10, pen at 80, and a value of "50": IND keeps 80,
    // OFS sets 60.
    if (on && T.HasFirstQuoted) {
      const float x = float(FRect.left()) + std::clamp(NumberOf(T.FirstQuoted), -kMaxExtent, kMaxExtent);
      AX = T.Kind == TTagKind::Ofs ? x : std::max(AX, x);
    }
    break;
  case TTagKind::Body:
    // The first body tag counts; measuring meets it before anything is drawn.
    if (on && !FBody) FBody = BodyOf(T);
    break;
  default: break;
  }
}

// The saved record is pushed before any attribute is read; only the attributes present change the
// state.
void TLayout::OpenFont(const TTag &ATag) {
  if (S.Fonts.size() < kMaxNesting)
    S.Fonts.push_back({S.Family, S.Size, S.Color, S.BgColor});
  else
    ++S.FontOverflow;
  // A blank FACE keeps the current family.
  if (const auto v = ATag.Attr(u"FACE"); v && !v->trimmed().isEmpty()) S.Family = v->trimmed();
  if (const auto v = ATag.Attr(u"COLOR")) S.Color = QBrush(QColor::fromRgba(FOwner.ColorOf(*v)));
  if (const auto v = ATag.Attr(u"BGCOLOR")) S.BgColor = FOwner.ColorOf(*v);
  if (const auto v = ATag.Attr(u"SIZE")) S.Size = FontSizeOf(*v);
}

// Closings for openings that overflowed are used up first. A closing FONT with nothing saved
// changes nothing.
void TLayout::CloseFont() {
  if (S.FontOverflow > 0) {
    --S.FontOverflow;
  } else if (!S.Fonts.empty()) {
    const TFontSave &f = S.Fonts.back();
    S.Family = f.Family;
    S.Size = f.Size;
    S.Color = f.Color;
    S.BgColor = f.BgColor;
    S.Fonts.pop_back();
  }
}

// Alignment, indent and backgrounds are not inherited: each one missing from the tag falls back to
// left, 0 or none.
void TLayout::OpenPara(const TTag &ATag) {
  if (S.Paras.size() < kMaxNesting)
    S.Paras.push_back({S.Align, S.Indent, S.ParaBg, S.ParaBgTo});
  else
    ++S.ParaOverflow;
  S.Align = ParaAlignOf(ATag);
  const auto indent = ATag.Attr(u"INDENT");
  S.Indent = indent ? std::clamp(NumberOf(*indent), 0.0f, kMaxExtent) : 0.0f;
  S.ParaBg.reset();
  S.ParaBgTo.reset();
  if (const auto v = ATag.Attr(u"BGCOLOR")) S.ParaBg = FOwner.ColorOf(*v);
  if (const auto v = ATag.Attr(u"BGCOLORTO")) S.ParaBgTo = FOwner.ColorOf(*v);
}

// A closing without an opening returns to the defaults.
void TLayout::ClosePara() {
  if (S.ParaOverflow > 0) {
    --S.ParaOverflow;
  } else if (!S.Paras.empty()) {
    const TParaSave &p = S.Paras.back();
    S.Align = p.Align;
    S.Indent = p.Indent;
    S.ParaBg = p.Bg;
    S.ParaBgTo = p.BgTo;
    S.Paras.pop_back();
  } else {
    S.Align = TParaAlign::Left;
    S.Indent = 0;
    S.ParaBg.reset();
    S.ParaBgTo.reset();
  }
}

TBody TLayout::BodyOf(const TTag &ATag) const {
  TBody body;
  if (const auto v = ATag.Attr(u"BGCOLOR")) body.Color = FOwner.ColorOf(*v);
  if (const auto v = ATag.Attr(u"BGCOLORTO")) body.ColorTo = FOwner.ColorOf(*v);
  // A DIR starting with H gives a left-to-right gradient; any other DIR, or none, gives a
  // top-to-bottom one.
  if (const auto v = ATag.Attr(u"DIR")) body.Horizontal = v->toUpper().startsWith(u'H');
  if (const auto v = ATag.Attr(u"BACKGROUND")) body.Picture = *v;
  return body;
}

// Measuring places nothing.
struct TMeasureSink {
  void Picture(const TTag &, const QImage &, const QSizeF &, float, bool, bool) {}
  void Bullet(const TTag &, const QString &, float, float) {}
  void Run(const QString &, float, float) {}
};

// Drawing places every element of a measured line.
struct TDrawSink {
  // Carries the measured line so that each placed element is drawn at the line's top and alignment
  // shift.
  TLayout &Layout;
  const TLine &Line;
  void Picture(const TTag &ATag, const QImage &AImage, const QSizeF &ASize, float AX, bool AFloatLeft,
               bool AFloatRight) {
    Layout.DrawPicture(ATag, AImage, ASize, AX, AFloatLeft, AFloatRight, Line);
  }
  void Bullet(const TTag &ATag, const QString &AText, float AX, float AWidth) {
    Layout.DrawBullet(ATag, AText, AX, AWidth, Line);
  }
  void Run(const QString &AText, float AX, float AWidth) { Layout.EmitRun(AText, AX, AWidth, Line); }
};

// The layout step shared by measuring and drawing: walks the tokens of one
// line from APos, applying tags and reporting each placed picture, bullet and
// text run with its position to ASink. Without AEnd the line ends where it
// breaks (measuring); with AEnd it ends there (drawing a measured line).
template <class TSink>
TLineExtent TLayout::WalkLine(TPos &APos, const TPos *AEnd, TSink &ASink) {
  TLineWalk w = StartWalk(APos, AEnd);
  // A line ends when the tokens run out, when a step ends it, or, while drawing, at the measured
  // end.
  while (APos.Tok < FTokens.size() && !w.Ended && !w.AtEnd()) {
    const TToken &tok = FTokens[APos.Tok];
    if (!tok.IsTag) {
      WalkText(w, tok, ASink);
      continue;
    }
    const TTag &tag = FTags[size_t(tok.TagIndex)];
    // The LI token is not consumed here, so the next line starts with it and places its bullet
    // with no content before it.
    if (tag.Kind == TTagKind::Li && !tag.Closing && w.Content)
      w.Ended = true; // a list item starts on a line of its own
    else if (tag.Kind == TTagKind::Img && !tag.Closing && !S.Hidden)
      WalkPicture(w, tag, ASink);
    else
      WalkTag(w, tag, ASink);
  }
  return w.Extent;
}

TLineWalk TLayout::StartWalk(TPos &APos, const TPos *AEnd) {
  // The pen starts at the left edge plus the current indent. TextH is taken from the current font,
  // so a line without content still gets a height.
  TLineWalk w(APos, AEnd, float(FRect.left()), float(FRect.right()));
  w.X = w.Left + S.Indent;
  w.Extent.ContentRight = w.X;
  w.Extent.AlignIndent = S.Indent;
  w.Extent.TextH = TextH();
  w.Extent.ParaBg = S.ParaBg;
  w.Extent.ParaBgTo = S.ParaBgTo;
  return w;
}

// The line's alignment is that of its first content.
void TLayout::MarkContent(TLineWalk &W) {
  // The first content fixes the line's alignment and indent, so a <P align> later on the same line
  // does not realign it.
  if (!W.Content) {
    W.Extent.Align = S.Align;
    W.Extent.AlignIndent = S.Indent;
  }
  W.Content = true;
}

// A picture that does not fit ends a wrapped line unless it floats or is
// the line's first content.
template <class TSink>
void TLayout::WalkPicture(TLineWalk &W, const TTag &ATag, TSink &ASink) {
  const auto src = ATag.Attr(u"SRC");
  // Without SRC the lookup yields a null image, so the tag places nothing and is only consumed.
  const QImage &image = src ? Picture(*src) : FPictures[QString()];
  if (!image.isNull()) {
    const QSizeF sz = PictureSize(ATag, image);
    const QString fl = ATag.Attr(u"FLOAT").value_or(QString()).toUpper();
    const bool floatLeft = fl.contains(u"LEFT"), floatRight = fl.contains(u"RIGHT");
    // The picture token is left unconsumed, so the picture starts the next line. The first content
    // of a line is always placed, even when it is too wide.
    if (FWordWrap && W.Content && !floatLeft && !floatRight && W.X + sz.width() > W.Right) {
      W.Ended = true;
      return;
    }
    ASink.Picture(ATag, image, sz, W.X, floatLeft, floatRight);
    MarkContent(W);
    // A left float puts the pen at least past the picture from the left edge; a right float leaves
    // the pen where it is, since it is drawn at the right edge.
    if (floatLeft)
      W.X = std::max(W.X, W.Left + float(sz.width()));
    else if (!floatRight)
      W.X += float(sz.width());
    W.Extent.ContentRight = std::max(W.Extent.ContentRight, W.X);
    W.Extent.ImageH = std::max(W.Extent.ImageH, float(sz.height()));
  }
  W.NextToken();
}

// Applies a tag and ends the line where the tag breaks it.
template <class TSink>
void TLayout::WalkTag(TLineWalk &W, const TTag &ATag, TSink &ASink) {
  const bool open = !ATag.Closing;
  ApplyTag(ATag, W.X, W.Content);
  // Before any content, tags such as P, IND and OFS move the line's start, and the measured
  // content start follows them.
  if (!W.Content) W.Extent.ContentRight = W.X;
  W.NextToken();
  switch (ATag.Kind) {
  case TTagKind::Br: W.Ended = true; break;
  case TTagKind::P:
  case TTagKind::Li:
    // Closing a P or LI ends the line only when the line has content, so empty paragraphs add no
    // blank line.
    if (!open && W.Content) W.Ended = true;
    if (ATag.Kind == TTagKind::Li && open && !S.Hidden) PlaceBullet(W, ATag, ASink);
    break;
  case TTagKind::Hr:
    if (open) {
      // Without COLOR the rule is opaque black; MeasureLine adds 4 pixels of height to a line that
      // has a rule.
      W.Extent.Rule = ATag.Attr(u"COLOR") ? FOwner.ColorOf(*ATag.Attr(u"COLOR")) : QRgb(0xFF000000u);
      W.Ended = true;
    }
    break;
  default: break;
  }
  // A paragraph background that is on at any tag of the line applies to the whole line; one
  // switched off mid-line does not clear it.
  if (S.ParaBg) {
    W.Extent.ParaBg = S.ParaBg;
    W.Extent.ParaBgTo = S.ParaBgTo;
  }
}

// A bullet: a glyph in the list colour, 12 pixels further in per level.
template <class TSink>
void TLayout::PlaceBullet(TLineWalk &W, const TTag &ATag, TSink &ASink) {
  // The pen jumps to the indent plus kListIndent for each list level, whatever it was before.
  // Example: indent 0 at level 2 puts the bullet at the left edge plus twice kListIndent.
  W.X = W.Left + S.Indent + THtmlBase::kListIndent * float(std::max(0, S.ListLevel));
  const QString bullet = BulletGlyph(ATag);
  const float w = float(Metrics().horizontalAdvance(bullet));
  const float gap = float(Metrics().horizontalAdvance(u' '));
  ASink.Bullet(ATag, bullet, W.X, w);
  MarkContent(W);
  // The next text follows the bullet after one space's width.
  W.X += w + gap;
  W.Extent.ContentRight = W.X;
  W.Extent.TextH = std::max(W.Extent.TextH, TextH());
}

// Places the words of a text token; a word that does not fit ends the line
// before it.
template <class TSink>
void TLayout::WalkText(TLineWalk &W, const TToken &AToken, TSink &ASink) {
  // Hidden text is skipped as a whole token, without being measured.
  if (!S.Hidden) {
    const QStringView text = QStringView(FText).mid(AToken.Start, AToken.Length);
    qsizetype i = W.Pos.Ofs;
    while (i < text.size() && !W.EndsAt(i)) {
      const TWordSpan word = WordAt(text, i, FWordWrap);
      if (!PlaceWord(W, text.mid(i, word.End - i), word.TrimEnd - i, ASink)) {
        W.Ended = true;
        // The word that did not fit is where the next line begins.
        W.Pos.Ofs = i;
        return;
      }
      i = word.End;
    }
  }
  W.NextToken();
}

// False when measuring a wrapped line that has content and the word, its
// first ATrimmed characters without the trailing spaces, does not fit.
template <class TSink>
bool TLayout::PlaceWord(TLineWalk &W, QStringView AWord, qsizetype ATrimmed, TSink &ASink) {
  // Characters that placeholder values carry through the mark-up reader.
  const QString piece = TDocPlaceholders::FromMarkupLiterals(AWord.toString());
  const float w = float(Metrics().horizontalAdvance(piece));
  // The trimmed width leaves out trailing spaces, so spaces at a line's end never force a wrap and
  // do not count towards alignment. Example: "cd " with w 30 and wTrim 24 fits when X + 24 stays
  // within Right + 0.01.
  const float wTrim = ATrimmed < AWord.size() ? float(Metrics().horizontalAdvance(piece.left(ATrimmed))) : w;
  // Only measuring decides breaks; drawing replays the same words up to the measured end.
  if (W.Measuring() && FWordWrap && W.Content && W.X + wTrim > W.Right + 0.01f) return false;
  ASink.Run(piece, W.X, w);
  MarkContent(W);
  W.X += w;
  // The content edge excludes the word's trailing spaces, while the pen keeps them for the next
  // word.
  W.Extent.ContentRight = W.X - (w - wTrim);
  const float h = TextH();
  W.Extent.TextH = std::max(W.Extent.TextH, h);
  // Sub- and superscripts add a quarter of the text height below or above the box.
  if (S.Sub) W.Extent.SubAdd = std::max(W.Extent.SubAdd, h / 4);
  if (S.Sup) W.Extent.SupAdd = std::max(W.Extent.SupAdd, h / 4);
  return true;
}

// Measures the line from APos into ALine (height, box, alignment shift,
// backgrounds) and moves APos past it. False when nothing is left.
bool TLayout::MeasureLine(TPos &APos, TLine &ALine) {
  if (APos.Tok >= FTokens.size()) return false;
  ALine.Start = APos;
  TMeasureSink sink;
  const TLineExtent e = WalkLine(APos, nullptr, sink);
  ALine.End = APos;
  ALine.BoxTop = e.SupAdd;
  ALine.BoxH = std::max(e.TextH, e.ImageH);
  // Example: superscript room 4, text height 16, no picture, a gap of 2 and a rule give 4 + 16 + 0
  // + 2 + 4 = 26.
  ALine.Height = e.SupAdd + ALine.BoxH + e.SubAdd + FLineGap + (e.Rule ? 4.0f : 0.0f);
  ALine.ParaBg = e.ParaBg;
  ALine.ParaBgTo = e.ParaBgTo;
  ALine.Rule = e.Rule;
  const float left = float(FRect.left());
  const float right = float(FRect.right());
  // A line with no content takes the alignment in effect where it ended.
  const TParaAlign a = e.Align.value_or(S.Align);
  const float base = left + e.AlignIndent;
  // width runs from the alignment base to the content edge. Example: rectangle 0..200, indent 0,
  // content edge 80: Right gives a shift of 120 and Center a shift of 60. A line wider than the
  // space gets no shift.
  const float width = e.ContentRight - base;
  const float avail = float(FRect.width()) - e.AlignIndent;
  ALine.Shift = 0;
  if (a == TParaAlign::Right && right - width > base)
    ALine.Shift = right - width - base;
  else if (a == TParaAlign::Center && avail - width > 0)
    ALine.Shift = (avail - width) / 2;
  return true;
}

// Draws a measured line: its paragraph background, its runs, its rule.
void TLayout::DrawLine(const TLine &ALine) {
  QPainter *p = FCanvas.Painter;
  if (ALine.ParaBg && p) {
    // The paragraph background covers the rectangle's full width and the whole line height, gap
    // and rule included; its gradient runs left to right.
    const QRectF area(FRect.left(), ALine.Top, FRect.width(), ALine.Height);
    if (ALine.ParaBgTo) {
      QLinearGradient g(area.topLeft(), area.topRight());
      g.setColorAt(0, QColor::fromRgba(*ALine.ParaBg));
      g.setColorAt(1, QColor::fromRgba(*ALine.ParaBgTo));
      p->fillRect(area, g);
    } else {
      p->fillRect(area, QColor::fromRgba(*ALine.ParaBg));
    }
  }
  // Drawing carries S over from the previous line, so lines must be drawn in order after the reset
  // that Run performs.
  TPos pos = ALine.Start;
  TDrawSink sink{*this, ALine};
  WalkLine(pos, &ALine.End, sink);
  if (ALine.Rule && p) {
    // The rule lies 2 pixels above the line's bottom, inside the 4 pixels MeasureLine reserved for
    // it.
    const float y = ALine.Top + ALine.Height - 2;
    p->save();
    p->setPen(QPen(QColor::fromRgba(*ALine.Rule), 1));
    p->drawLine(QPointF(FRect.left(), y), QPointF(FRect.right(), y));
    p->restore();
  }
}

void TLayout::DrawPicture(const TTag &ATag, const QImage &AImage, const QSizeF &ASize, float AX, bool AFloatLeft,
                          bool AFloatRight, const TLine &ALine) {
  if (!FCanvas.Painter) return;
  const QString va = ATag.Attr(u"ALIGN").value_or(QString()).toUpper();
  const float boxTop = ALine.Top + ALine.BoxTop;
  // By default the picture sits on the bottom of the line's box; ALIGN TOP or MIDDLE moves it up.
  float y = boxTop + ALine.BoxH - float(ASize.height());
  if (va.contains(u"TOP"))
    y = boxTop;
  else if (va.contains(u"MIDDLE"))
    y = boxTop + (ALine.BoxH - float(ASize.height())) / 2;
  float ix = AX + ALine.Shift;
  // Floating pictures ignore the pen and the alignment shift and go to the rectangle's left or
  // right edge.
  if (AFloatLeft) ix = float(FRect.left());
  if (AFloatRight) ix = float(FRect.right()) - float(ASize.width());
  FCanvas.Painter->save();
  FCanvas.Painter->setRenderHint(QPainter::SmoothPixmapTransform);
  FCanvas.Painter->drawImage(QRectF(QPointF(ix, y), ASize), AImage);
  FCanvas.Painter->restore();
}

void TLayout::DrawBullet(const TTag &ATag, const QString &AText, float AX, float AWidth, const TLine &ALine) {
  // The bullet takes the list colour and none of the run's marks.
  const QBrush keep = S.Color;
  const bool keepLink = S.Link, keepHi = S.Highlight, keepShadow = S.Shadow, keepErr = S.Error;
  if (const auto c = ATag.Attr(u"COLOR")) S.Color = QBrush(QColor::fromRgba(FOwner.ColorOf(*c)));
  S.Link = S.Highlight = S.Shadow = S.Error = false;
  EmitRun(AText, AX, AWidth, ALine);
  // The run's colour and marks are restored, so the text after the bullet is unaffected.
  S.Color = keep;
  S.Link = keepLink;
  S.Highlight = keepHi;
  S.Shadow = keepShadow;
  S.Error = keepErr;
}

void TLayout::PaintBody(float AHeight) {
  // Only the height the measured lines took is filled.
  if (!FBody || !FCanvas.Painter || AHeight <= 0) return;
  QPainter &p = *FCanvas.Painter;
  const QRectF area(FRect.left(), FRect.top(), FRect.width(), AHeight);
  if (!FBody->Picture.isEmpty()) {
    // A picture is tiled from the area's top-left corner; when it fails to load, the body colours
    // are used instead.
    const QImage &image = Picture(FBody->Picture);
    if (!image.isNull()) {
      QBrush tiles(image);
      tiles.setTransform(QTransform::fromTranslate(area.left(), area.top()));
      p.fillRect(area, tiles);
      return;
    }
  }
  if (!FBody->Color) return;
  if (FBody->ColorTo) {
    QLinearGradient g(area.topLeft(), FBody->Horizontal ? area.topRight() : area.bottomLeft());
    g.setColorAt(0, QColor::fromRgba(*FBody->Color));
    g.setColorAt(1, QColor::fromRgba(*FBody->ColorTo));
    p.fillRect(area, g);
  } else {
    p.fillRect(area, QColor::fromRgba(*FBody->Color));
  }
}

float TLayout::Run(const QString &AText) {
  FText = AText;
  Tokenize();

  const QFont f = FCanvas.Font;
  FBaseFont = f;
  FInitial.Family = f.family();
  // A font with no pixel size is converted from points at 96 pixels per inch: 12 points give 16
  // pixels.
  FInitial.Size = f.pixelSize() > 0 ? f.pixelSize() : std::max(1, int(std::lround(f.pointSizeF() * 96.0 / 72.0)));
  FInitial.Bold = f.bold();
  FInitial.Italic = f.italic();
  FInitial.Underline = f.underline();
  FInitial.StrikeOut = f.strikeOut();
  FInitial.Color = FCanvas.Fill;

  // Measure every line, then emit them: the whole height is known before
  // the first run, for the body background.
  std::vector<TLine> lines;
  S = FInitial;
  FontChanged();
  TPos pos;
  float y = float(FRect.top());
  // A line is started whenever its top is still above the bottom, so the last line may extend past
  // the rectangle and the returned bottom may exceed it.
  while (y < float(FRect.bottom())) {
    TLine line;
    line.Top = y;
    if (!MeasureLine(pos, line)) break;
    y += line.Height;
    lines.push_back(line);
  }
  // The text counts as whole when no text token remains from the stopping point on. A partly
  // placed text token at pos.Tok counts as left over, and leftover tags do not count.
  FWhole = std::none_of(FTokens.begin() + qsizetype(std::min(pos.Tok, FTokens.size())), FTokens.end(),
                        [](const TToken &ATok) { return !ATok.IsTag; });

  S = FInitial;
  FontChanged();
  // The body is painted first, with the measured height, so the lines are drawn on top of it.
  PaintBody(y - float(FRect.top()));
  for (const TLine &line : lines) DrawLine(line);
  // The canvas font and fill, changed for each run, are given back as they were.
  FCanvas.Font = f;
  FCanvas.Fill = FInitial.Color;
  return y;
}

} // namespace

THtmlBase::THtmlBase() : FColorLookup(ColorTable()) {}

// "#RRGGBB" with exactly six ASCII hex digits gives an opaque colour: "#ff0000" gives 0xFFFF0000.
// Anything else is looked up as a Qt colour name in any case, and unknown names give opaque black.
QRgb THtmlBase::ColorOf(const QString &AValue) const {
  const QString v = AValue.trimmed();
  if (v.size() == 7 && v[0] == u'#' &&
      std::all_of(v.begin() + 1, v.end(), [](QChar C) { return std::isxdigit(C.unicode()) && C.unicode() < 128; }))
    return 0xFF000000u | v.mid(1).toUInt(nullptr, 16);
  return FColorLookup.value(v.toLower(), 0xFF000000u);
}

// The order matters: entities first, so "&lt;#x>" becomes "<#x>" and then just "x". Line feeds are
// dropped and carriage returns become <BR>, so "a\r\nb" yields "a<BR>b".
QString THtmlBase::Preprocess(const QString &AText) {
  QString s = AText;
  if (s.contains(u'&')) {
    for (const TEntity &e : kEntities) ReplaceEntity(s, e);
    s = CollapseAmp(s);
  }
  // "<#" ... ">" keeps only what lies between.
  if (s.contains(u"<#")) {
    QString out;
    out.reserve(s.size());
    qsizetype from = 0;
    for (;;) {
      const qsizetype m = s.indexOf(u"<#", from);
      if (m < 0) break;
      out += QStringView(s).mid(from, m - from);
      const qsizetype gt = s.indexOf(u'>', m + 2);
      // An unfinished "<#" loses those two characters and keeps everything after them as text.
      if (gt < 0) {
        from = m + 2;
        break;
      }
      out += QStringView(s).mid(m + 2, gt - m - 2);
      from = gt + 1;
    }
    out += QStringView(s).mid(from);
    s = out;
  }
  s.remove(u'\n');
  s.replace(u'\r', QStringLiteral("<BR>"));
  return s;
}

// Each piece of text between tags goes through Preprocess on its own, after line breaks become
// spaces. BR, LI, HR and a closing P become line breaks, and every other tag is dropped. Example:
// "<B>a</B><BR>  b <P>c</P>" gives "a\nb c".
QString THtmlBase::PlainText(const QString &AText) {
  QString out;
  const auto addText = [&](QStringView ASegment) {
    QString seg = ASegment.toString();
    seg.replace(u'\r', u' ').replace(u'\n', u' ');
    out += Preprocess(seg);
  };
  qsizetype from = 0;
  for (;;) {
    const qsizetype lt = AText.indexOf(u'<', from);
    const qsizetype gt = lt < 0 ? -1 : AText.indexOf(u'>', lt + 1);
    // When no complete tag is left, the loop stops and the rest, including a stray "<", is added
    // as text after the loop.
    if (gt < 0) break;
    addText(QStringView(AText).mid(from, lt - from));
    QStringView tag = QStringView(AText).mid(lt + 1, gt - lt - 1).trimmed();
    // The "#" must follow "<" directly: "< #x>" is treated as an ordinary tag and dropped.
    if (AText.mid(lt + 1, 1) == u"#") { // "<#...>" shows what it holds
      addText(QStringView(AText).mid(lt + 2, gt - lt - 2));
      from = gt + 1;
      continue;
    }
    const bool closing = tag.startsWith(u'/');
    if (closing) tag = tag.mid(1);
    qsizetype n = 0;
    while (n < tag.size() && tag[n].isLetter()) ++n;
    const QString name = tag.left(n).toString().toUpper();
    if (name == u"BR" || name == u"LI" || name == u"HR" || (name == u"P" && closing)) out += u'\n';
    from = gt + 1;
  }
  addText(QStringView(AText).mid(from));
  // Fold blanks within lines and drop empty lines.
  QStringList lines;
  for (const QString &line : out.split(u'\n')) {
    const QString folded = line.simplified();
    if (!folded.isEmpty()) lines << folded;
  }
  return lines.join(u'\n');
}

bool THtmlBase::HtmlOutEx(THtmlCanvas &ACanvas, QRectF &ARectF, const QString &AText, float ALineGap, QRgb ALinkColor,
                          bool AWordWrap, TDocTextAlign AHorzRectAlign, TDocTextAlign /*AVertRectAlign*/) {
  // For a rectangle of no area nothing is drawn and ARectF stays unchanged; the result is true
  // only when the text is blank.
  if (!(ARectF.width() > 0) || !(ARectF.height() > 0)) return AText.trimmed().isEmpty();
  QString text = AText.trimmed();
  // The horizontal alignment becomes a wrapping paragraph, so nested P tags inside the text can
  // still override it; any other value gets a plain P.
  switch (AHorzRectAlign) {
  case TDocTextAlign::Center: text = QStringLiteral("<P align=\"center\">") + text + QStringLiteral("</P>"); break;
  case TDocTextAlign::Leading: text = QStringLiteral("<P align=\"left\">") + text + QStringLiteral("</P>"); break;
  case TDocTextAlign::Trailing: text = QStringLiteral("<P align=\"right\">") + text + QStringLiteral("</P>"); break;
  default: text = QStringLiteral("<P>") + text + QStringLiteral("</P>"); break;
  }
  TLayout layout(*this, ACanvas, ARectF, ALineGap, ALinkColor, AWordWrap, OnFillText);
  const float bottom = layout.Run(Preprocess(text));
  // The bottom moves to where the last measured line ended, which can be above or below the given
  // bottom.
  ARectF.setBottom(bottom);
  return layout.Whole();
}
