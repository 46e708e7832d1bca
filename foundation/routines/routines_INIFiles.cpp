#include "foundation/routines/routines_INIFiles.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "classlib/SysUtils.h"
#include "classlib/WinText.h"
#include "foundation/routines/routines_API.h"
#include "foundation/routines/routines_Strings.h"

void GetINISections(const std::string& FilePath, TStrings* SL) {
  if (!SL) return;
  SL->Clear();
  TStringList lines;
  lines.LoadFromFile(FilePath);
  for (int i = 0; i < lines.Count(); ++i) {
    // Cut the trimmed line: " [A]" names section A, as the profile functions read it.
    std::string s = Trim(lines[i]);
    if (s.size() > 1 && s[0] == '[') SL->Add(s.substr(1, s.size() - 2));
  }
}

bool WriteWininitRename(const std::string& Target, const std::string& Source) {
  // Written as text, one file for every caller: the profile functions cache
  // WININIT.INI on the Windows 95 family, so two writers could lose a line.
  std::string ini = DirectoryWBS(WindowsDir) + "WININIT.INI";
  TStringList lines;
  try {
    if (FileExists(ini)) lines.LoadFromFile(ini);
    int at = -1;
    for (int i = 0; i < lines.Count(); ++i)
      if (SameText(Trim(lines[i]), "[RENAME]")) {
        at = i + 1;
        break;
      }
    if (at < 0) {
      lines.Add("[RENAME]");
      at = lines.Count();
    }
    // The newest entry stands first in the section.
    lines.Insert(at, Target + "=" + Source);
    lines.SaveToFile(ini);
    // Only a line that is really in the file counts.
    TStringList check;
    check.LoadFromFile(ini);
    return check.IndexOf(Target + "=" + Source) >= 0;
  } catch (const Exception&) {
    return false;
  }
}

bool RemoveFileAfterBoot(const std::string& FileName) {
  if (GetWindowsVerType() == wvWin95) {
    // Windows 95 reads WININIT.INI once at its next start; it wants 8.3 names.
    // Without a short form the file cannot be named there, and an empty
    // "Nul=" line would name nothing, so nothing is written.
    std::string shortName = GetShortPath(FileName);
    if (shortName.empty()) return false;
    return WriteWininitRename("Nul", shortName);
  }
  return MoveFileExW(Widen(FileName).c_str(), nullptr, MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

bool RemoveFolderAfterBoot(const std::string& Dir) {
  if (GetWindowsVerType() == wvWin95) return false;
  // The restart takes the list in order and removes a folder only when it is
  // empty, so a folder named after its files goes with them.
  return MoveFileExW(Widen(DirectoryWOBS(Dir)).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

namespace {
// Path and every folder above it, each as given, by its upper-case form
// without a trailing backslash: the paths that a file kept in place needs
// kept.
std::map<std::string, std::string> ChainOf(const std::string& Path) {
  std::map<std::string, std::string> chain;
  for (std::string p = DirectoryWOBS(Trim(Path));;) {
    chain.emplace(UpperCase(p), p);
    const size_t at = p.find_last_of('\\');
    if (at == std::string::npos || at == 0 || p[at - 1] == '\\') break;
    p.erase(at);
  }
  return chain;
}

// The long form of an existing path; empty when the system cannot give one.
std::string LongPath(const std::string& P) {
  const std::wstring in = Widen(P);
  std::vector<wchar_t> buf(MAX_PATH);
  DWORD n = GetLongPathNameW(in.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
  if (n >= buf.size()) {
    buf.resize(n + 1);
    n = GetLongPathNameW(in.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
  }
  return n != 0 && n < buf.size() ? Narrow(std::wstring(buf.data(), n)) : std::string();
}

// The names a scheduled deletion may give its path, upper case: as it
// stands, its short and its long form. Both forms are the system's
// look-ups, which scan folders under Wine: they are made once for each
// deletion of a list read, never for each path kept.
std::vector<std::string> NamesOf(const std::string& Entry) {
  const std::string p = DirectoryWOBS(Trim(Entry));
  std::vector<std::string> names{UpperCase(p)};
  for (const std::string& form : {GetShortPath(p), LongPath(p)})
    if (!form.empty()) names.push_back(UpperCase(DirectoryWOBS(form)));
  return names;
}

// What a deletion's names take from a kept path's chain: each match leads
// back to the path as given, so that a caller learns which of them it kept.
class TKeptPaths {
public:
  explicit TKeptPaths(const std::string& Path) : FChain(ChainOf(Path)) {}
  bool Holds(const std::vector<std::string>& Names) const {
    return std::any_of(Names.begin(), Names.end(), [this](const std::string& N) { return FChain.count(N) > 0; });
  }
  bool Take(const std::vector<std::string>& Names) {
    bool taken = false;
    for (const std::string& n : Names) {
      auto it = FChain.find(n);
      if (it == FChain.end()) continue;
      taken = true;
      if (std::find(FMatched.begin(), FMatched.end(), it->second) == FMatched.end()) FMatched.push_back(it->second);
    }
    return taken;
  }
  const std::vector<std::string>& Matched() const { return FMatched; }

private:
  std::map<std::string, std::string> FChain;
  std::vector<std::string> FMatched;
};

// The path a pending rename names, as the system stores it ("\??\C:\x",
// "\??\UNC\server\share\x"; a target that may be replaced has a "!"
// before it), in the form the user knows.
std::string DosPath(std::wstring Stored) {
  if (!Stored.empty() && Stored[0] == L'!') Stored.erase(0, 1);
  if (Stored.rfind(L"\\??\\UNC\\", 0) == 0) return "\\\\" + Narrow(Stored.substr(8));
  if (Stored.rfind(L"\\??\\", 0) == 0) return Narrow(Stored.substr(4));
  return Narrow(Stored);
}

// The list of pending renames Value (pairs of source and target; an empty
// target deletes the source) as its strings. False when it is there but
// cannot be read; Items stays empty when there is none, or no list of pairs
// the restart would take.
bool ReadPendingList(HKEY Key, const wchar_t* Value, std::vector<std::wstring>& Items) {
  Items.clear();
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(Key, Value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_MULTI_SZ)
    return true;
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
  if (RegQueryValueExW(Key, Value, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
    return false;
  for (size_t start = 0, i = 0; i < size / sizeof(wchar_t); ++i)
    if (data[i] == L'\0') {
      Items.emplace_back(data.data() + start, i - start);
      start = i + 1;
    }
  if (Items.size() % 2 && Items.back().empty()) Items.pop_back();  // the list's end
  if (Items.size() % 2) Items.clear();
  return true;
}

// Takes the deletions that Kept names (Kept decides by the stored path) out
// of the list of pending renames Value, read afresh.
bool WithdrawPending(HKEY Key, bool CanWrite, const wchar_t* Value,
                     const std::function<bool(const std::wstring& Stored)>& Kept) {
  std::vector<std::wstring> items;
  if (!ReadPendingList(Key, Value, items)) return false;
  std::wstring kept;
  bool withdrawn = false;
  for (size_t i = 0; i < items.size(); i += 2) {
    if (items[i + 1].empty() && Kept(items[i])) {
      withdrawn = true;
      continue;
    }
    kept += items[i] + L'\0' + items[i + 1] + L'\0';
  }
  if (!withdrawn) return true;
  if (!CanWrite) return false;
  if (kept.empty()) return RegDeleteValueW(Key, Value) == ERROR_SUCCESS;
  kept += L'\0';
  return RegSetValueExW(Key, Value, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                        static_cast<DWORD>(kept.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// The same for the "Nul=" lines of WININIT.INI's [RENAME] section.
bool WithdrawWininit(TKeptPaths& Kept) {
  const std::string ini = DirectoryWBS(WindowsDir) + "WININIT.INI";
  if (!FileExists(ini)) return true;
  try {
    TStringList lines;
    lines.LoadFromFile(ini);
    bool inRename = false, withdrawn = false;
    for (int i = 0; i < lines.Count();) {
      const std::string line = Trim(lines[i]);
      const size_t eq = line.find('=');
      if (!line.empty() && line[0] == '[') {
        inRename = SameText(line, "[RENAME]");
      } else if (inRename && eq != std::string::npos && SameText(Trim(line.substr(0, eq)), "Nul") &&
                 Kept.Take(NamesOf(line.substr(eq + 1)))) {
        lines.Delete(i);
        withdrawn = true;
        continue;
      }
      ++i;
    }
    if (withdrawn) lines.SaveToFile(ini);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// The key that holds the pending renames, opened once: a setup asks at every
// file it puts in place.
struct TSessionManager {
  HKEY Key = nullptr;
  bool CanWrite = true;
};

TSessionManager& SessionManager() {
  static TSessionManager sm = [] {
    TSessionManager s;
    const wchar_t* const name = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, name, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &s.Key) != ERROR_SUCCESS) {
      s.CanWrite = false;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, name, 0, KEY_QUERY_VALUE, &s.Key) != ERROR_SUCCESS) s.Key = nullptr;
    }
    return s;
  }();
  return sm;
}

// The system's lists of pending renames: newer systems keep a second one.
const wchar_t* const PendingValues[] = {L"PendingFileRenameOperations", L"PendingFileRenameOperations2"};

// What tells a change of the lists cheaply, in one request: the key's last
// change, with the number of its values and the size of its longest one.
struct TPendingStamp {
  FILETIME Changed{};
  DWORD Values = 0, Longest = 0;
  bool operator==(const TPendingStamp& O) const {
    return CompareFileTime(&Changed, &O.Changed) == 0 && Values == O.Values && Longest == O.Longest;
  }
};

bool ReadStamp(HKEY Key, TPendingStamp& Stamp) {
  return RegQueryInfoKeyW(Key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &Stamp.Values, nullptr,
                          &Stamp.Longest, nullptr, &Stamp.Changed) == ERROR_SUCCESS;
}

// The deletions that wait in the system's lists, as this process last read
// them, each stored path with its names (NamesOf). A setup keeps every file
// it puts in place and every folder it makes, and the lists are rarely
// empty (every setup leaves its own work folder for the restart): they are
// read again only when their stamp changed (another program, or this one,
// scheduled or withdrew something), so a run reads them about once and
// matches its paths in memory.
struct TDeletionsSeen {
  bool Valid = false;
  bool Readable = true;
  TPendingStamp Stamp;
  std::map<std::wstring, std::vector<std::string>> Names;
};

TDeletionsSeen& DeletionsSeen(HKEY Key) {
  static TDeletionsSeen seen;
  TPendingStamp stamp;
  const bool stamped = ReadStamp(Key, stamp);
  if (stamped && seen.Valid && seen.Stamp == stamp) return seen;
  seen = TDeletionsSeen{};
  for (const wchar_t* value : PendingValues) {
    std::vector<std::wstring> items;
    if (!ReadPendingList(Key, value, items)) seen.Readable = false;
    for (size_t i = 0; i < items.size(); i += 2)
      if (items[i + 1].empty() && !seen.Names.count(items[i])) seen.Names.emplace(items[i], NamesOf(DosPath(items[i])));
  }
  // Read after the stamp: a change in between makes the next call read again.
  seen.Stamp = stamp;
  seen.Valid = stamped;
  return seen;
}
}  // namespace

bool KeepAfterBoot(const std::string& Path, std::vector<std::string>* Withdrawn) {
  TKeptPaths kept(Path);
  if (Withdrawn) Withdrawn->clear();
  auto ending = [&](bool Result) {
    if (Withdrawn) *Withdrawn = kept.Matched();
    return Result;
  };
  if (GetWindowsVerType() == wvWin95) return ending(WithdrawWininit(kept));
  TSessionManager& sm = SessionManager();
  if (!sm.Key) return true;
  TDeletionsSeen& seen = DeletionsSeen(sm.Key);
  if (!seen.Readable) return false;
  if (std::none_of(seen.Names.begin(), seen.Names.end(), [&](const auto& D) { return kept.Holds(D.second); }))
    return true;
  // Taken out of the lists as they stand now, which may have changed since.
  bool withdrawn = true;
  auto names = [&](const std::wstring& Stored) {
    auto it = seen.Names.find(Stored);
    return kept.Take(it != seen.Names.end() ? it->second : NamesOf(DosPath(Stored)));
  };
  for (const wchar_t* value : PendingValues)
    if (!WithdrawPending(sm.Key, sm.CanWrite, value, names)) withdrawn = false;
  seen.Valid = false;  // this process changed the lists: read again at the next call
  return ending(withdrawn);
}

namespace {
// WININIT.INI's [RENAME] lines, "Target=Source" ("Nul" as Target deletes).
std::vector<TPendingRename> WininitRenames() {
  std::vector<TPendingRename> renames;
  const std::string ini = DirectoryWBS(WindowsDir) + "WININIT.INI";
  if (!FileExists(ini)) return renames;
  try {
    TStringList lines;
    lines.LoadFromFile(ini);
    bool inRename = false;
    for (int i = 0; i < lines.Count(); ++i) {
      const std::string line = Trim(lines[i]);
      const size_t eq = line.find('=');
      if (!line.empty() && line[0] == '[') {
        inRename = SameText(line, "[RENAME]");
      } else if (inRename && eq != std::string::npos) {
        const std::string target = Trim(line.substr(0, eq));
        renames.push_back({Trim(line.substr(eq + 1)), SameText(target, "Nul") ? std::string() : target});
      }
    }
  } catch (const Exception&) {
  }
  return renames;
}
}  // namespace

std::vector<TPendingRename> PendingBootRenames() {
  if (GetWindowsVerType() == wvWin95) return WininitRenames();
  std::vector<TPendingRename> renames;
  TSessionManager& sm = SessionManager();
  if (!sm.Key) return renames;
  for (const wchar_t* value : PendingValues) {
    std::vector<std::wstring> items;
    ReadPendingList(sm.Key, value, items);
    for (size_t i = 0; i < items.size(); i += 2)
      renames.push_back({DosPath(items[i]), items[i + 1].empty() ? std::string() : DosPath(items[i + 1])});
  }
  return renames;
}
