#include "ToolObj.nClipboard.h"

#include <gtest/gtest.h>

// Both the system clipboard of the (offscreen) application and the
// in-memory one of the command line behave the same.
class nClipboard : public ::testing::TestWithParam<TnClipboard::TMode> {};

TEST_P(nClipboard, TypedTexts) {
  TnClipboard cb(GetParam());
  EXPECT_EQ(cb.UsesSystemClipboard(), GetParam() == TnClipboard::TMode::Auto);

  cb.SetAsTypedString(QStringLiteral("Item"), QStringLiteral("abc\r\nline2"));
  EXPECT_EQ(cb.AsString(), QStringLiteral("Item\x07" "abc\r\nline2"));
  EXPECT_EQ(cb.GetAsTypedString(QStringLiteral("Item")), QStringLiteral("abc\r\nline2"));
  EXPECT_EQ(cb.GetAsTypedString(QStringLiteral("item")), QString()); // case matters
  EXPECT_EQ(cb.GetAsTypedString(QStringLiteral("It")), QString());
  EXPECT_EQ(cb.StringType(), QStringLiteral("Item\x07" "abc"));

  cb.SetAsString(QStringLiteral("plain text"));
  EXPECT_EQ(cb.GetAsTypedString(QStringLiteral("Item")), QString());
  EXPECT_EQ(cb.StringType(), QStringLiteral("plain text"));
  cb.SetAsString(QString());
  EXPECT_EQ(cb.AsString(), QString());
  EXPECT_EQ(cb.StringType(), QString());
}

INSTANTIATE_TEST_SUITE_P(Modes, nClipboard,
                         ::testing::Values(TnClipboard::TMode::Auto, TnClipboard::TMode::InMemory));
