#pragma once
// The platform commands of zelbo-cli: jobs, link, import and upload.

#include <QStringList>

namespace cli {

// AArgs: the words after "platform".
int RunPlatformCommand(const QStringList &AArgs);

} // namespace cli
