// What a distribution build writes about itself into its stage, and the
// names it accepts for the files of a distribution. Pure: the journal is
// read back from the disk, where anyone may have written it.
#pragma once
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
};
struct TBuildJournal {
  bool Undo = false;  // the moves failed: they are being taken back
  std::vector<TJournalEntry> Entries;
};

std::string EncodeBuildJournal(const TBuildJournal& J);
// Reads Text into J; false with the 1-based number and the text of the line
// it cannot take (line 1 when the text is not one this program wrote, line
// 2 when it names no new output).
// OldNames are the names (without the backslash) an old-only entry may have.
bool DecodeBuildJournal(const std::string& Text, const std::vector<std::string>& OldNames, TBuildJournal& J,
                        int& BadLine, std::string& BadText);
