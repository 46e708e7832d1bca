#include "foundation/routines/routines_BuildJournal.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace {
// The first line of every journal: a list that lacks it was written by
// something else (a stray file, an older program, a hand) and is not used.
const char* const JournalHeader = "Quillant distribution build journal, version 2";
// The first line of the older version's journal, which carried no token and
// no sizes.
const char* const OlderHeader = "Quillant distribution build journal, version 1";
const char* const StageWord = "stage ";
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

// Digits only, at most Max: "0" to "18446744073709551615".
bool ParseNumber(const std::string& S, uint64_t Max, uint64_t& V) {
  if (S.empty() || S.size() > 20) return false;
  V = 0;
  for (char c : S) {
    if (c < '0' || c > '9') return false;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    if (V > (Max - d) / 10) return false;
    V = V * 10 + d;
  }
  return true;
}

// "<size> <written> " before the place of a new or replace entry.
bool ParseStamp(const std::string& Line, size_t& At, TJournalEntry& E) {
  uint64_t size = 0, written = 0;
  const size_t a = Line.find(' ', At);
  if (a == std::string::npos || !ParseNumber(Line.substr(At, a - At), INT64_MAX, size)) return false;
  const size_t b = Line.find(' ', a + 1);
  if (b == std::string::npos || !ParseNumber(Line.substr(a + 1, b - a - 1), UINT64_MAX, written)) return false;
  E.Size = static_cast<int64_t>(size);
  E.Written = written;
  At = b + 1;
  return true;
}

bool ParseEntry(const std::string& Line, const std::vector<std::string>& OldNames, TJournalEntry& E) {
  const size_t blank = Line.find(' ');
  if (blank == std::string::npos) return false;
  const std::string word = Line.substr(0, blank);
  size_t at = blank + 1;
  if (word == "new")
    E.Kind = TJournalKind::jkNew;
  else if (word == "replace")
    E.Kind = TJournalKind::jkReplace;
  else if (word == "old")
    E.Kind = TJournalKind::jkOld;
  else
    return false;
  if (E.Kind != TJournalKind::jkOld && !ParseStamp(Line, at, E)) return false;
  E.Place = Line.substr(at);
  if (!WhyNotPlainName(E.Place).empty()) return false;
  if (E.Kind != TJournalKind::jkOld) return true;
  const std::string name = Upper(E.Place.substr(1));
  return std::any_of(OldNames.begin(), OldNames.end(), [&](const std::string& N) { return Upper(N) == name; });
}

bool IsToken(const std::string& T) {
  return T.size() == 32 && std::all_of(T.begin(), T.end(), [](char C) {
           return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f');
         });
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
  std::string text = std::string(JournalHeader) + "\r\n" + (J.Undo ? ModeUndo : ModeForward) + "\r\n" + StageWord +
                     J.Token + "\r\n";
  for (const TJournalEntry& e : J.Entries) {
    text += KindWord(e.Kind);
    if (e.Kind != TJournalKind::jkOld) text += " " + std::to_string(e.Size) + " " + std::to_string(e.Written);
    text += " " + e.Place + "\r\n";
  }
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
  if (Text.size() > MaxBuildJournal || lines.empty() || lines[0] != JournalHeader) return bad(0);
  if (lines.size() < 2 || (lines[1] != ModeForward && lines[1] != ModeUndo)) return bad(1);
  J.Undo = lines[1] == ModeUndo;
  if (lines.size() < 3 || lines[2].compare(0, 6, StageWord) != 0 || !IsToken(lines[2].substr(6))) return bad(2);
  J.Token = lines[2].substr(6);
  // A place twice would be moved twice: the second move would take the
  // first one's file.
  std::unordered_set<std::string> seen;
  for (size_t i = 3; i < lines.size(); ++i) {
    TJournalEntry e;
    if (!ParseEntry(lines[i], OldNames, e) || !seen.insert(Upper(e.Place)).second) return bad(i);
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

bool IsOlderBuildJournal(const std::string& Text) {
  const std::vector<std::string> lines = Lines(Text.substr(0, 200));
  return !lines.empty() && lines[0] == OlderHeader;
}

bool IsBuildOutput(const std::string& Place, const TBuildOutputs& Outputs) {
  const std::string place = Upper(Place);
  for (const std::string& e : Outputs.Exact)
    if (Upper(e) == place) return true;
  for (const std::string& t : Outputs.Tails) {
    if (t.empty() || t.size() > place.size() || place.compare(place.size() - t.size(), t.size(), Upper(t)) != 0)
      continue;
    if (t[0] == '\\' || place.size() == t.size() || place[place.size() - t.size() - 1] == '\\') return true;
  }
  return false;
}

std::string QuotedLine(const std::string& Line, size_t Most) {
  std::string out;
  for (size_t i = 0; i < Line.size();) {
    const unsigned char c = static_cast<unsigned char>(Line[i]);
    size_t n = 1;
    std::string piece;
    if (c == 0) {
      piece = "\\0";
    } else if (c < 32 || c == 127) {
      static const char* const hex = "0123456789ABCDEF";
      piece = std::string("\\x") + hex[c >> 4] + hex[c & 15];
    } else {
      // A character's whole sequence: its lead byte and the continuation
      // bytes that follow; a byte that begins none stands alone.
      const size_t want = c >= 0xF8 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      while (n < want && i + n < Line.size() && (static_cast<unsigned char>(Line[i + n]) & 0xC0) == 0x80) ++n;
      piece = Line.substr(i, n);
    }
    if (out.size() + piece.size() > Most) return out + "...";
    out += piece;
    i += n;
  }
  return out;
}
