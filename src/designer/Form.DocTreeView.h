#pragma once
// The item tree panel: the designer places it in its left area. The rows
// themselves are kept by the panel's document client
// (TDocClientFncTreeView), which the designer connects to TreeViewDoc().

#include "Fmx.nTreeViewDoc.h"

#include <QWidget>

class TDocTree;

class TFormDocTreeView final : public QWidget {
public:
  static constexpr int FColumnCaption = 0;
  static constexpr int FColumnShow = 1;
  static constexpr int FColumnLock = 2;

  // Owned by AParent.
  explicit TFormDocTreeView(QWidget *AParent = nullptr);

  // The panel itself; kept for hosts that place LayoutForm().
  QWidget *LayoutForm() { return this; }
  TnTreeViewDoc *TreeViewDoc() const { return FTreeView; }

  // The style: dark or light background, focused-row colour and icon set;
  // only the chosen icon set is kept.
  void Init(bool AIsDarkMode);
  bool IsDarkMode() const;

  TDocTree *DocTree = nullptr; // set by the designer

private:
  TnTreeViewDoc *FTreeView = nullptr; // a child
};
