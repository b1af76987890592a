/*
 * Gathers the output combinations of a job and describes each one: who it shows, its template, its
 * export file name, its state and its problems. TCompositeWalk::More moves a private set of
 * filtered lists through the combinations. For each position that makes an image it calls
 * Describe. Describe uses PictureRefs and MissingPhotos to find placeholder pictures whose files
 * are absent. The picture names read for each template are cached in the walk's FRefs, so a
 * template is loaded once per walk. Collect runs one walk to its end, and the TnCompositeList
 * texts give the wording every problem uses.
 */
#include "Obj.CompositeList.h"

#include "Obj.DocPlaceholders.h"
#include "Obj.DocTree.h"
#include "Obj.FilteredLists.h"
#include "Obj.MatJob.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"
#include "ToolClass.nStr.h"
#include "ToolObj.nMessageSink.h"

#include <QFileInfo>
#include <QHash>

#include <utility>

namespace {

// A list with no current item gives an empty value rather than failing.
QString Value(const TFilteredItem *AItem, const char *AName) {
  return AItem ? AItem->NameValues.GetValue(QLatin1String(AName)) : QString();
}

// The picture names of a template's image items that come from
// placeholders, as written ("[IndivPhotoLoop]"); none when it cannot be read
// (the export says why).
QStringList PictureRefs(const QString &ATemplate) {
  QStringList refs;
  // Load messages go to a recording sink that is then dropped, so looking at a template prints
  // nothing.
  TnRecordingMessageSink quiet;
  TDocTree doc;
  doc.SetMessageSink(&quiet);
  try {
    doc.LoadFromFile(ATemplate);
  } catch (const EZelboError &) {
    return refs;
  }
  for (auto *node = doc.DITree().First(); node; node = node->Next()) {
    const TDocItem &item = *node->Data();
    // Only image items whose file name contains a '[' count, as those are filled in from
    // placeholders.
    if (item.Kind == TDocItemKind::Image && item.Filename.contains(u'[')) refs << item.Filename;
  }
  return refs;
}

// The photos of the current combination that the template shows and the
// Import folder lacks: the ones the export paints as missing pictures.
QStringList MissingPhotos(const QStringList &ARefs, const TnStringList &APlaceholders) {
  QStringList missing;
  for (const QString &ref : ARefs) {
    const QString path = TDocPlaceholders::Replace(APlaceholders, ref);
    // A reference is skipped when it resolves to nothing, still holds an unresolved '[', or names
    // an existing file. Only the bare file name is kept, and each name once, so two references to
    // "a.jpg" report it a single time.
    if (path.isEmpty() || path.contains(u'[') || QFileInfo::exists(path)) continue;
    const QString name = QFileInfo(path).fileName();
    if (!missing.contains(name)) missing << name;
  }
  return missing;
}

TComposite Describe(TMatJob &AJob, const TFilteredLists &lists, int AIndex, bool AWithRender,
                    QHash<QString, QStringList> &ARefs) {
  const TFilteredItem *tmp = lists.TmpList.CurrentItem();
  const TFilteredItem *group = lists.GroupList.CurrentItem();
  const TFilteredItem *indiv = lists.IndivList.CurrentItem();
  TComposite c;
  c.Index = AIndex;
  // The ItemIndex of each of the five lists, in the same order as the header's Position comment.
  c.Position = {lists.TmpList.ItemIndex(), lists.GroupList.ItemIndex(), lists.IndivList.ItemIndex(),
                lists.GroupPhotoList.ItemIndex(), lists.IndivPhotoList.ItemIndex()};
  c.Album = Value(group, "album");
  c.Code = Value(indiv, "Access Code");
  c.Name = TnStr::Concat(Value(indiv, "Firstname"), Value(indiv, "Lastname"), QStringLiteral(" "));
  if (c.Name.isEmpty()) c.Name = c.Code;
  const QString templateFile = Value(tmp, "Filename");
  c.Template = TnPath::ExtractFileName(templateFile);
  if (AWithRender) {
    auto render = std::make_shared<TCompositeRender>();
    render->Template = templateFile;
    render->EditText = AJob.EditedDocText(templateFile, lists);
    render->Placeholders = lists.PlaceholderList;
    c.Render = std::move(render);
  }
  QStringList missing;
  try {
    // The first combination using a template reads its picture names and stores them. Later ones
    // reuse the entry, including an empty one left by a template that could not be loaded.
    auto refs = ARefs.constFind(templateFile);
    if (refs == ARefs.cend()) refs = ARefs.insert(templateFile, PictureRefs(templateFile));
    missing = MissingPhotos(*refs, lists.PlaceholderList);
    // If naming the export file raises, the combination is Failed with the error text, and
    // FileName stays empty.
    c.FileName = AJob.MakeExportFilename(templateFile, lists);
  } catch (const EZelboError &e) {
    c.State = TCompositeState::Failed;
    c.Problems << TnCompositeList::FailedText(e.Message());
    return c;
  }
  // A size of zero is the empty file the export leaves for a missing photo. Any positive size is
  // an exported image, and anything else counts as not exported.
  const qint64 size = TnFile::FileSize(c.FileName);
  if (size == 0) {
    c.State = TCompositeState::Skipped;
    c.Problems << TnCompositeList::SkippedText(missing);
    return c;
  }
  c.State = size > 0 ? TCompositeState::Exported : TCompositeState::NotExported;
  // Missing photos are still reported on an existing or absent export, so the reviewer sees that
  // the picture will show as missing.
  if (!missing.isEmpty()) c.Problems << TnCompositeList::PhotoMissingText(missing);
  return c;
}

} // namespace

TCompositeWalk::TCompositeWalk(TMatJob &AJob, bool AWithRender)
    : FJob(AJob), FWithRender(AWithRender), FLists(std::make_unique<TFilteredLists>()) {
  FLists->InitFor(AJob);
}

TCompositeWalk::~TCompositeWalk() = default;

// The first call moves to the first combination. Later calls step past the one the previous call
// stopped on, because that call returned right after describing it. For example, with AMax 2 and
// three combinations, call one appends two and returns true. Call two appends the third, finds no
// next step and returns false. At least one entry is appended whenever one remains, even for an
// AMax of zero or less.
bool TCompositeWalk::More(std::vector<TComposite> &AOut, int AMax) {
  if (FDone) return false;
  TFilteredLists &lists = *FLists;
  if (!FStarted) {
    FStarted = true;
    FDone = !lists.First();
  } else {
    FDone = !lists.Next();
  }
  for (int added = 0; !FDone; FDone = !lists.Next()) {
    // As in the export: a group without individuals takes a step but makes no image.
    if (lists.TmpList.CurrentItem() && lists.IndivList.Count() > 0) {
      // FIndex grows only for described combinations, so Index counts images, not list steps.
      AOut.push_back(Describe(FJob, lists, FIndex++, FWithRender, FRefs));
      // The next call steps on from here.
      if (++added >= AMax) return true;
    }
  }
  return false;
}

namespace TnCompositeList {

std::vector<TComposite> Collect(TMatJob &AJob, bool AWithRender) {
  std::vector<TComposite> list;
  TCompositeWalk walk(AJob, AWithRender);
  // The limit is large enough that the first call normally ends the walk; the loop only repeats
  // while More reports it stopped at the limit.
  while (walk.More(list, 1 << 30)) {}
  return list;
}

namespace {
QString Photos(const QStringList &APhotos) {
  // An empty list adds nothing; {"a.jpg", "b.jpg"} adds " (a.jpg, b.jpg)".
  return APhotos.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(APhotos.join(QStringLiteral(", ")));
}
} // namespace

QString PhotoMissingText(const QStringList &APhotos) { return QStringLiteral("Photo missing") + Photos(APhotos); }

QString SkippedText(const QStringList &APhotos) { return QStringLiteral("Skipped: photo missing") + Photos(APhotos); }

QString FailedText(const QString &AWhy) { return QStringLiteral("Failed: ") + AWhy; }

QString TextCutText(const QStringList &ALayers) {
  return QStringLiteral("Text does not fit: ") + ALayers.join(QStringLiteral(", "));
}

} // namespace TnCompositeList
