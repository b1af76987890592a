// The item tree panel's tree view control and its icons.

#include "Fmx.nTreeViewDoc.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace {

// Colours come in dark and light pairs chosen by FDark; kSelectedFill is the one row fill both
// looks share.
constexpr QRgb kBackgroundDark = 0xFF303030u;
constexpr QRgb kBackgroundLight = 0xFFFFFFFFu;
constexpr QRgb kSelectedFill = 0xFF00518Fu;
constexpr QRgb kFocusedFillDark = 0xFF0081CFu;
constexpr QRgb kFocusedFillLight = 0xFF99CCFFu;
constexpr QRgb kTextDark = 0xFFF0F0F0u;
constexpr QRgb kTextLight = 0xFF202020u;
constexpr QRgb kIconDark = 0xFFE6E6E6u;
constexpr QRgb kIconLight = 0xFF303030u;
constexpr int kIconDraw = 16; // drawn size in the cell
constexpr int kIconSize = 48; // drawn at this size, scaled down smoothly
// Starting widths that SetupColumns applies; the caption column is then set to stretch, so it
// takes whatever width the two tick columns leave.
constexpr int kWidthCaption = 120;
constexpr int kWidthShow = 24;
constexpr int kWidthLock = 30;

// Shapes on a 48 x 48 grid.
QPainterPath EyeOutline() {
  // Two quadratic curves run from (4,24) to (44,24), one bowing up and one bowing down, giving a
  // lens shape centred on (24,24) where the open eye's pupil sits.
  QPainterPath p;
  p.moveTo(4, 24);
  p.quadTo(24, 4, 44, 24);
  p.quadTo(24, 44, 4, 24);
  p.closeSubpath();
  return p;
}

// Paints on a transparent 48 x 48 pixmap with an antialiased, round-capped pen of width 3.5 in
// AColor; ADraw decides whether to stroke with that pen or fill with its colour.
QPixmap DrawIcon(QColor AColor, const std::function<void(QPainter &, const QPen &)> &ADraw) {
  QPixmap pm(kIconSize, kIconSize);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(AColor, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  ADraw(p, pen);
  return pm;
}

// Draws the tick cells as icons from the view's icon set and picks a text colour that stands out
// against the fill RowColor gives the row.
class TTreeViewDocDelegate final : public QStyledItemDelegate {
public:
  explicit TTreeViewDocDelegate(TnTreeViewDoc *AView) : QStyledItemDelegate(AView), FView(AView) {}

  void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override {
    QStyleOptionViewItem opt(AOption);
    // The view has filled the row already; the style adds no highlight.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    const QColor fill = FView->RowColor(AIndex);
    // darkText selects kTextLight, the light look's text colour. It holds only in the light look
    // on a row with no fill or with the focused fill, so a selected but unfocused row gets
    // kTextDark in either look.
    const bool darkText = !FView->IsDark() && (!fill.isValid() || fill.rgba() == kFocusedFillLight);
    opt.palette.setColor(QPalette::Text, QColor::fromRgba(darkText ? kTextLight : kTextDark));
    // The caption column always takes the default paint; a tick column draws an icon only when the
    // model gives a check state and the set holds that icon, otherwise it falls back to the
    // default checkbox.
    if (AIndex.column() != TnTreeViewDoc::ColumnCaption) {
      const QVariant check = AIndex.data(Qt::CheckStateRole);
      if (check.isValid()) {
        // Any state other than Checked, PartiallyChecked included, shows the crossed eye or the
        // open padlock.
        const bool ticked = check.toInt() == Qt::Checked;
        const QString name =
            AIndex.column() == TnTreeViewDoc::ColumnShow
                ? (ticked ? QStringLiteral("eye@24px.png") : QStringLiteral("eye-no@24px.png"))
                : (ticked ? QStringLiteral("padlock@24px.png") : QStringLiteral("padlock-open@24px.png"));
        const QPixmap icon = FView->IconSet().Icon(name);
        if (!icon.isNull()) {
          // A 16 x 16 target centred in the cell; the 48-pixel icon is scaled into it smoothly,
          // and save/restore keeps that render hint out of later cells.
          QRect r(0, 0, kIconDraw, kIconDraw);
          r.moveCenter(opt.rect.center());
          APainter->save();
          APainter->setRenderHint(QPainter::SmoothPixmapTransform);
          APainter->drawPixmap(r, icon);
          APainter->restore();
          // Returning here skips the base paint, so no checkbox is drawn over the icon.
          return;
        }
      }
    }
    QStyledItemDelegate::paint(APainter, opt, AIndex);
  }

  QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption,
                        const QModelIndex &AIndex) const override {
    // The base class picks the editor for the data type and may give none, hence the null check
    // before naming it.
    QWidget *editor = QStyledItemDelegate::createEditor(AParent, AOption, AIndex);
    if (editor) {
      editor->setObjectName(QStringLiteral("EditCaption"));
      editor->setAccessibleName(QStringLiteral("Layer caption"));
    }
    return editor;
  }

private:
  TnTreeViewDoc *FView;
};

} // namespace

// ---------------------------------------------------------------- icons

TnTreeIconSet TnTreeIconSet::Make(bool ADark) {
  const QColor on = QColor::fromRgba(ADark ? kIconDark : kIconLight);
  QColor off = on;
  off.setAlphaF(0.55f); // crossed eye and open padlock recede
  TnTreeIconSet s;
  s.FIcons.insert(QStringLiteral("eye@24px.png"), DrawIcon(on, [](QPainter &p, const QPen &pen) {
                    p.setPen(pen);
                    p.drawPath(EyeOutline());
                    p.setPen(Qt::NoPen);
                    p.setBrush(pen.color());
                    p.drawEllipse(QPointF(24, 24), 6.5, 6.5);
                  }));
  s.FIcons.insert(QStringLiteral("eye-no@24px.png"), DrawIcon(off, [](QPainter &p, const QPen &pen) {
                    p.setPen(pen);
                    p.drawPath(EyeOutline());
                    p.drawLine(QPointF(8, 40), QPointF(40, 8));
                  }));
  // Fills the body with the pen's colour, then leaves the painter stroking with the pen and no
  // brush, which the shackle path that follows needs.
  auto body = [](QPainter &p, const QPen &pen) {
    p.setPen(Qt::NoPen);
    p.setBrush(pen.color());
    p.drawRoundedRect(QRectF(9, 22, 30, 21), 3.5, 3.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen);
  };
  // The open padlock's shackle is lifted by 4 and its right end stands free of the body.
  const auto padlock = [body](qreal ALift, qreal ARightEnd) {
    return [body, ALift, ARightEnd](QPainter &p, const QPen &pen) {
      body(p, pen);
      QPainterPath shackle;
      // Worked for padlock(4, 14): the left leg rises from the body top at y 22 to y 11, then a
      // half circle of diameter 16 runs over the top (y 3) to (32,11), then a line down to y 14,
      // ending 8 above the body; padlock(0, 22) ends on the body top.
      shackle.moveTo(16, 22);
      shackle.lineTo(16, 15 - ALift);
      shackle.arcTo(QRectF(16, 7 - ALift, 16, 16), 180, -180);
      shackle.lineTo(32, ARightEnd);
      p.drawPath(shackle);
    };
  };
  s.FIcons.insert(QStringLiteral("padlock@24px.png"), DrawIcon(on, padlock(0, 22)));
  s.FIcons.insert(QStringLiteral("padlock-open@24px.png"), DrawIcon(off, padlock(4, 14)));
  return s;
}

// ---------------------------------------------------------------- the view

TnTreeViewDoc::TnTreeViewDoc(QWidget *AParent) : QTreeView(AParent) {
  setObjectName(QStringLiteral("TreeViewDoc"));
  setAccessibleName(QStringLiteral("Layer list"));
  setAccessibleDescription(QStringLiteral("The layers of the document with their Show and Lock ticks"));
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  // Rows of one height let the view lay out thousands of rows without asking each.
  setUniformRowHeights(true);
  // Double clicks and the edit key open the caption editor; a double click on a tick cell is
  // turned into a press before it reaches this trigger.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  // The delegate is parented to the view, so the view owns and deletes it.
  setItemDelegate(new TTreeViewDocDelegate(this));
  // Rows are dragged to a new place in the stacking order.
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  // Drops only move rows within this view; the model carries out the move.
  setDragDropMode(QAbstractItemView::InternalMove);
  setDefaultDropAction(Qt::MoveAction);
  // Lets the tick columns go as narrow as 16, below their 24 and 30 starting widths.
  header()->setMinimumSectionSize(16);
  // The palette is built only in SetDark, so it is called here even though FDark already starts
  // true.
  SetDark(true);
}

// Only colours change here; the icons come from SetIconSet, with TnTreeIconSet::Make building the
// set for either look.
void TnTreeViewDoc::SetDark(bool ADark) {
  FDark = ADark;
  QPalette pal = palette();
  const QColor text = QColor::fromRgba(ADark ? kTextDark : kTextLight);
  pal.setColor(QPalette::Base, QColor::fromRgba(ADark ? kBackgroundDark : kBackgroundLight));
  pal.setColor(QPalette::Window, pal.color(QPalette::Base));
  pal.setColor(QPalette::Text, text);
  pal.setColor(QPalette::WindowText, text);
  // Rows are filled by drawRow; the style's own highlight stays invisible.
  pal.setColor(QPalette::Highlight, Qt::transparent);
  pal.setColor(QPalette::HighlightedText, text);
  setPalette(pal);
  // RowColor reads FDark for the focused fill, so every visible row is repainted.
  viewport()->update();
}

void TnTreeViewDoc::SetIconSet(TnTreeIconSet AIcons) {
  FIcons = std::move(AIcons);
  viewport()->update();
}

void TnTreeViewDoc::SetupColumns() {
  QHeaderView *h = header();
  // Stretch is given to the caption column below, so the lock column keeps its set width at the
  // right edge.
  h->setStretchLastSection(false);
  // Before a model with all three columns is set only the stretch setting takes effect; call this
  // again once the model is in place.
  if (h->count() < ColumnCount) return;
  h->resizeSection(ColumnCaption, kWidthCaption);
  h->setSectionResizeMode(ColumnCaption, QHeaderView::Stretch);
  h->setSectionResizeMode(ColumnShow, QHeaderView::Interactive);
  h->setSectionResizeMode(ColumnLock, QHeaderView::Interactive);
  h->resizeSection(ColumnShow, kWidthShow);
  h->resizeSection(ColumnLock, kWidthLock);
}

void TnTreeViewDoc::EndEditing() {
  // Outside EditingState there is nothing to close. Otherwise the editor is sought in each column
  // of the current row; commitData writes the typed text to the model before closeEditor with
  // NoHint closes it without moving to another cell, and only the first editor found is closed.
  if (state() != QAbstractItemView::EditingState) return;
  const QModelIndex current = currentIndex();
  for (int c = 0; c < ColumnCount; ++c)
    if (QWidget *editor = indexWidget(current.siblingAtColumn(c))) {
      commitData(editor);
      closeEditor(editor, QAbstractItemDelegate::NoHint);
      return;
    }
}

// The fill is decided per row: both indexes are reduced to column 0, so every cell of a row gets
// the same colour. The current row wins over a selected one, so a row that is both gets the
// focused fill; an invalid index, or a row that is neither, gets an invalid colour, meaning no
// fill.
QColor TnTreeViewDoc::RowColor(const QModelIndex &AIndex) const {
  if (!AIndex.isValid()) return {};
  const QModelIndex row = AIndex.siblingAtColumn(0);
  if (row == currentIndex().siblingAtColumn(0)) return QColor::fromRgba(FDark ? kFocusedFillDark : kFocusedFillLight);
  if (selectionModel() && selectionModel()->isSelected(row)) return QColor::fromRgba(kSelectedFill);
  return {};
}

void TnTreeViewDoc::paintEvent(QPaintEvent *AEvent) {
  // Runs before the base paint so that RowColor, called while rows are drawn, reads a selection
  // model the owner has just brought up to date.
  if (OnBeforePaint) OnBeforePaint();
  QTreeView::paintEvent(AEvent);
}

void TnTreeViewDoc::drawRow(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const {
  if (const QColor fill = RowColor(AIndex); fill.isValid())
    APainter->fillRect(QRect(0, AOption.rect.top(), viewport()->width(), AOption.rect.height()), fill);
  QTreeView::drawRow(APainter, AOption, AIndex);
}

QModelIndex TnTreeViewDoc::CheckIndexAt(const QPoint &APos) const {
  const QModelIndex index = indexAt(APos);
  // Only cells of the show and lock columns qualify, and only when they are both user-checkable
  // and enabled.
  if (!index.isValid() || index.column() == ColumnCaption) return {};
  if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled)) return {};
  return index;
}

void TnTreeViewDoc::Toggle(const QModelIndex &AIndex) {
  // Anything not Checked, including PartiallyChecked, becomes Checked; Checked becomes Unchecked.
  const bool ticked = AIndex.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  model()->setData(AIndex, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void TnTreeViewDoc::mousePressEvent(QMouseEvent *AEvent) {
  if (AEvent->button() == Qt::LeftButton) {
    // A left press on a tick takes focus but skips the base press, so the selection and current
    // row stay as they are and no drag starts; the cell is remembered until the release, and any
    // other press forgets it.
    if (const QModelIndex index = CheckIndexAt(AEvent->position().toPoint()); index.isValid()) {
      FPressedCheck = index;
      setFocus(Qt::MouseFocusReason);
      AEvent->accept();
      return;
    }
  }
  FPressedCheck = QPersistentModelIndex();
  QTreeView::mousePressEvent(AEvent);
}

void TnTreeViewDoc::mouseDoubleClickEvent(QMouseEvent *AEvent) {
  // The second click of a double click on a tick toggles it again.
  if (AEvent->button() == Qt::LeftButton && CheckIndexAt(AEvent->position().toPoint()).isValid()) {
    // Treated as a new press, so FPressedCheck is set again and the release toggles once more, and
    // the base class never sees the double click that would start editing.
    mousePressEvent(AEvent);
    return;
  }
  QTreeView::mouseDoubleClickEvent(AEvent);
}

void TnTreeViewDoc::mouseMoveEvent(QMouseEvent *AEvent) {
  // While a tick is held, moves are swallowed so the base class neither extends the selection nor
  // starts a drag.
  if (FPressedCheck.isValid()) {
    AEvent->accept();
    return;
  }
  QTreeView::mouseMoveEvent(AEvent);
}

void TnTreeViewDoc::mouseReleaseEvent(QMouseEvent *AEvent) {
  if (FPressedCheck.isValid()) {
    // FPressedCheck is cleared first so the press always ends here; the tick toggles only on a
    // left release over the same cell, and releasing anywhere else cancels. If the row was removed
    // meanwhile, the persistent index is invalid and the release goes to the base class.
    const QModelIndex pressed = FPressedCheck;
    FPressedCheck = QPersistentModelIndex();
    if (AEvent->button() == Qt::LeftButton && CheckIndexAt(AEvent->position().toPoint()) == pressed) Toggle(pressed);
    AEvent->accept();
    return;
  }
  QTreeView::mouseReleaseEvent(AEvent);
}
