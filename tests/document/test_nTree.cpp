// The owning tree under template documents: document order, moves and
// deletion of large subtrees.

#include "Obj.nTree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TTree = TnTree<std::string>;
using TNode = TTree::Node;

// The tree takes ownership of each node's data, so texts are handed over as unique pointers.
std::unique_ptr<std::string> S(const char *AText) { return std::make_unique<std::string>(AText); }

// Walks Next from First, adding each text with its depth; top-level nodes have depth 0.
std::string Forward(const TTree &ATree) {
  std::string r;
  for (TNode *n = ATree.First(); n; n = n->Next()) r += *n->Data() + std::to_string(n->Depth()) + ' ';
  return r;
}

// Walks Prev from Last. The result must be Forward reversed, which tests the links in the other
// direction.
std::string Backward(const TTree &ATree) {
  std::string r;
  for (TNode *n = ATree.Last(); n; n = n->Prev()) r += *n->Data() + ' ';
  return r;
}

} // namespace

TEST(nTree, InsertAndWalkInDocumentOrder) {
  TTree t;
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_EQ(t.First(), nullptr);
  EXPECT_EQ(t.Last(), nullptr);

  TNode *page = t.InsertLastChild(nullptr, S("P"));
  TNode *b = t.InsertFirstChild(page, S("B"));
  TNode *a = t.InsertFirstChild(page, S("A"));
  TNode *d = t.InsertLastChild(page, S("D"));
  t.InsertBefore(d, S("C"));
  t.InsertLastChild(b, S("b1"));
  t.InsertAfter(page, S("Q"));
  // A null parent puts Z before P at the top level.
  t.InsertFirstChild(nullptr, S("Z"));

  EXPECT_EQ(Forward(t), "Z0 P0 A1 B1 b12 C1 D1 Q0 ");
  EXPECT_EQ(Backward(t), "Q D C b1 B A P Z ");
  EXPECT_EQ(page->ChildCount(), 4u);
  // D is preceded by A, B and C.
  EXPECT_EQ(d->PrevSiblingCount(), 3u);
  EXPECT_EQ(a->Parent(), page);
  EXPECT_EQ(page->Parent(), nullptr);
  EXPECT_EQ(b->FirstChild()->Parent(), b);
  EXPECT_EQ(t.FirstTopLevel()->PrevSibling(), nullptr);
  EXPECT_EQ(*t.LastTopLevel()->Data(), "Q");
}

TEST(nTree, MoveKeepsSubtreesAndRefusesCycles) {
  TTree t;
  TNode *page = t.InsertLastChild(nullptr, S("P"));
  TNode *a = t.InsertLastChild(page, S("A"));
  TNode *b = t.InsertLastChild(page, S("B"));
  TNode *c = t.InsertLastChild(page, S("C"));
  TNode *a1 = t.InsertLastChild(a, S("a1"));

  EXPECT_TRUE(t.MoveToFirstChild(c, page));
  EXPECT_EQ(Forward(t), "P0 C1 A1 a12 B1 ");
  EXPECT_TRUE(t.MoveToLastChild(a, page));
  EXPECT_EQ(Forward(t), "P0 C1 B1 A1 a12 ");
  // B moves under a1, which lies under A, so B's depth becomes 3.
  EXPECT_TRUE(t.MoveToLastChild(b, a1));
  EXPECT_EQ(Forward(t), "P0 C1 A1 a12 B3 ");
  // B now lies under A, so making A a child of B would form a cycle; the move is refused and the
  // tree is unchanged.
  EXPECT_FALSE(t.MoveToFirstChild(a, b)); // below itself
  EXPECT_FALSE(t.MoveToFirstChild(a, a));
  EXPECT_EQ(Forward(t), "P0 C1 A1 a12 B3 ");
  // A null parent moves a1, with its child B, to the front of the top level, and both depths drop
  // by two.
  EXPECT_TRUE(t.MoveToFirstChild(a1, nullptr));
  EXPECT_EQ(Forward(t), "a10 B1 P0 C1 A1 ");
}

TEST(nTree, DeleteRemovesWholeSubtreeWithoutRecursion) {
  TTree t;
  TNode *page = t.InsertLastChild(nullptr, S("P"));
  TNode *keep = t.InsertLastChild(page, S("K"));
  TNode *deep = t.InsertLastChild(page, S("D"));
  // A chain far deeper than any call stack would survive recursively.
  TNode *n = deep;
  for (int i = 0; i < 200000; ++i) n = t.InsertLastChild(n, S("x"));
  TNode *wide = t.InsertLastChild(page, S("W"));
  for (int i = 0; i < 1000; ++i) t.InsertLastChild(wide, S("w"));
  // Deep is at depth 1, and the loop adds 200000 levels below it.
  EXPECT_EQ(n->Depth(), 200001);

  t.Delete(deep);
  // Only the start is compared, because a thousand w nodes follow.
  EXPECT_EQ(Forward(t).substr(0, 12), "P0 K1 W1 w2 ");
  t.Delete(wide);
  EXPECT_EQ(Forward(t), "P0 K1 ");
  EXPECT_EQ(keep->NextSibling(), nullptr);
  EXPECT_EQ(page->LastChild(), keep);
  t.Clear();
  EXPECT_TRUE(t.IsEmpty());
  // A tree destroyed while full frees everything (checked by the leak sanitizer).
  TTree t2;
  // T2 is left full on purpose, so its destructor must free every node.
  TNode *m = t2.InsertLastChild(nullptr, S("r"));
  for (int i = 0; i < 1000; ++i) m = t2.InsertLastChild(m, S("y"));
}
