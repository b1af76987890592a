#pragma once
// Every output combination of a job in walk order, as a reviewer looks at
// them before the images go out: who and what each one shows, its export
// file, and what is wrong with it. The contact sheet and the review grid
// read the same list.

#include "Obj.nStringList.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class TFilteredLists;
class TMatJob;

enum class TCompositeState {
  Exported,    // an image file of the combination exists
  Skipped,     // the export left an empty file: a photo was missing
  NotExported, // no file yet
  Failed       // the combination cannot be named or its file cannot be read
};

// What painting a combination needs, for one that has no usable image.
struct TCompositeRender {
  QString Template;
  QString EditText; // null: the template's own state
  TnStringList Placeholders;
};

struct TComposite {
  int Index = 0; // in walk order
  // The current item of the template, group, individual, group photo and
  // individual photo lists: where the preview shows the combination.
  std::array<int, 5> Position{};
  QString Album;
  QString Name; // "Firstname Lastname", the access code when both are empty
  QString Code;
  QString Template; // the template's file name
  QString FileName; // the export file
  TCompositeState State = TCompositeState::NotExported;
  // Each reason in the user's words ("Skipped: photo missing (a.jpg)");
  // every stage that finds a fault with the combination adds its own.
  QStringList Problems;
  std::shared_ptr<const TCompositeRender> Render; // when asked for

  bool HasProblem() const { return !Problems.isEmpty(); }
};

// Walks a job's combinations a part at a time on lists of its own, so that
// the job's lists, which the screens show, stay where they are and a screen
// can show the first combinations before the last are looked at. A group
// without individuals makes no image and is left out. AWithRender keeps what
// painting needs with every entry.
class TCompositeWalk {
public:
  TCompositeWalk(TMatJob &AJob, bool AWithRender);
  ~TCompositeWalk();
  TCompositeWalk(const TCompositeWalk &) = delete;
  TCompositeWalk &operator=(const TCompositeWalk &) = delete;

  // Appends at most AMax further combinations to AOut; false once the walk has ended.
  bool More(std::vector<TComposite> &AOut, int AMax);
  bool Done() const { return FDone; }

private:
  TMatJob &FJob;
  const bool FWithRender;
  std::unique_ptr<TFilteredLists> FLists;
  QHash<QString, QStringList> FRefs; // the picture names of each template
  int FIndex = 0;
  bool FStarted = false;
  bool FDone = false;
};

namespace TnCompositeList {

// Every combination of the job at once.
std::vector<TComposite> Collect(TMatJob &AJob, bool AWithRender);

// The reason texts, shared so that tests and both views say the same.
QString PhotoMissingText(const QStringList &APhotos);
QString SkippedText(const QStringList &APhotos);
QString FailedText(const QString &AWhy);
// ALayers: the captions of the text items cut.
QString TextCutText(const QStringList &ALayers);

} // namespace TnCompositeList
