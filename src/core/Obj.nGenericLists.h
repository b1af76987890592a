#pragma once
// An owning list of objects with a current position that is walked like a
// cursor (First, Next, CurrentItem). Setting the position always notifies,
// also when the value does not change, because listeners use the
// notification to refill what depends on the current item.

#include "Obj.nErrors.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

template <class T>
class TnGenericObjectList {
public:
  using TNotifyEvent = std::function<void(TnGenericObjectList &)>;

  TnGenericObjectList() = default;
  virtual ~TnGenericObjectList() = default;
  TnGenericObjectList(const TnGenericObjectList &) = delete;
  TnGenericObjectList &operator=(const TnGenericObjectList &) = delete;

  // --- items (indexes outside the list raise EArgumentError) ---
  int Count() const noexcept { return int(FItems.size()); }
  bool IsEmpty() const noexcept { return FItems.empty(); }
  T &Items(int AIndex) const {
    CheckIndex(AIndex);
    return *FItems[size_t(AIndex)];
  }
  T &operator[](int AIndex) const { return Items(AIndex); }

  int Add(std::unique_ptr<T> AItem) {
    FItems.push_back(std::move(AItem));
    return Count() - 1;
  }
  // Appends a default-constructed item and returns it.
  T &AddNew() {
    FItems.push_back(std::make_unique<T>());
    return *FItems.back();
  }
  void Insert(int AIndex, std::unique_ptr<T> AItem) {
    if (AIndex != Count()) CheckIndex(AIndex);
    FItems.insert(FItems.begin() + AIndex, std::move(AItem));
  }
  // The current position is left as it is; CurrentItem guards against it.
  void Delete(int AIndex) {
    CheckIndex(AIndex);
    FItems.erase(FItems.begin() + AIndex);
  }
  int IndexOf(const T *AItem) const noexcept {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].get() == AItem) return int(i);
    return -1;
  }
  // Frees all items; the position goes back to -1 without notification.
  void Clear() noexcept {
    FItems.clear();
    FItemIndex = -1;
  }

  // --- the walk ---
  int ItemIndex() const noexcept { return FItemIndex; }
  void SetItemIndex(int AValue) {
    FItemIndex = AValue;
    if (OnItemIndexChange) OnItemIndexChange(*this);
  }
  bool First() {
    const bool any = !IsEmpty();
    SetItemIndex(any ? 0 : -1);
    return any;
  }
  bool Next() {
    if (IsEmpty() || FItemIndex >= Count() - 1) return false;
    SetItemIndex(FItemIndex + 1);
    return true;
  }
  // Named Bof/Eof because EOF is a macro of the C library.
  bool Bof() const noexcept { return !IsEmpty() && FItemIndex == 0; }
  bool Eof() const noexcept { return FItemIndex >= Count() - 1; }
  T *CurrentItem() const noexcept {
    return FItemIndex >= 0 && FItemIndex < Count() ? FItems[size_t(FItemIndex)].get() : nullptr;
  }
  bool CurrentItemExists() const noexcept { return CurrentItem() != nullptr; }

  TNotifyEvent OnItemIndexChange;

private:
  void CheckIndex(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count())
      throw EArgumentError(QStringLiteral("List index %1 is out of range (count %2)").arg(AIndex).arg(Count()));
  }

  std::vector<std::unique_ptr<T>> FItems;
  int FItemIndex = -1;
};
