// Template files: the document text, the image section, the older 8-bit form,
// bad input of every kind, image and photo paths relative to the file,
// placeholders and the edited-items text.

#include "test_DocTreeSupport.h"

#include "Obj.nErrors.h"
#include "TestSupport.h"
#include "ToolClass.nCodePage.h"
#include "ToolClass.nFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace doctreetest;

namespace {

const QString kLoadError = QStringLiteral("Error in TDocTree.LoadFromStream");

// The message body that every failed load reports; the checks below compare message lists against
// it to tell a refused file from one that loaded.
QByteArray SaveBytes(TDocTree &ADoc, const QString &AFileName = QString()) {
  // Saves into an in-memory buffer and returns its bytes. AFileName is passed through, so
  // relative-path handling sees the same name a file save would use.
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  ADoc.SaveToStream(&b, AFileName);
  return b.data();
}

// Hands raw bytes to LoadFromStream through a read-only buffer, so truncated or crafted files can
// be loaded without touching the disk.
void LoadBytes(TDocTree &ADoc, const QByteArray &ABytes, const QString &AFileName = QString()) {
  QBuffer b;
  b.setData(ABytes);
  b.open(QIODevice::ReadOnly);
  ADoc.LoadFromStream(b, AFileName);
}

// Four little-endian bytes, the form that precedes each block of the image section. For example,
// Length(3) gives 03 00 00 00. Negative values are written unchanged so that bad lengths can be
// built.
QByteArray Length(qint32 ALength) {
  QByteArray r(4, '\0');
  qToLittleEndian<qint32>(ALength, r.data());
  return r;
}

// A length-prefixed block: Block("bb") is 02 00 00 00 followed by "bb", six bytes in all.
QByteArray Block(const QByteArray &AData) { return Length(qint32(AData.size())) + AData; }

// Builds one item line through TDocItem::AsStr, so it has the exact text the loader reads, with
// every other field at its default.
QString ItemLine(qint32 AID, qint32 AParentID, TDocItemKind AKind, const QString &ACaption) {
  TDocItem item;
  item.ID = AID;
  item.ParentID = AParentID;
  item.Kind = AKind;
  item.Caption = ACaption;
  return item.AsStr();
}

// The document text of a page with ACount rectangles, as a file without images.
QStringList SmallDocumentLines(int ACount = 2) {
  // The header: a version line and a placeholder line whose single entry has no value.
  QStringList lines{QStringLiteral("Version=ZLayout_v2"), QStringLiteral("Placeholder=Firstname")};
  lines << ItemLine(0, -1, TDocItemKind::Page, QStringLiteral("Page"));
  // Each rectangle is a child of the page (ParentID 0) and is captioned R1, R2 and so on in order.
  for (int i = 1; i <= ACount; ++i) lines << ItemLine(i, 0, TDocItemKind::Rectangle, QStringLiteral("R%1").arg(i));
  return lines;
}

// Joins the lines and appends the zero byte that ends the text part. With nothing after it, the
// file has no image section.
QByteArray TextBytes(const QStringList &ALines) { return TnStringList::JoinText(ALines).toUtf8() + QByteArray(1, '\0'); }

int NodeCount(const TDocTree &ADoc) {
  int n = 0;
  // Next walks the whole tree, children included: the sample's nested ellipse is counted, which
  // gives five nodes.
  for (PDocNode p = ADoc.DITree().First(); p; p = p->Next()) ++n;
  return n;
}

QStringList Captions(const TDocTree &ADoc) {
  QStringList r;
  for (PDocNode p = ADoc.DITree().First(); p; p = p->Next()) r << p->Data()->Caption;
  return r;
}

bool IsNewDocument(const TDocTree &ADoc) {
  // What a failed load leaves behind: exactly one node, a page with the default caption "Page".
  return NodeCount(ADoc) == 1 && ADoc.Page() && ADoc.Page()->Data()->Caption == "Page";
}

// A document with nesting, non-ASCII text, a line break and embedded pictures.
void BuildSample(TDocTree &ADoc) {
  // Starts from a single page so the sample always holds the same five items: page, rectangle, its
  // ellipse child, a text and an image.
  ADoc.ClearWithNewPage();
  PDocNode r = ADoc.InsertItem(TDocItemKind::Rectangle, false);
  r->Data()->Caption = QStringLiteral("Grüße € \"quoted\", comma");
  PDocNode e = ADoc.InsertChildFirst(TDocItemKind::Ellipse, r);
  e->Data()->PosX = 12.5f;
  PDocNode t = ADoc.InsertItem(TDocItemKind::Text, true);
  t->Data()->Text = QStringLiteral("Line 1\r\nLine 2 – 日本");
  PDocNode img = ADoc.InsertItem(TDocItemKind::Image, false);
  // 5000 bytes of a repeating pattern, so a block that is lost, shifted or cut short shows as a
  // mismatch instead of a run of zeros.
  QByteArray pixels(5000, '\0');
  for (int i = 0; i < pixels.size(); ++i) pixels[i] = char(i * 7 + 3);
  img->Data()->ImageStream = pixels;
  img->Data()->ImageStreamFilename = QStringLiteral("/srv/pictures/logo.png");
  ADoc.PlaceHolderList.Clear();
  // One entry with a non-ASCII value and one with no value; both must survive the comma text of
  // the Placeholder line.
  ADoc.PlaceHolderList.Add(QStringLiteral("Firstname=Zoë"));
  ADoc.PlaceHolderList.Add(QStringLiteral("Lastname"));
}

} // namespace

TEST(DocTreeFile, RoundTripKeepsItemsAndLayout) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("sample.ZLayout"));

  TDocFixture source;
  BuildSample(source.Doc);
  // Saves to a real file, so path conversion against the file's folder and the file writing both
  // run.
  source.Doc.SaveToFile(file);
  QStringList texts, hashes;
  std::vector<QByteArray> images;
  // Records the text, hash and image of each item in traversal order. After loading, IDs are
  // expected to be 0 to 4 in that same order.
  for (PDocNode n = source.Doc.DITree().First(); n; n = n->Next()) {
    texts << n->Data()->AsStr();
    hashes << n->Data()->Hash;
    images.push_back(n->Data()->ImageStream);
  }
  ASSERT_EQ(texts.size(), 5);

  TDocFixture target(1);
  target.Doc.InsertItem(TDocItemKind::Code, true); // replaced by the load
  // Only the notifications of the load itself are counted below.
  target.Log.clear();
  target.Doc.LoadFromFile(file);
  EXPECT_TRUE(target.Messages.Entries().isEmpty());
  int id = 0;
  QStringList loaded;
  for (PDocNode n = target.Doc.DITree().First(); n; n = n->Next(), ++id) {
    const TDocItem &item = *n->Data();
    loaded << item.AsStr();
    EXPECT_EQ(item.ID, id);
    EXPECT_EQ(item.Hash, hashes[id]);
    // Loaded items come back unselected. That is why the dump comparison turns every True of the
    // source dump into False.
    EXPECT_FALSE(item.IsSelected());
    EXPECT_EQ(item.ImageStream, images[size_t(id)]);
  }
  EXPECT_EQ(loaded, texts);
  EXPECT_EQ(target.Doc.FocusedItem(), nullptr);
  EXPECT_EQ(target.Doc.PlaceHolderList.Lines(), QStringList({"Firstname=Zoë", "Lastname"}));
  EXPECT_EQ(target.Doc.DumpToString(), source.Doc.DumpToString().replace(QLatin1String("True"), QLatin1String("False")));
  // A current file is read twice (8-bit first), and the clients see both loads.
  EXPECT_EQ(target.Log.count(QStringLiteral("Clear #0")), 2);
  EXPECT_EQ(target.Log.count(QStringLiteral("Insert Page #0")), 2);
  EXPECT_EQ(target.Log.count(QStringLiteral("Modify Page #0 rev AfterLoad")), 2);

  // The bytes: text lines, a zero, the marker picture, one block per item.
  const QByteArray bytes = testsupport::ReadFileBytes(file);
  // The text part ends at the first zero byte; everything after it is the image section.
  const qsizetype zero = bytes.indexOf('\0');
  ASSERT_GT(zero, 0);
  const QStringList lines = TnStringList::SplitText(QString::fromUtf8(bytes.left(zero)));
  // Seven lines: version, placeholders and one line for each of the five items.
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines[0], "Version=ZLayout_v2");
  EXPECT_EQ(lines[1], "Placeholder=Firstname=Zoë,Lastname");
  EXPECT_TRUE(lines[2].startsWith(QLatin1String("ID=0,ParentID=-1,Kind=Page,"))) << lines[2].toStdString();
  // The text part ends with a line break right before the zero byte.
  EXPECT_TRUE(bytes.left(zero).endsWith("\r\n"));
  qsizetype pos = zero + 1;
  // The first block after the zero byte is a 10 by 10 PNG marker. Its length is read only to step
  // over it.
  const qint32 pngLength = qFromLittleEndian<qint32>(bytes.constData() + pos);
  const QImage marker = QImage::fromData(bytes.mid(pos + 4, pngLength), "PNG");
  EXPECT_EQ(marker.size(), QSize(10, 10));
  pos += 4 + pngLength;
  // Then comes one block per item in traversal order, with length 0 for items without an image.
  // The image item's block takes 4 + 5000 bytes.
  for (const QByteArray &image : images) {
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + pos), image.size());
    EXPECT_EQ(bytes.mid(pos + 4, image.size()), image);
    pos += 4 + image.size();
  }
  // Nothing follows the last item block.
  EXPECT_EQ(pos, bytes.size());
}

TEST(DocTreeFile, OlderEightBitFileIsDecodedOnce) {
  const QStringList lines{QStringLiteral("Version=ZLayout_v1"), QStringLiteral("Placeholder=Firstname=Jörg"),
                          ItemLine(0, -1, TDocItemKind::Page, QStringLiteral("Grüße"))};
  const QByteArray bytes = TnCodePage::Encode(TnStringList::JoinText(lines)) + QByteArray(1, '\0');
  // Checks that the caption went out in the single-byte code page rather than UTF-8: the non-ASCII
  // letters follow "Gr" as single bytes.
  ASSERT_EQ(bytes.indexOf("Gr\xFC\xDF" "e"), bytes.indexOf("Gr")); // really 8-bit

  TDocFixture f(1, false);
  LoadBytes(f.Doc, bytes);
  EXPECT_TRUE(f.Messages.Entries().isEmpty());
  EXPECT_EQ(Captions(f.Doc), QStringList{"Grüße"});
  EXPECT_EQ(f.Doc.PlaceHolderList.Lines(), QStringList{"Firstname=Jörg"});
  // A v1 file is read once, unlike a current file, which the round trip above sees cleared and
  // filled twice.
  EXPECT_EQ(f.Log.count(QStringLiteral("Clear #0")), 1);
}

TEST(DocTreeFile, FileWithoutVersionLineLoadsAsUtf8) {
  const QStringList lines{ItemLine(0, -1, TDocItemKind::Page, QStringLiteral("Grüße")),
                          ItemLine(1, 0, TDocItemKind::Text, QStringLiteral("日本"))};
  TDocFixture f(1, false);
  f.Doc.PlaceHolderList.Add(QStringLiteral("Kept=1"));
  // Without a Version line the text is read as UTF-8; the two captions only come out right that
  // way.
  LoadBytes(f.Doc, TextBytes(lines));
  EXPECT_TRUE(f.Messages.Entries().isEmpty());
  EXPECT_EQ(Captions(f.Doc), QStringList({"Grüße", "日本"}));
  EXPECT_EQ(f.Doc.PlaceHolderList.Lines(), QStringList{"Kept=1"}); // no Placeholder line: unchanged
}

TEST(DocTreeFile, UnknownVersionLeavesAnEmptyDocument) {
  QStringList lines = SmallDocumentLines();
  // Only the version changes; the item lines stay valid.
  lines[0] = QStringLiteral("Version=ZLayout_v3");
  TDocFixture f;
  LoadBytes(f.Doc, TextBytes(lines));
  EXPECT_EQ(f.MessageBodies(), QStringList{"Wrong version \"ZLayout_v3\", expected \"ZLayout_v2\"."});
  // An unknown version leaves no items and not even a page, unlike the bad-input cases, which end
  // with a fresh page.
  EXPECT_TRUE(f.Doc.DITree().IsEmpty());
  EXPECT_EQ(f.Doc.Page(), nullptr);

  // The text loader gives the same answer and the version test result.
  f.Messages.Clear();
  TnStringList sl(lines);
  // LoadFromStringList returns false on the wrong version and reports one message; the same loader
  // then accepts well-formed lines and loads all three items.
  EXPECT_FALSE(f.Doc.LoadFromStringList(sl, QString(), true, false, false, QString()));
  EXPECT_EQ(f.MessageBodies().size(), 1);
  TnStringList good(SmallDocumentLines());
  EXPECT_TRUE(f.Doc.LoadFromStringList(good, QString(), true, false, false, QString()));
  EXPECT_EQ(NodeCount(f.Doc), 3);
}

TEST(DocTreeFile, BadInputEndsInMessageAndNewDocument) {
  const QByteArray text = TextBytes(SmallDocumentLines());
  QStringList malformed = SmallDocumentLines();
  malformed[3].replace(QLatin1String("PosX=0"), QLatin1String("PosX=abc"));
  // The content of the marker block is not checked as an image: 40 filler bytes are enough for the
  // complete case to load.
  const QByteArray marker = Block(QByteArray(40, 'p'));
  // One block each for the page, R1 and R2, in that order: "a", "bb", "ccc".
  const QByteArray full = text + marker + Block("a") + Block("bb") + Block("ccc");

  // Loaded restores the three images. LoadedNoImages loads the items but leaves every image empty.
  // NewDocument reports kLoadError and leaves a fresh page. Empty leaves no items and no message.
  enum TOutcome { Loaded, LoadedNoImages, NewDocument, Empty };
  struct {
    const char *Name;
    QByteArray Bytes;
    TOutcome Outcome;
  } cases[] = {
      {"complete", full, Loaded},
      {"ends after the zero byte", text, LoadedNoImages},
      {"one byte after the zero byte", text + "x", LoadedNoImages},
      {"no zero byte", text.left(text.size() - 1), LoadedNoImages},
      {"negative and zero lengths", text + marker + Length(-5) + Length(0) + Length(-1), LoadedNoImages},
      {"truncated last block", full.left(full.size() - 2), NewDocument},
      {"blocks missing", text + marker, NewDocument},
      {"length cut short", text + marker + Block("a") + QByteArray("\x02\x00", 2), NewDocument},
      {"block claiming 2 GB", text + marker + Length(0x7FFFFFF0) + QByteArray(1000, 'z'), NewDocument},
      {"marker claiming 2 GB", text + Length(0x7FFFFFFF) + QByteArray(20, 'z'), NewDocument},
      {"conversion error", TextBytes(malformed), NewDocument},
      {"garbage", QByteArray("\xff\xfe garbage\x01\x02\x03", 13), NewDocument},
      {"blank line", QByteArray("\r\n\r\n", 4), NewDocument},
      {"empty file", QByteArray(), Empty},
      {"only a zero byte", QByteArray(1, '\0'), Empty},
  };
  for (const auto &c : cases) {
    TDocFixture f;
    // An extra item is inserted first, so a load that kept old items would show in the captions.
    f.Doc.InsertItem(TDocItemKind::Text, true);
    LoadBytes(f.Doc, c.Bytes);
    switch (c.Outcome) {
    case Loaded:
    case LoadedNoImages: {
      EXPECT_TRUE(f.Messages.Entries().isEmpty()) << c.Name;
      EXPECT_EQ(Captions(f.Doc), QStringList({"Page", "R1", "R2"})) << c.Name;
      QByteArray images;
      for (PDocNode n = f.Doc.DITree().First(); n; n = n->Next()) images += n->Data()->ImageStream + "|";
      // Images are joined with "|" per item, so an empty image still counts: three items without
      // images give "|||".
      EXPECT_EQ(images, c.Outcome == Loaded ? QByteArray("a|bb|ccc|") : QByteArray("|||")) << c.Name;
      break;
    }
    case NewDocument:
      EXPECT_EQ(f.MessageBodies(), QStringList{kLoadError}) << c.Name;
      EXPECT_TRUE(IsNewDocument(f.Doc)) << c.Name;
      // After a refused load the fresh page also has no undo history.
      EXPECT_FALSE(f.Doc.CanUndo()) << c.Name;
      break;
    case Empty:
      EXPECT_TRUE(f.Messages.Entries().isEmpty()) << c.Name;
      EXPECT_TRUE(f.Doc.DITree().IsEmpty()) << c.Name;
      break;
    }
    // Focus is cleared in every outcome.
    EXPECT_EQ(f.Doc.FocusedItem(), nullptr) << c.Name;
  }
}

TEST(DocTreeFile, DamagedFilesNeverBreakTheDocument) {
  TDocTree source;
  BuildSample(source);
  // The five-item sample including its image section, used as the base for every damaged copy.
  const QByteArray good = SaveBytes(source);

  TDocFixture f;
  // A fixed seed, so a failing mutation repeats on every run.
  QRandomGenerator random(20240611);
  // For damaged input only these rules are checked: a reported failure leaves a fresh page, no
  // load yields more than the source's five items, and dumping the result still works.
  auto check = [&](const QByteArray &ABytes, const QString &AWhat) {
    f.Messages.Clear();
    LoadBytes(f.Doc, ABytes);
    const bool failed = f.MessageBodies().contains(kLoadError);
    if (failed) {
      EXPECT_TRUE(IsNewDocument(f.Doc)) << AWhat.toStdString();
    }
    EXPECT_LE(NodeCount(f.Doc), 5) << AWhat.toStdString();
    (void)f.Doc.DumpToString();
  };
  // Cuts every byte near the start and in wider steps later, since cut grows by 1 + cut / 8: 0 to
  // 8 one by one, then 10, 12, 14, 16, 19 and so on. Both the text part and the image section get
  // sampled.
  for (qsizetype cut = 0; cut < good.size(); cut += 1 + cut / 8) check(good.left(cut), QStringLiteral("cut %1").arg(cut));
  for (int i = 0; i < 150; ++i) {
    QByteArray bytes = good;
    // Three random bytes are overwritten per run; a position may be hit more than once.
    for (int k = 0; k < 3; ++k) bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
    check(bytes, QStringLiteral("mutation %1").arg(i));
  }
}

TEST(DocTreeFile, ParentIDsOnlyReferToEarlierItems) {
  const QStringList lines{ItemLine(0, -1, TDocItemKind::Page, QStringLiteral("Page")),
                          ItemLine(1, 0, TDocItemKind::Rectangle, QStringLiteral("A")),
                          ItemLine(2, 3, TDocItemKind::Rectangle, QStringLiteral("Forward")),
                          ItemLine(3, 3, TDocItemKind::Rectangle, QStringLiteral("Own")),
                          ItemLine(4, 99, TDocItemKind::Rectangle, QStringLiteral("Unknown")),
                          ItemLine(5, 1, TDocItemKind::Rectangle, QStringLiteral("UnderA"))};
  TDocFixture f(1, false);
  LoadBytes(f.Doc, TextBytes(lines));
  EXPECT_TRUE(f.Messages.Entries().isEmpty());
  // Only UnderA, whose parent A comes earlier, is nested. Items pointing to a later item, to
  // themselves or to an unknown ID become top-level items after the page.
  EXPECT_EQ(f.Doc.DumpToString(), "Page False Page\r\n  Rectangle False A\r\n    Rectangle False UnderA\r\n"
                                  "Rectangle False Forward\r\nRectangle False Own\r\nRectangle False Unknown\r\n");
}

namespace {

// The shortest item text that reads, ID and parent left open.
const QString kShortItem = QStringLiteral(
    "Kind=Rectangle,Caption=R,EditLevel=0,IsVisible=True,IsLocked=False,PosX=0,PosY=0,"
    "SizeX=1,SizeY=1,RotationAngle=0,Opacity=1,Fill=Angle=0,\"Stroke=Angle=0,Thickness=1\","
    "\"Corners=RadiusX=0,RadiusY=0\",\"TextSettings=Size=1,WordWrap=False\"\r\n");

// A template of a page and ACount - 1 items, item i the child of AParent(i).
QByteArray ChainBytes(int ACount, int (*AParent)(int), bool AParentFirst = false) {
  QByteArray text = "Version=ZLayout_v2\r\n";
  const QByteArray rest = kShortItem.toUtf8();
  // The first item becomes the page by swapping its kind and adding a DPI field.
  const QByteArray page = QByteArray(rest).replace("Kind=Rectangle", "Kind=Page,DPI=300");
  // Reserves about the final size, allowing 24 bytes per item for the ID and parent fields, so
  // 100000 items do not regrow the array again and again.
  text.reserve(qsizetype(ACount) * (rest.size() + 24));
  for (int i = 0; i < ACount; ++i) {
    const QByteArray id = "ID=" + QByteArray::number(i), parent = "ParentID=" + QByteArray::number(AParent(i));
    // The order of the ID and ParentID fields can be switched; the nesting cases use both orders.
    text += AParentFirst ? parent + ',' + id + ',' : id + ',' + parent + ',';
    text += i == 0 ? page : rest;
  }
  return text + QByteArray(1, '\0');
}

// Each item is the child of the one before. Item 0 gets -1 and so is the root page.
int ParentBefore(int AIndex) { return AIndex - 1; }

} // namespace

TEST(DocTreeFile, HugeAndDeepDocumentsLoadAndGo) {
  constexpr int count = 100000;
  {
    // Every item a child of the page.
    TDocFixture f(1, false);
    f.Clients[0]->Muted = true;
    LoadBytes(f.Doc, ChainBytes(count, [](int AIndex) { return AIndex == 0 ? -1 : 0; }));
    EXPECT_TRUE(f.Messages.Entries().isEmpty());
    EXPECT_EQ(NodeCount(f.Doc), count);
    // The flat layout: the last of the 100000 items hangs directly under the page.
    EXPECT_EQ(f.Doc.DITree().Last()->Parent(), f.Doc.DITree().First());
    // PrepareIDs sets ParentID from the tree, so the last item's parent is the page's ID 0.
    f.Doc.PrepareIDs();
    EXPECT_EQ(f.Doc.DITree().Last()->Data()->ParentID, 0);
  }
  {
    // Built in code, a chain deeper than any file may hold goes without
    // overflowing the stack.
    TDocFixture f(1);
    f.Clients[0]->Muted = true;
    PDocNode n = f.Doc.Page();
    // Each new item becomes the last child of the one before, which gives a chain 99999 items deep
    // below the page.
    for (int i = 1; i < count; ++i) n = f.Doc.InsertItemChildLast(n);
    f.Doc.SelectAll(false);
    f.Doc.SetFocusedItem(n);
    f.Doc.DeleteSelected();
    // Afterwards only the page remains, so the whole chain below it is gone and the focus is
    // cleared.
    EXPECT_EQ(NodeCount(f.Doc), 1);
    EXPECT_EQ(f.Doc.FocusedItem(), nullptr);
  }
}

TEST(DocTreeFile, NestingBeyondTheLimitIsRefusedWhileReading) {
  // A chain of items, each the child of the one before: the page is at
  // depth 0, so kMaxNesting + 1 items just fit. With the parent written
  // first only the item reader sees the chain; as written, the look at the
  // raw bytes refuses it before the text is decoded.
  constexpr int limit = TDocTree::kMaxNesting;
  struct {
    int Count;
    bool ParentFirst;
    bool Refused;
  } cases[] = {{limit + 1, false, false}, {limit + 2, false, true}, {limit + 1, true, false},
               {limit + 2, true, true},   {100000, false, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Count << " levels, parent first " << c.ParentFirst);
    TDocFixture f(1, false);
    f.Clients[0]->Muted = true;
    LoadBytes(f.Doc, ChainBytes(c.Count, ParentBefore, c.ParentFirst));
    if (!c.Refused) {
      // LoadError holds the reason for a refusal and is empty after a successful load.
      EXPECT_TRUE(f.Doc.LoadError().isEmpty()) << f.Doc.LoadError().toStdString();
      EXPECT_EQ(NodeCount(f.Doc), c.Count);
      continue;
    }
    // The reason names 1000 levels; these cases line up only if kMaxNesting has that value.
    EXPECT_EQ(f.Doc.LoadError(), QStringLiteral("Its items are nested deeper than 1000 levels."));
    EXPECT_EQ(f.MessageBodies(), QStringList{kLoadError});
    EXPECT_TRUE(IsNewDocument(f.Doc));
  }
}

TEST(DocTreeFile, ImageAndPhotoPathsAreStoredRelative) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString base = QDir(dir.path()).absolutePath();
  ASSERT_TRUE(QDir(base).mkpath(QStringLiteral("img")));
  const QString logo = base + QStringLiteral("/img/logo.png");
  testsupport::WriteFileBytes(logo, "png");
  // A file name with a bracketed placeholder; it is stored absolute, as written.
  const QString withPlaceholder = base + QStringLiteral("/img/[Lastname].png");
  const QString photo = base + QStringLiteral("/photos/a.jpg");
  // A path outside the temporary folder, so its relative form climbs out with "..".
  const QString group = QStringLiteral("/elsewhere/g.jpg");

  TDocFixture f;
  PDocNode fixed = f.Doc.InsertItem(TDocItemKind::Image, false);
  fixed->Data()->Filename = logo;
  fixed->Data()->ImageStreamFilename = logo;
  PDocNode variable = f.Doc.InsertItem(TDocItemKind::Image, false);
  variable->Data()->Filename = withPlaceholder;
  f.Doc.PlaceHolderList.Clear();
  // Only IndivPhoto and GroupPhoto names, matched with case, are made relative. Photo and
  // indivphoto3 stay absolute, and IndivPhotoLoop has no value to convert.
  f.Doc.PlaceHolderList.AddStrings({QStringLiteral("IndivPhoto1=") + photo, QStringLiteral("GroupPhoto2=") + group,
                                    QStringLiteral("Photo=") + photo, QStringLiteral("IndivPhotoLoop"),
                                    QStringLiteral("indivphoto3=") + photo});
  const QString file = base + QStringLiteral("/t.ZLayout");
  f.Doc.SaveToFile(file);

  const QByteArray bytes = testsupport::ReadFileBytes(file);
  const QStringList lines = TnStringList::SplitText(QString::fromUtf8(bytes.left(bytes.indexOf('\0'))));
  TnStringList placeholders;
  placeholders.SetCommaText(TnStringList(lines).GetValue(QStringLiteral("Placeholder")));
  EXPECT_EQ(placeholders.GetValue(QStringLiteral("IndivPhoto1")), "photos\\a.jpg"); // stored with "\" as separator
  const QString groupRelative = placeholders.GetValue(QStringLiteral("GroupPhoto2"));
  EXPECT_TRUE(groupRelative.startsWith(QLatin1String("..\\")) && groupRelative.endsWith(QLatin1String("elsewhere\\g.jpg")))
      << groupRelative.toStdString();
  EXPECT_EQ(placeholders.GetValue(QStringLiteral("Photo")), photo);       // not a photo placeholder
  EXPECT_EQ(placeholders.GetValue(QStringLiteral("indivphoto3")), photo); // names are case-sensitive
  TnStringList variableLine, fixedLine;
  variableLine.SetCommaText(lines[3]); // the first child: inserted last
  fixedLine.SetCommaText(lines[4]);
  // Name lookup ignores case, so the key as stored shows what happened. A converted value is
  // written under "Filename", while the untouched placeholder path keeps "FileName".
  EXPECT_EQ(variableLine.Names(variableLine.IndexOfName(QStringLiteral("Filename"))), "FileName");
  EXPECT_EQ(variableLine.GetValue(QStringLiteral("Filename")), withPlaceholder);
  EXPECT_EQ(fixedLine.Names(fixedLine.IndexOfName(QStringLiteral("Filename"))), "Filename");
  // Both image paths of the fixed item are stored relative to the template's folder, with "\" as
  // separator.
  EXPECT_EQ(fixedLine.GetValue(QStringLiteral("Filename")), "img\\logo.png");
  EXPECT_EQ(fixedLine.GetValue(QStringLiteral("ImageStreamFilename")), "img\\logo.png");

  // Loaded from its folder the paths come back absolute.
  TDocFixture back(1, false);
  back.Doc.LoadFromFile(file);
  ASSERT_EQ(NodeCount(back.Doc), 3);
  // The fixed image was inserted first and comes last in traversal order.
  EXPECT_EQ(back.Doc.DITree().Last()->Data()->Filename, logo);
  EXPECT_EQ(back.Doc.DITree().Last()->Data()->ImageStreamFilename, logo);
  EXPECT_EQ(back.Doc.Page()->FirstChild()->Data()->Filename, withPlaceholder);
  // Relative placeholder paths are made absolute again, and the unconverted Photo value loads
  // unchanged.
  EXPECT_EQ(back.Doc.PlaceHolderList.GetValue(QStringLiteral("IndivPhoto1")), photo);
  EXPECT_EQ(back.Doc.PlaceHolderList.GetValue(QStringLiteral("GroupPhoto2")), group);
  EXPECT_EQ(back.Doc.PlaceHolderList.GetValue(QStringLiteral("Photo")), photo);

  // A copy in another folder finds its pictures beside itself.
  const QString moved = base + QStringLiteral("/sub/t.ZLayout");
  ASSERT_TRUE(QDir(base).mkpath(QStringLiteral("sub")));
  ASSERT_TRUE(QFile::copy(file, moved));
  back.Doc.LoadFromFile(moved);
  // Relative paths are resolved against the folder of the file being loaded, so the copy points
  // into sub/img whether that picture exists or not.
  EXPECT_EQ(back.Doc.DITree().Last()->Data()->Filename, base + QStringLiteral("/sub/img/logo.png"));
}

TEST(DocTreeFile, DocUtilsConvertsOnlyPaths) {
  const QString base = QStringLiteral("/base/dir/");
  struct {
    const char *Line;
    const char *Base;
    bool Skip;
    const char *Relative;
  } cases[] = {
      {"ID=1,FileName=/base/dir/img/a.png,X=1", "/base/dir/", true, "ID=1,Filename=img\\a.png,X=1"},
      {"FileName=/base/other/a.png", "/base/dir/", true, "Filename=..\\other\\a.png"},
      {"ImageStreamFilename=/base/dir/a.png", "/base/dir/", true, "ImageStreamFilename=a.png"},
      {"FileName=/base/dir/[Lastname].png", "/base/dir/", true, "FileName=/base/dir/[Lastname].png"},
      {"FileName=/base/dir/[Lastname].png", "/base/dir/", false, "Filename=[Lastname].png"},
      {"FileName=", "/base/dir/", true, "FileName="},
      {"FileName=rel/a.png", "/base/dir/", true, "Filename=rel/a.png"},
      {"FileName=/x/a.png", "", true, "FileName=/x/a.png"}, // no folder: nothing to convert
      {"\"FileName=/base/dir/a\"\"b.png\"", "/base/dir/", true, "\"FileName=/base/dir/a\"\"b.png\""},
      {"Text=/base/dir/a.png", "/base/dir/", true, "Text=/base/dir/a.png"},
  };
  // Across the cases, only Filename and ImageStreamFilename keys in any letter case are touched. A
  // converted or already relative Filename is written back under "Filename", and values left alone
  // keep their key as written. An empty base folder turns nothing.
  for (const auto &c : cases) {
    TnStringList sl;
    sl.Add(QString::fromUtf8(c.Line));
    TDocUtils::AbsToRelPaths(sl, QString::fromUtf8(c.Base), c.Skip);
    EXPECT_EQ(sl[0], QString::fromUtf8(c.Relative)) << c.Line;
  }

  TnStringList back;
  back.Add(QStringLiteral("Filename=../other/a.png,ImageStreamFilename=img\\b.png"));
  back.Add(QStringLiteral("FileName=[Lastname].png"));
  // The reverse direction accepts either separator: "../other" and "img\b.png" both become
  // absolute paths with "/". The placeholder path, skipped, stays relative.
  TDocUtils::RelToAbsPaths(back, base, true);
  EXPECT_EQ(back.Lines(), QStringList({"Filename=/base/other/a.png,ImageStreamFilename=/base/dir/img/b.png",
                                       "FileName=[Lastname].png"}));

  // The comma-text forms take a comma text of item lines.
  TnStringList items;
  items.Add(QStringLiteral("FileName=/base/dir/a.png,Kind=Image"));
  items.Add(QStringLiteral("FileName=/base/dir/b.png"));
  // The comma-text form converts each item line in turn and keeps the other fields of a line as
  // they were.
  const QString relative = TDocUtils::AbsToRelPaths(items.CommaText(), base, true);
  TnStringList split;
  split.SetCommaText(relative);
  EXPECT_EQ(split.Lines(), QStringList({"Filename=a.png,Kind=Image", "Filename=b.png"}));
  split.SetCommaText(TDocUtils::RelToAbsPaths(relative, base, true));
  EXPECT_EQ(split.Lines(), QStringList({"Filename=/base/dir/a.png,Kind=Image", "Filename=/base/dir/b.png"}));
}

TEST(DocTreeFile, ReplacePlaceHolders) {
  struct {
    QStringList List;
    const char *Text;
    const char *Result;
  } cases[] = {
      {{"Firstname=Ann"}, "Hello [firstname]!", "Hello Ann!"},
      {{"Firstname"}, "Hello [firstname]!", "Hello [firstname]!"},
      {{"Firstname="}, "Hello [Firstname]!", "Hello !"},
      {{"A=1", "B=2"}, "[a][b][A][c] [B", "121[c] [B"},
      // A value is inserted as it is, never read for placeholders again,
      // whatever the order of the entries: no chains, no growth.
      {{"Full=[First] [Last]", "First=Ann", "Last=Lee"}, "[Full]", "[First] [Last]"},
      {{"First=Ann", "Full=[First]"}, "[Full]", "[First]"},
      {{"A=[B][B]", "B=[C][C]", "C=[A][A]"}, "[A] [C]", "[B][B] [A][A]"},
      {{"A=1"}, "[[A]] [A [a]", "[1] [A 1"},
      {{"A=1", "a=2"}, "[A]", "1"}, // the first entry of a name counts
      {{"A", "A=3"}, "[A]", "3"},   // an entry without value is passed over
      {{"Access Code=X=Y"}, "[ACCESS CODE]", "X=Y"},
      {{"Loop=[Loop]"}, "[Loop]", "[Loop]"},
  };
  // Names match without regard to case. Brackets without a matching name, or left unclosed, stay
  // as written.
  for (const auto &c : cases) {
    TDocTree doc;
    doc.PlaceHolderList.AddStrings(c.List);
    EXPECT_EQ(doc.ReplacePlaceHolders(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Result)) << c.Text;
  }
}

TEST(DocTreeFile, EditedItemsApplyWithoutNotifications) {
  TDocFixture f;
  PDocNode b = f.Doc.InsertItem(TDocItemKind::Rectangle, false);
  PDocNode a = f.Doc.InsertItem(TDocItemKind::Text, false);
  f.Doc.PrepareIDs(); // as the file will have them
  const QString before = a->Data()->AsStr();
  const QString pageBefore = f.Doc.Page()->Data()->AsStr();

  TnStringList saved;
  // One line per item, "hash=item text", in traversal order with the page first.
  f.Doc.SaveDocItemsToStringList(saved);
  ASSERT_EQ(saved.Count(), 3);
  // A, inserted last, comes right after the page.
  EXPECT_EQ(saved[1], a->Data()->Hash + u'=' + a->Data()->AsStr());
  EXPECT_EQ(f.Doc.SaveDocItemsToCommaText(), saved.CommaText());

  // A second document from the same template receives the edit of B only.
  TDocFixture other(1, false);
  // Loaded from the same bytes, so the second document's items carry the same hashes.
  LoadBytes(other.Doc, SaveBytes(f.Doc));
  b->Data()->PosX = 77;
  b->Data()->Text = QStringLiteral("edited\r\nline");
  TnStringList edits;
  // A hash no item has is passed over.
  edits.Add(QStringLiteral("unknownhash=ID=1"));
  const QString hash = b->Data()->Hash;
  // The hash is given in the opposite letter case, so matching by hash must ignore case.
  edits.Add((hash == hash.toUpper() ? hash.toLower() : hash.toUpper()) + u'=' + b->Data()->AsStr());
  edits.Add(b->Data()->Hash + QStringLiteral("=garbage")); // a later entry of the same hash is ignored
  other.Log.clear();
  other.Doc.UpdateDocItemsFromCommaText(edits.CommaText());
  // Applying edits sends the clients no notification at all.
  EXPECT_TRUE(other.Log.isEmpty());
  PDocNode otherB = other.Doc.Page()->LastChild();
  EXPECT_EQ(otherB->Data()->PosX, 77.0f);
  EXPECT_EQ(otherB->Data()->Text, "edited\r\nline");
  // Only B changed; A and the page keep their text.
  EXPECT_EQ(other.Doc.Page()->FirstChild()->Data()->AsStr(), before);
  EXPECT_EQ(other.Doc.Page()->Data()->AsStr(), pageBefore);

  // A malformed item text reaches the caller; items handled before keep their change.
  TnStringList bad;
  bad.Add(f.Doc.Page()->Data()->Hash + QStringLiteral("=") +
          QString(f.Doc.Page()->Data()->AsStr()).replace(QLatin1String("Caption=Page"), QLatin1String("Caption=New")));
  bad.Add(a->Data()->Hash + QStringLiteral("=PosX=oops"));
  // The second entry throws EConvertError. The page's caption change from the first entry stays,
  // since nothing is rolled back.
  EXPECT_THROW(other.Doc.UpdateDocItemsFromStringList(bad), EConvertError);
  EXPECT_EQ(other.Doc.Page()->Data()->Caption, "New");
}

TEST(DocTreeFile, SaveErrors) {
  // A stream that refuses to be written.
  class TFailingDevice : public QIODevice {
  protected:
    // Both directions fail with -1, so any write through this device fails.
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override { return -1; }
  };
  TDocFixture f;
  TFailingDevice device;
  device.open(QIODevice::WriteOnly);
  // A failed write is reported as a message, not thrown.
  f.Doc.SaveToStream(&device, QString());
  EXPECT_EQ(f.MessageBodies(), QStringList{"Error in TDocTree.SaveToStream"});
  f.Doc.SaveToStream(nullptr, QString()); // nothing to write to
  // A null stream is neither reported nor thrown: the message count stays at one.
  EXPECT_EQ(f.MessageBodies().size(), 1);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A missing folder, a missing file and a folder given as a file each throw EInOutError instead
  // of posting a message.
  EXPECT_THROW(f.Doc.SaveToFile(dir.filePath(QStringLiteral("missing/t.ZLayout"))), EInOutError);
  EXPECT_THROW(f.Doc.LoadFromFile(dir.filePath(QStringLiteral("missing.ZLayout"))), EInOutError);
  EXPECT_THROW(f.Doc.LoadFromFile(dir.path()), EInOutError);
}

TEST(DocTreeFile, FailedSaveLeavesTheOldFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A name so long that no temporary file can be made beside it (the limit
  // is the same for every user, root included).
  const QString file = dir.filePath(QString(250, u'x'));
  const QByteArray old = "the previous template";
  testsupport::WriteFileBytes(file, old);
  TDocFixture f;
  EXPECT_THROW(f.Doc.SaveToFile(file), EInOutError);
  // The failed save left the old file's bytes in place.
  EXPECT_EQ(testsupport::ReadFileBytes(file), old);

  // Saving over an existing file replaces it whole.
  const QString good = dir.filePath(QStringLiteral("t.ZLayout"));
  testsupport::WriteFileBytes(good, QByteArray(100000, 'o'));
  f.Doc.SaveToFile(good);
  // The file equals a stream save under the same name, so none of the old 100000 bytes remain.
  EXPECT_EQ(testsupport::ReadFileBytes(good), SaveBytes(f.Doc, good));
  // Only the long-named file and the template remain; no temporary file is left behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // nothing left beside
}

TEST(DocTreeFile, WithoutImageSection) {
  TDocTree doc;
  BuildSample(doc);
  doc.IncludeBitmapsInFile = false;
  const QByteArray bytes = SaveBytes(doc);
  // Without images the file ends right after the zero byte.
  EXPECT_EQ(bytes.indexOf('\0'), bytes.size() - 1);

  TDocTree back;
  back.IncludeBitmapsInFile = false;
  TnRecordingMessageSink sink;
  back.SetMessageSink(&sink);
  doc.IncludeBitmapsInFile = true;
  // A reader with images turned off skips the section of a file that has one, reports nothing and
  // leaves every image empty.
  LoadBytes(back, SaveBytes(doc));
  EXPECT_TRUE(sink.Entries().isEmpty());
  for (PDocNode n = back.DITree().First(); n; n = n->Next()) EXPECT_TRUE(n->Data()->ImageStream.isEmpty());
}

TEST(DocTreeFile, SaveToStringForms) {
  TDocTree doc;
  doc.ClearWithNewPage();
  doc.InsertItem(TDocItemKind::Rectangle, true);
  doc.InsertItem(TDocItemKind::Ellipse, false);
  const QString lines = doc.SaveToString(QString(), false, false);
  // Five lines: version, placeholders and the page, rectangle and ellipse.
  EXPECT_EQ(TnStringList::SplitText(lines).size(), 5);
  EXPECT_TRUE(lines.endsWith(QLatin1String("\r\n")));
  const QString selected = doc.SaveToString(QString(), true, true);
  TnStringList sl;
  sl.SetCommaText(selected);
  // The selection-only form yields three comma-text entries, with the rectangle's item line last.
  ASSERT_EQ(sl.Count(), 3);
  // IDs refer to the whole document even when only the selection is written.
  EXPECT_TRUE(sl[2].startsWith(QLatin1String("ID=2,ParentID=0,Kind=Rectangle"))) << sl[2].toStdString();

  TDocTree back;
  // Loading that text gives only the rectangle, at top level.
  EXPECT_TRUE(back.LoadFromString(selected, QString(), true, false, false, true));
  EXPECT_EQ(Captions(back), QStringList{"Rectangle_1"});
  EXPECT_EQ(back.DITree().First()->Parent(), nullptr); // its parent is not in the text
}
