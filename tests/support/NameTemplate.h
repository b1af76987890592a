#pragma once
// A one-text template for checks of text that does not fit: the person's
// last name at 36 pt in a 600 x 150 box of a 600 x 750 page at 300 DPI.
// Header-only: only test programs that link the document layer include it.

#include "Obj.DocTree.h"

#include <QString>

namespace testsupport {

inline void SaveNameTemplate(const QString &AFileName) {
  TDocTree doc;
  doc.ClearWithNewPage();
  doc.Page()->Data()->SizeX = 600;
  doc.Page()->Data()->SizeY = 750;
  doc.Page()->Data()->DPI = 300;
  PDocNode text = doc.InsertItem(TDocItemKind::Text, false);
  text->Data()->Caption = QStringLiteral("Name");
  text->Data()->Text = QStringLiteral("[Lastname]");
  text->Data()->TextSettings.Size = 36;
  text->Data()->SetBoundsRect({0, 300, 600, 450});
  doc.SaveToFile(AFileName);
}

} // namespace testsupport
