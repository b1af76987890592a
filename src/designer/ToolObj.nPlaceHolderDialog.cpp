/*
 * Builds and runs the placeholder picker. The document's placeholder list is turned into names,
 * filtered by whether they name photos, and shown in a list dialog with a search field. Typing
 * into the field hides the rows that don't match and passes the navigation keys to the list, and a
 * double click presses OK. The answer is read back as a row index into the same choice list, and
 * that choice is returned in brackets.
 */
#include "ToolObj.nPlaceHolderDialog.h"

#include "Obj.DocTree.h"
#include "Obj.nStringList.h"
#include "ToolObj.nDlg.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Hands the arrow and page keys typed into the search field to the list, so
// the hands stay on the keyboard.
class TListKeys final : public QObject {
public:
  TListKeys(QListWidget *AList, QObject *AParent) : QObject(AParent), FList(AList) {}

protected:
  // The key press goes on to the list and is then swallowed, so the field doesn't also act on it;
  // any other event type goes to the base filter.
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override {
    if (AEvent->type() != QEvent::KeyPress) return QObject::eventFilter(AWatched, AEvent);
    switch (static_cast<QKeyEvent *>(AEvent)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: QCoreApplication::sendEvent(FList, AEvent); return true;
    default: return false;
    }
  }

private:
  QListWidget *FList;
};

// Hides each row whose text doesn't contain AText, ignoring case; an empty AText is contained in
// every text, so clearing the field shows all rows again.
void KeepMatching(QListWidget *AList, const QString &AText) {
  for (int i = 0; i < AList->count(); ++i)
    AList->item(i)->setHidden(!AList->item(i)->text().contains(AText, Qt::CaseInsensitive));
}

} // namespace

bool IsPhotoPlaceHolder(const QString &AName) {
  // After trimming, matches IndivPhoto or GroupPhoto followed by Loop or by digits, in any case:
  // "groupphoto12" matches, "IndivPhoto" alone does not.
  static const QRegularExpression photo(QStringLiteral("^(Indiv|Group)Photo(Loop|\\d+)$"),
                                        QRegularExpression::CaseInsensitiveOption);
  return photo.match(AName.trimmed()).hasMatch();
}

QStringList PlaceHolderChoices(const TnStringList &APlaceHolders) {
  QStringList choices;
  choices.reserve(APlaceHolders.Count());
  for (qsizetype i = 0; i < APlaceHolders.Count(); ++i) {
    const QString &entry = APlaceHolders[i];
    choices.append(entry.contains(u'=') ? APlaceHolders.Names(i) : entry);
  }
  return choices;
}

QStringList PlaceHolderChoices(const TnStringList &APlaceHolders, TPlaceHolderUse AUse) {
  QStringList choices = PlaceHolderChoices(APlaceHolders);
  // Keeps only the photo names for Photo use, and only the other names for any other use.
  choices.removeIf(
      [AUse](const QString &AName) { return IsPhotoPlaceHolder(AName) != (AUse == TPlaceHolderUse::Photo); });
  return choices;
}

QString ShowPlaceHolderDialog(const TDocTree &ADocTree, const TnDlg &AStyleDlg, bool AIsDarkMode,
                              TPlaceHolderUse AUse) {
  const QStringList choices = PlaceHolderChoices(ADocTree.PlaceHolderList, AUse);
  auto dlg = TnDlg::CreateDlg(AStyleDlg);
  dlg->ButtonStyleLookup = AIsDarkMode ? QStringLiteral("tintedbutton") : QString();
  // Quoted where needed, so a name holding a comma or a quote stays one choice.
  const QString commaText = TnStringList::JoinDelimited(choices, u',', u'"');
  dlg->MsgCancelOK(QStringLiteral("Insert field|Select field from list"))
      .InputList(commaText, -1)
      .ShowSearchBox(QStringLiteral("Search placeholders"));
  QListWidget *list = dlg->List();
  QLineEdit *search = dlg->SearchBox();
  QAbstractButton *ok = dlg->Button(TnModalResult::OK);
  if (list && search) {
    QObject::connect(search, &QLineEdit::textChanged, list,
                     [list](const QString &AText) { KeepMatching(list, AText); });
    // The filter is parented to the search field, which frees it.
    search->installEventFilter(new TListKeys(list, search));
    // Deferred to the event loop, which runs while Show waits, so the focus is set once the dialog
    // is up.
    QTimer::singleShot(0, search, [search] { search->setFocus(Qt::OtherFocusReason); });
  }
  if (list && ok) QObject::connect(list, &QListWidget::itemDoubleClicked, ok, [ok](QListWidgetItem *) { ok->click(); });
  if (!dlg->Show()) return QString();
  // The choice is taken by its place, not by re-reading the list's text.
  const int index = dlg->ResultItemIndex();
  if (index < 0 || index >= choices.size()) return QString();
  return u'[' + choices[index] + u']';
}
