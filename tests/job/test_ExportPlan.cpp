// The split of a job's walk into parts for many machines: every combination
// in exactly one part, parts in walk order and balanced, bounds moved to an
// album or a person where that keeps the balance.

#include "JobTestSupport.h"
#include "Obj.ExportPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace jobtest;

namespace {

// A job of one template and albums of the given numbers of people, each
// with APhotos photos (the template loops over them).
void MakeJob(TJobFixture &AF, const std::vector<int> &AAlbums, int APhotos) {
  QStringList lines{kHeader};
  int person = 0;
  for (size_t a = 0; a < AAlbums.size(); ++a)
    for (int p = 0; p < AAlbums[a]; ++p, ++person)
      for (int k = 0; k < APhotos; ++k)
        lines << QStringLiteral("Album %1,individual,C%2,p%2_%3.jpg,id%2_%3,F,L").arg(a).arg(person).arg(k);
  AF.Job.CsvList.LoadFromString(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  AF.AddTemplate(QStringLiteral("T.ZLayout"), false, APhotos > 1);
  AF.Job.Lists.Init();
}

} // namespace

TEST(ExportPlan, PartsCoverTheWalkOnceInOrderAndStayBalanced) {
  TJobFixture f;
  MakeJob(f, {13, 40, 7, 25, 31, 9, 50, 3, 22}, 1);
  const TExportPlan plan = TExportPlan::Make(f.Job);
  ASSERT_EQ(plan.Count(), 200);
  ASSERT_EQ(plan.Count(), f.Job.Lists.Count());
  for (int parts : {1, 2, 3, 4, 5, 7, 9}) {
    SCOPED_TRACE(parts);
    const std::vector<int> bounds = plan.PartBounds(parts);
    ASSERT_EQ(int(bounds.size()), parts + 1);
    EXPECT_EQ(bounds.front(), 0);
    EXPECT_EQ(bounds.back(), plan.Count());
    std::vector<int> owner(size_t(plan.Count()), -1);
    for (int k = 0; k < parts; ++k) {
      const std::vector<bool> selection = plan.PartSelection(k, parts);
      for (int i = 0; i < plan.Count(); ++i)
        if (selection[size_t(i)]) {
          EXPECT_EQ(owner[size_t(i)], -1) << "combination " << i << " in two parts";
          owner[size_t(i)] = k;
        }
      // More than 20 per part: the largest within 10 % of the mean.
      EXPECT_LE(bounds[size_t(k) + 1] - bounds[size_t(k)], 1.1 * plan.Count() / parts);
    }
    EXPECT_TRUE(std::is_sorted(owner.begin(), owner.end())) << "parts follow the walk";
    EXPECT_EQ(std::count(owner.begin(), owner.end(), -1), 0);
  }
}

TEST(ExportPlan, BoundsMoveToAnAlbumOrAPersonOnlyWithinTheBalance) {
  struct TCase {
    const char *Name;
    std::vector<int> Albums;
    int Photos;
    int Parts;
    std::vector<int> Bounds;
  };
  const TCase cases[] = {
      {"album start near the middle", {48, 52}, 1, 2, {0, 48, 100}},
      {"album start too far away", {30, 70}, 1, 2, {0, 50, 100}},
      {"person start", {25}, 2, 2, {0, 24, 50}},
      {"more parts than combinations", {2}, 1, 4, {0, 1, 1, 2, 2}},
      {"one part", {3, 4}, 1, 1, {0, 7}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TJobFixture f;
    MakeJob(f, c.Albums, c.Photos);
    EXPECT_EQ(TExportPlan::Make(f.Job).PartBounds(c.Parts), c.Bounds);
  }
}

TEST(ExportPlan, FingerprintFollowsWhatTheImagesAreMadeFrom) {
  TJobFixture f;
  MakeJob(f, {3, 2}, 1);
  const QByteArray before = TExportPlan::Make(f.Job).Fingerprint(f.Job);
  EXPECT_EQ(TExportPlan::Make(f.Job).Fingerprint(f.Job), before);
  f.Job.Edits.SetValue(QStringLiteral("some image"), QStringLiteral("edited"));
  EXPECT_NE(TExportPlan::Make(f.Job).Fingerprint(f.Job), before);
  f.Job.Edits.Clear();
  f.Job.TmpList[0].OutputImageType = QStringLiteral("group");
  EXPECT_NE(TExportPlan::Make(f.Job).Fingerprint(f.Job), before);
}
