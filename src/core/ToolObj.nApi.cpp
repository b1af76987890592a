/*
 * Starts an external program on a file without waiting, after making a one-time backup of that
 * file in a named subfolder beside it. Only an existing regular file gets a backup; any other
 * non-empty parameter is still passed on.
 */
#include "ToolObj.nApi.h"

#include "ToolClass.nFile.h"

#include <QFileInfo>
#include <QProcess>

bool TnApi::ShellExec(const QString &AExeFilename, const QString &AFilenameParameter,
                      const QString &ABackupSubfolderName) {
  const QFileInfo exe(AExeFilename);
  if (AExeFilename.isEmpty() || !exe.isFile()) return false;
  if (!AFilenameParameter.isEmpty() && QFileInfo(AFilenameParameter).isFile()) {
    // The backup path is the file's folder, then ABackupSubfolderName, then the file's own name.
    const QString backup = TnPath::Combine({TnPath::ExtractFilePath(AFilenameParameter), ABackupSubfolderName,
                                            TnPath::ExtractFileName(AFilenameParameter)});
    if (!QFileInfo::exists(backup)) {
      // Without a backup the edit could not be undone: do not start.
      if (!TnFile::ForceDirectoriesOfFile(backup) || !QFile::copy(AFilenameParameter, backup)) return false;
    }
  }
  QStringList args;
  if (!AFilenameParameter.isEmpty()) args << AFilenameParameter;
  return QProcess::startDetached(exe.absoluteFilePath(), args);
}
