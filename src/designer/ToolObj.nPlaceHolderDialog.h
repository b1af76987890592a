#pragma once
// The placeholder picker: offers the names of a document's placeholder list
// and returns the chosen one in square brackets, ready to be inserted into a
// text, a code or an image file name.

#include <QString>
#include <QStringList>

class TDocTree;
class TnDlg;
class TnStringList;

// Where the chosen placeholder goes: a photo's source takes the photo
// placeholders only, a text or a code everything else.
enum class TPlaceHolderUse { Text, Photo };

// The names that stand for a person's or a group's photo.
bool IsPhotoPlaceHolder(const QString &AName);

// One choice per entry of APlaceHolders, in order: the name of an entry with
// a value ("Firstname=Ann" offers "Firstname"), the whole entry otherwise.
QStringList PlaceHolderChoices(const TnStringList &APlaceHolders);
// The choices that fit AUse.
QStringList PlaceHolderChoices(const TnStringList &APlaceHolders, TPlaceHolderUse AUse);

// Shows the choices of ADocTree's placeholder list that fit AUse in a dialog
// object made from AStyleDlg (its settings and answer provider), with the
// tinted button style when AIsDarkMode. Typing into its search field keeps
// the matching choices only and marks the first; arrows move in the list,
// Enter or a double click takes the choice. Returns "[" + choice + "]" for a
// choice taken, and empty text otherwise.
QString ShowPlaceHolderDialog(const TDocTree &ADocTree, const TnDlg &AStyleDlg, bool AIsDarkMode,
                              TPlaceHolderUse AUse = TPlaceHolderUse::Text);
