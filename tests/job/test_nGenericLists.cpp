// The owning list with a cursor: the walk operations and when they notify.

#include "Obj.nErrors.h"
#include "Obj.nGenericLists.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TItem {
  explicit TItem(int AValue = 0) : Value(AValue) {}
  int Value;
};

// A list of AValues that records the index at every notification.
struct TWalkFixture {
  explicit TWalkFixture(std::initializer_list<int> AValues) {
    for (int v : AValues) List.Add(std::make_unique<TItem>(v));
    List.OnItemIndexChange = [this](TnGenericObjectList<TItem> &ASender) {
      EXPECT_EQ(&ASender, &List);
      Seen.push_back(ASender.ItemIndex());
    };
  }
  TnGenericObjectList<TItem> List;
  std::vector<int> Seen;
};

} // namespace

TEST(nGenericLists, WalkVisitsEveryItemOnceAndStopsAtTheEnd) {
  TWalkFixture f{10, 20, 30};
  EXPECT_EQ(f.List.ItemIndex(), -1);
  EXPECT_FALSE(f.List.CurrentItemExists());

  ASSERT_TRUE(f.List.First());
  EXPECT_TRUE(f.List.Bof());
  std::vector<int> values{f.List.CurrentItem()->Value};
  while (f.List.Next()) values.push_back(f.List.CurrentItem()->Value);
  EXPECT_EQ(values, (std::vector<int>{10, 20, 30}));
  EXPECT_TRUE(f.List.Eof());
  EXPECT_FALSE(f.List.Bof());
  // The failed Next at the end neither moved nor notified.
  EXPECT_EQ(f.Seen, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(f.List.ItemIndex(), 2);
}

TEST(nGenericLists, SettingTheIndexAlwaysNotifies) {
  TWalkFixture f{1, 2};
  f.List.SetItemIndex(1);
  f.List.SetItemIndex(1); // unchanged value: still a notification
  f.List.SetItemIndex(-1);
  EXPECT_EQ(f.Seen, (std::vector<int>{1, 1, -1}));

  // Beyond the last item there is no current item, and the list is at its end.
  f.List.SetItemIndex(5);
  EXPECT_EQ(f.List.CurrentItem(), nullptr);
  EXPECT_TRUE(f.List.Eof());
  EXPECT_FALSE(f.List.Next());
}

TEST(nGenericLists, EmptyListAndClear) {
  TWalkFixture empty{};
  EXPECT_FALSE(empty.List.First());
  EXPECT_EQ(empty.Seen, (std::vector<int>{-1})); // First on an empty list sets -1, notifying
  EXPECT_FALSE(empty.List.Next());
  EXPECT_FALSE(empty.List.Bof());
  EXPECT_TRUE(empty.List.Eof());

  TWalkFixture f{1, 2, 3};
  f.List.SetItemIndex(2);
  f.Seen.clear();
  f.List.Clear();
  EXPECT_EQ(f.List.Count(), 0);
  EXPECT_EQ(f.List.ItemIndex(), -1);
  EXPECT_TRUE(f.Seen.empty()); // Clear does not notify
}

TEST(nGenericLists, ItemsOutsideTheListRaise) {
  TWalkFixture f{1, 2};
  EXPECT_THROW(f.List.Items(2), EArgumentError);
  EXPECT_THROW(f.List.Items(-1), EArgumentError);
  EXPECT_THROW(f.List.Delete(2), EArgumentError);
  EXPECT_THROW(f.List.Insert(3, std::make_unique<TItem>()), EArgumentError);

  f.List.Insert(2, std::make_unique<TItem>(3)); // at Count: appends
  f.List.Insert(0, std::make_unique<TItem>(0));
  f.List.Delete(1);
  std::vector<int> values;
  for (int i = 0; i < f.List.Count(); ++i) values.push_back(f.List[i].Value);
  EXPECT_EQ(values, (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(f.List.IndexOf(&f.List[2]), 2);
  EXPECT_EQ(f.List.AddNew().Value, 0);
  EXPECT_EQ(f.List.Count(), 4);
}
