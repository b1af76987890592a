// The options store and its file: exact bytes, defaults, tolerance of foreign
// and damaged files, environment overrides and atomic replacement.

#include "Obj.nErrors.h"
#include "Obj.nStringList.h"
#include "ToolObj.nIni.h"
#include "ToolObj.nOpt.h"
#include "ZelboBuildConfig.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// Sets (or with nullopt removes) an environment variable for one scope.
class TEnvGuard {
public:
  // Saves the old value only when the variable is set, so the destructor can tell an empty value
  // from an unset one and restore either exactly.
  TEnvGuard(const char *AName, std::optional<QByteArray> AValue) : FName(AName) {
    if (qEnvironmentVariableIsSet(AName)) FOld = qgetenv(AName);
    if (AValue)
      qputenv(AName, *AValue);
    else
      qunsetenv(AName);
  }
  // Restoring in the destructor resets the variable even when a fatal assertion leaves the scope
  // early.
  ~TEnvGuard() {
    if (FOld)
      qputenv(FName, *FOld);
    else
      qunsetenv(FName);
  }
  // Copying is disabled because each copy would restore the variable again.
  TEnvGuard(const TEnvGuard &) = delete;
  TEnvGuard &operator=(const TEnvGuard &) = delete;

private:
  // Points at the caller's name string, which must outlive the guard. The tests pass string
  // literals.
  const char *FName;
  std::optional<QByteArray> FOld;
};

// Each test gets its own temporary folder, and the documents variable points at it, so default
// option paths stay inside that folder.
class nOpt : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    // The guard is built in place and restores the variable when the fixture is destroyed.
    FDocs.emplace("ZELBO_DOCUMENTS", FDir.path().toUtf8());
  }
  QString Docs() const { return FDir.path(); }
  // The path where the options file lives by default inside the documents folder.
  QString OptionsFile() const { return FDir.filePath(QStringLiteral("Zelbo/Zelbo.options")); }
  // Loads AFileBytes as the options file the way the program does at start.
  TnOpt LoadBytes(const QByteArray &AFileBytes) {
    // The input always goes to the same file name, so each call overwrites the previous input.
    WriteFileBytes(FDir.filePath(QStringLiteral("in.options")), AFileBytes);
    TnOpt opt;
    opt.SetFilename(FDir.filePath(QStringLiteral("in.options")));
    opt.LoadWithDefaults();
    return opt;
  }

  QTemporaryDir FDir;
  std::optional<TEnvGuard> FDocs;
};

} // namespace

// With no file present, loading with defaults supplies quality 80 and a main folder below the
// documents folder, and it creates nothing on disk. Only the save creates the folder.
TEST_F(nOpt, FirstStartSuppliesDefaultsAndSaveCreatesFolder) {
  TnOpt opt;
  opt.LoadWithDefaults();
  EXPECT_EQ(opt.Filename(), Docs() + QStringLiteral("/Zelbo/Zelbo.options"));
  EXPECT_EQ(opt.GetAsStrDefSection(QStringLiteral("ExportJpgQuality")), QStringLiteral("80"));
  EXPECT_EQ(opt.FolderMain(), Docs() + QStringLiteral("/Zelbo"));
  EXPECT_EQ(opt.ExportJpgQuality(), 80);
  EXPECT_EQ(opt.PhotoEditor(), QString());
  EXPECT_FALSE(QFileInfo::exists(Docs() + QStringLiteral("/Zelbo")));

  opt.SaveToFile();
  // The saved file uses CRLF line ends, with the defaulted keys in the order they were supplied.
  EXPECT_EQ(ReadFileBytes(OptionsFile()),
            "[Default]\r\nExportJpgQuality=80\r\nFolderMain=" + Docs().toUtf8() + "/Zelbo\r\n");
  // Only the file itself: no temporary file left beside it.
  EXPECT_EQ(QDir(Docs() + QStringLiteral("/Zelbo")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList{QStringLiteral("Zelbo.options")});
}

// Each case sets three values, saves, compares the exact bytes, loads them back and saves again,
// which must give the same bytes. Keys appear in the order they were set, an empty editor is still
// written as a key line, and the text is encoded by the code page rules.
TEST_F(nOpt, SavedBytes) {
  struct {
    const char *Name;
    QString Folder;
    QString Editor;
    int Quality;
    QByteArray Bytes;
  } cases[] = {
      {"ascii", QStringLiteral("/srv/jobs"), QString(), 95,
       "[Default]\r\nFolderMain=/srv/jobs\r\nExportJpgQuality=95\r\nPhotoEditor=\r\n"},
      {"windows-1252", QStringLiteral("C:\\Fotos\\J\u00fcrgen \u20ac"), QStringLiteral("/usr/bin/gimp"), 10,
       "[Default]\r\nFolderMain=C:\\Fotos\\J\xfcrgen \x80\r\nExportJpgQuality=10\r\nPhotoEditor=/usr/bin/gimp\r\n"},
      {"beyond windows-1252 goes UTF-8 with mark", QStringLiteral("/home/\u03a9"), QString(), 80,
       "\xEF\xBB\xBF[Default]\r\nFolderMain=/home/\xCE\xA9\r\nExportJpgQuality=80\r\nPhotoEditor=\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TnOpt opt;
    opt.SetFolderMain(c.Folder);
    opt.SetExportJpgQuality(c.Quality);
    opt.SetPhotoEditor(c.Editor);
    opt.SaveToFile(OptionsFile());
    EXPECT_EQ(ReadFileBytes(OptionsFile()), c.Bytes);

    TnOpt back;
    back.LoadFromFile(OptionsFile());
    EXPECT_EQ(back.FolderMain(), c.Folder);
    EXPECT_EQ(back.ExportJpgQuality(), c.Quality);
    EXPECT_EQ(back.PhotoEditor(), c.Editor);
    back.SaveToFile();
    EXPECT_EQ(ReadFileBytes(OptionsFile()), c.Bytes);
  }
}

// Each case gives the input bytes, the main folder read, the quality as stored text, the quality
// as a number, and the exact bytes of the next save.
TEST_F(nOpt, ForeignAndDamagedFilesLoadAndKeepEverything) {
  const QByteArray folder = Docs().toUtf8() + "/Zelbo";
  struct {
    const char *Name;
    QByteArray In;
    QString Folder;
    QString Quality; // as stored
    int QualityRead;
    QByteArray Saved;
  } cases[] = {
      {"empty file", "", Docs() + QStringLiteral("/Zelbo"), QStringLiteral("80"), 80,
       "[Default]\r\nExportJpgQuality=80\r\nFolderMain=" + folder + "\r\n"},
      {"not a number stays as text", "[Default]\r\nExportJpgQuality=abc\r\nFolderMain=/x\r\n", QStringLiteral("/x"),
       QStringLiteral("abc"), 80, "[Default]\r\nExportJpgQuality=abc\r\nFolderMain=/x\r\n"},
      {"out of range is clamped when read", "[Default]\r\nExportJpgQuality=500\r\nFolderMain=/x\r\n",
       QStringLiteral("/x"), QStringLiteral("500"), 100, "[Default]\r\nExportJpgQuality=500\r\nFolderMain=/x\r\n"},
      {"empty values are defaulted", "[Default]\r\nExportJpgQuality=\r\nFolderMain=\r\n",
       Docs() + QStringLiteral("/Zelbo"), QStringLiteral("80"), 80,
       "[Default]\r\nExportJpgQuality=80\r\nFolderMain=" + folder + "\r\n"},
      {"junk, other sections, duplicates, case",
       "junk before\r\n[Other]\r\nA=1\r\nno equals sign\r\n; comment=1\r\n[default]\r\nfoldermain = /first \r\n"
       "FOLDERMAIN=/second\r\n\r\n[Other]\r\nB=2\r\n",
       QStringLiteral("/first"), QStringLiteral("80"), 80,
       "junk before\r\n[Other]\r\nA=1\r\nno equals sign\r\n; comment=1\r\n[default]\r\nfoldermain = /first \r\n"
       "FOLDERMAIN=/second\r\nExportJpgQuality=80\r\n\r\n[Other]\r\nB=2\r\n"},
      {"CR-only line ends", "[Default]\rFolderMain=/x\rExportJpgQuality=70\r", QStringLiteral("/x"),
       QStringLiteral("70"), 70, "[Default]\r\nFolderMain=/x\r\nExportJpgQuality=70\r\n"},
      {"LF line ends, no final break", "[Default]\nFolderMain=/x\nExportJpgQuality=70", QStringLiteral("/x"),
       QStringLiteral("70"), 70, "[Default]\r\nFolderMain=/x\r\nExportJpgQuality=70\r\n"},
      {"windows-1252", "[Default]\r\nFolderMain=/j\xfcrgen\x80\r\nExportJpgQuality=70\r\n",
       QStringLiteral("/j\u00fcrgen\u20ac"), QStringLiteral("70"), 70,
       "[Default]\r\nFolderMain=/j\xfcrgen\x80\r\nExportJpgQuality=70\r\n"},
      {"UTF-8 without mark", "[Default]\r\nFolderMain=/j\xc3\xbcrgen\r\nExportJpgQuality=70\r\n",
       QStringLiteral("/j\u00fcrgen"), QStringLiteral("70"), 70,
       "[Default]\r\nFolderMain=/j\xfcrgen\r\nExportJpgQuality=70\r\n"},
      {"UTF-8 with mark", "\xEF\xBB\xBF[Default]\r\nFolderMain=/\xCE\xA9\r\nExportJpgQuality=70\r\n",
       QStringLiteral("/\u03a9"), QStringLiteral("70"), 70,
       "\xEF\xBB\xBF[Default]\r\nFolderMain=/\xCE\xA9\r\nExportJpgQuality=70\r\n"},
      {"UTF-16 with mark", TnCodePage::EncodeText(u"[Default]\r\nFolderMain=/x", TnEncoding::UTF16LE),
       QStringLiteral("/x"), QStringLiteral("80"), 80, "[Default]\r\nFolderMain=/x\r\nExportJpgQuality=80\r\n"},
      {"binary junk", QByteArray("\0\xff[\x01=\x02\r\n[", 9), Docs() + QStringLiteral("/Zelbo"), QStringLiteral("80"),
       80, QByteArray("\0\xff[\x01=\x02\r\n[\r\n", 11) + "[Default]\r\nExportJpgQuality=80\r\nFolderMain=" + folder +
                "\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TnOpt opt = LoadBytes(c.In);
    EXPECT_EQ(opt.FolderMain(), c.Folder);
    // Stored text that is not a number stays as written, and an empty value is replaced by its
    // default.
    EXPECT_EQ(opt.GetAsStrDefSection(QStringLiteral("ExportJpgQuality")), c.Quality);
    // A number that cannot be parsed reads as the default 80, and 500 is clamped to 100 when read,
    // while the stored text stays unchanged.
    EXPECT_EQ(opt.ExportJpgQuality(), c.QualityRead);
    opt.SaveToFile();
    // Saving keeps foreign lines, other sections, comments and duplicate keys where they were. It
    // adds a missing key after the last key of the first matching section, ahead of the blank
    // line, and rewrites all line ends as CRLF. Unmarked UTF-8 and UTF-16 input is written back as
    // Windows-1252 without a mark when it fits. Binary junk is kept, gets a line break after its
    // last line, and is followed by an appended default section.
    EXPECT_EQ(ReadFileBytes(opt.Filename()), c.Saved);
  }
}

// Loading from a missing file only changes the file name and keeps the values already held. An
// existing file replaces the whole document, so "Keep" disappears.
TEST_F(nOpt, LoadReplacesDocumentOnlyWhenFileExists) {
  TnOpt opt;
  opt.SetAsStr(QStringLiteral("Default"), QStringLiteral("Keep"), QStringLiteral("1"));
  opt.LoadFromFile(FDir.filePath(QStringLiteral("missing.options")));
  EXPECT_EQ(opt.Filename(), FDir.filePath(QStringLiteral("missing.options")));
  EXPECT_EQ(opt.GetAsIntDefSection(QStringLiteral("Keep")), 1);

  WriteFileBytes(FDir.filePath(QStringLiteral("b.options")), "[Default]\r\nOther=2\r\n");
  opt.LoadFromFile(FDir.filePath(QStringLiteral("b.options")));
  EXPECT_EQ(opt.GetAsStrDefSection(QStringLiteral("Keep")), QString());
  EXPECT_EQ(opt.GetAsIntDefSection(QStringLiteral("Other")), 2);

  // A folder where the file should be cannot be read.
  ASSERT_TRUE(QDir(Docs()).mkpath(QStringLiteral("dir.options")));
  EXPECT_THROW(opt.LoadFromFile(FDir.filePath(QStringLiteral("dir.options"))), EInOutError);
}

// Section and key names ignore case. A value may contain "=" because only the first one ends the
// key. A non-number or a missing key reads as the integer 0, and a missing section reads as empty
// text.
TEST_F(nOpt, TypedAccessAndStrings) {
  TnOpt opt;
  opt.SetAsInt(QStringLiteral("Job"), QStringLiteral("Count"), -12);
  opt.SetAsStr(QStringLiteral("Job"), QStringLiteral("Name"), QStringLiteral("a=b"));
  opt.SetAsStrDefSection(QStringLiteral("Word"), QStringLiteral("x"));
  EXPECT_EQ(opt.GetAsInt(QStringLiteral("job"), QStringLiteral("COUNT")), -12);
  EXPECT_EQ(opt.GetAsStr(QStringLiteral("Job"), QStringLiteral("Name")), QStringLiteral("a=b"));
  EXPECT_EQ(opt.GetAsInt(QStringLiteral("Job"), QStringLiteral("Name")), 0);
  EXPECT_EQ(opt.GetAsIntDefSection(QStringLiteral("Word")), 0);
  EXPECT_EQ(opt.GetAsIntDefSection(QStringLiteral("Missing")), 0);
  EXPECT_EQ(opt.GetAsStr(QStringLiteral("Nowhere"), QStringLiteral("Name")), QString());

  TnStringList lines;
  opt.SaveToStrings(lines);
  // Sections are written in the order they were first used, each header followed by its keys.
  EXPECT_EQ(lines.Lines(), (QStringList{"[Job]", "Count=-12", "Name=a=b", "[Default]", "Word=x"}));
  TnOpt back;
  back.LoadFromStrings(lines);
  EXPECT_EQ(back.GetAsStr(QStringLiteral("Job"), QStringLiteral("Name")), QStringLiteral("a=b"));
  // Clear empties the whole document.
  back.Clear();
  EXPECT_TRUE(back.Ini().IsEmpty());
}

// Values with line breaks are refused with EArgumentError. So are names that are empty, contain
// "=", look like a section header or begin with a space, and section names containing "]" or a
// line break. After the refused writes the document is unchanged.
TEST_F(nOpt, WritesThatWouldBreakTheFileAreRefused) {
  TnOpt opt;
  opt.SetFolderMain(QStringLiteral("/ok"));
  const struct {
    const char *Section, *Name, *Value;
  } bad[] = {{"Default", "FolderMain", "/x\r\n[Evil]"}, {"Default", "FolderMain", "/x\n"},
             {"Default", "A=B", "1"},                   {"Default", "", "1"},
             {"Default", "[Evil]", "1"},                {"Default", " Padded", "1"},
             {"Bad]", "Key", "1"},                      {"Multi\nLine", "Key", "1"}};
  for (const auto &c : bad)
    EXPECT_THROW(opt.SetAsStr(QString::fromLatin1(c.Section), QString::fromLatin1(c.Name), QString::fromLatin1(c.Value)),
                 EArgumentError)
        << c.Section << " " << c.Name;
  EXPECT_EQ(opt.Ini().Lines(), (QStringList{"[Default]", "FolderMain=/ok"}));
}

TEST_F(nOpt, PlatformSettingsEnvironmentOverFileOverBuild) {
  struct {
    const char *Env;
    QString Key;
    // A pointer to a member function lets one loop check every platform getter.
    QString (TnOpt::*Get)() const;
    const char *BuildDefault;
  } keys[] = {
      {"ZELBO_GP_URL_AUTH", QStringLiteral("GpUrlAuth"), &TnOpt::GpUrlAuth, ZELBO_GP_URL_AUTH_DEFAULT},
      {"ZELBO_GP_URL_API", QStringLiteral("GpUrlApi"), &TnOpt::GpUrlApi, ZELBO_GP_URL_API_DEFAULT},
      {"ZELBO_GP_URL_UPLOAD", QStringLiteral("GpUrlUpload"), &TnOpt::GpUrlUpload, ZELBO_GP_URL_UPLOAD_DEFAULT},
      {"ZELBO_GP_CLIENT_ID", QStringLiteral("GpClientId"), &TnOpt::GpClientId, ZELBO_GP_CLIENT_ID_DEFAULT},
      {"ZELBO_GP_CLIENT_SECRET", QStringLiteral("GpClientSecret"), &TnOpt::GpClientSecret,
       ZELBO_GP_CLIENT_SECRET_DEFAULT},
  };
  // With neither the file nor the environment giving a value, the build default applies, and an
  // empty file value counts as none. A file value overrides the build default, an empty
  // environment variable is ignored, and a non-empty one overrides the file.
  for (const auto &k : keys) {
    SCOPED_TRACE(k.Env);
    TnOpt opt;
    {
      TEnvGuard env(k.Env, std::nullopt);
      EXPECT_EQ((opt.*k.Get)(), QString::fromUtf8(k.BuildDefault));
      opt.SetAsStrDefSection(k.Key, QString());
      EXPECT_EQ((opt.*k.Get)(), QString::fromUtf8(k.BuildDefault));
      // Loading replaces the document, and the lowercase section and key still match.
      opt.LoadFromStrings(TnStringList(QStringList{"[default]", k.Key.toLower() + QStringLiteral("=from-file")}));
      EXPECT_EQ((opt.*k.Get)(), QStringLiteral("from-file"));
    }
    {
      TEnvGuard env(k.Env, QByteArray(""));
      EXPECT_EQ((opt.*k.Get)(), QStringLiteral("from-file"));
    }
    {
      TEnvGuard env(k.Env, QByteArray("from-env"));
      EXPECT_EQ((opt.*k.Get)(), QStringLiteral("from-env"));
    }
  }
}

// A failed save must leave the previous file byte for byte, with no temporary file left beside it.
TEST_F(nOpt, FailedSaveLeavesPreviousFile) {
  TnOpt opt;
  opt.SetFolderMain(QStringLiteral("/old"));
  opt.SaveToFile(OptionsFile());
  const QByteArray before = ReadFileBytes(OptionsFile());

  // A file size limit makes the write of the new text fail half-way.
  opt.SetFolderMain(QString(200, u'n'));
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit tight = old;
  tight.rlim_cur = 64;
  // Going past the file size limit raises SIGXFSZ, which ends the process by default. Ignoring it
  // turns the overflow into a failed write instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  bool raised = false;
  try {
    opt.SaveToFile();
  } catch (const EInOutError &) {
    raised = true;
  }
  // The limit and the signal handler are restored before the checks, so later file writes are not
  // limited.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_TRUE(raised);
  EXPECT_EQ(ReadFileBytes(OptionsFile()), before);
  EXPECT_EQ(QDir(QFileInfo(OptionsFile()).path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList{QStringLiteral("Zelbo.options")});

  // A file where the folder should be.
  WriteFileBytes(FDir.filePath(QStringLiteral("blocker")), "x");
  // SaveToFile reports the folder that cannot be created as EInOutError.
  EXPECT_THROW(opt.SaveToFile(FDir.filePath(QStringLiteral("blocker/Zelbo.options"))), EInOutError);
}

TEST(nIni, SectionsAndKeys) {
  TnIni ini;
  // Lines before the first header belong to no section. Sections with the same name in any case
  // are merged when read, the first spelling is kept as the section name, and the first value of a
  // repeated key wins.
  ini.SetLines({"lead", "[A]", "x=1", "y=2", "", "[b]", "z=3", "[a]", "x=9", "w=4"});
  EXPECT_EQ(ini.SectionNames(), (QStringList{"A", "b"}));
  EXPECT_EQ(ini.KeyNames(QStringLiteral("a")), (QStringList{"x", "y", "w"}));
  EXPECT_TRUE(ini.SectionExists(QStringLiteral("B")));
  EXPECT_FALSE(ini.SectionExists(QStringLiteral("lead")));
  EXPECT_TRUE(ini.ValueExists(QStringLiteral("A"), QStringLiteral("W")));
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("B"), QStringLiteral("x")));
  EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("1"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("w")), QStringLiteral("4"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("v"), QStringLiteral("def")), QStringLiteral("def"));

  // "W" matches the stored "w" without regard to case, and the stored spelling of the key is kept.
  ini.WriteString(QStringLiteral("a"), QStringLiteral("W"), QStringLiteral("5")); // second [a] keeps its place
  // A new key joins the first block of its section.
  ini.WriteString(QStringLiteral("A"), QStringLiteral("New"), QStringLiteral("6")); // before the blank line
  // A missing section is added at the end, and an empty value is still written as a key line.
  ini.WriteString(QStringLiteral("C"), QStringLiteral("k"), QString());
  EXPECT_EQ(ini.Lines(), (QStringList{"lead", "[A]", "x=1", "y=2", "New=6", "", "[b]", "z=3", "[a]", "x=9", "w=5",
                                      "[C]", "k="}));
}
