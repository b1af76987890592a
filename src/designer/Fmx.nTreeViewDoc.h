#pragma once
// The tree view control of the item tree panel: three columns (caption, show,
// lock), the show and lock ticks drawn as eye and padlock icons of a dark or
// a light set, the focused row in a colour of its own. Clicking a tick column
// toggles the tick without touching the selection, so a tick applies to the
// whole selection the row belongs to.

#include <QHash>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QString>
#include <QTreeView>

#include <functional>

// The panel's icons by file name ("eye@24px.png", "eye-no@24px.png",
// "padlock@24px.png", "padlock-open@24px.png"), drawn by us.
class TnTreeIconSet {
public:
  static TnTreeIconSet Make(bool ADark);
  // A null pixmap when the set has no such icon.
  QPixmap Icon(const QString &AName) const { return FIcons.value(AName); }
  bool IsEmpty() const { return FIcons.isEmpty(); }

private:
  QHash<QString, QPixmap> FIcons;
};

class TnTreeViewDoc : public QTreeView {
public:
  static constexpr int ColumnCaption = 0;
  static constexpr int ColumnShow = 1;
  static constexpr int ColumnLock = 2;
  static constexpr int ColumnCount = 3;

  explicit TnTreeViewDoc(QWidget *AParent = nullptr);

  // Dark or light look: background, focused-row colour and icon set.
  void SetDark(bool ADark);
  bool IsDark() const { return FDark; }
  const TnTreeIconSet &IconSet() const { return FIcons; }
  void SetIconSet(TnTreeIconSet AIcons);

  // Closes an in-place edit in progress, keeping what was typed.
  void EndEditing();
  // Called before each paint: the owner brings the rows' selection up to date.
  std::function<void()> OnBeforePaint;

  // The fill of a row: the focused row, a selected row, or none (invalid).
  QColor RowColor(const QModelIndex &AIndex) const;
  // Applies the column widths after a model is set.
  void SetupColumns();

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  void drawRow(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
  void mouseReleaseEvent(QMouseEvent *AEvent) override;
  void mouseMoveEvent(QMouseEvent *AEvent) override;

private:
  // The tick cell under a point, or invalid.
  QModelIndex CheckIndexAt(const QPoint &APos) const;
  void Toggle(const QModelIndex &AIndex);

  bool FDark = true;
  TnTreeIconSet FIcons;
  QPersistentModelIndex FPressedCheck;
};
