// What a distribution build writes about itself into its stage, and the
// names it accepts for the files of a distribution. Pure: the journal is
// read back from the disk, where anyone may have written it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Why Rel is not a plain name of a file below a folder ("\setup.1",
// "\host\dir\Group1.1"): one backslash first, then names that climb out of
// no folder, name no drive, stream or device, and hold only characters a
// file name can hold. Empty when it is plain.
std::string WhyNotPlainName(const std::string& Rel);

// The device that the name Part (one folder or file name) stands for
// ("CON" for "con.1"), or empty: such a name opens the device, not a file.
std::string DeviceName(const std::string& Part);

// The moves that put a build's outputs in place, in order. Each place is a
// plain name below the build folder.
enum class TJournalKind {
  jkNew,      // a new output; nothing of the name was there before
  jkReplace,  // a new output that sets the previous one of its name aside
  jkOld       // a previous output that no new one replaces: set aside
};
struct TJournalEntry {
  TJournalKind Kind;
  std::string Place;
  // What the build made at the place (new and replace): the size and the
  // last write time (a FILETIME) of the staged file. A file that differs is
  // not the one the journal vouches for.
  int64_t Size = 0;
  uint64_t Written = 0;
};
struct TBuildJournal {
  bool Undo = false;  // the moves failed: they are being taken back
  // Written into the stage beside the journal by the build that made both:
  // a journal whose token the stage lacks belongs to another stage.
  std::string Token;
  std::vector<TJournalEntry> Entries;
};

// The journal's longest text: a longer one is no journal of ours.
constexpr size_t MaxBuildJournal = 1 << 20;

std::string EncodeBuildJournal(const TBuildJournal& J);
// Reads Text into J; false with the 1-based number and the text of the line
// it cannot take (line 1 when the text is not one this program wrote or is
// longer than MaxBuildJournal, line 2 when it names no new output, line 3
// when it carries no token).
// OldNames are the names (without the backslash) an old-only entry may have.
bool DecodeBuildJournal(const std::string& Text, const std::vector<std::string>& OldNames, TBuildJournal& J,
                        int& BadLine, std::string& BadText);
// True when Text begins as the journal of an older version of the build,
// which put its files in place by other rules.
bool IsOlderBuildJournal(const std::string& Text);

// The outputs a kind of build makes, as places below the build folder:
// Exact places ("\setup.exe", "\host\dir\filelist.lst"), and tails that
// end a place at a backslash ("\sub\grp.1" takes "\sub\grp.1" and
// "\src\sub\grp.1", not "\xsub\grp.1").
struct TBuildOutputs {
  std::vector<std::string> Exact;
  std::vector<std::string> Tails;
};
bool IsBuildOutput(const std::string& Place, const TBuildOutputs& Outputs);

// A line of a file, as a message quotes it: at most Most bytes (cut at a
// whole UTF-8 character, "..." added), each control character shown as
// "\0" or "\xNN" rather than ending or breaking the message.
std::string QuotedLine(const std::string& Line, size_t Most = 120);

// A fresh token of 32 hexadecimal digits, from Random (called for each
// 32-bit part).
template <class F>
std::string MakeJournalToken(F Random) {
  static const char* const digits = "0123456789abcdef";
  std::string t;
  for (int part = 0; part < 4; ++part)
    for (uint32_t v = static_cast<uint32_t>(Random()), i = 0; i < 8; ++i, v >>= 4) t += digits[v & 15];
  return t;
}
