#pragma once
// The item tree panel: the designer places LayoutForm() in its left area.
// The rows themselves are kept by the panel's document client
// (TDocClientFncTreeView), which the designer connects to TreeViewDoc().

#include "Fmx.nTreeViewDoc.h"

#include <QPointer>

class TDocTree;

class TFormDocTreeView {
public:
  static constexpr int FColumnCaption = 0;
  static constexpr int FColumnShow = 1;
  static constexpr int FColumnLock = 2;

  // AParent: the parent of LayoutForm() until a host places it.
  explicit TFormDocTreeView(QWidget *AParent = nullptr);
  ~TFormDocTreeView();
  TFormDocTreeView(const TFormDocTreeView &) = delete;
  TFormDocTreeView &operator=(const TFormDocTreeView &) = delete;

  QWidget *LayoutForm() const { return FLayoutForm; }
  TnTreeViewDoc *TreeViewDoc() const { return FTreeView; }

  // The style: dark or light background, focused-row colour and icon set;
  // only the chosen icon set is kept.
  void Init(bool AIsDarkMode);
  bool IsDarkMode() const;

  TDocTree *DocTree = nullptr; // set by the designer

private:
  QPointer<QWidget> FLayoutForm;
  QPointer<TnTreeViewDoc> FTreeView;
};
