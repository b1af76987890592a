// Path text rules (Windows-form stored text and local paths) and file
// operations on a real temporary folder.

#include "Obj.nErrors.h"
#include "TestSupport.h"
#include "ToolClass.nFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {
// Converts a UTF-8 literal to QString. Every path literal in this file goes through it.
QString S(const char *AText) { return QString::fromUtf8(AText); }
} // namespace

// An empty first part gives the second part, and an empty second part keeps the first. A rooted
// second part replaces the first entirely: a leading backslash, a drive letter, a UNC share or a
// leading slash. The separator added is the one the first part already uses, and a slash when it
// has none, so "rel" + "x" gives "rel/x".
TEST(nPath, Combine) {
  struct {
    const char *A, *B, *R;
  } cases[] = {
      {"", "x", "x"},
      {"C:\\a", "", "C:\\a"},
      {"C:\\a\\", "b", "C:\\a\\b"},
      {"C:\\a", "b", "C:\\a\\b"},
      {"C:\\a", "\\b", "\\b"},
      {"C:\\a", "D:\\b", "D:\\b"},
      {"C:\\a", "\\\\srv\\share\\b", "\\\\srv\\share\\b"},
      {"/home/u", "b", "/home/u/b"},
      {"/home/u/", "b/c.txt", "/home/u/b/c.txt"},
      {"/home/u", "/etc", "/etc"},
      {"rel", "x", "rel/x"},
      {"Templates\\", "a.ZLayout", "Templates\\a.ZLayout"},
  };
  for (const auto &c : cases) EXPECT_EQ(TnPath::Combine(S(c.A), S(c.B)), S(c.R)) << c.A << " + " << c.B;
  // The list overload joins its parts from left to right by the same rules.
  EXPECT_EQ(TnPath::Combine(QStringList{S("/a"), S("b"), S("c.jpg")}), S("/a/b/c.jpg"));

  // Characters not allowed in names, including tab and newline, throw EArgumentError in either
  // argument of Combine and in ChangeFileExt.
  for (const char *bad : {"a<b", "a>b", "a|b", "a\"b", "a\tb", "a\nb"}) {
    EXPECT_THROW(TnPath::Combine(S("/x"), S(bad)), EArgumentError) << bad;
    EXPECT_THROW(TnPath::Combine(S(bad), S("y")), EArgumentError) << bad;
    EXPECT_THROW(TnPath::ChangeFileExt(S(bad), S(".jpg")), EArgumentError) << bad;
  }
}

// Only the last dot of the name starts the extension, so "b.c.jpg" splits into "b.c" and ".jpg",
// and a dot in a folder name, as in "dir.v2/file", gives no extension. A root folder keeps its
// delimiter even when the delimiter is asked to be dropped. A folder that mixes both separators
// comes back with slashes only.
TEST(nPath, NameParts) {
  struct {
    const char *In, *Path, *PathNoDelim, *Name, *NameNoExt, *Ext;
  } cases[] = {
      {"C:\\x.txt", "C:\\", "C:\\", "x.txt", "x", ".txt"},
      {"C:\\a\\b.c.jpg", "C:\\a\\", "C:\\a", "b.c.jpg", "b.c", ".jpg"},
      {"x.txt", "", "", "x.txt", "x", ".txt"},
      {"/x.txt", "/", "/", "x.txt", "x", ".txt"},
      {"/home/u/photo", "/home/u/", "/home/u", "photo", "photo", ""},
      {"dir.v2/file", "dir.v2/", "dir.v2", "file", "file", ""},
      {"Templates\\a.ZLayout", "Templates\\", "Templates", "a.ZLayout", "a", ".ZLayout"},
      {"mixed/dir\\f.png", "mixed/dir/", "mixed/dir", "f.png", "f", ".png"},
      {"", "", "", "", "", ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(TnPath::ExtractFilePath(S(c.In), true), S(c.Path)) << c.In;
    EXPECT_EQ(TnPath::ExtractFilePath(S(c.In), false), S(c.PathNoDelim)) << c.In;
    EXPECT_EQ(TnPath::ExtractFileName(S(c.In)), S(c.Name)) << c.In;
    EXPECT_EQ(TnPath::ExtractFileNameWithoutExt(S(c.In)), S(c.NameNoExt)) << c.In;
    EXPECT_EQ(TnPath::ExtractFileExt(S(c.In)), S(c.Ext)) << c.In;
  }
}

// ChangeFileExt replaces only the text after the last dot of the name, and appends when there is
// no dot. It adds the dot when the new extension lacks one, so an empty extension still leaves a
// trailing dot.
TEST(nPath, ChangeFileExtAndFolders) {
  EXPECT_EQ(TnPath::ChangeFileExt(S("abc"), S(".jpg")), S("abc.jpg"));
  EXPECT_EQ(TnPath::ChangeFileExt(S("a.b.png"), S(".jpg")), S("a.b.jpg"));
  EXPECT_EQ(TnPath::ChangeFileExt(S("abc"), S("")), S("abc."));
  EXPECT_EQ(TnPath::ChangeFileExt(S("dir.x/abc"), S("png")), S("dir.x/abc.png"));

  // ExtractPathname gives the last folder name of a folder path ending in a delimiter.
  // ExtractParentPathname gives the name of the folder that holds a file.
  EXPECT_EQ(TnPath::ExtractPathname(S("C:\\Jobs\\2022-08-12 ABC School\\")), S("2022-08-12 ABC School"));
  EXPECT_EQ(TnPath::ExtractParentPathname(S("C:\\Jobs\\2022-08-12 ABC School\\Job.ZelboJob")),
            S("2022-08-12 ABC School"));
  // The parent path is the folder above the file's own folder, with its trailing delimiter, in
  // either separator form.
  EXPECT_EQ(TnPath::ExtractParentPath(S("C:\\Jobs\\J1\\Job.ZelboJob")), S("C:\\Jobs\\"));
  EXPECT_EQ(TnPath::ExtractParentPath(S("/w/Jobs/J1/Job.ZelboJob")), S("/w/Jobs/"));
  // Only the file name is kept, and it is joined to the new local folder with a slash.
  EXPECT_EQ(TnPath::ChangeFilePath(S("C:\\a\\x.jpg"), S("/out")), S("/out/x.jpg"));
  EXPECT_EQ(TnPath::IncludeTrailingPathDelimiter(S("/a")), S("/a/"));
  EXPECT_EQ(TnPath::IncludeTrailingPathDelimiter(S("C:\\a")), S("C:\\a\\"));
  EXPECT_EQ(TnPath::ExcludeTrailingPathDelimiter(S("C:\\a\\")), S("C:\\a"));
  // A lone root is returned unchanged.
  EXPECT_EQ(TnPath::ExcludeTrailingPathDelimiter(S("/")), S("/"));
  // For a UNC path the drive is the server and share part. A slash path has no drive.
  EXPECT_EQ(TnPath::ExtractFileDrive(S("\\\\srv\\share\\x\\y")), S("\\\\srv\\share"));
  EXPECT_EQ(TnPath::ExtractFileDrive(S("d:\\x")), S("d:"));
  EXPECT_EQ(TnPath::ExtractFileDrive(S("/x")), S(""));
}

// The relative result always uses backslashes, even for local slash paths. Names are compared
// without regard to case, and a base without a trailing delimiter still counts as a folder. A
// destination on another drive, or in Windows form against a local base, is returned unchanged.
// For example, "C:\Jobs\J1\" to "C:\Layouts\a.ZLayout" climbs out of J1 and Jobs, which gives two
// "..\" steps.
TEST(nPath, AbsToRelPath) {
  struct {
    const char *Base, *Dest, *Rel;
  } cases[] = {
      {"C:\\Jobs\\J1\\", "C:\\Jobs\\J1\\Templates\\a.ZLayout", "Templates\\a.ZLayout"},
      {"C:\\Jobs\\J1\\", "C:\\Layouts\\a.ZLayout", "..\\..\\Layouts\\a.ZLayout"},
      {"C:\\Jobs\\J1\\", "D:\\x.ZLayout", "D:\\x.ZLayout"},
      {"C:\\Jobs\\J1", "c:\\jobs\\j1\\a.ZLayout", "a.ZLayout"},
      {"C:\\Jobs\\J1\\", "C:\\Jobs\\J1\\Sub\\", "Sub\\"},
      {"\\\\srv\\share\\J1\\", "\\\\SRV\\Share\\x\\a.png", "..\\x\\a.png"},
      {"/w/Jobs/J1/", "/w/Jobs/J1/Templates/a.ZLayout", "Templates\\a.ZLayout"},
      {"/w/Jobs/J1/", "/w/Layouts/a.ZLayout", "..\\..\\Layouts\\a.ZLayout"},
      {"/w/Jobs/J1/", "C:\\x.ZLayout", "C:\\x.ZLayout"},
  };
  for (const auto &c : cases) EXPECT_EQ(TnPath::AbsToRelPath(S(c.Base), S(c.Dest)), S(c.Rel)) << c.Base << " " << c.Dest;

  // The file-name variant gives the same results for file destinations, including one "..\" step
  // for one level up.
  EXPECT_EQ(TnPath::AbsToRelPathWithFilename(S("/w/J1/"), S("/w/J1/a.ZLayout")), S("a.ZLayout"));
  EXPECT_EQ(TnPath::AbsToRelPathWithFilename(S("/w/J1/"), S("/w/L/a.ZLayout")), S("..\\L\\a.ZLayout"));
  EXPECT_EQ(TnPath::AbsToRelPathWithFilename(S("C:\\Jobs\\J1\\"), S("D:\\x.ZLayout")), S("D:\\x.ZLayout"));
}

TEST(nPath, RelToAbsRoundTripsTextually) {
  // Windows-form text never touches the disk here.
  const QString base = S("C:\\Jobs\\J1\\");
  // Every destination, whether made relative or kept absolute, must convert back to its exact
  // original text.
  for (const char *dest : {"C:\\Jobs\\J1\\Templates\\a.ZLayout", "C:\\Layouts\\a.ZLayout", "D:\\x.ZLayout"}) {
    const QString rel = TnPath::AbsToRelPathWithFilename(base, S(dest));
    EXPECT_EQ(TnPath::RelToAbsPathWithFilename(base, rel), S(dest)) << dest;
  }
  // "." and ".." steps are resolved, so ".\x\..\y\" collapses to "y\" below the base.
  EXPECT_EQ(TnPath::RelToAbsPath(base, S(".\\x\\..\\y\\")), S("C:\\Jobs\\J1\\y\\"));
}

// Builds a real folder tree to check that relative Windows-form references are resolved against
// what exists on disk.
TEST(nPath, RelToAbsResolvesStoredWindowsReferencesOnDisk) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString root = tmp.path();
  ASSERT_TRUE(QDir(root).mkpath(S("Jobs/J1")));
  ASSERT_TRUE(QDir(root).mkpath(S("Layouts/Class Photos")));
  WriteFileBytes(root + S("/Layouts/Class Photos/Front.ZLayout"), "x");
  WriteFileBytes(root + S("/Jobs/J1/Logo.PNG"), "x");

  const QString base = root + S("/Jobs/J1/");
  const QString dest = root + S("/Layouts/Class Photos/Front.ZLayout");
  const QString rel = TnPath::AbsToRelPathWithFilename(base, dest);
  // Two ".." steps lead from Jobs/J1 up to the temporary root. The folder name containing a space
  // is kept as it is.
  EXPECT_EQ(rel, S("..\\..\\Layouts\\Class Photos\\Front.ZLayout"));
  EXPECT_EQ(TnPath::RelToAbsPathWithFilename(base, rel), dest);

  // Written on Windows with another spelling of the case.
  EXPECT_EQ(TnPath::RelToAbsPathWithFilename(base, S("..\\..\\layouts\\CLASS PHOTOS\\front.zlayout")), dest);
  // When a file exists whose name differs only in case, the result takes the spelling found on
  // disk.
  EXPECT_EQ(TnPath::RelToAbsPathWithFilename(base, S("logo.png")), root + S("/Jobs/J1/Logo.PNG"));
  // Nothing matches: the reference stays as written (with local separators).
  EXPECT_EQ(TnPath::RelToAbsPathWithFilename(base, S("..\\Nope\\a.png")), root + S("/Jobs/Nope/a.png"));
  // Folder references resolve the same way, match case-insensitively, and keep their trailing
  // slash.
  EXPECT_EQ(TnPath::RelToAbsPath(base, S("..\\..\\LAYOUTS\\")), root + S("/Layouts/"));
}

// Masks ignore case, and "?" matches exactly one character. A mask must match up to the end of the
// name, and a semicolon separates alternative masks.
TEST(nPath, MasksAndListing) {
  EXPECT_TRUE(TnPath::MatchesMask(S("Photo.JPG"), S("*.jpg")));
  EXPECT_TRUE(TnPath::MatchesMask(S("a1.png"), S("a?.png")));
  EXPECT_FALSE(TnPath::MatchesMask(S("a12.png"), S("a?.png")));
  EXPECT_FALSE(TnPath::MatchesMask(S("x.jpg.bak"), S("*.jpg")));
  EXPECT_TRUE(TnPath::MatchesMasks(S("x.png"), S("*.jpg;*.png")));

  QTemporaryDir tmp;
  const QString root = tmp.path();
  QDir(root).mkpath(S("B/sub"));
  QDir(root).mkpath(S("a"));
  for (const char *f : {"a/1.jpg", "B/2.JPG", "B/sub/3.jpg", "B/sub/4.txt", "top.jpg"})
    WriteFileBytes(root + u'/' + S(f), "x");
  // Without recursion only direct subfolders are listed, as full paths. The expected order puts
  // "a" before "B", which a case-sensitive sort would reverse.
  EXPECT_EQ(TnPath::GetFolders(root), (QStringList{root + S("/a"), root + S("/B")}));
  // With recursion B/sub is found as well, giving three folders.
  EXPECT_EQ(TnPath::GetFolders(root, S("*"), true).size(), 3);
  // Without recursion, files in subfolders are not found.
  EXPECT_EQ(TnPath::GetFiles(root, S("*.jpg")), QStringList{root + S("/top.jpg")});
  // The recursive search finds all four jpg files, including "2.JPG" through the case-insensitive
  // mask. A trailing slash on the folder is accepted.
  EXPECT_EQ(TnPath::GetFiles(root + u'/', S("*.jpg"), true).size(), 4);
  // BuildFileList replaces what the list held before, so the "stale" entry is gone after the call.
  QStringList list{S("stale")};
  TnPath::BuildFileList(list, root, S("*.txt"), true);
  EXPECT_EQ(list, QStringList{root + S("/B/sub/4.txt")});
  // A missing folder gives an empty list rather than an error.
  EXPECT_TRUE(TnPath::GetFiles(root + S("/missing")).isEmpty());
}

// The documents folder comes from the environment variable and is returned with a trailing slash.
// The previous value is put back afterwards, or the variable is removed if it was unset, so later
// tests see the environment unchanged.
TEST(nPath, DocumentsFolderFollowsEnvironment) {
  const QByteArray old = qgetenv("ZELBO_DOCUMENTS");
  qputenv("ZELBO_DOCUMENTS", "/tmp/zelbo-docs");
  EXPECT_EQ(TnPath::GetDocumentsPath(), S("/tmp/zelbo-docs/"));
  EXPECT_EQ(TnPath::GetSharedDocumentsPath(), S("/tmp/zelbo-docs/"));
  if (old.isNull())
    qunsetenv("ZELBO_DOCUMENTS");
  else
    qputenv("ZELBO_DOCUMENTS", old);
}

TEST(nFile, CopyMoveDeleteCreate) {
  QTemporaryDir tmp;
  const QString root = tmp.path();
  const QString src = root + S("/src.bin");
  WriteFileBytes(src, "hello");

  const QString dst = root + S("/deep/er/dst.bin");
  // The third argument allows overwriting an existing destination, and the fourth creates missing
  // folders. Without them the call throws EInOutError and leaves the destination as it was.
  EXPECT_THROW(TnFile::FileCopy(src, dst, false, false), EInOutError); // folder missing
  EXPECT_TRUE(TnFile::FileCopy(src, dst, false, true));
  EXPECT_EQ(ReadFileBytes(dst), QByteArray("hello"));
  WriteFileBytes(src, "world!");
  EXPECT_THROW(TnFile::FileCopy(src, dst, false), EInOutError);
  EXPECT_EQ(ReadFileBytes(dst), QByteArray("hello")); // untouched
  EXPECT_TRUE(TnFile::FileCopy(src, dst, true));
  EXPECT_EQ(ReadFileBytes(dst), QByteArray("world!"));
  // A missing source throws even when overwriting is allowed, and no destination file is created.
  EXPECT_THROW(TnFile::FileCopy(root + S("/none"), root + S("/x"), true), EInOutError);
  EXPECT_FALSE(TnFile::FileExists(root + S("/x")));

  // FileSize gives the byte count, six for "world!", and -1 for a missing path or a folder.
  // FileExists is false for a folder.
  EXPECT_EQ(TnFile::FileSize(src), 6);
  EXPECT_EQ(TnFile::FileSize(root + S("/none")), -1);
  EXPECT_EQ(TnFile::FileSize(root), -1);
  EXPECT_FALSE(TnFile::FileExists(root));

  const QString moved = root + S("/m/moved.bin");
  // FileMove follows the same rules: an existing destination throws without overwrite, and the
  // fourth argument creates the missing "m" folder. A successful move leaves nothing at the
  // source.
  EXPECT_THROW(TnFile::FileMove(src, dst, false), EInOutError);
  EXPECT_TRUE(TnFile::FileMove(src, moved, false, true));
  EXPECT_FALSE(TnFile::FileExists(src));
  EXPECT_TRUE(TnFile::FileMove(moved, dst, true));
  EXPECT_EQ(ReadFileBytes(dst), QByteArray("world!"));

  // CreateEmptyFile creates missing folders when asked to, and it truncates an existing file to
  // zero bytes. Without that flag it throws when the folder is missing.
  const QString empty = root + S("/e/f/empty.jpg");
  TnFile::CreateEmptyFile(empty, true);
  EXPECT_EQ(TnFile::FileSize(empty), 0);
  WriteFileBytes(empty, "data");
  TnFile::CreateEmptyFile(empty);
  EXPECT_EQ(TnFile::FileSize(empty), 0);
  EXPECT_THROW(TnFile::CreateEmptyFile(root + S("/no/such/dir/f")), EInOutError);

  // Given a folder name, FileDelete moves the file into that subfolder beside it instead of
  // removing it. Without a folder name the file is removed, and a missing file returns false.
  EXPECT_TRUE(TnFile::FileDelete(dst, S("_trash")));
  EXPECT_TRUE(TnFile::FileExists(root + S("/deep/er/_trash/dst.bin")));
  EXPECT_TRUE(TnFile::FileDelete(root + S("/deep/er/_trash/dst.bin")));
  EXPECT_FALSE(TnFile::FileExists(root + S("/deep/er/_trash/dst.bin")));
  EXPECT_FALSE(TnFile::FileDelete(root + S("/none")));
}

TEST(nFile, TimesBackupsAndStampedNames) {
  QTemporaryDir tmp;
  const QString f = tmp.path() + S("/a.txt");
  WriteFileBytes(f, "1");
  const QDateTime when(QDate(2022, 8, 12), QTime(14, 5, 0));
  // The write time that is set must read back equal to the given value.
  TnFile::SetLastWriteTime(f, when);
  EXPECT_EQ(TnFile::GetLastWriteTime(f), when);

  // A backup name appends "~" and a three-digit number, so number 7 gives "~007".
  EXPECT_EQ(TnFile::CalcBackupFileName(f, 7), f + S("~007"));
  EXPECT_TRUE(TnFile::IsBackupFileName(S("a.txt~007")));
  EXPECT_FALSE(TnFile::IsBackupFileName(S("a.txt")));
  // Each FileBackup call copies the file under the next backup number and returns that name, first
  // "~001" and then "~002". The copy holds the original content.
  EXPECT_EQ(TnFile::FileBackup(f), f + S("~001"));
  EXPECT_EQ(TnFile::FileBackup(f), f + S("~002"));
  EXPECT_EQ(ReadFileBytes(f + S("~002")), QByteArray("1"));

  // The stamp is the year, month, day, hour, minute and second as fourteen digits with no
  // separators. It is read from the start of the file name, and the folder and the text after the
  // digits are ignored.
  EXPECT_EQ(TnFile::DateTimeToFilename(when), S("20220812140500"));
  EXPECT_EQ(TnFile::DateTimeFromFilename(S("/x/20220812140500_Log.txt")), when);
  // Thirteen digits, or an impossible month, mean the name counts as having no stamp.
  EXPECT_FALSE(TnFile::FilenameHasDateTime(S("2022081214050_Log.txt")));
  EXPECT_FALSE(TnFile::FilenameHasDateTime(S("20221312140500.txt"))); // month 13

  // TextWrite writes UTF-16 LE with its mark, and TextAppend adds to the same text without a
  // second mark. The 14 expected bytes are the two-byte mark plus six characters of two bytes
  // each.
  TnFile::TextWrite(f, S("Grüße"));
  TnFile::TextAppend(f, S("!"));
  EXPECT_EQ(ReadFileBytes(f), QByteArray("\xFF\xFEG\0r\0\xFC\0\xDF\0""e\0!\0", 14));
}
