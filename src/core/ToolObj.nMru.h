#pragma once
// A most-recently-used list of files: full paths in the data list and their
// display forms in a display list of the same length, newest first. A list
// box, when one is shown, mirrors DisplayList and ItemIndex.

#include <QString>
#include <QStringList>

#include <functional>

class TnMru {
public:
  static inline const QString MsgFileMissing =
      QStringLiteral("Confirmation|Selected file \"%s\" does not exist. Do you want to remove this entry from list?");

  // Answers the question of MsgFileMissing (filled with the path); true removes.
  using TAskRemove = std::function<bool(const QString &AMessage)>;

  std::function<void()> OnChange;

  int Max() const noexcept { return FMax; }
  // Drops entries from the bottom beyond the new maximum; negative counts as 0.
  void SetMax(int AValue);
  bool ShowFilenamesWithoutPath() const noexcept { return FShowFilenamesWithoutPath; }
  // Rebuilds the display list.
  void SetShowFilenamesWithoutPath(bool AValue);

  const QStringList &DisplayList() const noexcept { return FDisplayList; }
  const QStringList &DataList() const noexcept { return FDataList; }
  int Count() const noexcept { return int(FDataList.size()); }
  // The selected row, -1 when none.
  int ItemIndex() const noexcept { return FItemIndex; }
  void SetItemIndex(int AValue);
  // Full path of the selected row, empty when none.
  QString SelectedPath() const;

  // Moves a listed path (exact spelling) to the top or inserts it there,
  // selects the top row and drops entries beyond Max. Empty paths are ignored.
  void AddToTop(const QString &AString);
  void Delete(const QString &AString);
  void Clear();

  // Strict comma text of the data list; the first item is the newest.
  QString CommaText() const;
  void SetCommaText(const QString &AText);

  // What a list box runs after a row was selected: a selected file that no
  // longer exists is offered for removal through AAsk and the selection is
  // cleared. Returns the path to show beside the list (empty when none).
  QString HandleSelection(const TAskRemove &AAsk);

private:
  QString DisplayForm(const QString &APath) const;
  void TrimToMax();
  void Changed();

  QStringList FDataList;
  QStringList FDisplayList;
  int FMax = 50;
  bool FShowFilenamesWithoutPath = true;
  int FItemIndex = -1;
};
