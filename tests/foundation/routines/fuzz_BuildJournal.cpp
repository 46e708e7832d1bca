// Bytes of every kind read back as a build's journal, as a file planted in
// the stage would be: whatever is taken holds only plain places that appear
// once, reads back the same when written again, and what a message quotes
// of a refused line stays bounded and free of control characters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "foundation/routines/routines_BuildJournal.h"

namespace {
void Check(bool Holds) {
  if (!Holds) __builtin_trap();
}

std::string Upper(std::string S) {
  for (char& c : S)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return S;
}

void CheckQuoted(const std::string& Line) {
  const std::string q = QuotedLine(Line);
  Check(q.size() <= 123);
  for (unsigned char c : q) Check(c >= 32 && c != 127);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const std::vector<std::string> old{"setup.exe", "setup.1", "files.1"};
  TBuildJournal j;
  int line = 0;
  std::string bad;
  if (!DecodeBuildJournal(text, old, j, line, bad)) {
    Check(line >= 1);
    CheckQuoted(bad);
    return 0;
  }
  Check(!j.Entries.empty() && j.Token.size() == 32);
  std::unordered_set<std::string> seen;
  for (const TJournalEntry& e : j.Entries) {
    Check(WhyNotPlainName(e.Place).empty());
    Check(seen.insert(Upper(e.Place)).second);
    Check(e.Size >= 0);
  }
  TBuildJournal again;
  Check(DecodeBuildJournal(EncodeBuildJournal(j), old, again, line, bad));
  Check(again.Undo == j.Undo && again.Token == j.Token && again.Entries.size() == j.Entries.size());
  for (size_t i = 0; i < j.Entries.size(); ++i)
    Check(again.Entries[i].Place == j.Entries[i].Place && again.Entries[i].Kind == j.Entries[i].Kind &&
          again.Entries[i].Size == j.Entries[i].Size && again.Entries[i].Written == j.Entries[i].Written);
  IsBuildOutput(j.Entries[0].Place, TBuildOutputs{{"\\setup.exe"}, {"\\sub\\grp.1"}});
  return 0;
}
