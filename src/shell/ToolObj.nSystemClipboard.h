#pragma once
// The typed-text clipboard over the system clipboard of the running GUI
// application; falls back to memory when there is none.

#include "ToolObj.nClipboard.h"

class QClipboard;

class TnSystemClipboard final : public TnClipboard {
public:
  TnSystemClipboard();

  QString AsString() const override;
  void SetAsString(const QString &AValue) override;
  bool UsesSystemClipboard() const { return FClipboard != nullptr; }

private:
  QClipboard *FClipboard = nullptr; // owned by the application
};
