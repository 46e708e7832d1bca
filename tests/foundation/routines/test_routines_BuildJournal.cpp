// The names a build accepts for a distribution's files, and its journal
// read back: only what the build itself wrote is taken.
#include <gtest/gtest.h>

#include <chrono>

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
                        "0123456789abcdef0123456789abcdef",
                        {{TJournalKind::jkReplace, "\\setup.exe", 4096, 133456789012345678u},
                         {TJournalKind::jkNew, "\\host\\dir\\Group1.1", 0, 0},
                         {TJournalKind::jkOld, "\\files.1"}}};
  const std::string text = EncodeBuildJournal(j);
  const std::vector<std::string> old{"setup.exe", "setup.1", "files.1"};
  TBuildJournal back;
  int line = -1;
  std::string bad;
  ASSERT_TRUE(DecodeBuildJournal(text, old, back, line, bad));
  EXPECT_TRUE(back.Undo);
  EXPECT_EQ(back.Token, j.Token);
  ASSERT_EQ(back.Entries.size(), 3u);
  EXPECT_EQ(back.Entries[0].Size, 4096);
  EXPECT_EQ(back.Entries[0].Written, 133456789012345678u);
  EXPECT_EQ(back.Entries[1].Place, "\\host\\dir\\Group1.1");
  EXPECT_EQ(back.Entries[2].Kind, TJournalKind::jkOld);
  const std::string head = text.substr(0, text.find("replace"));
  const std::string top = head.substr(0, head.find("stage"));
  const struct {
    std::string Text;
    int Line;
  } refused[] = {
      {"", 1},
      {"\\setup.exe\r\n", 1},
      {head.substr(0, head.find('\n') + 1) + "sideways\r\n", 2},
      {top + "stage 0123\r\nnew 1 2 \\a.1\r\n", 3},
      {head + "new 1 2 \\..\\victim.txt\r\n", 4},
      {head + "new 1 2 \\a.1\r\nreplace 1 2 \\A.1\r\n", 5},
      {head + "old \\readme.txt\r\n", 4},
      {head + "moved \\setup.1\r\n", 4},
      {head + "old \\setup.1\r\n", 2},
      {head + "new \\setup.1\r\n", 4},
      {head + "new 1 99999999999999999999 \\setup.1\r\n", 4},
      {head + "new 1 2 \\setup.exe \r\n", 4},
      {"Quillant distribution build journal, version 1\r\nforward\r\nnew \\setup.exe\r\n", 1},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(DecodeBuildJournal(r.Text, old, back, line, bad)) << r.Text;
    EXPECT_EQ(line, r.Line) << r.Text;
  }
  EXPECT_TRUE(IsOlderBuildJournal(refused[12].Text));
  EXPECT_FALSE(IsOlderBuildJournal(text));
}

// A megabyte of entries is read in one pass: each place is looked up among
// those before it, not compared with every one of them.
TEST(BuildJournal, ALongListIsReadInLinearTime) {
  TBuildJournal j{false, "0123456789abcdef0123456789abcdef", {}};
  for (size_t i = 0, size = 0; size < MaxBuildJournal - 200; ++i) {
    j.Entries.push_back({TJournalKind::jkNew, "\\d\\" + std::to_string(i) + ".1", 1, 2});
    size += j.Entries.back().Place.size() + 10;
  }
  TBuildJournal back;
  int line = 0;
  std::string bad;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(DecodeBuildJournal(EncodeBuildJournal(j), {}, back, line, bad));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(back.Entries.size(), j.Entries.size());
}

// What a message quotes of a line it cannot take: bounded, cut at a whole
// character, and every control character visible.
TEST(BuildJournal, QuotedLinesAreBoundedAndShowControlCharacters) {
  const struct {
    std::string Line;
    size_t Most;
    std::string Shown;
  } rows[] = {
      {std::string("new \\set\0up.exe", 15), 120, "new \\set\\0up.exe"},
      {"a\tb\x7f", 120, "a\\x09b\\x7F"},
      {std::string(500, 'x'), 120, std::string(120, 'x') + "..."},
      {"ab\xC3\xA9", 3, "ab..."},
      {"ab\xC3\xA9", 4, "ab\xC3\xA9"},
      {std::string("\xFF\x03\0\xE2\x82", 5), 120, "\xFF\\x03\\0\xE2\x82"},
  };
  for (const auto& r : rows) EXPECT_EQ(QuotedLine(r.Line, r.Most), r.Shown) << r.Line;
}

TEST(BuildJournal, OutputsAreTheBuildsNamesAndArchiveTails) {
  const TBuildOutputs o{{"\\setup.exe", "\\host\\FTP\\filelist.lst"}, {"\\sub\\grp.1", "own.1"}};
  const struct {
    const char* Place;
    bool Output;
  } rows[] = {
      {"\\SETUP.EXE", true},       {"\\host\\FTP\\filelist.lst", true}, {"\\sub\\grp.1", true},
      {"\\src\\sub\\grp.1", true}, {"\\xsub\\grp.1", false},           {"\\a\\own.1", true},
      {"\\town.1", false},          {"\\notes.txt", false},             {"\\version.dll", false},
  };
  for (const auto& r : rows) EXPECT_EQ(IsBuildOutput(r.Place, o), r.Output) << r.Place;
}
