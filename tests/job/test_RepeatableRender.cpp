// A composite must come out the same whatever the process painted before:
// the preview, a fresh command line run and each export worker (which makes
// the images of other people in between) all have to agree to the pixel.

#include "Obj.DemoJob.h"
#include "Obj.DocRenderer.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace {

struct TPerson {
  QString Template;
  TnStringList Placeholders;
};

std::vector<TPerson> DemoPeople(const QString &AWorkDir) {
  TDemoJob::TOptions options;
  options.Albums = 2;
  options.PeoplePerAlbum = 3;
  options.PhotosPerPerson = 1;
  options.GroupPhotoSize = {300, 200};
  options.IndivPhotoSize = {200, 300};
  options.IdCardTemplate = false;
  TMatJob job;
  TJobService::LoadJob(job, TDemoJob::Create(AWorkDir, options));
  TJobService::InitLists(job);
  job.Lists.FillGroupList();
  std::vector<TPerson> people;
  for (bool ok = job.Lists.First(); ok; ok = job.Lists.Next())
    if (job.Lists.IndivList.Count() > 0)
      people.push_back({job.Lists.TmpList.CurrentItem()->NameValues.GetValue(QStringLiteral("Filename")),
                        job.Lists.PlaceholderList});
  return people;
}

QImage Render(TDocRenderer &ARenderer, const TPerson &APerson) {
  if (ARenderer.TemplateFilename() != APerson.Template)
    ARenderer.LoadTemplate(APerson.Template);
  else
    ARenderer.ResetToTemplate();
  ARenderer.Repaint(APerson.Placeholders);
  return ARenderer.Snapshot();
}

} // namespace

TEST(RepeatableRender, ImageDoesNotDependOnWhatWasPaintedBefore) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::vector<TPerson> people = DemoPeople(dir.path());
  ASSERT_EQ(people.size(), 6u);

  // Each person first in a renderer of their own, in walk order.
  std::vector<QImage> alone;
  for (const TPerson &p : people) {
    TDocRenderer r;
    alone.push_back(Render(r, p));
    ASSERT_FALSE(alone.back().isNull());
  }
  ASSERT_NE(alone[0], alone[1]) << "the people differ, so their images must";

  // One renderer backwards, then the same people again from fresh renderers
  // once the process has laid out every name and code.
  {
    TDocRenderer r;
    for (size_t i = people.size(); i-- > 0;) EXPECT_TRUE(Render(r, people[i]) == alone[i]) << "backwards, person " << i;
  }
  for (size_t i = 0; i < people.size(); ++i) {
    TDocRenderer r;
    EXPECT_TRUE(Render(r, people[i]) == alone[i]) << "again, person " << i;
  }

  // Two workers at once, each taking every other person, as the export does.
  std::vector<int> differ(2, 0);
  auto worker = [&](int AFirst) {
    TDocRenderer r;
    for (size_t i = size_t(AFirst); i < people.size(); i += 2) differ[size_t(AFirst)] += Render(r, people[i]) != alone[i];
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  EXPECT_EQ(differ[0] + differ[1], 0);
}
