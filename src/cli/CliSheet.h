#pragma once
// The command that shows every composite of a job on a few pages: contact-sheet.

#include <QStringList>

namespace cli {

// AArgs: the words after the command name.
int RunContactSheet(const QStringList &AArgs);

} // namespace cli
