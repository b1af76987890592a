#pragma once
// Path text and file-system operations.
//
// Stored data come from Windows installations as well as from ours, so path
// text is read with both "\" and "/" as separators and with drive ("C:") and
// share ("\\server\share") prefixes recognised. Paths we build for the local
// disk use "/"; a path that is written in Windows form keeps "\". Relative
// references that end up in stored files always use "\" so that Windows
// installations can load them, and reading them back resolves their case
// against the real folder when the exact spelling does not exist.

#include <QDateTime>
#include <QString>
#include <QStringList>

class TnPath {
public:
  TnPath() = delete;

  static bool IsPathDelimiter(QChar c) { return c == u'\\' || c == u'/'; }
  // The separator to use when extending APath: "\" for Windows-form text
  // (drive, share or backslashes only), "/" otherwise.
  static QChar DelimiterFor(const QString &APath);
  // Drive "C:" or share "\\server\share" at the start; empty for "/x" paths.
  static QString ExtractFileDrive(const QString &APath);
  static bool IsRooted(const QString &APath);
  // Raises EArgumentError for control characters, "<", ">", "|" and '"'.
  static void CheckPathChars(const QString &APath);

  static QString Combine(const QString &APath1, const QString &APath2);
  static QString Combine(const QStringList &APaths);
  static QString ChangeFileExt(const QString &AFileName, const QString &AExtension);
  static QString ExtractFilePath(const QString &AFileName, bool AAddDelimiter = true);
  static QString ExtractFileName(const QString &AFileName);
  static QString ExtractFileNameWithoutExt(const QString &AFileName);
  static QString ExtractFileExt(const QString &AFileName);
  static QString ExtractPathAndFileNameWithoutExt(const QString &AFileName);
  static QString ExtractPathname(const QString &APath);
  static QString ExtractParentPathname(const QString &APath);
  static QString ExtractParentPath(const QString &APath);
  static QString ChangeFilePath(const QString &AFileName, const QString &APath);
  static QString ChangeFilename(const QString &AFileName, const QString &ANewName);
  static QString IncludeTrailingPathDelimiter(const QString &APath);
  static QString ExcludeTrailingPathDelimiter(const QString &APath);

  // Relative references (always written with "\").
  static QString AbsToRelPath(const QString &BasePath, const QString &DestPath);
  static QString RelToAbsPath(const QString &ABasePath, const QString &ARelPath);
  static QString AbsToRelPathWithFilename(const QString &BasePath, const QString &AFileName);
  static QString RelToAbsPathWithFilename(const QString &BasePath, const QString &AFileName);
  // Replaces each component of an existing local path whose exact spelling is
  // missing by the entry of its folder that matches it without regard to case.
  static QString ResolveCase(const QString &APath);

  static bool IsSamePath(const QString &APath1, const QString &APath2);
  // Windows-style masks: "*" and "?" wildcards, case ignored; ";" separates masks.
  static bool MatchesMask(const QString &AFileName, const QString &AMask);
  static bool MatchesMasks(const QString &AFileName, const QString &AMasks);
  static QString ReplaceNonFilenameChars(const QString &AFileName, QChar AReplacement = u'_');

  static QString GetAppPath();
  static QString GetAppFileName();
  // The documents folder (ZELBO_DOCUMENTS replaces it), with delimiter.
  static QString GetDocumentsPath();
  static QString GetSharedDocumentsPath();
  static QString GetTempPath();

  static QStringList GetFolders(const QString &APath, const QString &ASearchPattern = QStringLiteral("*"),
                                bool ARecursive = false);
  static QStringList GetFiles(const QString &APath, const QString &ASearchPattern = QStringLiteral("*"),
                              bool ARecursive = false);
  static void BuildFolderList(QStringList &ASLDst, const QString &APath,
                              const QString &ASearchPattern = QStringLiteral("*"), bool ARecursive = false);
  static void BuildFileList(QStringList &ASLDst, const QString &APath,
                            const QString &ASearchPattern = QStringLiteral("*"), bool ARecursive = false);
};

class QSaveFile;

class TnFile {
public:
  TnFile() = delete;

  // Opens a QSaveFile for writing without a buffer. Buffered data would only
  // reach the disk in commit(), and a failure there (disk full) can go
  // unnoticed and replace a good file with a cut-off one.
  static bool OpenSaveFile(QSaveFile &AFile);

  static bool FileExists(const QString &AFileName);
  static bool ForceDirectories(const QString &ADir);
  static bool ForceDirectoriesOfFile(const QString &AFileName);
  // Raises EInOutError when the copy fails, also when the destination exists
  // and AOverwrite is false. An existing destination is replaced atomically.
  static bool FileCopy(const QString &AFilenameSrc, const QString &AFilenameDst, bool AOverwrite,
                       bool AForceDirectories = false);
  static void CreateEmptyFile(const QString &AFileName, bool AForceDirectories = false);
  static qint64 FileSize(const QString &AFileName);
  static QDateTime GetLastWriteTime(const QString &APath);
  static void SetLastWriteTime(const QString &APath, const QDateTime &ALastWriteTime);
  // With ATrashSubDir the file is moved into that sub-folder of its folder.
  // Folders cannot carry a hidden attribute here; AHideTrashDir has no effect.
  static bool FileDelete(const QString &AFileName, const QString &ATrashSubDir = QString(), bool AHideTrashDir = false);
  static bool FileMove(const QString &AFilenameSrc, const QString &AFilenameDst, bool AOverwrite,
                       bool AForceDirectories = false);

  // Numbered backup copies: "a.txt" -> "a.txt~001"-style names beside the file.
  static QString CalcBackupFileName(const QString &AFileName, int ANumber);
  static bool IsBackupFileName(const QString &AFileName);
  // Copies the file to the first free backup name; returns that name.
  static QString FileBackup(const QString &AFileName);

  // File names that begin with a 14-digit "yyyymmddhhnnss" time stamp.
  static QString DateTimeToFilename(const QDateTime &ADateTime);
  static bool FilenameHasDateTime(const QString &AFileName);
  static QDateTime DateTimeFromFilename(const QString &AFileName);

  // UTF-16 text files with byte-order mark.
  static void TextWrite(const QString &AFileName, const QString &AText);
  static void TextAppend(const QString &AFileName, const QString &AText);
};
