/*
 * Keeps a newest-first list of file paths beside a list of their display forms. Every insert, move
 * and removal is done on both lists at the same index, so the two stay the same length and
 * aligned. AddToTop, SetMax, SetCommaText and HandleSelection fire OnChange; Delete and Clear do
 * not. HandleSelection checks the selected file on disk and can remove its entry.
 */
#include "ToolObj.nMru.h"

#include "Obj.nStringList.h"
#include "ToolClass.nFile.h"

#include <QFileInfo>

void TnMru::SetMax(int AValue) {
  FMax = qMax(0, AValue);
  if (Count() > FMax) {
    TrimToMax();
    Changed();
  }
}

void TnMru::SetShowFilenamesWithoutPath(bool AValue) {
  FShowFilenamesWithoutPath = AValue;
  for (qsizetype i = 0; i < FDataList.size(); ++i) FDisplayList[i] = DisplayForm(FDataList[i]);
}

void TnMru::SetItemIndex(int AValue) { FItemIndex = (AValue >= 0 && AValue < Count()) ? AValue : -1; }

QString TnMru::SelectedPath() const { return FItemIndex >= 0 ? FDataList[FItemIndex] : QString(); }

QString TnMru::DisplayForm(const QString &APath) const {
  if (!FShowFilenamesWithoutPath) return APath;
  // Stored paths may come from Windows: both separators count.
  qsizetype start = 0;
  for (qsizetype i = 0; i < APath.size(); ++i)
    if (TnPath::IsPathDelimiter(APath[i])) start = i + 1;
  // Example: "C:\docs\report.v2.txt" gives "report.v2". A name starting with its only dot, such as
  // ".config", keeps it, since the dot must lie past position 0.
  const QString name = APath.sliced(start);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot > 0 ? name.left(dot) : name;
}

void TnMru::TrimToMax() {
  while (Count() > FMax) {
    FDataList.removeLast();
    FDisplayList.removeLast();
  }
  // Trimming may cut off the selected row; the selection is then cleared rather than left pointing
  // past the end.
  if (FItemIndex >= Count()) FItemIndex = -1;
}

void TnMru::Changed() {
  if (OnChange) OnChange();
}

void TnMru::AddToTop(const QString &AString) {
  if (AString.isEmpty()) return;
  // Exact comparison: on this system paths differing in case are different files.
  const qsizetype at = FDataList.indexOf(AString);
  if (at >= 0) {
    FDataList.move(at, 0);
    FDisplayList.move(at, 0);
  } else {
    FDataList.prepend(AString);
    FDisplayList.prepend(DisplayForm(AString));
  }
  FItemIndex = 0;
  TrimToMax();
  Changed();
}

void TnMru::Delete(const QString &AString) {
  const qsizetype at = FDataList.indexOf(AString);
  if (at < 0) return;
  FDataList.removeAt(at);
  FDisplayList.removeAt(at);
  if (FItemIndex == at)
    FItemIndex = -1;
  else if (FItemIndex > at)
    --FItemIndex;
}

void TnMru::Clear() {
  FDataList.clear();
  FDisplayList.clear();
  FItemIndex = -1;
}

QString TnMru::CommaText() const { return TnStringList(FDataList).CommaText(); }

void TnMru::SetCommaText(const QString &AText) {
  Clear();
  TnStringList items;
  items.SetCommaText(AText);
  // Adding from the last item back to the first leaves the first item on top. Repeated items
  // collapse into one entry. Each AddToTop fires OnChange before the final call here, and
  // ItemIndex ends at 0 whenever anything was added.
  for (qsizetype i = items.Count() - 1; i >= 0; --i) AddToTop(items[i]);
  Changed();
}

QString TnMru::HandleSelection(const TAskRemove &AAsk) {
  const QString path = SelectedPath();
  if (!path.isEmpty() && !QFileInfo::exists(path)) {
    QString message = MsgFileMissing;
    message.replace(QStringLiteral("%s"), path);
    if (AAsk && AAsk(message)) Delete(path);
    FItemIndex = -1;
  }
  Changed();
  return SelectedPath();
}
