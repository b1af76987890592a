/*
 * Path-string helpers (TnPath) and file operations (TnFile) for paths in either Windows form
 * (drive letters, UNC shares, backslashes) or POSIX form. TnPath works mostly on strings:
 * ExtractFileDrive splits off a drive or share prefix, SplitFolders breaks the rest into folder
 * names, and NameStart marks where the file name begins; ResolveCase, the listing functions and
 * the location getters are the TnPath members that touch the file system. TnFile builds on these
 * and reports failure either through a bool or by throwing EInOutError through RaiseIo. Copies and
 * whole-text writes go through QSaveFile, so the destination is replaced only on commit, and text
 * is written as UTF-16LE with a mark.
 */
#include "ToolClass.nFile.h"

#include "Obj.nErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringConverter>

#include <algorithm>

namespace {

// ASCII letters only, so "é:" is not a drive.
bool IsDriveLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Only "X:" at the very start counts; "ab:c" and "1:" have no drive.
bool HasDrive(const QString &APath) { return APath.size() >= 2 && APath[1] == u':' && IsDriveLetter(APath[0]); }

// Two leading separators of either kind, e.g. "\\srv" or "//srv".
bool IsShare(const QString &APath) {
  return APath.size() >= 2 && TnPath::IsPathDelimiter(APath[0]) && TnPath::IsPathDelimiter(APath[1]);
}

// Index of the last character IsPathDelimiter accepts, or -1 when there is none.
qsizetype LastDelimiter(const QString &APath) {
  for (qsizetype i = APath.size() - 1; i >= 0; --i)
    if (TnPath::IsPathDelimiter(APath[i])) return i;
  return -1;
}

// Start of the file name part: after the last separator, or after "C:".
qsizetype NameStart(const QString &AFileName) {
  // For "C:\dir\a.txt" this gives 7, for "C:a.txt" 2, for "a.txt" 0.
  const qsizetype d = LastDelimiter(AFileName);
  if (d >= 0) return d + 1;
  return HasDrive(AFileName) ? 2 : 0;
}

// Splits the part after the drive into its non-empty folder names.
QStringList SplitFolders(QStringView APath) {
  // Empty pieces from doubled or trailing separators are dropped, so "\a\\b\" gives [a, b]; "."
  // and ".." are kept as names.
  QStringList parts;
  qsizetype start = 0;
  // Treating i == size as a final separator flushes the last piece.
  for (qsizetype i = 0; i <= APath.size(); ++i) {
    if (i == APath.size() || TnPath::IsPathDelimiter(APath[i])) {
      if (i > start) parts << APath.mid(start, i - start).toString();
      start = i + 1;
    }
  }
  return parts;
}

// AbsToRelPath always builds relative paths with backslashes, whatever form its inputs have.
const QString kRelDelimiter = QStringLiteral("\\");

QDir::Filters ListFilter(bool AFolders) {
  // Hidden and system entries are included; "." and ".." are left out of folder lists.
  return (AFolders ? QDir::Dirs | QDir::NoDotAndDotDot : QDir::Files) | QDir::Hidden | QDir::System;
}

QStringList ListEntries(const QString &APath, const QString &ASearchPattern, bool ARecursive, bool AFolders) {
  QStringList result;
  // A missing, empty or non-folder path gives an empty list, not an error.
  const QString root = TnPath::ExcludeTrailingPathDelimiter(APath);
  if (root.isEmpty() || !QFileInfo(root).isDir()) return result;
  QDirIterator it(root, ListFilter(AFolders),
                  ARecursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
  while (it.hasNext()) {
    it.next();
    const QFileInfo fi = it.fileInfo();
    // Entries of the other kind are skipped, so files never appear in folder lists and folders
    // never in file lists.
    if (AFolders != fi.isDir()) continue;
    // The mask is matched against the bare name only, but the full path is returned.
    if (TnPath::MatchesMask(fi.fileName(), ASearchPattern)) result << fi.filePath();
  }
  // Sorting case-insensitively on full paths gives the same order whatever order the directory
  // enumerates in.
  std::sort(result.begin(), result.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return result;
}

[[noreturn]] void RaiseIo(const QString &AWhat, const QString &AReason) {
  // The message has the form "what: reason".
  throw EInOutError(QStringLiteral("%1: %2").arg(AWhat, AReason));
}

} // namespace

// ---------------------------------------------------------------- TnPath

QChar TnPath::DelimiterFor(const QString &APath) {
  // Drive and share paths always use backslashes; otherwise a backslash is chosen only when the
  // path uses it exclusively, so "a\b" gives '\' while "a\b/c" and "" give '/'.
  if (HasDrive(APath) || (APath.startsWith(QLatin1String("\\\\")))) return u'\\';
  if (APath.contains(u'\\') && !APath.contains(u'/')) return u'\\';
  return u'/';
}

QString TnPath::ExtractFileDrive(const QString &APath) {
  if (HasDrive(APath)) return APath.left(2);
  if (IsShare(APath)) {
    // "\\server\share": up to the separator after the share name.
    qsizetype i = 2;
    // Counting starts at index 2: the first separator ends the server name and the second the
    // share name, so "\\srv\sh\x" yields "\\srv\sh", and "\\srv" with nothing more yields the
    // whole string.
    int seps = 0;
    for (; i < APath.size(); ++i) {
      if (IsPathDelimiter(APath[i]) && ++seps == 2) break;
    }
    return APath.left(i);
  }
  // Relative and POSIX paths have no drive and give an empty string.
  return QString();
}

bool TnPath::IsRooted(const QString &APath) {
  // A leading separator of either kind counts as rooted, and so does "C:x", which has a drive but
  // no root folder.
  return !APath.isEmpty() && (IsPathDelimiter(APath[0]) || HasDrive(APath));
}

void TnPath::CheckPathChars(const QString &APath) {
  for (QChar c : APath) {
    // Control characters and < > | " are refused; ':', '?' and '*' pass here, unlike in
    // ReplaceNonFilenameChars.
    if (c.unicode() < 32 || c == u'<' || c == u'>' || c == u'|' || c == u'"')
      throw EArgumentError(QStringLiteral("Illegal characters in path: '%1'").arg(APath));
  }
}

QString TnPath::Combine(const QString &APath1, const QString &APath2) {
  // Both parts are checked before any joining, so illegal characters throw EArgumentError even
  // when the other part is empty.
  CheckPathChars(APath1);
  CheckPathChars(APath2);
  if (APath1.isEmpty()) return APath2;
  if (APath2.isEmpty()) return APath1;
  // A rooted second part replaces the first, e.g. Combine("a", "/b") is "/b".
  if (IsRooted(APath2)) return APath2;
  if (IsPathDelimiter(APath1.back())) return APath1 + APath2;
  // The separator follows the style of the first part, so Combine("C:\x", "y") is "C:\x\y".
  return APath1 + DelimiterFor(APath1) + APath2;
}

QString TnPath::Combine(const QStringList &APaths) {
  QString r;
  // Folds from an empty start, so a rooted part later in the list discards everything before it.
  for (const QString &p : APaths) r = Combine(r, p);
  return r;
}

QString TnPath::ChangeFileExt(const QString &AFileName, const QString &AExtension) {
  CheckPathChars(AFileName);
  CheckPathChars(AExtension);
  // A dot counts only inside the name part: "a.b\c" with ".txt" gives "a.b\c.txt", and "x.tar.gz"
  // with "zip" gives "x.tar.zip".
  const qsizetype dot = AFileName.lastIndexOf(u'.');
  QString base = dot >= NameStart(AFileName) ? AFileName.left(dot + 1) : AFileName + u'.';
  // A leading dot of AExtension is dropped because base already ends in one; an empty extension
  // leaves "a." behind.
  return base + (AExtension.startsWith(u'.') ? AExtension.mid(1) : AExtension);
}

QString TnPath::ExtractFilePath(const QString &AFileName, bool AAddDelimiter) {
  const qsizetype d = LastDelimiter(AFileName);
  QString path;
  // With no separator only a drive prefix is a path, so "C:a.txt" gives "C:" and "a.txt" gives "".
  if (d < 0) {
    path = HasDrive(AFileName) ? AFileName.left(2) : QString();
  } else {
    path = AFileName.left(d);
    // A file in a root folder keeps the root with its separator.
    const QString drive = ExtractFileDrive(AFileName);
    // "\a.txt" gives "\" and "C:\a.txt" gives "C:\", rather than "" and "C:".
    if (path.isEmpty() || (path == drive && HasDrive(AFileName))) path = AFileName.left(d + 1);
  }
  // A bare "C:" gets no separator, since "C:\" would name the root instead of the drive's current
  // folder.
  if (AAddDelimiter && !path.isEmpty() && !IsPathDelimiter(path.back()) && !(path.size() == 2 && HasDrive(path)))
    path += DelimiterFor(AFileName);
  return path;
}

// A path ending in a separator has an empty file name.
QString TnPath::ExtractFileName(const QString &AFileName) { return AFileName.mid(NameStart(AFileName)); }

QString TnPath::ExtractFileNameWithoutExt(const QString &AFileName) {
  const QString name = ExtractFileName(AFileName);
  const qsizetype dot = name.lastIndexOf(u'.');
  // A leading dot counts here, so ".bashrc" gives an empty name, while ExtractFileExt gives
  // ".bashrc".
  return dot >= 0 ? name.left(dot) : name;
}

QString TnPath::ExtractFileExt(const QString &AFileName) {
  const qsizetype start = NameStart(AFileName);
  const qsizetype dot = AFileName.lastIndexOf(u'.');
  // The extension includes its dot; "a.b\c" gives "" because that dot lies in a folder name.
  return dot >= start ? AFileName.mid(dot) : QString();
}

QString TnPath::ExtractPathAndFileNameWithoutExt(const QString &AFileName) {
  const qsizetype start = NameStart(AFileName);
  const qsizetype dot = AFileName.lastIndexOf(u'.');
  // "C:\d.x\f.txt" gives "C:\d.x\f".
  return dot >= start ? AFileName.left(dot) : AFileName;
}

// Last component of a folder path with or without a trailing separator: "/a/b/" gives "b".
QString TnPath::ExtractPathname(const QString &APath) { return ExtractFileName(ExcludeTrailingPathDelimiter(APath)); }

// Name of the folder holding APath: "/a/b/c.txt" gives "b".
QString TnPath::ExtractParentPathname(const QString &APath) { return ExtractPathname(ExtractFilePath(APath)); }

QString TnPath::ExtractParentPath(const QString &APath) {
  // Drops two components and keeps a separator: "/a/b/c.txt" gives "/a/".
  return ExtractFilePath(ExcludeTrailingPathDelimiter(ExtractFilePath(APath)), true);
}

QString TnPath::ChangeFilePath(const QString &AFileName, const QString &APath) {
  // Keeps the name and replaces the folder, so ("/x/f.txt", "/y") gives "/y/f.txt".
  return Combine(IncludeTrailingPathDelimiter(APath), ExtractFileName(AFileName));
}

QString TnPath::ChangeFilename(const QString &AFileName, const QString &ANewName) {
  return Combine(ExtractFilePath(AFileName), ANewName);
}

QString TnPath::IncludeTrailingPathDelimiter(const QString &APath) {
  if (!APath.isEmpty() && IsPathDelimiter(APath.back())) return APath;
  // An empty path becomes "/", since DelimiterFor("") is '/'.
  return APath + DelimiterFor(APath);
}

QString TnPath::ExcludeTrailingPathDelimiter(const QString &APath) {
  // The root "/" or "C:\" keeps its separator only when nothing else is left.
  if (APath.size() > 1 && IsPathDelimiter(APath.back())) return APath.left(APath.size() - 1);
  return APath;
}

QString TnPath::AbsToRelPath(const QString &BasePath, const QString &DestPath) {
  // Adding a separator makes the last base component a folder rather than a file name.
  const QString base = IncludeTrailingPathDelimiter(BasePath);
  const QString baseDrive = ExtractFileDrive(base);
  const QString destDrive = ExtractFileDrive(DestPath);
  // Different drives or shares cannot be related, so DestPath comes back unchanged; two POSIX
  // paths both have an empty drive and go on.
  if (baseDrive.compare(destDrive, Qt::CaseInsensitive) != 0) return DestPath;

  const QStringList baseFolders = SplitFolders(QStringView(base).mid(baseDrive.size()));
  const qsizetype nameStart = NameStart(DestPath);
  // Only the folder part of DestPath is split; its file name is appended unchanged at the end.
  const QStringList destFolders =
      SplitFolders(QStringView(DestPath).mid(destDrive.size(), nameStart - destDrive.size()));
  qsizetype common = 0;
  while (common < baseFolders.size() && common < destFolders.size() &&
         baseFolders[common].compare(destFolders[common], Qt::CaseInsensitive) == 0)
    ++common;

  QString r;
  // Base "C:\a\b" and dest "C:\a\c\f.txt" share one folder, giving "..\c\f.txt".
  for (qsizetype i = common; i < baseFolders.size(); ++i) r += QStringLiteral("..") + kRelDelimiter;
  for (qsizetype i = common; i < destFolders.size(); ++i) r += destFolders[i] + kRelDelimiter;
  return r + DestPath.mid(nameStart);
}

QString TnPath::RelToAbsPath(const QString &ABasePath, const QString &ARelPath) {
  // A rooted ARelPath is already absolute and is returned untouched.
  if (IsRooted(ARelPath)) return ARelPath;
  const QString base = IncludeTrailingPathDelimiter(ABasePath);
  const QString drive = ExtractFileDrive(base);
  // A drive or share in the base selects backslash output; otherwise '/' is used and the case is
  // resolved against the disk.
  const bool windowsForm = !drive.isEmpty();
  QStringList folders = SplitFolders(QStringView(base).mid(drive.size()));
  const QStringList rel = SplitFolders(ARelPath);
  for (const QString &part : rel) {
    // "." is dropped and ".." removes one folder but never climbs above the root, so ("/a",
    // "../../b") gives "/b".
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      if (!folders.isEmpty()) folders.removeLast();
      continue;
    }
    folders << part;
  }
  const QChar delim = windowsForm ? u'\\' : u'/';
  QString r = windowsForm ? drive + delim : QString(delim);
  r += folders.join(delim);
  // A trailing separator on ARelPath is kept on the result, unless everything resolved to the
  // root.
  if (!ARelPath.isEmpty() && IsPathDelimiter(ARelPath.back()) && !folders.isEmpty()) r += delim;
  return windowsForm ? r : ResolveCase(r);
}

QString TnPath::AbsToRelPathWithFilename(const QString &BasePath, const QString &AFileName) {
  // The folder is made relative and the name put back, so ("/a/b", "/a/c/f.txt") gives
  // "..\c\f.txt", with backslashes even for POSIX paths.
  return Combine(AbsToRelPath(BasePath, ExtractFilePath(AFileName, true)), ExtractFileName(AFileName));
}

QString TnPath::RelToAbsPathWithFilename(const QString &BasePath, const QString &AFileName) {
  const QString folder = ExtractFilePath(AFileName, true);
  // A bare name is simply joined to the base; otherwise the folder is resolved and the name put
  // back.
  QString r = folder.isEmpty() ? Combine(BasePath, AFileName)
                               : Combine(RelToAbsPath(BasePath, folder), ExtractFileName(AFileName));
  // For '/'-style results, backslashes from stored relative paths become '/' and the case is
  // matched to the disk.
  if (DelimiterFor(r) == u'/') r = ResolveCase(QString(r).replace(u'\\', u'/'));
  return r;
}

QString TnPath::ResolveCase(const QString &APath) {
  // Empty, relative and existing paths are returned as they are; work is done only for an absolute
  // '/' path that does not exist as written.
  if (APath.isEmpty() || !APath.startsWith(u'/') || QFileInfo::exists(APath)) return APath;
  const QStringList parts = SplitFolders(APath);
  QString current = QStringLiteral("/");
  for (qsizetype i = 0; i < parts.size(); ++i) {
    QString candidate = current + parts[i];
    // A component is kept when it exists as spelled, else replaced by the first entry of its
    // folder that matches case-insensitively, so "/home/U/Docs" can become "/home/u/docs".
    if (!QFileInfo::exists(candidate)) {
      const QStringList entries =
          QDir(current).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
      const auto match = std::find_if(entries.begin(), entries.end(),
                                      [&](const QString &e) { return e.compare(parts[i], Qt::CaseInsensitive) == 0; });
      if (match == entries.end()) return APath; // nothing to resolve against
      candidate = current + *match;
    }
    current = candidate + (i + 1 < parts.size() ? QStringLiteral("/") : QString());
  }
  // A trailing separator of the input is restored on the result.
  if (IsPathDelimiter(APath.back())) current += u'/';
  return current;
}

bool TnPath::IsSamePath(const QString &APath1, const QString &APath2) {
  // Backslashes become '/' and one trailing separator is dropped before a case-insensitive
  // compare, so "C:\a\" equals "c:/A"; "." and ".." are not resolved.
  auto norm = [](QString p) { return ExcludeTrailingPathDelimiter(p.replace(u'\\', u'/')); };
  return norm(APath1).compare(norm(APath2), Qt::CaseInsensitive) == 0;
}

bool TnPath::MatchesMask(const QString &AFileName, const QString &AMask) {
  const QString mask = AMask.trimmed();
  // An empty or blank mask, "*" and "*.*" match everything, names without a dot included.
  if (mask.isEmpty() || mask == QLatin1String("*") || mask == QLatin1String("*.*")) return true;
  // The wildcard pattern is anchored to the whole name, so "*.txt" does not match "a.txt.bak".
  return QRegularExpression::fromWildcard(mask, Qt::CaseInsensitive).match(AFileName).hasMatch();
}

bool TnPath::MatchesMasks(const QString &AFileName, const QString &AMasks) {
  // Masks are separated by ';', as in "*.csv;*.txt"; an empty list matches everything.
  const QStringList masks = AMasks.split(u';', Qt::SkipEmptyParts);
  if (masks.isEmpty()) return true;
  return std::any_of(masks.begin(), masks.end(), [&](const QString &m) { return MatchesMask(AFileName, m); });
}

QString TnPath::ReplaceNonFilenameChars(const QString &AFileName, QChar AReplacement) {
  QString r = AFileName;
  for (QChar &c : r) {
    if (c.unicode() < 32 || QStringView(u"<>:\"/\\|?*").contains(c)) c = AReplacement;
  }
  return r;
}

QString TnPath::GetAppPath() { return IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath()); }

QString TnPath::GetAppFileName() { return QCoreApplication::applicationFilePath(); }

QString TnPath::GetDocumentsPath() {
  const QString env = qEnvironmentVariable("ZELBO_DOCUMENTS");
  // An environment variable, when set and non-empty, overrides the standard Documents folder; the
  // home folder is the last fallback.
  if (!env.isEmpty()) return IncludeTrailingPathDelimiter(env);
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (docs.isEmpty()) docs = QDir::homePath();
  return IncludeTrailingPathDelimiter(docs);
}

// One user per Linux desktop session: the shared folder is the user's own.
QString TnPath::GetSharedDocumentsPath() { return GetDocumentsPath(); }

QString TnPath::GetTempPath() { return IncludeTrailingPathDelimiter(QDir::tempPath()); }

QStringList TnPath::GetFolders(const QString &APath, const QString &ASearchPattern, bool ARecursive) {
  return ListEntries(APath, ASearchPattern, ARecursive, true);
}

QStringList TnPath::GetFiles(const QString &APath, const QString &ASearchPattern, bool ARecursive) {
  return ListEntries(APath, ASearchPattern, ARecursive, false);
}

void TnPath::BuildFolderList(QStringList &ASLDst, const QString &APath, const QString &ASearchPattern,
                             bool ARecursive) {
  // Replaces whatever the list held before.
  ASLDst = GetFolders(APath, ASearchPattern, ARecursive);
}

void TnPath::BuildFileList(QStringList &ASLDst, const QString &APath, const QString &ASearchPattern, bool ARecursive) {
  ASLDst = GetFiles(APath, ASearchPattern, ARecursive);
}

// ---------------------------------------------------------------- TnFile

bool TnFile::OpenSaveFile(QSaveFile &AFile) { return AFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

// Only regular files count; folders and missing paths give false.
bool TnFile::FileExists(const QString &AFileName) { return !AFileName.isEmpty() && QFileInfo(AFileName).isFile(); }

bool TnFile::ForceDirectories(const QString &ADir) {
  if (ADir.isEmpty()) return false;
  // The result is true only when a folder exists at ADir afterwards.
  return QDir().mkpath(ADir) && QFileInfo(ADir).isDir();
}

bool TnFile::ForceDirectoriesOfFile(const QString &AFileName) {
  // A name without a folder part gives an empty path, for which ForceDirectories returns false.
  return ForceDirectories(TnPath::ExtractFilePath(AFileName, false));
}

bool TnFile::FileCopy(const QString &AFilenameSrc, const QString &AFilenameDst, bool AOverwrite,
                      bool AForceDirectories) {
  const QString what = QStringLiteral("Cannot copy '%1' to '%2'").arg(AFilenameSrc, AFilenameDst);
  if (AForceDirectories) ForceDirectoriesOfFile(AFilenameDst);
  // Checked before opening anything, so an existing destination is left untouched.
  if (!AOverwrite && QFileInfo::exists(AFilenameDst)) RaiseIo(what, QStringLiteral("the destination exists"));
  QFile src(AFilenameSrc);
  if (!src.open(QIODevice::ReadOnly)) RaiseIo(what, src.errorString());
  // Written beside the destination and renamed at the end, so a failed copy
  // never leaves a damaged destination.
  QSaveFile dst(AFilenameDst);
  if (!OpenSaveFile(dst)) RaiseIo(what, dst.errorString());
  QByteArray buf;
  while (!src.atEnd()) {
    // Copies in chunks of 1 MiB to bound memory.
    buf = src.read(1 << 20);
    if (buf.isEmpty() && src.error() != QFileDevice::NoError) RaiseIo(what, src.errorString());
    if (dst.write(buf) != buf.size()) RaiseIo(what, dst.errorString());
  }
  // Only commit replaces the destination; an exception thrown earlier leaves QSaveFile to discard
  // its temporary file on destruction.
  if (!dst.commit()) RaiseIo(what, dst.errorString());
  return FileExists(AFilenameDst);
}

void TnFile::CreateEmptyFile(const QString &AFileName, bool AForceDirectories) {
  if (AForceDirectories) ForceDirectoriesOfFile(AFileName);
  QFile f(AFileName);
  // An existing file is truncated to zero length.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    RaiseIo(QStringLiteral("Cannot create '%1'").arg(AFileName), f.errorString());
}

qint64 TnFile::FileSize(const QString &AFileName) {
  const QFileInfo fi(AFileName);
  // -1 for missing paths and folders, distinct from 0 for an empty file.
  return fi.isFile() ? fi.size() : -1;
}

QDateTime TnFile::GetLastWriteTime(const QString &APath) { return QFileInfo(APath).lastModified(); }

void TnFile::SetLastWriteTime(const QString &APath, const QDateTime &ALastWriteTime) {
  QFile f(APath);
  // The file must open read-write, so a read-only file fails with EInOutError.
  if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(ALastWriteTime, QFileDevice::FileModificationTime))
    RaiseIo(QStringLiteral("Cannot set the time of '%1'").arg(APath), f.errorString());
}

bool TnFile::FileDelete(const QString &AFileName, const QString &ATrashSubDir, bool AHideTrashDir) {
  Q_UNUSED(AHideTrashDir);
  // A missing file gives false without an exception.
  if (!FileExists(AFileName)) return false;
  if (ATrashSubDir.isEmpty()) return QFile::remove(AFileName);
  // The trash is a subfolder beside the file: "/d/f.txt" with "old" moves to "/d/old/f.txt",
  // replacing an earlier copy there.
  const QString trash = TnPath::Combine(TnPath::ExtractFilePath(AFileName, true), ATrashSubDir);
  return FileMove(AFileName, TnPath::ChangeFilePath(AFileName, trash), true, true);
}

bool TnFile::FileMove(const QString &AFilenameSrc, const QString &AFilenameDst, bool AOverwrite,
                      bool AForceDirectories) {
  const QString what = QStringLiteral("Cannot move '%1' to '%2'").arg(AFilenameSrc, AFilenameDst);
  if (AForceDirectories) ForceDirectoriesOfFile(AFilenameDst);
  // The source is checked before the destination is deleted, so a missing source never costs the
  // destination.
  if (QFileInfo::exists(AFilenameDst)) {
    if (!AOverwrite) RaiseIo(what, QStringLiteral("the destination exists"));
    if (!FileExists(AFilenameSrc)) RaiseIo(what, QStringLiteral("the source does not exist"));
    if (!QFile::remove(AFilenameDst)) RaiseIo(what, QStringLiteral("the destination cannot be replaced"));
  }
  QFile src(AFilenameSrc);
  // QFile::rename does not overwrite an existing file, hence the removal above.
  if (!src.rename(AFilenameDst)) RaiseIo(what, src.errorString());
  return !QFileInfo::exists(AFilenameSrc) && FileExists(AFilenameDst);
}

QString TnFile::CalcBackupFileName(const QString &AFileName, int ANumber) {
  // Zero-padded to at least three digits: ("a.txt", 7) gives "a.txt~007", and 1234 gives
  // "a.txt~1234".
  return AFileName + QStringLiteral("~%1").arg(ANumber, 3, 10, QLatin1Char('0'));
}

bool TnFile::IsBackupFileName(const QString &AFileName) {
  static const QRegularExpression re(QStringLiteral("~\\d{3,}$"));
  // Only the extension is tested, so "a.txt~007" matches through ".txt~007", while "a~007" has no
  // extension and does not.
  return re.match(TnPath::ExtractFileExt(AFileName)).hasMatch();
}

QString TnFile::FileBackup(const QString &AFileName) {
  // Takes the lowest free number from 1 upward; FileCopy without overwrite still throws if that
  // name appears in the meantime.
  for (int n = 1; n < 100000; ++n) {
    const QString name = CalcBackupFileName(AFileName, n);
    if (!QFileInfo::exists(name)) {
      FileCopy(AFileName, name, false);
      return name;
    }
  }
  RaiseIo(QStringLiteral("Cannot back up '%1'").arg(AFileName), QStringLiteral("no free backup name"));
}

QString TnFile::DateTimeToFilename(const QDateTime &ADateTime) {
  // Fourteen digits, year first, so such names sort in time order.
  return ADateTime.toString(QStringLiteral("yyyyMMddHHmmss"));
}

bool TnFile::FilenameHasDateTime(const QString &AFileName) { return DateTimeFromFilename(AFileName).isValid(); }

QDateTime TnFile::DateTimeFromFilename(const QString &AFileName) {
  const QString name = TnPath::ExtractFileName(AFileName);
  // Only the first 14 characters are read; all must be ASCII digits and form a valid date and
  // time, and anything may follow them.
  if (name.size() < 14) return QDateTime();
  for (qsizetype i = 0; i < 14; ++i)
    if (name[i] < u'0' || name[i] > u'9') return QDateTime();
  return QDateTime::fromString(name.left(14), QStringLiteral("yyyyMMddHHmmss"));
}

void TnFile::TextWrite(const QString &AFileName, const QString &AText) {
  QSaveFile f(AFileName);
  // Always UTF-16LE with its mark, whatever TnCodePage would choose, and the mark is written even
  // for empty text.
  QByteArray bytes("\xFF\xFE", 2);
  bytes += QStringEncoder(QStringConverter::Utf16LE).encode(AText);
  if (!OpenSaveFile(f) || f.write(bytes) != bytes.size() || !f.commit())
    RaiseIo(QStringLiteral("Cannot write '%1'").arg(AFileName), f.errorString());
}

void TnFile::TextAppend(const QString &AFileName, const QString &AText) {
  QFile f(AFileName);
  // The mark is written only into a new or empty file, so appending never puts a second mark
  // inside the text.
  const bool isNew = !f.exists() || f.size() == 0;
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
    RaiseIo(QStringLiteral("Cannot append to '%1'").arg(AFileName), f.errorString());
  QByteArray bytes = isNew ? QByteArray("\xFF\xFE", 2) : QByteArray();
  bytes += QStringEncoder(QStringConverter::Utf16LE).encode(AText);
  if (f.write(bytes) != bytes.size()) RaiseIo(QStringLiteral("Cannot append to '%1'").arg(AFileName), f.errorString());
}
