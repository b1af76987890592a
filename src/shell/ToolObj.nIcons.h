#pragma once
// Icons of actions, shipped inside the program (a free icon theme in a dark
// and a light set) so that a fresh machine shows them without any theme.

#include <QIcon>
#include <QString>

namespace TnIcons {

// The icon of the action named AActionName in the set that suits the
// application palette, or a null icon when the action has none.
QIcon ForAction(const QString &AActionName);

// The theme name of the action's icon, or empty.
QString NameForAction(const QString &AActionName);

} // namespace TnIcons
