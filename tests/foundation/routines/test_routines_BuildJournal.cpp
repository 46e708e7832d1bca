// The names a build accepts for a distribution's files, and its journal
// read back: only what the build itself wrote is taken.
#include <gtest/gtest.h>

#include "foundation/routines/routines_BuildJournal.h"

TEST(BuildJournal, PlainNamesOnly) {
  const struct {
    const char* Rel;
    const char* Why;  // words of the reason; empty: plain
  } rows[] = {
      {"\\setup.1", ""},         {"\\ftp.example.com\\-pub-app\\Group1.1", ""},
      {"setup.1", "backslash"},  {"\\\\server\\share\\a.1", "two backslashes"},
      {"\\..\\victim.txt", ".."}, {"\\a\\.\\b.1", "\".\""},
      {"\\grp.1:evil", "colon"}, {"\\C:\\a.1", "colon"},
      {"\\a\\\\b.1", "empty"},   {"\\a/..\\b.1", "character"},
      {"\\CON.1", "device CON"}, {"\\sub\\lpt3", "device LPT3"},
      {"\\grp.1.", "ends in a dot"}, {"", "backslash"},
  };
  for (const auto& r : rows) {
    const std::string why = WhyNotPlainName(r.Rel);
    EXPECT_EQ(why.empty(), !*r.Why) << r.Rel << ": " << why;
    EXPECT_NE(why.find(r.Why), std::string::npos) << r.Rel << ": " << why;
  }
}

TEST(BuildJournal, ReadsBackOnlyItsOwn) {
  const TBuildJournal j{true,
                        {{TJournalKind::jkReplace, "\\setup.exe"},
                         {TJournalKind::jkNew, "\\host\\dir\\Group1.1"},
                         {TJournalKind::jkOld, "\\files.1"}}};
  const std::string text = EncodeBuildJournal(j);
  const std::vector<std::string> old{"setup.exe", "setup.1", "files.1"};
  TBuildJournal back;
  int line = -1;
  std::string bad;
  ASSERT_TRUE(DecodeBuildJournal(text, old, back, line, bad));
  EXPECT_TRUE(back.Undo);
  ASSERT_EQ(back.Entries.size(), 3u);
  EXPECT_EQ(back.Entries[1].Place, "\\host\\dir\\Group1.1");
  EXPECT_EQ(back.Entries[2].Kind, TJournalKind::jkOld);
  const std::string head = text.substr(0, text.find("replace"));
  const struct {
    std::string Text;
    int Line;
  } refused[] = {
      {"", 1},
      {"\\setup.exe\r\n", 1},
      {head.substr(0, head.find('\n') + 1) + "sideways\r\n", 2},
      {head + "new \\..\\victim.txt\r\n", 3},
      {head + "new \\a.1\r\nreplace \\A.1\r\n", 4},
      {head + "old \\readme.txt\r\n", 3},
      {head + "moved \\setup.1\r\n", 3},
      {head + "old \\setup.1\r\n", 2},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(DecodeBuildJournal(r.Text, old, back, line, bad)) << r.Text;
    EXPECT_EQ(line, r.Line) << r.Text;
  }
}
