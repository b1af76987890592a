// Names of output images and imported photos, and the album of an output
// image. The hash inputs are spelled out here because these names are found
// again by later runs and by the platform download.

#include "JobTestSupport.h"
#include "Obj.nErrors.h"
#include "TestSupport.h"
#include "ToolClass.nFile.h"
#include "ToolClass.nStr.h"

#include <gtest/gtest.h>

using jobtest::S;
using jobtest::TJobFixture;

namespace {

QString H(const QString &AText) { return TnStr::HashShort32(AText); }

// A job with one template and the walk at its first combination.
struct TNamingFixture : TJobFixture {
  explicit TNamingFixture(bool AComposite = true, const char *AFormat = ".jpg") {
    AddTemplate(S("Class.ZLayout"), true, true, AComposite, S(AFormat));
    SetCsv({{"5a", "group", "", "Grp 1.JPG"},
            {"5a", "individual", "AC-17", "IMG_0001.jpg"},
            {"5a", "individual", "AC-17", "IMG_0002.jpg"},
            {"5b", "group", "", "g5b.jpg"}});
    Job.Lists.Init();
    Job.Lists.First();
    Template = Job.TmpList.FilenameWithAbsPath(0);
  }
  QString Template;
};

} // namespace

TEST(JobNaming, ExportNameIsBuiltFromHashesOfTheCombination) {
  TNamingFixture f;
  TMatJob &job = f.Job;
  const QString first = job.MakeExportFilename(f.Template);
  EXPECT_EQ(first, job.FolderExport() + u'/' + H(f.Template + S("5a")) + S("_AC-17_") + H(S("Grp 1IMG_0001")) +
                       S("_MM.jpg"));
  EXPECT_EQ(job.MakeExportFilename(f.Template), first); // stable

  // Another photo of the same person: another C, another file.
  ASSERT_TRUE(job.Lists.Next());
  const QString second = job.MakeExportFilename(f.Template);
  EXPECT_EQ(second, job.FolderExport() + u'/' + H(f.Template + S("5a")) + S("_AC-17_") + H(S("Grp 1IMG_0002")) +
                        S("_MM.jpg"));
  job.Lists.First();
  EXPECT_EQ(job.MakeExportFilename(f.Template), first);

  // A group without individuals or individual photos.
  job.Lists.GroupList.SetItemIndex(1);
  EXPECT_EQ(job.MakeExportFilename(f.Template),
            job.FolderExport() + u'/' + H(f.Template + S("5b")) + S("_NoIndiv_") + H(S("g5bNoIndivPhoto")) +
                S("_MM.jpg"));
  // Nothing current at all.
  job.Lists.GroupList.SetItemIndex(-1);
  job.Lists.TmpList.SetItemIndex(-1);
  EXPECT_EQ(job.MakeExportFilename(f.Template), job.FolderExport() + u'/' + H(f.Template + S("NoGroup")) +
                                                    S("_NoIndiv_") + H(S("NoGroupPhotoNoIndivPhoto")) + S("_MISC."));
}

TEST(JobNaming, SuffixAndFormatComeFromTheTemplate) {
  TNamingFixture f(false, ".png");
  const QString name = f.Job.MakeExportFilename(f.Template);
  EXPECT_TRUE(name.endsWith(S("_AC-17_") + H(S("Grp 1IMG_0001")) + S("_MISC.png"))) << name.toStdString();

  // A "." in an access code starts the extension: the rest is replaced.
  f.Job.Lists.IndivList[0].NameValues.SetValue(S("Access Code"), S("AC.17"));
  EXPECT_EQ(f.Job.MakeExportFilename(f.Template),
            f.Job.FolderExport() + u'/' + H(f.Template + S("5a")) + S("_AC.png"));
}

TEST(JobNaming, NamesThatWouldLeaveTheFolderRaise) {
  TNamingFixture f;
  TFilteredItem &indiv = f.Job.Lists.IndivList[0];
  for (const char *code : {"../up", "a/b", "a\\b", "..", "x..y"}) {
    indiv.NameValues.SetValue(S("Access Code"), S(code));
    try {
      f.Job.MakeExportFilename(f.Template);
      ADD_FAILURE() << code;
    } catch (const EArgumentError &e) {
      EXPECT_TRUE(e.Message().contains(S(code))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(S("row 1"))) << e.Message().toStdString();
    }
  }
  // Characters not allowed in paths raise as well.
  indiv.NameValues.SetValue(S("Access Code"), S("a|b"));
  EXPECT_THROW(f.Job.MakeExportFilename(f.Template), EArgumentError);

  // Album and photo names enter only through hashes and cannot move the file.
  indiv.NameValues.SetValue(S("Access Code"), S("AC-17"));
  f.Job.Lists.GroupList[0].NameValues.SetValue(S("album"), S("Class 5/6"));
  f.Job.Lists.GroupPhotoList[0].NameValues.SetValue(S("photo"), S("../../g.jpg"));
  EXPECT_EQ(TnPath::ExtractFilePath(f.Job.MakeExportFilename(f.Template), false), f.Job.FolderExport());

  for (const char *photo : {"../x.jpg", "sub/x.jpg", "sub\\x.jpg", "x..jpg", ".."}) {
    try {
      f.Job.MakeImportFilename(S(photo), S("7"), 12);
      ADD_FAILURE() << photo;
    } catch (const EArgumentError &e) {
      EXPECT_TRUE(e.Message().contains(S(photo))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(S("row 12"))) << e.Message().toStdString();
    }
  }
  EXPECT_THROW(f.Job.MakeImportFilename(S("a<b.jpg"), S("7")), EArgumentError);
  // An id enters only through its hash.
  EXPECT_EQ(f.Job.MakeImportFilename(S("x.jpg"), S("../7")), f.Job.FolderImport() + S("/x_") + H(S("../7")) + S(".jpg"));
}

TEST(JobNaming, ImportNames) {
  TJobFixture f;
  const QString folder = f.Job.FolderImport() + u'/';
  struct {
    const char *Photo;
    const char *Name; // with "#" for the hash of the id
  } cases[] = {
      {"IMG_0001.jpg", "IMG_0001_#.jpg"},
      {"Scan.JPEG", "Scan_#.JPEG"},      // the extension as it was
      {"a.b.jpg", "a.b_#.jpg"},          // only the last extension moves behind the hash
      {"noext", "noext_#"},              // no extension, no "."
      {"", "_#"},
  };
  for (const auto &c : cases) {
    const QString expected = folder + S(c.Name).replace(u'#', H(S("4711")));
    EXPECT_EQ(f.Job.MakeImportFilename(S(c.Photo), S("4711")), expected) << c.Photo;
  }
  // For usual names this is the plain change of extension.
  EXPECT_EQ(f.Job.MakeImportFilename(S("IMG_0001.jpg"), S("4711")),
            TnPath::Combine(f.Job.FolderImport(), TnPath::ChangeFileExt(S("IMG_0001_") + H(S("4711")), S(".jpg"))));
  // The placeholder photo file of a list item is its import name.
  f.SetCsv({{"5a", "individual", "A1", "P1.jpg"}});
  f.Job.Lists.Init();
  EXPECT_EQ(f.Job.Lists.MakePhotoFilename(*f.Job.Lists.IndivPhotoList.CurrentItem()),
            folder + S("P1_") + H(S("id-P1.jpg")) + S(".jpg"));
}

TEST(JobNaming, AlbumTypeAndAlbumName) {
  TNamingFixture f;
  TMatJob &job = f.Job;
  EXPECT_FALSE(job.GetOutputAlbumType().has_value());
  EXPECT_TRUE(job.MakeExportAlbumName().isEmpty());

  struct {
    const char *Stored;
    TOutputAlbumType Type;
    const char *Album;        // at the first combination
    const char *AlbumNothing; // with nothing current
  } cases[] = {
      {"Flat", TOutputAlbumType::Flat, "Zelbo", "Zelbo"},
      {"template", TOutputAlbumType::Template, "Class", ""},
      {"TEAM", TOutputAlbumType::Team, "5a", "_NoGroup"},
      {"Code", TOutputAlbumType::Code, "AC-17", "_NoIndiv"},
  };
  for (const auto &c : cases) {
    job.JobData.SetValue(S("ExportAlbumNames"), S(c.Stored));
    ASSERT_EQ(job.GetOutputAlbumType(), c.Type) << c.Stored;
    EXPECT_EQ(TMatJob::OutputAlbumTypeName(c.Type).compare(S(c.Stored), Qt::CaseInsensitive), 0);
    job.Lists.First();
    EXPECT_EQ(job.MakeExportAlbumName(), S(c.Album)) << c.Stored;
    job.Lists.TmpList.SetItemIndex(-1); // also leaves every group
    EXPECT_EQ(job.MakeExportAlbumName(), S(c.AlbumNothing)) << c.Stored;
  }

  // The import screen's album choice in the same key names no grouping.
  job.JobData.SetValue(S("ExportAlbumNames"), S("5a,5b"));
  EXPECT_FALSE(job.GetOutputAlbumType().has_value());
  EXPECT_TRUE(job.MakeExportAlbumName().isEmpty());
}
