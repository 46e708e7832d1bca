#include "foundation/routines/routines_BuildJournal.h"

#include <algorithm>
#include <cctype>

namespace {
// The first line of every journal: a list that lacks it was written by
// something else (a stray file, an older program, a hand) and is not used.
const char* const JournalHeader = "Quillant distribution build journal, version 1";
const char* const ModeForward = "forward";
const char* const ModeUndo = "undo";

std::string Upper(std::string S) {
  for (char& c : S) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return S;
}

const char* KindWord(TJournalKind K) {
  switch (K) {
    case TJournalKind::jkNew:
      return "new";
    case TJournalKind::jkReplace:
      return "replace";
    default:
      return "old";
  }
}

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : Text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool ParseEntry(const std::string& Line, const std::vector<std::string>& OldNames, TJournalEntry& E) {
  const size_t blank = Line.find(' ');
  if (blank == std::string::npos) return false;
  const std::string word = Line.substr(0, blank);
  E.Place = Line.substr(blank + 1);
  if (word == "new")
    E.Kind = TJournalKind::jkNew;
  else if (word == "replace")
    E.Kind = TJournalKind::jkReplace;
  else if (word == "old")
    E.Kind = TJournalKind::jkOld;
  else
    return false;
  if (!WhyNotPlainName(E.Place).empty()) return false;
  if (E.Kind != TJournalKind::jkOld) return true;
  const std::string name = Upper(E.Place.substr(1));
  return std::any_of(OldNames.begin(), OldNames.end(), [&](const std::string& N) { return Upper(N) == name; });
}
}  // namespace

std::string DeviceName(const std::string& Part) {
  std::string stem = Upper(Part.substr(0, Part.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* d : fixed)
    if (stem == d) return stem;
  if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '1' &&
      stem[3] <= '9')
    return stem;
  return "";
}

std::string WhyNotPlainName(const std::string& Rel) {
  if (Rel.empty() || Rel[0] != '\\') return "it does not begin with a backslash";
  if (Rel.size() > 1 && Rel[1] == '\\') return "it begins with two backslashes, as a network path does";
  if (Rel.find(':') != std::string::npos) return "it holds a colon, which names a drive or a stream of a file";
  for (unsigned char c : Rel)
    if (c < 32 || std::string("/<>\"|?*").find(static_cast<char>(c)) != std::string::npos)
      return "it holds a character that a file name cannot hold";
  size_t start = 1;
  while (true) {
    const size_t end = Rel.find('\\', start);
    const std::string part = Rel.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty()) return "it holds an empty name between backslashes";
    if (part == "." || part == "..") return "it climbs out of its folder with \"" + part + "\"";
    if (part.back() == '.' || part.back() == ' ') return "a name in it ends in a dot or a blank";
    const std::string device = DeviceName(part);
    if (!device.empty()) return "\"" + part + "\" opens the device " + device + ", not a file";
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

std::string EncodeBuildJournal(const TBuildJournal& J) {
  std::string text = std::string(JournalHeader) + "\r\n" + (J.Undo ? ModeUndo : ModeForward) + "\r\n";
  for (const TJournalEntry& e : J.Entries) text += std::string(KindWord(e.Kind)) + " " + e.Place + "\r\n";
  return text;
}

bool DecodeBuildJournal(const std::string& Text, const std::vector<std::string>& OldNames, TBuildJournal& J,
                        int& BadLine, std::string& BadText) {
  J = TBuildJournal{};
  const std::vector<std::string> lines = Lines(Text);
  auto bad = [&](size_t I) {
    BadLine = static_cast<int>(I) + 1;
    BadText = I < lines.size() ? lines[I] : std::string();
    return false;
  };
  if (lines.empty() || lines[0] != JournalHeader) return bad(0);
  if (lines.size() < 2 || (lines[1] != ModeForward && lines[1] != ModeUndo)) return bad(1);
  J.Undo = lines[1] == ModeUndo;
  for (size_t i = 2; i < lines.size(); ++i) {
    TJournalEntry e;
    if (!ParseEntry(lines[i], OldNames, e)) return bad(i);
    // A place twice would be moved twice: the second move would take the
    // first one's file.
    for (const TJournalEntry& seen : J.Entries)
      if (Upper(seen.Place) == Upper(e.Place)) return bad(i);
    J.Entries.push_back(e);
  }
  // A build always makes an output: a journal of old files alone would only
  // take the last distribution away.
  if (std::none_of(J.Entries.begin(), J.Entries.end(),
                   [](const TJournalEntry& E) { return E.Kind != TJournalKind::jkOld; }))
    return bad(1);
  BadLine = 0;
  BadText.clear();
  return true;
}
