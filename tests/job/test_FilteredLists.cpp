// The filtered lists: which rows each list takes, how a change of the
// current item cascades, the odometer walk and the placeholder values.

#include "JobTestSupport.h"
#include "Obj.nErrors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using jobtest::S;
using jobtest::TJobFixture;
using jobtest::Walk;

namespace {

std::vector<int> Rows(const TFilteredList &AList) {
  std::vector<int> r;
  for (int i = 0; i < AList.Count(); ++i) r.push_back(AList[i].CsvIndex);
  return r;
}

// The selection rules read straight off the table, one full scan per list.
struct TReference {
  explicit TReference(const TCsvList &ACsv) {
    for (int i = 0; i < ACsv.Count(); ++i) {
      Album << ACsv.GetValueStr(i, S("album"));
      Type << ACsv.GetValueStr(i, S("Type"));
      Code << ACsv.GetValueStr(i, S("Access Code"));
    }
  }
  static bool Same(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

  std::vector<int> Groups() const {
    std::vector<int> r;
    QString last;
    for (int i = 0; i < Album.size(); ++i)
      if (!Same(Album[i], last)) {
        r.push_back(i);
        last = Album[i];
      }
    return r;
  }
  std::vector<int> Indivs(const QString &AGroup) const {
    std::vector<int> r;
    QString last;
    for (int i = 0; i < Album.size(); ++i)
      if (Code[i] != last && Same(Type[i], S("individual")) && Same(Album[i], AGroup)) {
        r.push_back(i);
        last = Code[i];
      }
    return r;
  }
  std::vector<int> GroupPhotos(const QString &AGroup) const {
    std::vector<int> r;
    for (int i = 0; i < Album.size(); ++i)
      if (Same(Type[i], S("group")) && Same(Album[i], AGroup)) r.push_back(i);
    return r;
  }
  std::vector<int> IndivPhotos(const QString &ACode) const {
    std::vector<int> r;
    for (int i = 0; i < Album.size(); ++i)
      if (Same(Type[i], S("individual")) && Same(Code[i], ACode)) r.push_back(i);
    return r;
  }
  QStringList Album, Type, Code;
};

// Two groups with photos, a group photo group without individuals, a person
// with three photos and one with one.
void SetSampleCsv(TJobFixture &AF) {
  AF.SetCsv({{"5a", "group", "", "G1.jpg"},
             {"5a", "group", "", "G2.jpg"},
             {"5a", "individual", "A1", "P1.jpg"},
             {"5a", "individual", "A1", "P2.jpg"},
             {"5a", "individual", "A1", "P3.jpg"},
             {"5a", "individual", "A2", "Q1.jpg"},
             {"5b", "individual", "B1", "R1.jpg"},
             {"5c", "group", "", "H1.jpg"}});
}

} // namespace

TEST(FilteredLists, GroupsFollowAlbumChangesInTableOrder) {
  TJobFixture f;
  f.SetCsv({{"", "individual", "X", "x.jpg"}, // before the first group: skipped
            {"5a", "individual", "A1", "a.jpg"},
            {"5A", "group", "", "g.jpg"}, // same album in another case: joined
            {"5b", "individual", "B1", "b.jpg"},
            {"5a", "individual", "A2", "c.jpg"}}); // back to 5a: a group of its own
  f.Job.Lists.Init();
  const TFilteredList &groups = f.Job.Lists.GroupList;
  EXPECT_EQ(Rows(groups), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(groups.Find(S("ALBUM"), S("5B")), 1);
  EXPECT_EQ(groups.Find(S("album"), S("5c")), -1);

  // Each group item carries every column of its row, named as in the header.
  EXPECT_EQ(groups[0].NameValues.Lines(),
            (QStringList{S("album=5a"), S("Type=individual"), S("Access Code=A1"), S("photo=a.jpg"),
                         S("photo_id=id-a.jpg"), S("Firstname=First A1"), S("Lastname=Last A1")}));
}

TEST(FilteredLists, ItemsTakeTheColumnsOfTheirRow) {
  TJobFixture f;
  f.Job.CsvList.LoadFromString(S("album,Type,Access Code,Note,note\r\n"
                                 "5a,individual,A1,\"x, y\",second,extra\r\n"
                                 "5a,individual,A2\r\n"));
  f.Job.Lists.Init();
  const TFilteredList &indivs = f.Job.Lists.IndivList;
  ASSERT_EQ(indivs.Count(), 2);
  // A repeated column name keeps its first place and takes the later value;
  // cells beyond the header are left out, missing cells are empty.
  EXPECT_EQ(indivs[0].NameValues.Lines(),
            (QStringList{S("album=5a"), S("Type=individual"), S("Access Code=A1"), S("Note=second")}));
  EXPECT_EQ(indivs[1].NameValues.Lines(),
            (QStringList{S("album=5a"), S("Type=individual"), S("Access Code=A2"), S("Note=")}));
}

TEST(FilteredLists, SelectionRules) {
  TJobFixture f;
  f.SetCsv({{"5a", "individual", "", "empty-code.jpg"}, // not taken while the last code is empty
            {"5a", "individual", "A1", "1.jpg"},
            {"5a", "Individual", "A1", "2.jpg"},  // same person
            {"5b", "individual", "B1", "3.jpg"},  // other album: does not reset the last code
            {"5a", "individual", "A1", "4.jpg"},  // still A1: not a new individual
            {"5a", "individual", "a1", "5.jpg"},  // codes differ in case: a new individual
            {"5a", "individual", "", "6.jpg"},    // empty after a code: taken
            {"5a", "GROUP", "", "g1.jpg"},
            {"5A", "group", "", "g2.jpg"},
            {"5a", "other", "Z9", "o.jpg"}});
  TFilteredLists &lists = f.Job.Lists;
  lists.FillIndivList(S("5A"));
  EXPECT_EQ(Rows(lists.IndivList), (std::vector<int>{1, 5, 6}));
  lists.FillGroupPhotoList(S("5a"));
  EXPECT_EQ(Rows(lists.GroupPhotoList), (std::vector<int>{7, 8}));
  // Photos of a code: case ignored, in any album.
  lists.FillIndivPhotoList(S("A1"));
  EXPECT_EQ(Rows(lists.IndivPhotoList), (std::vector<int>{1, 2, 4, 5}));
  lists.FillIndivPhotoList(S("Z9"));
  EXPECT_TRUE(lists.IndivPhotoList.IsEmpty());
}

TEST(FilteredLists, FillsMatchFullTableScansOnMixedData) {
  // Unsorted rows with albums, types and codes that differ only in case
  // (also beyond ASCII): every list must hold exactly the rows a full scan
  // by the selection rules gives.
  const char *albums[] = {"5a", "5A", "5b", "", "Straße", "STRASSE", "Äb", "äB"};
  const char *types[] = {"individual", "INDIVIDUAL", "group", "Group", "other", ""};
  const char *codes[] = {"A", "a", "B", "", "Ǆx", "ǆX", "Σ", "ς", "C"};
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    auto pick = [&rng](const auto &AArray) { return AArray[rng() % std::size(AArray)]; };
    QStringList lines{S("album,Type,Access Code,photo")};
    for (int i = 0; i < 150; ++i)
      lines << QStringList{S(pick(albums)), S(pick(types)), S(pick(codes)), QStringLiteral("p%1.jpg").arg(i)}.join(u',');
    TJobFixture f;
    f.Job.CsvList.LoadFromString(lines.join(S("\r\n")));
    const TReference ref(f.Job.CsvList);
    TFilteredLists &lists = f.Job.Lists;
    lists.Init();
    ASSERT_EQ(Rows(lists.GroupList), ref.Groups()) << seed;
    for (int g = 0; g < lists.GroupList.Count(); ++g) {
      lists.GroupList.SetItemIndex(g);
      const QString album = lists.GroupList[g].NameValues.GetValue(S("album"));
      ASSERT_EQ(Rows(lists.IndivList), ref.Indivs(album)) << seed << " " << album.toStdString();
      ASSERT_EQ(Rows(lists.GroupPhotoList), ref.GroupPhotos(album)) << seed;
      for (int i = 0; i < lists.IndivList.Count(); ++i) {
        lists.IndivList.SetItemIndex(i);
        const QString code = lists.IndivList[i].NameValues.GetValue(S("Access Code"));
        ASSERT_EQ(Rows(lists.IndivPhotoList), ref.IndivPhotos(code)) << seed << " " << code.toStdString();
      }
    }
  }
}

TEST(FilteredLists, InitFollowsAChangedTable) {
  TJobFixture f;
  f.AddTemplate(S("T.ZLayout"), false, false);
  SetSampleCsv(f);
  f.Job.Lists.Init();
  EXPECT_EQ(f.Job.Lists.Count(), 4);

  f.SetCsv({{"9x", "individual", "N1", "n.jpg"}});
  // A fill reads the table as it is now, also before Init.
  f.Job.Lists.FillIndivPhotoList(S("n1"));
  EXPECT_EQ(Rows(f.Job.Lists.IndivPhotoList), std::vector<int>{0});
  f.Job.Lists.Init();
  EXPECT_EQ(Walk(f.Job.Lists), QStringList{S("T.ZLayout|9x|N1|-|n.jpg")});
  f.Job.Lists.FillIndivPhotoList(S("A1")); // rows of the old table are gone
  EXPECT_TRUE(f.Job.Lists.IndivPhotoList.IsEmpty());
}

TEST(FilteredLists, ACurrentItemChangeCascadesDownInOrder) {
  TJobFixture f;
  SetSampleCsv(f);
  TFilteredLists &lists = f.Job.Lists;
  QStringList events;
  auto name = [&lists](const TFilteredList &AList) {
    return &AList == &lists.TmpList          ? S("Tmp")
           : &AList == &lists.GroupList      ? S("Group")
           : &AList == &lists.IndivList      ? S("Indiv")
           : &AList == &lists.GroupPhotoList ? S("GroupPhoto")
                                             : S("IndivPhoto");
  };
  auto listener = std::make_unique<QObject>();
  QObject::connect(&lists, &TFilteredLists::ListFilled, listener.get(), [&](TFilteredList &AList) {
    events << QStringLiteral("fill %1 at %2").arg(name(AList)).arg(AList.ItemIndex());
  });
  QObject::connect(&lists, &TFilteredLists::ItemIndexChanged, listener.get(),
                   [&](TFilteredList &AList) { events << S("change ") + name(AList); });
  lists.Init();
  events.clear();

  lists.GroupList.SetItemIndex(0);
  EXPECT_EQ(events, (QStringList{S("fill GroupPhoto at -1"), S("change GroupPhoto"), S("fill Indiv at -1"),
                                 S("fill IndivPhoto at -1"), S("change IndivPhoto"), S("change Indiv"),
                                 S("change Group")}));
  EXPECT_EQ(jobtest::Combination(lists), S("-|5a|A1|G1.jpg|P1.jpg"));

  // Leaving every group clears the group's lists without a refill.
  events.clear();
  lists.GroupList.SetItemIndex(-1);
  EXPECT_EQ(events, QStringList{S("change Group")});
  EXPECT_TRUE(lists.IndivList.IsEmpty() && lists.GroupPhotoList.IsEmpty());

  lists.IndivList.SetItemIndex(-1);
  EXPECT_TRUE(lists.IndivPhotoList.IsEmpty());

  // A listener whose context has gone hears nothing more.
  listener.reset();
  events.clear();
  lists.Init();
  lists.GroupList.SetItemIndex(0);
  EXPECT_TRUE(events.isEmpty());
}

TEST(FilteredLists, WalkVisitsEveryCombinationInOdometerOrder) {
  TJobFixture f;
  f.AddTemplate(S("T1.ZLayout"), true, true);
  f.AddTemplate(S("T2.ZLayout"), false, false);
  SetSampleCsv(f);
  f.Job.Lists.Init();
  const QStringList expected{
      // both loops: group photo outside, the person's photos inside
      S("T1.ZLayout|5a|A1|G1.jpg|P1.jpg"), S("T1.ZLayout|5a|A1|G1.jpg|P2.jpg"), S("T1.ZLayout|5a|A1|G1.jpg|P3.jpg"),
      S("T1.ZLayout|5a|A1|G2.jpg|P1.jpg"), S("T1.ZLayout|5a|A1|G2.jpg|P2.jpg"), S("T1.ZLayout|5a|A1|G2.jpg|P3.jpg"),
      S("T1.ZLayout|5a|A2|G1.jpg|Q1.jpg"), S("T1.ZLayout|5a|A2|G2.jpg|Q1.jpg"),
      S("T1.ZLayout|5b|B1|-|R1.jpg"),
      S("T1.ZLayout|5c|-|H1.jpg|-"), // a group without individuals still takes one step
      // no loops: one combination per individual
      S("T2.ZLayout|5a|A1|G1.jpg|P1.jpg"), S("T2.ZLayout|5a|A2|G1.jpg|Q1.jpg"), S("T2.ZLayout|5b|B1|-|R1.jpg"),
      S("T2.ZLayout|5c|-|H1.jpg|-")};
  EXPECT_EQ(Walk(f.Job.Lists), expected);
  EXPECT_TRUE(f.Job.Lists.Eof());
  EXPECT_EQ(f.Job.Lists.Count(), expected.size());
}

TEST(FilteredLists, LoopFlagsMultiplyTheCombinationsOfAPerson) {
  struct {
    bool LoopGroup, LoopIndiv;
    int Count;
  } cases[] = {{false, false, 1}, {false, true, 3}, {true, false, 2}, {true, true, 6}};
  for (const auto &c : cases) {
    TJobFixture f;
    f.AddTemplate(S("T.ZLayout"), c.LoopGroup, c.LoopIndiv);
    f.SetCsv({{"5a", "group", "", "G1.jpg"},
              {"5a", "group", "", "G2.jpg"},
              {"5a", "individual", "A1", "P1.jpg"},
              {"5a", "individual", "A1", "P2.jpg"},
              {"5a", "individual", "A1", "P3.jpg"}});
    f.Job.Lists.Init();
    EXPECT_EQ(f.Job.Lists.IndivList.Count(), 1);
    EXPECT_EQ(f.Job.Lists.IndivPhotoList.Count(), 3);
    EXPECT_EQ(f.Job.Lists.Count(), c.Count) << c.LoopGroup << c.LoopIndiv;
  }
}

TEST(FilteredLists, CountWithoutTemplatesWalksTheGroups) {
  TJobFixture f;
  f.SetCsv({{"5a", "individual", "A1", "a.jpg"}, {"5b", "individual", "B1", "b.jpg"}});
  TFilteredLists &lists = f.Job.Lists;
  lists.Init();
  int changes = 0;
  QObject listener;
  QObject::connect(&lists, &TFilteredLists::ItemIndexChanged, &listener, [&changes](TFilteredList &) { ++changes; });
  lists.PlaceholderList.Assign(QStringList{S("untouched=1")});
  EXPECT_EQ(lists.Count(), 2);
  EXPECT_FALSE(lists.Updating());
  EXPECT_EQ(lists.PlaceholderList.Lines(), QStringList{S("untouched=1")}); // not rebuilt during Count
  EXPECT_GT(changes, 0);                                                    // but listeners heard the walk
  EXPECT_EQ(jobtest::Combination(lists), S("-|5b|B1|-|b.jpg"));            // left at the last combination

  TJobFixture empty;
  empty.Job.Lists.Init();
  EXPECT_FALSE(empty.Job.Lists.First());
  EXPECT_EQ(empty.Job.Lists.Count(), 0);
}

TEST(FilteredLists, PlaceholderValuesOfTheCurrentCombination) {
  TJobFixture f;
  f.AddTemplate(S("T.ZLayout"), true, true);
  f.SetCsv({{"5a", "group", "", "G1.jpg"},
            {"5a", "group", "", "G2.jpg"},
            {"5a", "individual", "A1", "P1.jpg"},
            {"5a", "individual", "A1", "P2.jpg"}});
  TFilteredLists &lists = f.Job.Lists;
  lists.Init();
  auto photo = [&f](const char *AName) {
    return f.Job.MakeImportFilename(S(AName), QStringLiteral("id-") + S(AName));
  };
  ASSERT_TRUE(lists.First());
  ASSERT_TRUE(lists.Next()); // second photo of the person
  EXPECT_EQ(lists.PlaceholderList.Lines(),
            (QStringList{S("GroupPhotoLoop=") + photo("G1.jpg"), S("GroupPhoto1=") + photo("G1.jpg"),
                         S("GroupPhoto2=") + photo("G2.jpg"), S("IndivPhotoLoop=") + photo("P2.jpg"),
                         S("IndivPhoto1=") + photo("P1.jpg"), S("IndivPhoto2=") + photo("P2.jpg"), S("album=5a"),
                         S("Type=individual"), S("Access Code=A1"), S("photo=P1.jpg"), S("photo_id=id-P1.jpg"),
                         S("Firstname=First A1"), S("Lastname=Last A1")}));

  // Without loops there are no loop entries.
  f.Job.TmpList[0].LoopGroupPhoto = false;
  f.Job.TmpList[0].LoopIndivPhoto = false;
  lists.Init();
  EXPECT_EQ(lists.PlaceholderList.Lines().first(3),
            (QStringList{S("GroupPhoto1=") + photo("G1.jpg"), S("GroupPhoto2=") + photo("G2.jpg"),
                         S("IndivPhoto1=") + photo("P1.jpg")}));
}

TEST(FilteredLists, PlaceholdersWithoutAnIndividualNameThePersonEmpty) {
  TJobFixture f;
  f.AddTemplate(S("T.ZLayout"), true, true);
  f.SetCsv({{"5a", "group", "", "G1.jpg"}});
  f.Job.Lists.Init();
  ASSERT_TRUE(f.Job.Lists.First());
  const QString g1 = f.Job.MakeImportFilename(S("G1.jpg"), S("id-G1.jpg"));
  EXPECT_EQ(f.Job.Lists.PlaceholderList.Lines(),
            (QStringList{S("GroupPhotoLoop=") + g1, S("GroupPhoto1=") + g1, S("Firstname="), S("Lastname="),
                         S("Birthdate="), S("Institution="), S("Group="), S("Access Code=")}));
}

TEST(FilteredLists, LoopFlagsAreReadAsBooleans) {
  TJobFixture f;
  TFilteredLists &lists = f.Job.Lists;
  EXPECT_FALSE(lists.LoopGroupPhoto()); // no template
  f.AddTemplate(S("T.ZLayout"), true, false);
  lists.Init();
  EXPECT_TRUE(lists.LoopGroupPhoto());
  EXPECT_FALSE(lists.LoopIndivPhoto());
  TnStringList &values = lists.TmpList[0].NameValues;
  values.SetValue(S("LoopIndivPhoto"), S("1"));
  EXPECT_TRUE(lists.LoopIndivPhoto());
  values.SetValue(S("LoopIndivPhoto"), S("maybe"));
  EXPECT_THROW(lists.LoopIndivPhoto(), EConvertError);
  values.SetValue(S("LoopIndivPhoto"), QString());
  EXPECT_THROW(lists.LoopIndivPhoto(), EConvertError);
}
