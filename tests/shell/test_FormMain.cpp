#include "Form.Main.h"

#include <gtest/gtest.h>

TEST(FormMain, OpensWithTitle) {
  TFormMain w;
  w.show();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Zelbo"));
}
