/*
 * Runs one typed-text test against two clipboards through a parameterised suite, a
 * TnSystemClipboard and a plain in-memory TnClipboard. Each is made by the Make factory of its
 * TClipboardKind. A typed text is stored as the type name, a \x07 separator and the text.
 * GetAsTypedString returns the text only for an exact, case-sensitive type match, and a plain
 * SetAsString removes the type.
 */
#include "ToolObj.nSystemClipboard.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

// Both the system clipboard of the (offscreen) application and the
// in-memory one of the command line behave the same.
struct TClipboardKind {
  const char *Name;
  std::function<std::unique_ptr<TnClipboard>()> Make;
  // Only when true is the static_cast to TnSystemClipboard in the test valid.
  bool System;
};
class nClipboard : public ::testing::TestWithParam<TClipboardKind> {};

TEST_P(nClipboard, TypedTexts) {
  const std::unique_ptr<TnClipboard> owned = GetParam().Make();
  TnClipboard &cb = *owned;
  if (GetParam().System) EXPECT_TRUE(static_cast<TnSystemClipboard &>(cb).UsesSystemClipboard());

  cb.SetAsTypedString(QStringLiteral("Item"), QStringLiteral("abc\r\nline2"));
  EXPECT_EQ(cb.AsString(), QStringLiteral("Item\x07" "abc\r\nline2"));
  EXPECT_EQ(cb.GetAsTypedString(QStringLiteral("Item")), QStringLiteral("abc\r\nline2"));
  EXPECT_EQ(cb.GetAsTypedString(QStringLiteral("item")), QString()); // case matters
  EXPECT_EQ(cb.GetAsTypedString(QStringLiteral("It")), QString());
  // StringType stops at the first line break, so "abc\r\nline2" shows only "abc" after the type.
  EXPECT_EQ(cb.StringType(), QStringLiteral("Item\x07" "abc"));

  cb.SetAsString(QStringLiteral("plain text"));
  EXPECT_EQ(cb.GetAsTypedString(QStringLiteral("Item")), QString());
  EXPECT_EQ(cb.StringType(), QStringLiteral("plain text"));
  cb.SetAsString(QString());
  EXPECT_EQ(cb.AsString(), QString());
  EXPECT_EQ(cb.StringType(), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, nClipboard,
    ::testing::Values(TClipboardKind{"System", [] { return std::make_unique<TnSystemClipboard>(); }, true},
                      TClipboardKind{"InMemory", [] { return std::make_unique<TnClipboard>(); }, false}),
    [](const ::testing::TestParamInfo<TClipboardKind> &AInfo) { return std::string(AInfo.param.Name); });
