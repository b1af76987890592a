#include "ToolObj.nPlaceHolderDialog.h"

#include "Obj.DocTree.h"
#include "Obj.nStringList.h"
#include "ToolObj.nDlg.h"

QStringList PlaceHolderChoices(const TnStringList &APlaceHolders) {
  QStringList choices;
  choices.reserve(APlaceHolders.Count());
  for (qsizetype i = 0; i < APlaceHolders.Count(); ++i) {
    const QString &entry = APlaceHolders[i];
    choices.append(entry.contains(u'=') ? APlaceHolders.Names(i) : entry);
  }
  return choices;
}

QString ShowPlaceHolderDialog(const TDocTree &ADocTree, const TnDlg &AStyleDlg, bool AIsDarkMode) {
  const QStringList choices = PlaceHolderChoices(ADocTree.PlaceHolderList);
  auto dlg = TnDlg::CreateDlg(AStyleDlg);
  dlg->ButtonStyleLookup = AIsDarkMode ? QStringLiteral("tintedbutton") : QString();
  // Quoted where needed, so a name holding a comma or a quote stays one choice.
  const QString commaText = TnStringList::JoinDelimited(choices, u',', u'"');
  if (!dlg->MsgCancelOK(QStringLiteral("Insert field|Select field from list")).InputList(commaText, -1).Show())
    return QString();
  // The choice is taken by its place, not by re-reading the list's text.
  const int index = dlg->ResultItemIndex();
  if (index < 0 || index >= choices.size()) return QString();
  return u'[' + choices[index] + u']';
}
