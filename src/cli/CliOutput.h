#pragma once
// The commands that make and inspect output: render, job, export, demo.

#include <QStringList>

namespace cli {

// AArgs: the words after the command name.
int RunRender(const QStringList &AArgs);
int RunJob(const QStringList &AArgs);
int RunExport(const QStringList &AArgs);
int RunDemo(const QStringList &AArgs);

} // namespace cli
