#pragma once
// A small ordered tree that owns one object per node. Nodes are linked to
// parent, first and last child and both siblings, so inserting, moving and
// walking in document order (pre-order) are O(1) per step. Node pointers stay
// valid until the node is deleted or the tree is cleared. Deleting never
// recurses, so a very deep or very wide tree read from a file cannot exhaust
// the stack.

#include <cstddef>
#include <memory>
#include <utility>

template <class T>
class TnTree;

template <class T>
class TnTreeNode {
public:
  T *Data() const noexcept { return FData.get(); }
  // Replaces the node's object; the old one is destroyed.
  void SetData(std::unique_ptr<T> AData) noexcept { FData = std::move(AData); }

  // The parent node; nullptr at top level.
  TnTreeNode *Parent() const noexcept { return FParent && !FParent->IsRoot() ? FParent : nullptr; }
  TnTreeNode *FirstChild() const noexcept { return FFirstChild; }
  TnTreeNode *LastChild() const noexcept { return FLastChild; }
  TnTreeNode *NextSibling() const noexcept { return FNext; }
  TnTreeNode *PrevSibling() const noexcept { return FPrev; }
  bool HasChildren() const noexcept { return FFirstChild != nullptr; }

  std::size_t ChildCount() const noexcept {
    std::size_t n = 0;
    for (auto *c = FFirstChild; c; c = c->FNext) ++n;
    return n;
  }
  std::size_t PrevSiblingCount() const noexcept {
    std::size_t n = 0;
    for (auto *c = FPrev; c; c = c->FPrev) ++n;
    return n;
  }
  // 0 for a top-level node.
  int Depth() const noexcept {
    int d = 0;
    for (auto *p = Parent(); p; p = p->Parent()) ++d;
    return d;
  }

  // Next node in document order (the node, its children, then its next sibling).
  TnTreeNode *Next() const noexcept {
    if (FFirstChild) return FFirstChild;
    for (const TnTreeNode *n = this; n && !n->IsRoot(); n = n->FParent)
      if (n->FNext) return n->FNext;
    return nullptr;
  }
  // Previous node in document order.
  TnTreeNode *Prev() const noexcept {
    if (FPrev) return FPrev->DeepestLast();
    return Parent();
  }
  // Last node of this node's subtree in document order (the node itself when it has no children).
  TnTreeNode *DeepestLast() const noexcept {
    auto *n = const_cast<TnTreeNode *>(this);
    while (n->FLastChild) n = n->FLastChild;
    return n;
  }
  // True when this node is ANode or lies below it.
  bool IsInSubtreeOf(const TnTreeNode *ANode) const noexcept {
    for (const TnTreeNode *n = this; n; n = n->Parent())
      if (n == ANode) return true;
    return false;
  }

private:
  friend class TnTree<T>;
  bool IsRoot() const noexcept { return FParent == nullptr; }

  std::unique_ptr<T> FData;
  TnTreeNode *FParent = nullptr; // the hidden root for top-level nodes
  TnTreeNode *FFirstChild = nullptr;
  TnTreeNode *FLastChild = nullptr;
  TnTreeNode *FNext = nullptr;
  TnTreeNode *FPrev = nullptr;
};

template <class T>
class TnTree {
public:
  using Node = TnTreeNode<T>;

  TnTree() = default;
  TnTree(const TnTree &) = delete;
  TnTree &operator=(const TnTree &) = delete;
  ~TnTree() { Clear(); }

  bool IsEmpty() const noexcept { return FRoot.FFirstChild == nullptr; }
  // First node in document order (the first top-level node).
  Node *First() const noexcept { return FRoot.FFirstChild; }
  Node *Last() const noexcept { return FRoot.FFirstChild ? FRoot.DeepestLast() : nullptr; }
  Node *FirstTopLevel() const noexcept { return FRoot.FFirstChild; }
  Node *LastTopLevel() const noexcept { return FRoot.FLastChild; }

  // AParent nullptr means top level. Each returns the new node, which owns AData.
  Node *InsertFirstChild(Node *AParent, std::unique_ptr<T> AData) {
    Node *n = Make(std::move(AData));
    Link(Parentish(AParent), nullptr, n);
    return n;
  }
  Node *InsertLastChild(Node *AParent, std::unique_ptr<T> AData) {
    Node *n = Make(std::move(AData));
    Node *p = Parentish(AParent);
    Link(p, p->FLastChild, n);
    return n;
  }
  Node *InsertBefore(Node *ASibling, std::unique_ptr<T> AData) {
    Node *n = Make(std::move(AData));
    Link(ASibling->FParent, ASibling->FPrev, n);
    return n;
  }
  Node *InsertAfter(Node *ASibling, std::unique_ptr<T> AData) {
    Node *n = Make(std::move(AData));
    Link(ASibling->FParent, ASibling, n);
    return n;
  }

  // Moves ANode (with its subtree) to be the first / last child of AParent
  // (nullptr: top level). Moving a node below itself is refused.
  bool MoveToFirstChild(Node *ANode, Node *AParent) {
    Node *p = Parentish(AParent);
    if (p != &FRoot && p->IsInSubtreeOf(ANode)) return false;
    Unlink(ANode);
    Link(p, nullptr, ANode);
    return true;
  }
  bool MoveToLastChild(Node *ANode, Node *AParent) {
    Node *p = Parentish(AParent);
    if (p != &FRoot && p->IsInSubtreeOf(ANode)) return false;
    Unlink(ANode);
    Link(p, p->FLastChild, ANode);
    return true;
  }

  // Moves ANode (with its subtree) under AParent right after APrev, a child
  // of AParent (nullptr: as the first child). Refused like the moves above,
  // and when APrev is not a child of AParent or is ANode itself.
  bool MoveAfter(Node *ANode, Node *AParent, Node *APrev) {
    Node *p = Parentish(AParent);
    if (p != &FRoot && p->IsInSubtreeOf(ANode)) return false;
    if (APrev && (APrev == ANode || APrev->FParent != p)) return false;
    Unlink(ANode);
    Link(p, APrev, ANode);
    return true;
  }

  // Deletes the node and its whole subtree.
  void Delete(Node *ANode) {
    if (!ANode) return;
    Unlink(ANode);
    DestroySubtree(ANode);
  }

  void Clear() {
    while (FRoot.FFirstChild) Delete(FRoot.FFirstChild);
  }

private:
  Node *Parentish(Node *AParent) noexcept { return AParent ? AParent : &FRoot; }

  static Node *Make(std::unique_ptr<T> AData) {
    auto n = std::make_unique<Node>();
    n->FData = std::move(AData);
    return n.release(); // owned by the tree from here on; freed in DestroySubtree
  }

  // Links ANode under AParent after AAfter (nullptr: as first child).
  static void Link(Node *AParent, Node *AAfter, Node *ANode) noexcept {
    ANode->FParent = AParent;
    ANode->FPrev = AAfter;
    ANode->FNext = AAfter ? AAfter->FNext : AParent->FFirstChild;
    if (ANode->FNext)
      ANode->FNext->FPrev = ANode;
    else
      AParent->FLastChild = ANode;
    if (AAfter)
      AAfter->FNext = ANode;
    else
      AParent->FFirstChild = ANode;
  }

  static void Unlink(Node *ANode) noexcept {
    Node *p = ANode->FParent;
    if (ANode->FPrev)
      ANode->FPrev->FNext = ANode->FNext;
    else
      p->FFirstChild = ANode->FNext;
    if (ANode->FNext)
      ANode->FNext->FPrev = ANode->FPrev;
    else
      p->FLastChild = ANode->FPrev;
    ANode->FNext = ANode->FPrev = nullptr;
  }

  // Frees an unlinked subtree without recursion: always delete a leaf.
  static void DestroySubtree(Node *ATop) noexcept {
    Node *n = ATop;
    while (n) {
      while (n->FFirstChild) n = n->FFirstChild;
      Node *up = n == ATop ? nullptr : n->FParent;
      if (up) {
        up->FFirstChild = n->FNext;
        if (n->FNext)
          n->FNext->FPrev = nullptr;
        else
          up->FLastChild = nullptr;
      }
      delete n;
      n = up;
    }
  }

  Node FRoot; // hidden root: its children are the top-level nodes
};
