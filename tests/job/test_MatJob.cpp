// The job: its file format, template entries, folders, the CSV table it
// loads and saves, page information of templates and edited documents.

#include "JobTestSupport.h"
#include "Obj.DocTree.h"
#include "Obj.MatJob.h"
#include "Obj.nErrors.h"
#include "TestSupport.h"
#include "ToolClass.nFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using jobtest::S;
using jobtest::TJobFixture;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// A template entry in its saved form: Key=Value pairs in a fixed order with booleans spelled
// "True". Exact round trips below are checked against this text.
const QString kExampleEntry = S("IsChecked=True,Filename=Class.ZLayout,OutputAlbumName=Class,OutputFormat=.jpg,"
                                "OutputImageType=individual,OutputIsComposite=True,LoopGroupPhoto=True,"
                                "LoopIndivPhoto=True");

// Lowers the largest file this process may write, so that a save fails half
// way as on a full disk; the old limit comes back at the end of the scope.
class TFileSizeLimit {
public:
  // Saves the current file-size limit and SIGXFSZ handler. SIGXFSZ is then ignored so that
  // exceeding the limit makes the write fail instead of ending the process. Only the soft limit is
  // lowered, so the hard limit stays and the destructor can raise it again.
  explicit TFileSizeLimit(rlim_t ABytes) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    limit.rlim_cur = ABytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the soft limit and then the earlier signal handler, so the following code writes
  // files of any size again.
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }

private:
  // The limits as found, given back by the destructor.
  rlimit FOld{};
  void (*FOldHandler)(int) = nullptr;
};

// Walks the document tree in order through First and Next and returns the first node of the given
// kind, or nullptr when there is none.
PDocNode FirstOfKind(TDocTree &ADoc, TDocItemKind AKind) {
  for (PDocNode n = ADoc.DITree().First(); n; n = n->Next())
    if (n->Data()->Kind == AKind) return n;
  return nullptr;
}

} // namespace

// ---------------------------------------------------------------- template entries

TEST(MatJob, TemplateEntryTextIsExact) {
  TTmpItem item;
  // AsStr must give back the parsed text unchanged, so key order and boolean spelling are fixed.
  item.SetAsStr(kExampleEntry);
  EXPECT_EQ(item.FileName, S("Class.ZLayout"));
  EXPECT_EQ(item.OutputAlbumName, S("Class"));
  EXPECT_EQ(item.AsStr(), kExampleEntry);

  // A pair holding a comma or quote is quoted as a whole and reads back.
  item.OutputAlbumName = S("Class 5a, \"blue\"");
  item.LoopGroupPhoto = false;
  const QString text = item.AsStr();
  // A pair holding a comma or quote is wrapped in quotes, and inner quotes are doubled as in CSV:
  // OutputAlbumName=Class 5a, "blue" is saved as "OutputAlbumName=Class 5a, ""blue""".
  EXPECT_TRUE(text.contains(S(",\"OutputAlbumName=Class 5a, \"\"blue\"\"\",OutputFormat=.jpg,"))) << text.toStdString();
  TTmpItem back;
  back.SetAsStr(text);
  EXPECT_EQ(back.AsStr(), text);
  EXPECT_EQ(back.OutputAlbumName, item.OutputAlbumName);
  EXPECT_FALSE(back.LoopGroupPhoto);
}

// Parsing starts from defaults: the four flags are true and the names are empty. False is read
// from any case of "false" and from "0", while unreadable values keep the default. An unbalanced
// quote makes the rest one pair, so no key is set.
TEST(MatJob, TemplateEntryDefaults) {
  struct {
    const char *Text;
    bool IsChecked, Composite, LoopGroup, LoopIndiv;
    const char *FileName;
  } cases[] = {
      {"", true, true, true, true, ""},
      {"Filename=a.ZLayout", true, true, true, true, "a.ZLayout"},
      {"IsChecked=False,OutputIsComposite=false,LoopGroupPhoto=FALSE,LoopIndivPhoto=0", false, false, false, false, ""},
      {"IsChecked=maybe,OutputIsComposite=,LoopGroupPhoto=yes", true, true, true, true, ""}, // unreadable: default
      {"\"IsChecked=False,Filename=a", true, true, true, true, ""}, // unbalanced quote: one pair
  };
  for (const auto &c : cases) {
    TTmpItem item;
    item.SetAsStr(S(c.Text));
    EXPECT_EQ(item.IsChecked, c.IsChecked) << c.Text;
    EXPECT_EQ(item.OutputIsComposite, c.Composite) << c.Text;
    EXPECT_EQ(item.LoopGroupPhoto, c.LoopGroup) << c.Text;
    EXPECT_EQ(item.LoopIndivPhoto, c.LoopIndiv) << c.Text;
    EXPECT_EQ(item.FileName, S(c.FileName)) << c.Text;
    EXPECT_TRUE(item.OutputFormat.isEmpty() && item.OutputImageType.isEmpty()) << c.Text;
  }
}

TEST(MatJob, TemplateListOperations) {
  TJobFixture f;
  TTmpList &list = f.Job.TmpList;
  // AddTemplate returns the new index. With false as its second argument, every flag is off and
  // the album and format are empty.
  EXPECT_EQ(list.AddTemplate(S("Class.ZLayout"), true), 0);
  EXPECT_EQ(list.AddTemplate(S("sub\\Card.ZLayout"), false), 1);
  const TTmpItem &card = list[1];
  EXPECT_FALSE(card.IsChecked);
  EXPECT_FALSE(card.OutputIsComposite || card.LoopGroupPhoto || card.LoopIndivPhoto);
  EXPECT_TRUE(card.OutputAlbumName.isEmpty() && card.OutputFormat.isEmpty());

  // The lookup ignores the argument's path and the case of the file name, and returns -1 when
  // nothing matches.
  EXPECT_EQ(list.ItemIndexOfFilenameNoPath(S("/elsewhere/CARD.zlayout")), 1);
  EXPECT_EQ(list.ItemIndexOfFilenameNoPath(S("Class.ZLayout")), 0);
  EXPECT_EQ(list.ItemIndexOfFilenameNoPath(S("Other.ZLayout")), -1);

  // FolderJob ends with a separator. The stored relative name has its backslashes turned into "/"
  // when made absolute, and gets them back when stored as relative.
  const QString folder = f.Job.FolderJob();
  EXPECT_EQ(list.FilenameWithAbsPath(0), folder + S("Class.ZLayout"));
  EXPECT_EQ(list.FilenameWithAbsPath(1), folder + S("sub/Card.ZLayout"));
  list.SetFilenameWithAbsPath(0, folder + S("layouts/New.ZLayout"));
  EXPECT_EQ(list.FilenameWithRelPath(0), S("layouts\\New.ZLayout"));
  list.SetAsStr(0, kExampleEntry);
  EXPECT_EQ(list.AsStr(0), kExampleEntry);

  // Reads and writes outside 0..Count-1 raise EArgumentError. Here Count is 2, so index 2 is
  // already out of range.
  EXPECT_THROW(list.AsStr(2), EArgumentError);
  EXPECT_THROW(list.FilenameWithAbsPath(-1), EArgumentError);
  EXPECT_THROW(list.SetFilenameWithRelPath(5, S("x")), EArgumentError);
}

// ---------------------------------------------------------------- job file

TEST(MatJob, JobFileTextIsExactAndRoundTrips) {
  TJobFixture f;
  TMatJob &job = f.Job;
  // JobData lines come first, in the order added, including unknown keys and lines without "=".
  // Then come TmpCount, the Tmp<i> lines, EditCount and the Edit<i> lines, each ending with CRLF.
  job.JobData.Add(S("SkipIfImageMissing=True"));
  job.JobData.Add(S("FutureKey=kept as it is"));
  job.JobData.Add(S("a line without separator"));
  job.TmpList.AddTemplate(QString(), true);
  job.TmpList.SetAsStr(0, kExampleEntry);
  f.AddTemplate(S("Card.ZLayout"), false, false, false, S(".png"));
  job.TmpList[1].OutputAlbumName = S("Cards, 5a");
  // Only the first "=" separates key from value, so the rest of an edit line survives whole.
  job.Edits.Add(S("abc_X1_def_MM=Page=ID=1,Hash=h"));

  const QString expected =
      S("SkipIfImageMissing=True\r\nFutureKey=kept as it is\r\na line without separator\r\nTmpCount=2\r\nTmp0=") +
      kExampleEntry +
      S("\r\nTmp1=IsChecked=True,Filename=Card.ZLayout,\"OutputAlbumName=Cards, 5a\",OutputFormat=.png,"
        "OutputImageType=individual,OutputIsComposite=False,LoopGroupPhoto=False,LoopIndivPhoto=False\r\n"
        "EditCount=1\r\nEdit0=abc_X1_def_MM=Page=ID=1,Hash=h\r\n");
  EXPECT_EQ(job.SaveToString(), expected);

  ASSERT_TRUE(job.SaveToFile());
  // Every character fits the 8-bit code page, so the file is the text as Latin-1 with no byte
  // order mark.
  EXPECT_EQ(ReadFileBytes(job.FileName), expected.toLatin1());
  EXPECT_TRUE(f.Messages.Entries().isEmpty());

  TMatJob loaded;
  loaded.LoadFromFile(job.FileName);
  EXPECT_EQ(loaded.FileName, job.FileName);
  EXPECT_EQ(loaded.SaveToString(), expected);
  EXPECT_EQ(loaded.TmpList[1].OutputAlbumName, S("Cards, 5a"));
  EXPECT_EQ(loaded.Edits.Lines(), QStringList{S("abc_X1_def_MM=Page=ID=1,Hash=h")});
  // Count and entry lines are taken out of JobData on load, so only the three lines added above
  // remain.
  EXPECT_EQ(loaded.JobData.Count(), 3);
}

TEST(MatJob, DamagedJobFilesLoadWithDefaultsAndLoseNothing) {
  struct {
    const char *Name;
    const char *Text;
    int Templates;
    int Edits;
    const char *JobData; // lines joined by "|"
    // False where a second save may differ from the first.
    bool Settled = true; // a second save writes the same text
  } cases[] = {
      {"empty", "", 0, 0, ""},
      {"only Tmp0 of two", "TmpCount=2\r\nTmp0=IsChecked=False,Filename=a.ZLayout\r\n", 2, 0, ""},
      {"counts not numbers", "X=1\r\nTmpCount=two\r\nEditCount=\r\nEdit0=kept=1\r\n", 0, 0, "X=1|Edit0=kept=1"},
      {"negative count", "TmpCount=-3\r\nTmp0=Filename=a\r\n", 0, 0, "Tmp0=Filename=a"},
      {"count below the lines", "TmpCount=1\r\nTmp0=Filename=a\r\nTmp1=Filename=b\r\n", 1, 0, "Tmp1=Filename=b"},
      {"names in other case", "tmpcount=1\r\nTMP0=Filename=a\r\neditcount=1\r\nedit0=k=v\r\n", 1, 1, ""},
      // The stray second Tmp0 is overwritten in place by the entry on saving.
      {"duplicate line", "TmpCount=1\r\nTmp0=Filename=a\r\nTmp0=Filename=b\r\n", 1, 0, "Tmp0=Filename=b", false},
      {"unbalanced quotes", "TmpCount=1\r\nTmp0=\"Filename=a,OutputFormat=.png\r\nK=\"v\r\n", 1, 0, "K=\"v"},
      {"CR line ends", "K=v\rTmpCount=1\rTmp0=Filename=a\rEditCount=1\rEdit0=x=y\r", 1, 1, "K=v"},
      {"missing edit lines", "EditCount=2\r\nEdit1=b=1\r\n", 0, 2, ""},
  };
  for (const auto &c : cases) {
    TMatJob job;
    job.LoadFromString(S(c.Text), S("/jobs/a/Job.ZelboJob"));
    EXPECT_EQ(job.TmpList.Count(), c.Templates) << c.Name;
    EXPECT_EQ(job.Edits.Count(), c.Edits) << c.Name;
    // Lines not used as counts or entries stay in JobData: non-numeric counts read as zero and are
    // dropped, and entries beyond the count are kept as data. Names match in any case, and a
    // missing entry line still counts.
    EXPECT_EQ(job.JobData.Lines().join(u'|'), S(c.JobData)) << c.Name;
    // Saving and loading again keeps every template and edit.
    const QString saved = job.SaveToString();
    TMatJob again;
    again.LoadFromString(saved, QString());
    EXPECT_EQ(again.TmpList.Count(), c.Templates) << c.Name;
    EXPECT_EQ(again.Edits.Lines(), job.Edits.Lines()) << c.Name;
    for (int i = 0; i < c.Templates; ++i) EXPECT_EQ(again.TmpList.AsStr(i), job.TmpList.AsStr(i)) << c.Name;
    // For "duplicate line" the stray Tmp0 kept in JobData is overwritten on the first save, so the
    // second save differs.
    if (c.Settled) {
      EXPECT_EQ(again.SaveToString(), saved) << c.Name;
    }
  }

  // A template whose line is missing gets the defaults of an empty entry: all flags true and all
  // names empty.
  TMatJob job;
  job.LoadFromString(S("TmpCount=2\r\nTmp0=IsChecked=False,Filename=a.ZLayout\r\n"), QString());
  const TTmpItem &second = job.TmpList[1];
  EXPECT_TRUE(second.IsChecked && second.OutputIsComposite && second.LoopGroupPhoto && second.LoopIndivPhoto);
  EXPECT_TRUE(second.FileName.isEmpty() && second.OutputFormat.isEmpty() && second.OutputAlbumName.isEmpty());
  EXPECT_FALSE(job.TmpList[0].IsChecked);

  // EditCount=2 without Edit0 keeps an empty string at index 0, so Edit1 stays at index 1.
  job.LoadFromString(S("EditCount=2\r\nEdit1=b=1\r\n"), QString());
  EXPECT_EQ(job.Edits.Lines(), (QStringList{QString(), S("b=1")}));
}

TEST(MatJob, HugeCountsDoNotAllocateWithoutBound) {
  TMatJob job;
  // The count lines ask for billions of entries. The test requires at most 2000 of each, while
  // Tmp0 is still read.
  job.LoadFromString(S("TmpCount=2000000000\r\nEditCount=2147483647\r\nTmp0=Filename=a\r\n"), QString());
  EXPECT_EQ(job.TmpList[0].FileName, S("a"));
  EXPECT_LE(job.TmpList.Count(), 2000);
  EXPECT_LE(job.Edits.Count(), 2000);
}

TEST(MatJob, JobFileEncodings) {
  struct {
    const char *Name;
    QByteArray Bytes;
    const char *Value; // of "Custom"
    // Files without a byte order mark are read as 8-bit and written back the same way. UTF-8
    // without a mark is therefore kept as its 8-bit reading. A mark or CR-only line ends change
    // the bytes on save.
    bool SameBytes;    // written back byte for byte (before the count lines)
  } cases[] = {
      {"8-bit", QByteArray("Custom=Gr\xFC\xDF" "e\r\n"), "Grüße", true},
      {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF" "Custom=Gr\xC3\xBC\xC3\x9F" "e\r\n"), "Grüße", false},
      {"UTF-8 without mark", QByteArray("Custom=Gr\xC3\xBC\r\n"), "GrÃ¼", true}, // read as 8-bit, kept as such
      {"CR only", QByteArray("Custom=x\rOther=y\r"), "x", false},
  };
  for (const auto &c : cases) {
    TJobFixture f;
    WriteFileBytes(f.Job.FileName, c.Bytes);
    f.Job.LoadFromFile(f.Job.FileName);
    EXPECT_EQ(f.Job.JobData.GetValue(S("Custom")), S(c.Value)) << c.Name;
    const QString text = f.Job.SaveToString();
    ASSERT_TRUE(f.Job.SaveToFile()) << c.Name;
    const QByteArray saved = ReadFileBytes(f.Job.FileName);
    if (c.SameBytes) {
      // No templates or edits were loaded, so only the two zero count lines are appended.
      EXPECT_EQ(saved, c.Bytes + "TmpCount=0\r\nEditCount=0\r\n") << c.Name;
    }
    TMatJob again;
    again.LoadFromFile(f.Job.FileName);
    // Whatever the input encoding, a saved file loads back to the same text.
    EXPECT_EQ(again.SaveToString(), text) << c.Name;
  }

  // Text the 8-bit code page cannot hold is written as UTF-8 with mark.
  TJobFixture f;
  // A character outside the 8-bit code page switches the whole file to UTF-8 with a byte order
  // mark, and it loads back unchanged.
  f.Job.JobData.SetValue(S("GpJobName"), S("Schule 日本"));
  ASSERT_TRUE(f.Job.SaveToFile());
  EXPECT_TRUE(ReadFileBytes(f.Job.FileName).startsWith("\xEF\xBB\xBFGpJobName=Schule \xE6\x97\xA5"));
  TMatJob again;
  again.LoadFromFile(f.Job.FileName);
  EXPECT_EQ(again.JobData.GetValue(S("GpJobName")), S("Schule 日本"));
}

TEST(MatJob, FailedSaveKeepsTheOldFileAndReports) {
  TJobFixture f;
  f.Job.JobData.SetValue(S("Custom"), S("old"));
  ASSERT_TRUE(f.Job.SaveToFile());
  const QByteArray old = ReadFileBytes(f.Job.FileName);

  f.Job.JobData.SetValue(S("Big"), QString(200000, u'x'));
  {
    // A 4096-byte limit against a 200000-character value makes the write fail partway, as on a
    // full disk.
    TFileSizeLimit limit(4096);
    EXPECT_FALSE(f.Job.SaveToFile());
  }
  // The old bytes remain. Exactly one message is reported, and the check below shows no temporary
  // file is left beside the job file.
  EXPECT_EQ(ReadFileBytes(f.Job.FileName), old);
  ASSERT_EQ(f.Messages.Entries().size(), 1);
  EXPECT_EQ(f.Messages.Entries()[0].Message, S("Error in TMatJob.SaveToStream"));
  EXPECT_EQ(QDir(f.Dir.path()).entryList(QDir::Files), QStringList{S("Job.ZelboJob")}); // no temporary left

  // A folder that does not exist, and a stream that cannot be written.
  EXPECT_FALSE(f.Job.SaveToFile(f.Dir.filePath(S("missing/Job.ZelboJob"))));
  QBuffer readOnly;
  readOnly.open(QIODevice::ReadOnly);
  EXPECT_FALSE(f.Job.SaveToStream(&readOnly, QString()));
  EXPECT_EQ(f.Messages.Entries().size(), 3);

  // Nothing to do: no stream, no file name.
  EXPECT_FALSE(f.Job.SaveToStream(nullptr, QString()));
  TMatJob unnamed;
  unnamed.SetMessageSink(&f.Messages);
  EXPECT_FALSE(unnamed.SaveToFile());
  EXPECT_EQ(f.Messages.Entries().size(), 3);

  // Loading a file that is not there raises EInOutError instead of returning false.
  EXPECT_THROW(unnamed.LoadFromFile(f.Dir.filePath(S("absent.ZelboJob"))), EInOutError);
}

// ---------------------------------------------------------------- folders and CSV

TEST(MatJob, FolderLayout) {
  // With no file name, every derived path is empty.
  TMatJob job;
  EXPECT_TRUE(job.FolderJob().isEmpty());
  EXPECT_TRUE(job.FolderImport().isEmpty());
  EXPECT_TRUE(job.FolderExport().isEmpty());
  EXPECT_TRUE(job.FilenameCsv().isEmpty());

  job.FileName = S("/work/jobs/School A/Job.ZelboJob");
  // FolderJob keeps the trailing separator, while Import and Export are joined without one. A
  // Windows-style name keeps its backslashes in the CSV path.
  EXPECT_EQ(job.FolderJob(), S("/work/jobs/School A/"));
  EXPECT_EQ(job.FolderImport(), S("/work/jobs/School A/Import"));
  EXPECT_EQ(job.FolderExport(), S("/work/jobs/School A/Export"));
  EXPECT_EQ(job.FilenameCsv(), S("/work/jobs/School A/Import/Metadata.csv"));

  job.FileName = S("C:\\Jobs\\A\\Job.ZelboJob");
  EXPECT_EQ(job.FilenameCsv(), S("C:\\Jobs\\A\\Import\\Metadata.csv"));

  job.JobData.Add(S("K=V"));
  job.TmpList.AddTemplate(S("a"), true);
  job.Edits.Add(S("e=1"));
  job.CsvList.LoadFromString(S("a,b\r\n1,2\r\n"));
  // Clear empties the file name, job data, templates, edits and the CSV table down to its field
  // count.
  job.Clear();
  EXPECT_TRUE(job.FileName.isEmpty() && job.JobData.IsEmpty() && job.Edits.IsEmpty());
  EXPECT_EQ(job.TmpList.Count() + job.CsvList.Count() + job.CsvList.FieldCount(), 0);
}

TEST(MatJob, CsvFileAndImageCounts) {
  TJobFixture f;
  TMatJob &job = f.Job;
  job.CsvList.LoadFromString(S("a\r\n1\r\n"));
  // LoadCsvFile leaves the table alone when there is no file, while LoadCsvFromFile empties it.
  EXPECT_FALSE(job.LoadCsvFile()); // no file: the table stays
  EXPECT_EQ(job.CsvList.Count(), 1);
  EXPECT_FALSE(job.LoadCsvFromFile(job.FilenameCsv())); // no file: the table is emptied
  EXPECT_EQ(job.CsvList.Count(), 0);

  f.SetCsv({{"5a", "group", "", "G1.jpg"},
            {"5a", "individual", "A1", "P1.jpg"},
            {"5a", "individual", "A1", "P2.jpg"},
            {"5a", "individual", "A2", "../escape.jpg"}});
  // The Import folder does not exist yet; saving the table makes it.
  job.SaveCsvFile(); // creates the Import folder
  const QByteArray written = ReadFileBytes(job.FilenameCsv());
  job.CsvList.Clear();
  ASSERT_TRUE(job.LoadCsvFile());
  EXPECT_EQ(job.ImageCountCsv(), 4);
  EXPECT_EQ(job.ImageCountFiles(), 0); // Import holds only the table

  testsupport::WriteFileBytes(job.MakeImportFilename(S("G1.jpg"), S("id-G1.jpg")), "x");
  testsupport::WriteFileBytes(job.MakeImportFilename(S("P2.jpg"), S("id-P2.jpg")), "x");
  testsupport::WriteFileBytes(job.MakeImportFilename(S("P1.jpg"), S("another id")), "x");
  // Only G1 and P2 have files under their expected import names. P1's file uses another id, and
  // the "../escape.jpg" row is refused, so both count as missing.
  EXPECT_EQ(job.ImageCountFiles(), 2); // the row with a path in its name counts as missing
  EXPECT_EQ(job.ImageCountCsv(), 4);

  job.Lists.Init();
  job.Lists.Count();
  job.SaveCsvFile();
  // Building and counting the lists leaves the table unchanged, so saving again writes the same
  // bytes.
  EXPECT_EQ(ReadFileBytes(job.FilenameCsv()), written);
}

TEST(MatJob, DamagedCsvFilesLoadAndSaveWithoutLoss) {
  struct {
    const char *Name;
    QByteArray Bytes;
    int Groups;
    // False where saving changes the bytes, as for a byte order mark or CR-only line ends.
    bool SameBytes;
  } cases[] = {
      {"quoted cells", "album,Type,Access Code,photo\r\n\"5a\",\"individual\",\"A1\",\"p.jpg\"\r\n", 1, true},
      {"no header", "5a,individual,A1,p.jpg\r\n5a,individual,A2,q.jpg\r\n", 0, true},
      {"short and long rows", "album,Type,Access Code\r\n5a\r\n5b,individual,A1,x,y,z\r\n", 2, true},
      {"unbalanced quote", "album,Type,Access Code\r\n5a,\"individual,A1\r\n5b,individual,A2\r\n", 2, true},
      {"empty file", "", 0, true},
      {"8-bit", "album,Type,Access Code\r\nGr\xFC\xDF" "e,individual,A1\r\n", 1, true},
      {"UTF-8 with mark", "\xEF\xBB\xBF" "album,Type,Access Code\r\nGr\xC3\xBC\xC3\x9F" "e,individual,A1\r\n", 1, false},
      {"UTF-8 without mark", "album,Type,Access Code\r\nGr\xC3\xBC,individual,A1\r\n", 1, true},
      {"CR only", "album,Type,Access Code\r5a,individual,A1\r5b,individual,A2\r", 2, false},
  };
  for (const auto &c : cases) {
    TJobFixture f;
    f.AddTemplate(S("T.ZLayout"), true, true);
    QDir().mkpath(f.Job.FolderImport());
    WriteFileBytes(f.Job.FilenameCsv(), c.Bytes);
    ASSERT_TRUE(f.Job.LoadCsvFile()) << c.Name;
    const QString text = f.Job.CsvList.SaveToString();
    f.Job.Lists.Init();
    // Without a header the first row is taken as the header, leaving no groups. Short, long and
    // badly quoted rows still yield their albums.
    EXPECT_EQ(f.Job.Lists.GroupList.Count(), c.Groups) << c.Name;
    // The walk has at least one combination even when there are no groups.
    EXPECT_GE(f.Job.Lists.Count(), 1) << c.Name;
    f.Job.SaveCsvFile();
    if (c.SameBytes) {
      EXPECT_EQ(ReadFileBytes(f.Job.FilenameCsv()), c.Bytes) << c.Name;
    }
    TMatJob again;
    again.LoadCsvFromFile(f.Job.FilenameCsv());
    // Reloading the saved table gives the same text, and no case reports a message.
    EXPECT_EQ(again.CsvList.SaveToString(), text) << c.Name;
    EXPECT_TRUE(f.Messages.Entries().isEmpty()) << c.Name;
  }
}

// ---------------------------------------------------------------- templates and edits

TEST(MatJob, ExtractPageInfoReadsThePagesOutputFormat) {
  QTemporaryDir dir;
  const QString name = dir.filePath(S("T.ZLayout"));
  TDocTree doc;
  doc.ClearWithNewPage();
  doc.InsertItem(TDocItemKind::Text, false);
  doc.SaveToFile(name);
  QString format = S("unchanged");
  // A page that names no format gives ".jpg", which replaces the caller's earlier value.
  TMatJob::ExtractPageInfo(name, format);
  EXPECT_EQ(format, S(".jpg")); // the page names none

  doc.Page()->Data()->MiscSettings.SetValueStr(S("OutputFormat"), S(".png"));
  doc.SaveToFile(name);
  TMatJob::ExtractPageInfo(name, format);
  EXPECT_EQ(format, S(".png"));

  // Only the text before the zero byte counts.
  WriteFileBytes(name, QByteArray("Version=2\r\nPlaceholders=\r\n") + QByteArray(1, '\0') + "MiscSettings=x\r\n");
  // Text after a zero byte is ignored. What remains has no page line, so EListError is raised.
  EXPECT_THROW(TMatJob::ExtractPageInfo(name, format), EListError);
  // A quoted MiscSettings pair on the page line supplies the format.
  WriteFileBytes(name, "Version=2\r\nPlaceholders=\r\nID=1,\"MiscSettings=OutputFormat=.png\"\r\n");
  TMatJob::ExtractPageInfo(name, format);
  EXPECT_EQ(format, S(".png"));
  // A missing template file raises EInOutError.
  EXPECT_THROW(TMatJob::ExtractPageInfo(dir.filePath(S("absent.ZLayout")), format), EInOutError);
}

TEST(MatJob, EditedDocumentRoundTrip) {
  TJobFixture f;
  TMatJob &job = f.Job;
  const QString templateFile = job.FolderJob() + S("Class.ZLayout");
  {
    TDocTree doc;
    doc.ClearWithNewPage();
    doc.InsertItem(TDocItemKind::Text, false)->Data()->Text = S("[Firstname]");
    doc.SaveToFile(templateFile);
  }
  f.AddTemplate(S("Class.ZLayout"), false, false);
  f.SetCsv({{"5a", "individual", "A1", "P1.jpg"}, {"5a", "individual", "A2", "P2.jpg"}});
  job.SaveCsvFile();
  job.Lists.Init();
  ASSERT_TRUE(job.Lists.First());
  // No entry exists until SaveEditedDoc is called.
  EXPECT_EQ(job.IndexOfEditedDoc(templateFile), -1);

  TDocTree edit;
  edit.LoadFromFile(templateFile);
  FirstOfKind(edit, TDocItemKind::Text)->Data()->Text = S("Anna, edited = by hand");
  // The entry is keyed by the export name's base for the current combination, so it belongs to
  // this individual and template.
  job.SaveEditedDoc(edit, templateFile);
  const int index = job.IndexOfEditedDoc(templateFile);
  ASSERT_EQ(index, 0);
  const QString base = QFileInfo(job.MakeExportFilename(templateFile)).completeBaseName();
  EXPECT_TRUE(job.Edits[0].startsWith(base + u'='));
  // Saving again for the same combination replaces the entry instead of adding one.
  job.SaveEditedDoc(edit, templateFile); // replaces, does not add
  EXPECT_EQ(job.Edits.Count(), 1);
  ASSERT_TRUE(job.SaveToFile());

  TMatJob loaded;
  loaded.LoadFromFile(job.FileName);
  ASSERT_TRUE(loaded.LoadCsvFile());
  loaded.Lists.Init();
  ASSERT_TRUE(loaded.Lists.First());
  TDocTree fresh;
  fresh.LoadFromFile(templateFile);
  // Text with commas and "=" comes back unchanged through the job file.
  loaded.LoadEditedDoc(fresh, templateFile);
  EXPECT_EQ(FirstOfKind(fresh, TDocItemKind::Text)->Data()->Text, S("Anna, edited = by hand"));

  // The next individual has no entry: its document stays as the template.
  ASSERT_TRUE(loaded.Lists.Next());
  EXPECT_EQ(loaded.IndexOfEditedDoc(templateFile), -1);
  TDocTree other;
  other.LoadFromFile(templateFile);
  loaded.LoadEditedDoc(other, templateFile);
  EXPECT_EQ(FirstOfKind(other, TDocItemKind::Text)->Data()->Text, S("[Firstname]"));
  // A combination without an entry removes nothing, so the first individual's entry stays.
  loaded.RemoveEditedDoc(templateFile); // nothing to remove here
  EXPECT_EQ(loaded.Edits.Count(), 1);

  loaded.Lists.First();
  // Back at the first combination, its entry is removed and can no longer be found.
  loaded.RemoveEditedDoc(templateFile);
  EXPECT_EQ(loaded.Edits.Count(), 0);
  EXPECT_EQ(loaded.IndexOfEditedDoc(templateFile), -1);
}
