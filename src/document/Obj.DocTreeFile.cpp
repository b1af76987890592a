// The document as text and bytes: the document text, the template file with
// its image section, image paths relative to the file, the edited-items text
// and placeholder replacement.

#include "Obj.DocTree.h"

#include "Obj.DocPlaceholders.h"

#include "Obj.nErrors.h"
#include "ToolClass.nCodePage.h"
#include "ToolClass.nFile.h"
#include "ToolClass.nSysTools.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QSaveFile>
#include <QtEndian>

#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>

namespace {

const QString kVersionName = QStringLiteral("Version");
const QString kPlaceholderName = QStringLiteral("Placeholder");
const QString kCurrentVersion = QStringLiteral("ZLayout_v2");
const QString kOldVersion = QStringLiteral("ZLayout_v1");

// The folder part of a file name, with its separator; empty for no name.
QString FolderOf(const QString &AFileName) { return TnPath::ExtractFilePath(AFileName, true); }

// An empty folder converts nothing (there is nothing to be relative to), and
// a path that is already relative stays as it is.
QString ToRelative(const QString &ABasePath, const QString &APath) {
  if (ABasePath.isEmpty() || !TnPath::IsRooted(APath)) return APath;
  return TnPath::AbsToRelPathWithFilename(ABasePath, APath);
}

QString ToAbsolute(const QString &ABasePath, const QString &APath) {
  if (ABasePath.isEmpty()) return APath;
  return TnPath::RelToAbsPathWithFilename(ABasePath, APath);
}

using TPathConvert = QString (*)(const QString &, const QString &);

// A value that cannot be a path (characters no path may hold) is left alone.
bool TryConvert(TPathConvert AConvert, const QString &ABasePath, const QString &AValue, QString &AResult) {
  try {
    AResult = AConvert(ABasePath, AValue);
    return true;
  } catch (const EArgumentError &) {
    return false;
  }
}

QString ConvertItemLine(const QString &ALine, const QString &ABasePath, bool ASkipPlaceholders, TPathConvert AConvert) {
  static const QString names[] = {QStringLiteral("Filename"), QStringLiteral("ImageStreamFilename")};
  TnStringList entries;
  entries.SetCommaText(ALine);
  for (const QString &name : names) {
    const qsizetype i = entries.IndexOfName(name);
    if (i < 0) continue;
    const QString value = entries.GetValueFromIndex(i);
    if (value.isEmpty() || (ASkipPlaceholders && value.contains(u']'))) continue;
    QString converted;
    if (TryConvert(AConvert, ABasePath, value, converted)) entries.SetStrings(i, name + u'=' + converted);
  }
  return entries.CommaText();
}

void ConvertItemLines(TnStringList &ASL, const QString &ABasePath, bool ASkipPlaceholders, TPathConvert AConvert) {
  // Without a folder no value would change (undo snapshots, the clipboard), so
  // the lines are not taken apart at all.
  if (ABasePath.isEmpty()) return;
  for (qsizetype i = 0; i < ASL.Count(); ++i)
    ASL.SetStrings(i, ConvertItemLine(ASL[i], ABasePath, ASkipPlaceholders, AConvert));
}

// Placeholders whose names begin with these hold file paths as values.
bool IsPhotoPlaceholder(const QString &AName) {
  return AName.startsWith(QLatin1String("GroupPhoto"), Qt::CaseSensitive) ||
         AName.startsWith(QLatin1String("IndivPhoto"), Qt::CaseSensitive);
}

void ConvertPhotoPlaceholders(TnStringList &AList, const QString &ABasePath, TPathConvert AConvert) {
  for (qsizetype i = 0; i < AList.Count(); ++i) {
    if (!IsPhotoPlaceholder(AList.Names(i))) continue;
    const QString value = AList.GetValueFromIndex(i);
    QString converted;
    if (!value.isEmpty() && TryConvert(AConvert, ABasePath, value, converted)) AList.SetValueFromIndex(i, converted);
  }
}

void WriteAll(QIODevice &AStream, const char *AData, qint64 ASize) {
  if (ASize > 0 && AStream.write(AData, ASize) != ASize)
    throw EInOutError(QStringLiteral("Stream write error: %1").arg(AStream.errorString()));
}

// A length-prefixed block written straight from the buffer (no staging copy).
void WriteImageBlock(QIODevice &AStream, const QByteArray &ABytes) {
  if (ABytes.size() > std::numeric_limits<qint32>::max())
    throw EInOutError(QStringLiteral("Block of %1 bytes is too large").arg(ABytes.size()));
  char len[4];
  qToLittleEndian<qint32>(qint32(ABytes.size()), len);
  WriteAll(AStream, len, 4);
  WriteAll(AStream, ABytes.constData(), ABytes.size());
}

// Reads one block. On a file or buffer whose remaining size is known, a
// length beyond what is there is an error before anything is allocated, and
// a valid block is read in one piece; otherwise the bounded reader decides.
QByteArray ReadImageBlock(QIODevice &AStream) {
  if (!AStream.isSequential()) {
    const QByteArray head = AStream.peek(4);
    if (head.size() == 4) {
      const qint32 length = qFromLittleEndian<qint32>(head.constData());
      AStream.skip(4);
      if (length <= 0) return {};
      if (length > AStream.bytesAvailable())
        throw EReadError(QStringLiteral("Stream read error: block of %1 bytes runs past the end").arg(length));
      QByteArray data = AStream.read(length);
      if (data.size() != length) throw EReadError(QStringLiteral("Stream read error: block ends early"));
      return data;
    }
  }
  return TnSysTools::ReadBlock(AStream);
}

// The picture at the head of the image section; readers skip it.
const QByteArray &MarkerPng() {
  static const QByteArray png = [] {
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(0xFFFFFFFFu);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  }();
  return png;
}

[[noreturn]] void ThrowTooDeep() {
  throw EReadError(QStringLiteral("Its items are nested deeper than %1 levels.").arg(TDocTree::kMaxNesting));
}

// The number of one to nine digits at AFrom of ALine; AFrom moves past it.
std::optional<int> DigitsAt(QByteArrayView ALine, qsizetype &AFrom) {
  qsizetype i = AFrom;
  int value = 0;
  while (i < ALine.size() && i - AFrom < 10 && ALine[i] >= '0' && ALine[i] <= '9')
    value = value * 10 + (ALine[i++] - '0');
  if (i == AFrom || i - AFrom > 9) return std::nullopt;
  AFrom = i;
  return value;
}

// Items are written "ID=n,ParentID=m,..." one per line; a look at these
// numbers in the raw bytes refuses a deeply nested file before it is decoded
// and split into lines. Lines written otherwise are left to the item reader,
// which checks the depth again; here they can only make a chain shorter.
void CheckNestingOfBytes(const QByteArray &AText) {
  static constexpr QByteArrayView kId = "ID=", kParent = ",ParentID=";
  std::unordered_map<int, int> depthOf;
  qsizetype from = 0;
  while (from < AText.size()) {
    qsizetype end = AText.indexOf('\n', from);
    if (end < 0) end = AText.size();
    const QByteArrayView line = QByteArrayView(AText).sliced(from, end - from);
    from = end + 1;
    if (!line.startsWith(kId)) continue;
    qsizetype i = kId.size();
    const std::optional<int> id = DigitsAt(line, i);
    if (!id || !line.sliced(i).startsWith(kParent)) continue;
    i += kParent.size();
    const bool topLevel = i < line.size() && line[i] == '-'; // no ID is negative here
    if (topLevel) ++i;
    const std::optional<int> parent = DigitsAt(line, i);
    if (!parent || i >= line.size() || line[i] != ',') continue;
    const auto p = topLevel ? depthOf.end() : depthOf.find(*parent);
    const int depth = p != depthOf.end() ? p->second + 1 : 0;
    if (depth > TDocTree::kMaxNesting) ThrowTooDeep();
    depthOf.emplace(*id, depth);
  }
}

} // namespace

// ---------------------------------------------------------------- TDocUtils

void TDocUtils::AbsToRelPaths(TnStringList &ASL, const QString &ABasePath, bool ASkipPlaceholders) {
  ConvertItemLines(ASL, ABasePath, ASkipPlaceholders, ToRelative);
}

void TDocUtils::RelToAbsPaths(TnStringList &ASL, const QString &ABasePath, bool ASkipPlaceholders) {
  ConvertItemLines(ASL, ABasePath, ASkipPlaceholders, ToAbsolute);
}

QString TDocUtils::AbsToRelPaths(const QString &ACommaText, const QString &ABasePath, bool ASkipPlaceholders) {
  TnStringList sl;
  sl.SetCommaText(ACommaText);
  AbsToRelPaths(sl, ABasePath, ASkipPlaceholders);
  return sl.CommaText();
}

QString TDocUtils::RelToAbsPaths(const QString &ACommaText, const QString &ABasePath, bool ASkipPlaceholders) {
  TnStringList sl;
  sl.SetCommaText(ACommaText);
  RelToAbsPaths(sl, ABasePath, ASkipPlaceholders);
  return sl.CommaText();
}

// ---------------------------------------------------------------- saving

void TDocTree::SaveToStringList(TnStringList &ASL, const QString &AFileName, bool ASelected) {
  ASL.Clear();
  PrepareIDs();
  TEnumOptions options{TEnumOption::EnumForward};
  if (ASelected) options.Include(TEnumOption::SelectedOnly);
  Enumerate(
      [&](PDocNode ANode, void *) {
        ASL.Add(ANode->Data()->AsStr());
        return true;
      },
      options);
  const QString folder = FolderOf(AFileName);
  TDocUtils::AbsToRelPaths(ASL, folder, true);
  TnStringList placeholders(PlaceHolderList.Lines());
  ConvertPhotoPlaceholders(placeholders, folder, ToRelative);
  ASL.Insert(0, kPlaceholderName + u'=' + placeholders.CommaText());
  ASL.Insert(0, kVersionName + u'=' + kCurrentVersion);
}

QString TDocTree::SaveToString(const QString &AFileName, bool ASelected, bool AAsCommaText) {
  TnStringList sl;
  SaveToStringList(sl, AFileName, ASelected);
  return AAsCommaText ? sl.CommaText() : sl.Text();
}

void TDocTree::WriteFileForm(QIODevice &AStream, const QString &AFileName) {
  TnStringList sl;
  SaveToStringList(sl, AFileName, false);
  QByteArray text = sl.Text().toUtf8();
  text.append('\0');
  // Into an empty memory buffer (undo snapshots): size it once, so the image
  // bytes are copied once and not moved again as the buffer grows.
  if (auto *buffer = qobject_cast<QBuffer *>(&AStream); buffer && buffer->pos() == 0 && buffer->buffer().isEmpty()) {
    qsizetype total = text.size();
    if (IncludeBitmapsInFile) {
      total += 4 + MarkerPng().size();
      for (PDocNode n = FTree.First(); n; n = n->Next()) total += 4 + n->Data()->ImageStream.size();
    }
    buffer->buffer().reserve(total);
  }
  WriteAll(AStream, text.constData(), text.size());
  if (!IncludeBitmapsInFile) return;
  WriteImageBlock(AStream, MarkerPng());
  for (PDocNode n = FTree.First(); n; n = n->Next()) WriteImageBlock(AStream, n->Data()->ImageStream);
}

void TDocTree::SaveToStream(QIODevice *AStream, const QString &AFileName) {
  if (!AStream) return;
  try {
    WriteFileForm(*AStream, AFileName);
  } catch (const std::exception &) {
    ShowMessage(QStringLiteral("Error in TDocTree.SaveToStream"));
  }
}

void TDocTree::SaveToFile(const QString &AFileName) {
  // Written beside the target and renamed over it only when complete. A
  // failure is raised rather than only shown, so that the caller does not
  // take the document for saved.
  QSaveFile file(AFileName);
  if (!TnFile::OpenSaveFile(file))
    throw EInOutError(QStringLiteral("Cannot create '%1': %2").arg(AFileName, file.errorString()));
  try {
    WriteFileForm(file, AFileName);
  } catch (const std::exception &e) {
    file.cancelWriting();
    throw EInOutError(QStringLiteral("Cannot write '%1': %2").arg(AFileName, QString::fromUtf8(e.what())));
  }
  if (!file.commit()) throw EInOutError(QStringLiteral("Cannot write '%1': %2").arg(AFileName, file.errorString()));
}

// ---------------------------------------------------------------- loading

bool TDocTree::LoadFromStringList(TnStringList &ASL, const QString &AFileName, bool AVersionCheck, bool AAddMode,
                                  bool /*AIncludeBitmaps*/, const QString &AExpectedVersion) {
  if (!AAddMode) Clear();
  if (ASL.IsEmpty()) return false;
  const QString expected = AExpectedVersion.isEmpty() ? kCurrentVersion : AExpectedVersion;
  const QString folder = FolderOf(AFileName);

  bool hasVersion = false;
  QString version;
  if (const qsizetype i = ASL.IndexOfName(kVersionName); i >= 0) {
    hasVersion = true;
    version = ASL.GetValueFromIndex(i);
    ASL.Delete(i);
  }
  const bool accepted = !AVersionCheck || !hasVersion || version == expected;

  if (const qsizetype i = ASL.IndexOfName(kPlaceholderName); i >= 0) {
    PlaceHolderList.SetCommaText(ASL.GetValueFromIndex(i));
    ConvertPhotoPlaceholders(PlaceHolderList, folder, ToAbsolute);
    ASL.Delete(i);
  }

  const bool result = hasVersion && version == expected;
  if (!accepted) {
    FLoadError = QStringLiteral("Wrong version \"%1\", expected \"%2\".").arg(version, kCurrentVersion);
    ShowMessage(FLoadError);
    return result;
  }

  TDocUtils::RelToAbsPaths(ASL, folder, true);

  if (!AAddMode) {
    // Parents are looked up among the items read before, so a parent ID that
    // points forward, to the item itself or nowhere gives a top-level item.
    struct TRead {
      PDocNode Node;
      int Depth;
    };
    std::unordered_map<qint32, TRead> byID;
    byID.reserve(size_t(ASL.Count()));
    for (const QString &line : ASL) {
      auto item = std::make_unique<TDocItem>();
      item->SetAsStr(line);
      const auto parent = byID.find(item->ParentID);
      const int depth = parent != byID.end() ? parent->second.Depth + 1 : 0;
      if (depth > kMaxNesting) ThrowTooDeep();
      const qint32 id = item->ID;
      PDocNode n = FTree.InsertLastChild(parent != byID.end() ? parent->second.Node : nullptr, std::move(item));
      byID.emplace(id, TRead{n, depth});
      ClientsInsertItem(n);
    }
    ClientsModifyItems(nullptr, {TEnumOption::EnumReverse}, TModifyClientOperation::AfterLoad);
    DeSelectAll(true);
    return result;
  }

  // Pasting: the lines are inserted from the last to the first, each as the
  // first child of the page, so they keep their order in front of the rest.
  DeSelectAll(true);
  PDocNode page = Page();
  PDocNode first = nullptr;
  for (qsizetype i = ASL.Count() - 1; i >= 0; --i) {
    // Read before it is linked in, so a malformed line leaves no half-made item
    // that the clients were never told of. Its caption always comes from the line.
    auto item = std::make_unique<TDocItem>();
    item->Caption = EnumToName(item->Kind);
    ApplyKindDefaults(*item);
    item->SetAsStr(ASL[i]);
    item->SetIsSelected(true);
    item->Hash = TnStr::HashShort32NewGuid();
    first = FTree.InsertFirstChild(page, std::move(item));
    ClientsInsertItem(first);
  }
  if (first) SetFocusedItem(first);
  ClientsUpdateSelection(nullptr);
  return result;
}

bool TDocTree::LoadFromString(const QString &AString, const QString &AFileName, bool AVersionCheck, bool AAddMode,
                              bool AIncludeBitmaps, bool AAsCommaText) {
  TnStringList sl;
  if (AAsCommaText)
    sl.SetCommaText(AString);
  else
    sl.SetText(AString);
  return LoadFromStringList(sl, AFileName, AVersionCheck, AAddMode, AIncludeBitmaps, QString());
}

void TDocTree::LoadFromStream(QIODevice &AStream, const QString &AFileName) {
  DeSelectAll(true);
  FLoadError.clear();
  try {
    if (!AStream.isSequential()) AStream.seek(0);
    // The text is read once and decoded twice: first as an older 8-bit file,
    // then, when it is not one, as UTF-8.
    const QByteArray text = TnSysTools::ReadBytesZeroTerminated(AStream);
    CheckNestingOfBytes(text);
    TnStringList lines(TnStringList::SplitText(TnCodePage::DecodeText(text, TnEncoding::Default)));
    if (!LoadFromStringList(lines, AFileName, false, false, false, kOldVersion)) {
      lines.Assign(TnStringList::SplitText(TnCodePage::DecodeText(text, TnEncoding::UTF8)));
      LoadFromStringList(lines, AFileName, true, false, false, kCurrentVersion);
    }
    if (IncludeBitmapsInFile && AStream.peek(2).size() > 1) {
      ReadImageBlock(AStream); // the marker picture
      for (PDocNode n = FTree.First(); n; n = n->Next()) n->Data()->ImageStream = ReadImageBlock(AStream);
      ClientsUpdateItems(nullptr);
    }
    if (FLoadError.isEmpty() && !Page()) FLoadError = QStringLiteral("It holds no page.");
  } catch (const std::exception &e) {
    FLoadError = QString::fromUtf8(e.what());
    ShowMessage(QStringLiteral("Error in TDocTree.LoadFromStream"));
    ClearWithNewPage();
  }
}

void TDocTree::LoadFromFile(const QString &AFileName) {
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open '%1': %2").arg(AFileName, file.errorString()));
  LoadFromStream(file, AFileName);
}

// ---------------------------------------------------------------- edited items

void TDocTree::SaveDocItemsToStringList(TnStringList &ASL) const {
  for (PDocNode n = FTree.First(); n; n = n->Next()) ASL.Add(n->Data()->Hash + u'=' + n->Data()->AsStr());
}

QString TDocTree::SaveDocItemsToCommaText() const {
  TnStringList sl;
  SaveDocItemsToStringList(sl);
  return sl.CommaText();
}

void TDocTree::UpdateDocItemsFromStringList(const TnStringList &ASL) {
  // First line per name (case ignored), so that large documents are not
  // matched line by line for every item.
  QHash<QString, qsizetype> firstLine;
  for (qsizetype i = 0; i < ASL.Count(); ++i) {
    const QString &line = ASL[i];
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) continue;
    const QString key = line.left(eq).toCaseFolded();
    if (!firstLine.contains(key)) firstLine.insert(key, i);
  }
  for (PDocNode n = FTree.First(); n; n = n->Next()) {
    TDocItem *item = n->Data();
    // A hash holding "=" cannot be a key above; ask the list itself.
    const qsizetype i =
        item->Hash.contains(u'=') ? ASL.IndexOfName(item->Hash) : firstLine.value(item->Hash.toCaseFolded(), -1);
    if (i >= 0) item->SetAsStr(ASL.GetValueFromIndex(i));
  }
}

void TDocTree::UpdateDocItemsFromCommaText(const QString &ACommaText) {
  TnStringList sl;
  sl.SetCommaText(ACommaText);
  UpdateDocItemsFromStringList(sl);
}

// ---------------------------------------------------------------- placeholders

QString TDocTree::ReplacePlaceHolders(const QString &AString) const {
  return TDocPlaceholders::Replace(PlaceHolderList, AString);
}
