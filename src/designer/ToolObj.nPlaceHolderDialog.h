#pragma once
// The placeholder picker: offers the names of a document's placeholder list
// and returns the chosen one in square brackets, ready to be inserted into a
// text, a code or an image file name.

#include <QString>
#include <QStringList>

class TDocTree;
class TnDlg;
class TnStringList;

// One choice per entry of APlaceHolders, in order: the name of an entry with
// a value ("Firstname=Ann" offers "Firstname"), the whole entry otherwise.
QStringList PlaceHolderChoices(const TnStringList &APlaceHolders);

// Shows the choices of ADocTree's placeholder list in a dialog object made
// from AStyleDlg (its settings and answer provider), with the tinted button
// style when AIsDarkMode. Returns "[" + choice + "]" for a choice confirmed
// with OK, and empty text otherwise.
QString ShowPlaceHolderDialog(const TDocTree &ADocTree, const TnDlg &AStyleDlg, bool AIsDarkMode);
