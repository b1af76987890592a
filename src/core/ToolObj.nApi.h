#pragma once
// Starting an external program on a file (the photo editor of the preview).

#include <QString>

class TnApi {
public:
  TnApi() = delete;

  // Starts AExeFilename with AFilenameParameter as its one argument, without
  // waiting. Before that, when a file is given, copies it once into the
  // folder ABackupSubfolderName beside it; an existing backup is never
  // replaced, so it keeps the state before the first edit. False when the
  // program is missing, the backup fails or the program cannot be started.
  static bool ShellExec(const QString &AExeFilename, const QString &AFilenameParameter,
                        const QString &ABackupSubfolderName);
};
