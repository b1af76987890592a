// The recent-files list and the text lookup by identifier.

#include "Obj.nStringList.h"
#include "ToolObj.nLang.h"
#include "ToolObj.nMru.h"
#include "TestSupport.h"

#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The default maximum is 50. Each AddToTop fires OnChange once and puts its path first, so after
// 51 additions the first path added has dropped off the end.
TEST(nMru, AddToTopMovesAndDropsBeyondMax) {
  TnMru mru;
  int changes = 0;
  mru.OnChange = [&] { ++changes; };
  EXPECT_EQ(mru.Max(), 50);
  for (int i = 1; i <= 51; ++i) mru.AddToTop(QStringLiteral("/t/L%1.ZLayout").arg(i));
  EXPECT_EQ(changes, 51);
  ASSERT_EQ(mru.Count(), 50);
  // Data entries hold the full path, while display entries show the name without its folder or
  // extension.
  EXPECT_EQ(mru.DataList().front(), QStringLiteral("/t/L51.ZLayout"));
  EXPECT_EQ(mru.DataList().back(), QStringLiteral("/t/L2.ZLayout")); // the oldest went
  EXPECT_EQ(mru.DisplayList().front(), QStringLiteral("L51"));
  // After additions the top entry is selected.
  EXPECT_EQ(mru.ItemIndex(), 0);

  // A path that is already listed moves to the top instead of being added again, so the count
  // stays at 50.
  mru.AddToTop(QStringLiteral("/t/L10.ZLayout"));
  EXPECT_EQ(mru.Count(), 50);
  EXPECT_EQ(mru.DataList().mid(0, 3),
            (QStringList{"/t/L10.ZLayout", "/t/L51.ZLayout", "/t/L50.ZLayout"}));
  EXPECT_EQ(mru.DisplayList().mid(0, 3), (QStringList{"L10", "L51", "L50"}));
  EXPECT_EQ(mru.DataList().count(QStringLiteral("/t/L10.ZLayout")), 1);

  // Paths are compared with case, so both spellings stay in the list.
  mru.AddToTop(QStringLiteral("/t/l10.ZLayout")); // another file on this system
  EXPECT_EQ(mru.DataList().mid(0, 2), (QStringList{"/t/l10.ZLayout", "/t/L10.ZLayout"}));

  // Lowering the maximum keeps only the first entries.
  mru.SetMax(2);
  EXPECT_EQ(mru.DataList(), (QStringList{"/t/l10.ZLayout", "/t/L10.ZLayout"}));
  // An empty path is ignored.
  mru.AddToTop(QString());
  EXPECT_EQ(mru.Count(), 2);
}

// Display names drop the folder, with either separator, and only the last extension. A name that
// begins with a dot, such as ".hidden", is kept whole.
TEST(nMru, DisplayForms) {
  TnMru mru;
  const QStringList paths = {"/a/b/Card.v2.ZLayout", "C:\\Jobs\\Team.ZLayout", "/a/NoExt", "/a/.hidden"};
  for (const QString &p : paths) mru.AddToTop(p);
  EXPECT_EQ(mru.DisplayList(), (QStringList{".hidden", "NoExt", "Team", "Card.v2"}));
  // With file names without path turned off, the display list equals the data list, also for
  // entries added afterwards.
  mru.SetShowFilenamesWithoutPath(false);
  EXPECT_EQ(mru.DisplayList(), mru.DataList());
  mru.AddToTop(QStringLiteral("/x/New.ZLayout"));
  EXPECT_EQ(mru.DisplayList().front(), QStringLiteral("/x/New.ZLayout"));
}

// SetCommaText reads comma-separated paths, where quotes protect a comma inside a path. Empty
// items and repeated paths are dropped, and each path keeps its first position.
TEST(nMru, CommaTextKeepsOrderAndOddNames) {
  TnMru mru;
  int changes = 0;
  mru.OnChange = [&] { ++changes; };
  mru.SetCommaText(QStringLiteral("/a/First.ZLayout,\"/b/With, comma.ZLayout\",/c/with space.ZLayout,,/a/First.ZLayout"));
  EXPECT_EQ(mru.DataList(), (QStringList{"/a/First.ZLayout", "/b/With, comma.ZLayout", "/c/with space.ZLayout"}));
  EXPECT_EQ(mru.DisplayList(), (QStringList{"First", "With, comma", "with space"}));
  EXPECT_GT(changes, 0);

  // CommaText must quote such paths again so the list reads back identically.
  TnMru back;
  back.SetCommaText(mru.CommaText());
  EXPECT_EQ(back.DataList(), mru.DataList());

  // Empty text clears the list and leaves no selection.
  mru.SetCommaText(QString());
  EXPECT_EQ(mru.Count(), 0);
  EXPECT_EQ(mru.ItemIndex(), -1);
}

TEST(nMru, DeleteAndSelection) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString existing = dir.filePath(QStringLiteral("Here.ZLayout"));
  testsupport::WriteFileBytes(existing, "x");
  const QString gone = dir.filePath(QStringLiteral("Gone.ZLayout"));

  TnMru mru;
  mru.AddToTop(existing);
  mru.AddToTop(gone);
  mru.AddToTop(QStringLiteral("/other.ZLayout"));

  QStringList asked;
  // Builds a confirmation callback that records each message it is shown and returns the given
  // reply.
  auto answer = [&](bool AYes) {
    return [&asked, AYes](const QString &AMessage) {
      asked.append(AMessage);
      return AYes;
    };
  };

  // Entries are listed newest first, so index 2 is the existing file. Selecting an existing file
  // returns its path without asking.
  mru.SetItemIndex(2);
  EXPECT_EQ(mru.HandleSelection(answer(false)), existing);
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(mru.ItemIndex(), 2);

  // Index 1 is the missing file. After the answer "no" nothing is returned, the entry stays in the
  // list and the selection is cleared.
  mru.SetItemIndex(1);
  EXPECT_EQ(mru.HandleSelection(answer(false)), QString());
  // The message is a title, then "|", then the question naming the full path.
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0], QStringLiteral("Confirmation|Selected file \"") + gone +
                          QStringLiteral("\" does not exist. Do you want to remove this entry from list?"));
  EXPECT_EQ(mru.Count(), 3);
  EXPECT_EQ(mru.ItemIndex(), -1);

  mru.SetItemIndex(1);
  // After the answer "yes" the missing entry is removed from both the data and the display lists.
  EXPECT_EQ(mru.HandleSelection(answer(true)), QString());
  EXPECT_EQ(mru.DataList(), (QStringList{"/other.ZLayout", existing}));
  EXPECT_EQ(mru.DisplayList(), (QStringList{"other", "Here"}));

  mru.SetItemIndex(1);
  // Deleting an entry above the selection moves the selection up with its entry, so index 1
  // becomes 0 and still names the existing file.
  mru.Delete(QStringLiteral("/other.ZLayout"));
  EXPECT_EQ(mru.ItemIndex(), 0);
  EXPECT_EQ(mru.SelectedPath(), existing);
  // Deleting an unlisted path changes nothing, and an index out of range gives no selection.
  mru.Delete(QStringLiteral("/not listed"));
  mru.SetItemIndex(7);
  EXPECT_EQ(mru.ItemIndex(), -1);
  mru.Clear();
  EXPECT_EQ(mru.Count(), 0);
  EXPECT_TRUE(mru.DisplayList().isEmpty());
}

// With no texts loaded, a lookup returns the given default, or the identifier itself when no
// default is given.
TEST(nLang, LookupAndFallbacks) {
  TnLang lang;
  EXPECT_EQ(lang.GetTranslateDefaultSectionAndIdent(QStringLiteral("DlgOpenLayout"), QStringLiteral("Open layout")),
            QStringLiteral("Open layout"));
  EXPECT_EQ(lang.GetTranslateDefaultSectionAndIdent(QStringLiteral("DlgOpenLayout")), QStringLiteral("DlgOpenLayout"));

  // In a stored value "~~" becomes a line break. Lookups ignore the case of the identifier, and an
  // empty stored value falls back to the default.
  lang.LoadFromStrings(TnStringList(QStringList{"[Default]", "DlgSaveLayout=Layout speichern", "Empty=",
                                                "[FormExportGp]", "DlgOutputStart=Zeile 1~~Zeile 2~~"}));
  EXPECT_EQ(lang.GetTranslateDefaultSectionAndIdent(QStringLiteral("dlgsavelayout"), QStringLiteral("Save layout")),
            QStringLiteral("Layout speichern"));
  EXPECT_EQ(lang.GetTranslateDefaultSectionAndIdent(QStringLiteral("Empty"), QStringLiteral("Fallback")),
            QStringLiteral("Fallback"));
  EXPECT_EQ(lang.GetTranslateComponentAndIdent(QStringLiteral("FormExportGp"), QStringLiteral("DlgOutputStart")),
            QStringLiteral("Zeile 1\nZeile 2\n"));

  // The object overload uses the object's name as the section, so an identifier stored only in
  // [Default] is not found there. A null object gives back the identifier.
  QObject form;
  form.setObjectName(QStringLiteral("FormExportGp"));
  EXPECT_EQ(lang.GetTranslateComponentAndIdent(&form, QStringLiteral("DlgOutputStart"), QStringLiteral("x")),
            QStringLiteral("Zeile 1\nZeile 2\n"));
  EXPECT_EQ(lang.GetTranslateComponentAndIdent(&form, QStringLiteral("DlgSaveLayout"), QStringLiteral("Save layout")),
            QStringLiteral("Save layout")); // other section
  EXPECT_EQ(lang.GetTranslateComponentAndIdent(nullptr, QStringLiteral("Id")), QStringLiteral("Id"));
}
