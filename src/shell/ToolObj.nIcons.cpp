/*
 * Maps action names to icon theme names and loads the matching SVG from the resources built into
 * the program, picking a dark or light set from the application palette. ForAction registers the
 * resources on its first call, looks the theme name up through NameForAction, builds the path
 * ":/icons/<set>/<name>.svg" and checks that the file exists. An unknown action or a file missing
 * from the chosen set gives a null icon. The lookup table is built once, on first use, and is only
 * read after that.
 */
#include "ToolObj.nIcons.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>

// Resources of a static library are not registered on their own.
static void InitIconResources() { Q_INIT_RESOURCE(zelbo_icons); }

namespace TnIcons {

namespace {

// A function-local static, so the table is built on the first lookup and C++ guarantees a single
// initialisation even when the first calls come from several threads at once.
const QHash<QString, QString> &IconNames() {
  static const QHash<QString, QString> names = {
      {QStringLiteral("ActionNew"), QStringLiteral("document-new")},
      {QStringLiteral("ActionOpen"), QStringLiteral("document-open")},
      {QStringLiteral("ActionOpenRecent"), QStringLiteral("document-open-recent")},
      {QStringLiteral("ActionSaveAs"), QStringLiteral("document-save-as")},
      {QStringLiteral("ActionSave"), QStringLiteral("document-save")},
      {QStringLiteral("ActionDocumentProperties"), QStringLiteral("document-properties")},
      {QStringLiteral("ActionSaveImage"), QStringLiteral("document-export")},
      {QStringLiteral("ActionCut"), QStringLiteral("edit-cut")},
      {QStringLiteral("ActionCopy"), QStringLiteral("edit-copy")},
      {QStringLiteral("ActionPaste"), QStringLiteral("edit-paste")},
      {QStringLiteral("ActionAddText"), QStringLiteral("draw-text")},
      {QStringLiteral("ActionAddRectangle"), QStringLiteral("draw-rectangle")},
      {QStringLiteral("ActionAddEllipse"), QStringLiteral("draw-ellipse")},
      {QStringLiteral("ActionAddImage"), QStringLiteral("insert-image")},
      {QStringLiteral("ActionAddCode"), QStringLiteral("view-barcode-qr")},
      {QStringLiteral("ActionDelete"), QStringLiteral("edit-delete")},
      {QStringLiteral("ActionAlignLeft"), QStringLiteral("align-horizontal-left")},
      {QStringLiteral("ActionAlignHCenter"), QStringLiteral("align-horizontal-center")},
      {QStringLiteral("ActionAlignRight"), QStringLiteral("align-horizontal-right")},
      {QStringLiteral("ActionAlignTop"), QStringLiteral("align-vertical-top")},
      {QStringLiteral("ActionAlignVCenter"), QStringLiteral("align-vertical-center")},
      {QStringLiteral("ActionAlignBottom"), QStringLiteral("align-vertical-bottom")},
      {QStringLiteral("ActionToFront"), QStringLiteral("object-order-front")},
      {QStringLiteral("ActionToBack"), QStringLiteral("object-order-back")},
      {QStringLiteral("ActionForward"), QStringLiteral("object-order-raise")},
      {QStringLiteral("ActionBackward"), QStringLiteral("object-order-lower")},
      {QStringLiteral("ActionSelectAll"), QStringLiteral("edit-select-all")},
      {QStringLiteral("ActionUndo"), QStringLiteral("edit-undo")},
      {QStringLiteral("ActionRedo"), QStringLiteral("edit-redo")},
      {QStringLiteral("ActionZoomFit"), QStringLiteral("zoom-fit-best")},
      {QStringLiteral("ActionZoomIn"), QStringLiteral("zoom-in")},
      {QStringLiteral("ActionZoomOut"), QStringLiteral("zoom-out")},
      {QStringLiteral("ActionViewLayers"), QStringLiteral("view-list-tree")},
      {QStringLiteral("ActionViewProperties"), QStringLiteral("configure")},
      {QStringLiteral("ActionViewPlaceholders"), QStringLiteral("code-context")},
      {QStringLiteral("ActionViewGrid"), QStringLiteral("grid-rectangular")},
      {QStringLiteral("ActionPageBounds"), QStringLiteral("snap-bounding-box")},
      {QStringLiteral("ActionRenameColumn"), QStringLiteral("edit-rename")},
      {QStringLiteral("ActionRowUp"), QStringLiteral("arrow-up")},
      {QStringLiteral("ActionRowDown"), QStringLiteral("arrow-down")},
      {QStringLiteral("ActionInsertRow"), QStringLiteral("edit-table-insert-row-below")},
      {QStringLiteral("ActionDeleteRow"), QStringLiteral("edit-table-delete-row")},
      {QStringLiteral("ActionColumnLeft"), QStringLiteral("arrow-left")},
      {QStringLiteral("ActionColumnRight"), QStringLiteral("arrow-right")},
      {QStringLiteral("ActionInsertColumn"), QStringLiteral("edit-table-insert-column-right")},
      {QStringLiteral("ActionDeleteColumn"), QStringLiteral("edit-table-delete-column")},
      {QStringLiteral("ActionSort"), QStringLiteral("view-sort-ascending")},
      {QStringLiteral("ActionFind"), QStringLiteral("edit-find")},
      {QStringLiteral("ActionBold"), QStringLiteral("format-text-bold")},
      {QStringLiteral("ActionItalic"), QStringLiteral("format-text-italic")},
      {QStringLiteral("ActionPreviewPrevious"), QStringLiteral("go-previous")},
      {QStringLiteral("ActionPreviewNext"), QStringLiteral("go-next")},
      {QStringLiteral("ActionRefresh"), QStringLiteral("view-refresh")},
      {QStringLiteral("ActionQuit"), QStringLiteral("application-exit")},
  };
  return names;
}

} // namespace

// QHash::value returns a default-constructed QString for a missing key, so an unknown action
// yields an empty name, which ForAction treats as having no icon.
QString NameForAction(const QString &AActionName) { return IconNames().value(AActionName); }

QIcon ForAction(const QString &AActionName) {
  // The comma expression runs InitIconResources exactly once, before the first icon is looked up;
  // the static is kept only to carry that one-time call, and Q_UNUSED stops the unused-variable
  // warning.
  static const bool registered = (InitIconResources(), true);
  Q_UNUSED(registered);
  const QString name = NameForAction(AActionName);
  if (name.isEmpty()) return {};
  // The palette is read on every call, so icons fetched after a palette change follow it; a window
  // colour with lightness below 128 (on the 0 to 255 scale) counts as dark, so a lightness of 40
  // picks the dark set and 200 the light one.
  const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
  // For example "ActionSave" under a light palette gives ":/icons/light/document-save.svg".
  const QString file =
      QStringLiteral(":/icons/%1/%2.svg").arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), name);
  // The existence check makes an icon absent from the chosen set come back as a null icon, the
  // same result as an unknown action.
  return QFile::exists(file) ? QIcon(file) : QIcon();
}

} // namespace TnIcons
