// The removal steps: each reads one part of the product's uninstall record,
// undoes it and deletes that part of the record.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "classlib/IniFiles.h"
#include "classlib/Registry.h"
#include "classlib/Streams.h"
#include "classlib/SysUtils.h"
#include "classlib/WinText.h"
#include "classlib/base/PathBase.h"
#include "foundation/routines/routines_API.h"
#include "foundation/routines/routines_INIFiles.h"
#include "foundation/routines/routines_ProductLock.h"
#include "foundation/routines/routines_StopPoint.h"
#include "foundation/routines/routines_Strings.h"
#include "uninstaller/UninstallCore.h"

namespace {

// The database engine's interface, as its library exports it (32-bit names
// undecorated, standard calls).
using DBIResult = uint16_t;
using TDbiInit = DBIResult(WINAPI*)(void* pEnv);
using TDbiDeleteAlias = DBIResult(WINAPI*)(void* hDb, char* pszAliasName);
using TDbiCfgSave = DBIResult(WINAPI*)(void* hDb, char* pszNewName, BOOL bDefault);
using TDbiExit = DBIResult(WINAPI*)();
constexpr DBIResult DBIERR_NONE = 0;

template <class F>
F Proc(HMODULE Lib, const char* Name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(Lib, Name)));
}

// A record key read and written under the local machine.
TRegistry* MachineRegistry(TRegistry& Reg) {
  SetTheRoot(&Reg, hkLocalMachine);
  return &Reg;
}

}  // namespace

TUninstaller::TUninstaller(const std::string& AProductName)
    : FProductName(AProductName), FUninstallKey(std::string(UninstallRootKey) + AProductName) {}

std::string ParentFolder(const std::string& Path) {
  size_t p = Path.rfind('\\');
  return p == std::string::npos || p == 0 ? std::string() : Path.substr(0, p);
}

void TUninstaller::AddDir(const std::string& FilePath) {
  std::string dir = UpperCase(ParentFolder(FilePath));
  if (!dir.empty() && FDirList.IndexOf(dir) < 0) FDirList.Add(dir);
}

void TUninstaller::SetProgress(int Index, int Count) {
  if (!OnProgress) return;
  int percent = Count > 1 ? static_cast<int>(std::lrint(100.0 * Index / (Count - 1))) : 0;
  OnProgress(percent);
}

namespace {
// The values of a list of the record (all but its count), each name with
// the path it holds; a value that is no text, or blank, is passed over.
std::vector<std::pair<std::string, std::string>> ListedValues(const std::string& Key) {
  std::vector<std::pair<std::string, std::string>> values;
  TRegistry reg(KEY_READ);
  if (!MachineRegistry(reg)->OpenKeyReadOnly(Key)) return values;
  TStringList names;
  reg.GetValueNames(&names);
  for (int i = 0; i < names.Count(); ++i) {
    if (SameText(names[i], "Entries")) continue;
    try {
      const std::string path = reg.ReadString(names[i]);
      if (!Trim(path).empty()) values.emplace_back(names[i], path);
    } catch (const ERegistryException&) {
    }
  }
  return values;
}

// The paths a list of the record holds.
std::vector<std::string> ListedPaths(const std::string& Key) {
  std::vector<std::string> paths;
  for (const auto& value : ListedValues(Key)) paths.push_back(value.second);
  return paths;
}

// Takes Path off the list Key (every value naming it, as Windows compares
// paths): what the list said of it is no longer so.
void Unlist(const std::string& Key, const std::string& Path) {
  const std::string path = ComparablePath(Path);
  for (const auto& [name, listed] : ListedValues(Key))
    if (ComparablePath(listed) == path) DeleteIdent(hkLocalMachine, Key, name);
}

// Whether a folder of the plain full path Dir (a drive or a share, then
// names), Dir itself included, is a junction or a symbolic link.
bool PassesLink(const std::string& Dir) {
  size_t names = 3;  // after "C:\"
  if (Dir.compare(0, 2, "\\\\") == 0) names = Dir.find('\\', Dir.find('\\', 2) + 1) + 1;
  return !qbase::FirstLinkOnPath(Dir.substr(0, names - 1), Dir.substr(names)).empty();
}

size_t Depth(const std::string& Dir) { return static_cast<size_t>(std::count(Dir.begin(), Dir.end(), '\\')); }

// A path as recorded and in short form, both as Windows compares them.
std::vector<std::string> Forms(const std::string& Path) {
  return {UpperCase(DirectoryWOBS(Path)), ComparablePath(Path)};
}

// Whether a path of the forms Path lies in the folder of the forms Dir.
bool Inside(const std::vector<std::string>& Path, const std::vector<std::string>& Dir) {
  for (const std::string& d : Dir)
    for (const std::string& p : Path)
      if (p.size() > d.size() && p[d.size()] == '\\' && p.compare(0, d.size(), d) == 0) return true;
  return false;
}

// The forms of every path the record Key lists: its servers' and its
// files' (the lists of what it made aside).
std::vector<std::vector<std::string>> RecordedPaths(const std::string& Key) {
  std::vector<std::vector<std::string>> paths;
  for (const std::string& server : ListedPaths(Key + "\\ActiveX")) paths.push_back(Forms(srExtract(server, 1, ';')));
  for (int j = 0;; ++j) {
    const std::string part = Key + "\\" + UninstallFilesPartition(j);
    TRegistry reg(KEY_READ);
    if (!MachineRegistry(reg)->OpenKeyReadOnly(part)) break;
    for (const std::string& file : ListedPaths(part)) paths.push_back(Forms(file));
  }
  return paths;
}

// Whether a path of the forms A is one of the forms B.
bool Same(const std::vector<std::string>& A, const std::vector<std::string>& B) {
  for (const std::string& a : A)
    if (std::find(B.begin(), B.end(), a) != B.end()) return true;
  return false;
}

// Lists Dir in the Folders list of the record Key, once, after its highest
// value.
void ListFolder(const std::string& Key, const std::string& Dir) {
  const std::string list = Key + "\\" + UninstallFoldersList;
  for (const std::string& listed : ListedPaths(list))
    if (ComparablePath(listed) == ComparablePath(Dir)) return;
  long long n = std::max(StrToIntDef(GetRVStr(hkLocalMachine, list, "Entries", "0"), 0LL), 0LL);
  TRegistry reg(KEY_READ);
  const bool open = MachineRegistry(reg)->OpenKeyReadOnly(list);
  do ++n;
  while (open && reg.ValueExists("Folder" + IntToStr(n)));
  WriteRVStr(hkLocalMachine, list, "Folder" + IntToStr(n), Dir);
  WriteRVStr(hkLocalMachine, list, "Entries", IntToStr(n));
}

// Which of the Kept folders (with their forms) hold a path the record Key
// lists.
std::vector<std::string> FoldersHolding(const std::string& Key,
                                        const std::vector<std::pair<std::string, std::vector<std::string>>>& Kept) {
  std::vector<std::string> dirs;
  const auto theirs = RecordedPaths(Key);
  for (const auto& [dir, forms] : Kept)
    if (std::any_of(theirs.begin(), theirs.end(), [&](const auto& p) { return Inside(p, forms); })) dirs.push_back(dir);
  return dirs;
}

// Hands the Kept folders that hold what Product lists over to its record,
// under its lock: its setup or uninstall would write over the list, or
// delete the record, meanwhile. A product that is busy keeps out; a record
// that is gone is not made again. Returns the folders that hold what it
// lists and were not handed over.
std::vector<std::string> HandOver(const std::string& Product,
                                  const std::vector<std::pair<std::string, std::vector<std::string>>>& Kept) {
  const std::string key = UninstallRootKey + Product;
  const std::vector<std::string> holding = FoldersHolding(key, Kept);
  if (holding.empty()) return {};
  TProductLock lock(Product, prUninstall);
  try {
    if (!lock.Take(nullptr)) return holding;
  } catch (const EProductLockUnavailable&) {
    return holding;
  }
  TRegistry reg(KEY_READ);
  if (!MachineRegistry(reg)->OpenKeyReadOnly(key)) return {};
  std::vector<std::string> missed;
  for (const std::string& dir : FoldersHolding(key, Kept)) {
    try {
      ListFolder(key, dir);
    } catch (const Exception&) {
      missed.push_back(dir);
    }
  }
  return missed;
}
}  // namespace

const TUninstaller::TMade& TUninstaller::Made() {
  if (FMade.Loaded) return FMade;
  FMade.Loaded = true;
  FMade.Complete =
      StrToIntDef(GetRVStr(hkLocalMachine, FUninstallKey, UninstallRecordFormName, ""), 0) >= UninstallRecordForm;
  // A folder listed in another spelling than its plain one could pass the
  // rule that keeps the shell folders: passed over, it stays.
  for (const auto& dir : ListedPaths(FUninstallKey + "\\" + UninstallFoldersList))
    if (IsCanonicalPath(dir)) FMade.Folders.push_back(dir);
  for (const auto& dir : FMade.Folders) FMade.FolderKeys.insert(ComparablePath(dir));
  for (const auto& [name, file] : ListedValues(FUninstallKey + "\\" + UninstallCountedList))
    FMade.Counted[ComparablePath(file)].push_back(name);
  FMade.Help = ListedPaths(FUninstallKey + "\\" + UninstallHelpList);
  return FMade;
}

bool TUninstaller::RaisedCount(const std::string& Path) {
  // A record of an earlier setup does not say: every count found counts as
  // the product's, as it always did.
  return !Made().Complete || Made().Counted.count(ComparablePath(Path)) > 0;
}

void TUninstaller::Disown(const std::string& Path, const std::function<void()>& ListingGoes) {
  auto it = FMade.Counted.find(ComparablePath(Path));
  if (it != FMade.Counted.end()) {
    for (const auto& name : it->second) DeleteIdent(hkLocalMachine, FUninstallKey + "\\" + UninstallCountedList, name);
    FMade.Counted.erase(it);
  }
  // In a record of an earlier setup, the file's listing is what says so.
  if (!Made().Complete) ListingGoes();
}

bool TUninstaller::SharedFileGoes(std::string& Path, const std::function<void()>& ListingGoes) {
  const std::string recorded = Path;
  const bool ours = RaisedCount(Path);
  // A path without a short form (the file is gone) must not look up the
  // key's unnamed value.
  std::string shortPath = GetShortPath(Path);
  int64_t count = NoSharedCount;
  if (!shortPath.empty()) count = GetRVInteger(hkLocalMachine, SharedDLLsKey, shortPath, NoSharedCount);
  if (count != NoSharedCount)
    Path = shortPath;
  else if (!Path.empty())
    count = GetRVInteger(hkLocalMachine, SharedDLLsKey, Path, NoSharedCount);
  if (count == NoSharedCount) return true;
  // Counted by other products only: the file is theirs too, and stays.
  if (!ours && count > 0) return false;
  // The record stops saying that the product raised the count just before
  // the count is lowered: stopped in between, a run leaves a count too high,
  // never a record that lowers it again (and takes the file from another
  // product) or keeps a setup from raising it again.
  if (--count > 0) {
    Disown(recorded, ListingGoes);
    WriteRVInteger(hkLocalMachine, SharedDLLsKey, Path, static_cast<int32_t>(count));
    StopPoint("UninstallCountLowered");
    return false;
  }
  if (!OnConfirm || !OnConfirm(Path)) return false;
  Disown(recorded, ListingGoes);
  DeleteIdent(hkLocalMachine, SharedDLLsKey, Path);
  StopPoint("UninstallCountLowered");
  return true;
}

void TUninstaller::RemoveLeftoversBeside(const std::vector<std::string>& Paths) {
  TStringList done;
  for (const auto& path : Paths) {
    std::string dir = UpperCase(ParentFolder(path));
    if (Trim(path).empty() || dir.empty() || done.IndexOf(dir) >= 0) continue;
    done.Add(dir);
    if (RemoveInstallLeftovers(dir)) AddDir(path);
  }
}

bool TUninstaller::IsRemovableFolder(const std::string& Dir) {
  // Only the plain form is compared with the folders that are kept.
  if (!IsCanonicalPath(Dir)) return false;
  const DWORD attrs = GetFileAttributesW(Widen(Dir).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // Removing a junction or a symbolic link breaks whatever lies behind it
  // (and some systems remove the emptied target instead); a folder reached
  // through one is another folder than its path says, a shell folder
  // perhaps ("C:\alias\Startup", where C:\alias leads to the Start menu's
  // Programs folder, is the user's Startup folder).
  if (PassesLink(Dir)) return false;
  return !IsKeptFolder(Dir);
}

bool TUninstaller::MayRemoveFolder(const std::string& Dir) {
  if (!IsRemovableFolder(Dir)) return false;
  const std::string key = ComparablePath(Dir);
  if (Made().FolderKeys.count(key)) return true;
  if (Made().Complete) return false;
  for (int i = 0; i < FDirList.Count(); ++i)
    if (ComparablePath(FDirList[i]) == key) return true;
  return false;
}

bool TUninstaller::IsKeptFolder(const std::string& Dir) {
  if (!FShellFoldersRead) {
    FShellFolders = ShellFolderKeys();
    FShellFoldersRead = true;
  }
  return IsShellFolder(Dir, FShellFolders);
}

bool TUninstaller::RemoveFolder(const std::string& Dir) {
  return MayRemoveFolder(Dir) && RemoveDirectoryW(Widen(Dir).c_str()) != 0;
}

void TUninstaller::RemoveHelp() {
  // A record of an earlier setup lists no help: every file that went is
  // looked up. A value that names another folder is another copy's.
  std::vector<std::string> files = Made().Help;
  if (!Made().Complete) files.insert(files.end(), FGone.begin(), FGone.end());
  for (const auto& file : files) {
    if (FileExists(file) && !GoesAtRestart(file)) continue;
    const std::string name = UpperCase(ExtractFileName(file));
    const std::string folder = GetRVStr(hkLocalMachine, HelpKey, name, "");
    if (!Trim(folder).empty() && ComparablePath(folder) == ComparablePath(ExtractFileDir(file)))
      DeleteIdent(hkLocalMachine, HelpKey, name);
    Unlist(FUninstallKey + "\\" + UninstallHelpList, file);
  }
}

void TUninstaller::RemoveAliases() {
  HMODULE lib = LoadLibraryW(Widen(EngineLibrary).c_str());
  if (!lib) return;
  auto init = Proc<TDbiInit>(lib, "DbiInit");
  auto deleteAlias = Proc<TDbiDeleteAlias>(lib, "DbiDeleteAlias");
  auto cfgSave = Proc<TDbiCfgSave>(lib, "DbiCfgSave");
  auto exit = Proc<TDbiExit>(lib, "DbiExit");
  if (!init || !deleteAlias || !cfgSave || !exit || init(nullptr) != DBIERR_NONE) {
    FreeLibrary(lib);
    return;
  }
  try {
    std::string key = FUninstallKey + "\\Aliases";
    TStringList names;
    GetKeys(hkLocalMachine, key, &names);
    for (int i = 0; i < names.Count(); ++i) {
      std::string oem = StrToOem(names[i]);
      deleteAlias(nullptr, oem.data());
    }
    DeleteKey(hkLocalMachine, key);
    if (names.Count() > 0) cfgSave(nullptr, nullptr, TRUE);
  } catch (...) {
    exit();
    FreeLibrary(lib);
    throw;
  }
  exit();
  FreeLibrary(lib);
}

bool TUninstaller::ReadEntry(TRegistry& Reg, const std::string& List, const std::string& Name, std::string& Text) {
  try {
    Text = Reg.ReadString(Name);
    return true;
  } catch (const ERegistryException&) {
    // Passed over as the lists are, so that the removal can finish; the
    // closing message names it.
    FNotText.push_back(List + "\\" + Name);
    return false;
  }
}

void TUninstaller::RemoveEntry(TRegistry& Reg, const std::string& Name, const std::string& Text, bool Server) {
  std::string path = Server ? srExtract(Text, 1, ';') : Text;
  const std::string recorded = path;
  const int left = FNotRemoved.Count();
  auto listing = [&] { Reg.DeleteValue(Name); };
  if (SharedFileGoes(path, listing) && !Trim(path).empty()) {
    if (Server) {
      const std::string kind = srExtract(Text, 2, ';');
      if (kind == "0")
        UnregisterActiveX_DLLStyle(path);
      else if (kind == "1")
        UnregisterActiveX_EXEStyle(path);
    }
    // Also when the file is gone (a run stopped after removing it): its
    // folder may be left empty.
    AddDir(path);
    // A program server just started to unregister itself may still hold
    // its file; it then goes at the next restart.
    if (FileExists(path)) DeleteOwned(path);
    FGone.push_back(recorded);
  }
  // The entry goes once its file is gone (or goes at the restart, or stays
  // for another product): a run stopped halfway leaves listed only what it
  // did not reach. A file that stays keeps its entry, as it was, where it
  // was (a server stays a server, to be unregistered when it goes); a
  // record of an earlier setup gave it up as its count was lowered.
  if (FNotRemoved.Count() == left)
    listing();
  else if (!Reg.ValueExists(Name))
    Reg.WriteString(Name, Text);
}

bool TUninstaller::RemoveList(const std::string& List, bool Servers) {
  const std::string key = FUninstallKey + "\\" + List;
  {
    TRegistry reg;
    if (!MachineRegistry(reg)->OpenKey(key, false)) return false;
    // The count stays while the list holds anything: a setup run after a
    // stopped uninstall numbers on after it.
    TStringList names;
    reg.GetValueNames(&names);
    for (int i = names.Count() - 1; i >= 0; --i)
      if (SameText(names[i], "Entries")) names.Delete(i);
    std::vector<std::string> recorded;
    for (int i = 0; i < names.Count(); ++i) {
      SetProgress(i, names.Count());
      std::string text;
      if (!ReadEntry(reg, List, names[i], text)) continue;
      recorded.push_back(Servers ? srExtract(text, 1, ';') : text);
      RemoveEntry(reg, names[i], text, Servers);
    }
    RemoveLeftoversBeside(recorded);
    TStringList left;
    reg.GetValueNames(&left);
    if (left.Count() > 1 || (left.Count() == 1 && !SameText(left[0], "Entries"))) return true;
  }
  // Nothing listed is left: the list goes.
  DeleteKey(hkLocalMachine, key);
  return true;
}

void TUninstaller::KeepEntry() {
  // Listed as the setup program lists them, after whatever the partition
  // still holds.
  const auto listed = RecordedPaths(FUninstallKey);
  const std::string key = FUninstallKey + "\\" + UninstallFilesPartition(0);
  long long n = std::max(StrToIntDef(GetRVStr(hkLocalMachine, key, "Entries", "0"), 0LL), 0LL);
  bool added = false;
  for (int i = 0; i < FNotRemoved.Count(); ++i) {
    const auto forms = Forms(FNotRemoved[i]);
    if (std::any_of(listed.begin(), listed.end(), [&](const auto& p) { return Same(p, forms); })) continue;
    TRegistry reg(KEY_READ);
    const bool open = MachineRegistry(reg)->OpenKeyReadOnly(key);
    do ++n;
    while (open && reg.ValueExists("File" + IntToStr(n)));
    WriteRVStr(hkLocalMachine, key, "File" + IntToStr(n), FNotRemoved[i]);
    added = true;
  }
  if (added) WriteRVStr(hkLocalMachine, key, "Entries", IntToStr(n));
}

void TUninstaller::RemoveActiveX() { RemoveList("ActiveX", true); }

void TUninstaller::RemoveFiles() {
  for (int part = 0; RemoveList(UninstallFilesPartition(part), false); ++part) {
  }
  RemoveHelp();
}

namespace {
int64_t FileSizeOf(const std::string& Path) {
  TFileStream f(Path, fmOpenRead | fmShareDenyNone);
  return f.Size();
}

std::string IdentOf(const std::string& Line) { return Line.substr(0, Line.find('=')); }
}  // namespace

void TUninstaller::RemoveINIFiles() {
  std::string base = FUninstallKey + "\\INIFiles";
  TStringList records;
  {
    TRegistry reg(KEY_READ);
    if (!MachineRegistry(reg)->OpenKeyReadOnly(base)) return;
    reg.GetKeyNames(&records);
  }
  for (int r = 0; r < records.Count(); ++r) {
    std::string recordKey = base + "\\" + records[r];
    std::string entriesKey = recordKey + "\\Entries";
    std::string file;
    TStringList sections;
    {
      TRegistry reg(KEY_READ);
      if (!MachineRegistry(reg)->OpenKeyReadOnly(recordKey) || !reg.ValueExists("FilePath")) continue;
      try {
        file = reg.ReadString("FilePath");
      } catch (const ERegistryException&) {
        continue;
      }
      if (!reg.OpenKeyReadOnly(entriesKey) || !FileExists(file)) continue;
      reg.GetKeyNames(&sections);
    }
    TIniFile ini(file);
    for (int s = 0; s < sections.Count(); ++s) {
      TRegistry reg(KEY_READ);
      if (!MachineRegistry(reg)->OpenKeyReadOnly(entriesKey + "\\" + sections[s])) continue;
      TStringList lines, idents;
      ini.ReadSectionValues(sections[s], &lines);
      reg.GetValueNames(&idents);
      for (int v = 0; v < idents.Count(); ++v) {
        try {
          reg.ReadString(idents[v]);
        } catch (const ERegistryException&) {
          continue;
        }
        for (int l = lines.Count() - 1; l >= 0; --l)
          if (SameText(IdentOf(lines[l]), idents[v])) lines.Delete(l);
      }
      ini.EraseSection(sections[s]);
      for (int l = 0; l < lines.Count(); ++l) {
        std::string line = lines[l];
        size_t eq = line.find('=');
        ini.WriteString(sections[s], line.substr(0, eq), eq == std::string::npos ? "" : line.substr(eq + 1));
      }
    }
    ini.UpdateFile();
    if (FileSizeOf(file) == 0) {
      AddDir(file);
      DeleteOwned(file);
      std::string dir = ExtractFileDir(file);
      if (GetFileCount(DirectoryWBS(dir)) == 0) RemoveFolder(dir);
    }
  }
  DeleteKey(hkLocalMachine, base);
}

void TUninstaller::RemoveBDE() {
  std::string bdeKey = FUninstallKey + "\\BDE";
  {
    TRegistry reg(KEY_READ);
    if (!MachineRegistry(reg)->OpenKeyReadOnly(bdeKey)) return;
  }
  long long entries = StrToIntDef(GetRVStr(hkLocalMachine, bdeKey, "Entries", "0"), 0);
  {
    TRegistry reg(KEY_READ);
    if (!MachineRegistry(reg)->OpenKeyReadOnly(EngineKey)) return;
  }
  long long uses = StrToIntDef(GetRVStr(hkLocalMachine, EngineKey, "UseCount", "0"), 0);
  std::string config = GetRVStr(hkLocalMachine, EngineKey, "CONFIGFILE01", "");
  // A count below 0 takes nothing (and no number overflows).
  const long long left = entries <= 0 ? uses : uses > entries ? uses - entries : 0;
  // The record stops saying that the product uses the engine before its
  // uses are lowered: a run stopped in between, or one that keeps the
  // entry, is never followed by a second lowering.
  DeleteIdent(hkLocalMachine, bdeKey, "Entries");
  if (left > 0) {
    WriteRVStr(hkLocalMachine, EngineKey, "UseCount", IntToStr(left));
    return;
  }
  // No product uses the engine any more.
  if (!Trim(config).empty()) {
    if (FileExists(config)) DeleteOrSchedule(config);
    AddDir(config);
  }
  DeleteKey(hkLocalMachine, EngineKey);
  DeleteKey(hkLocalMachine, EngineBLW32Key);
  TRegistry reg;
  if (MachineRegistry(reg)->OpenKey(BorlandKey, false) && !reg.HasSubKeys()) {
    reg.CloseKey();
    reg.DeleteKey(BorlandKey);
  }
}

void TUninstaller::RemoveDirectories() {
  // The folders the setup made join the list; each folder is tried once,
  // the deepest first, so that a parent the product made goes once its
  // children have. A parent it did not make stays, empty or not.
  for (const auto& made : Made().Folders) {
    const std::string dir = UpperCase(DirectoryWOBS(made));
    if (!dir.empty() && FDirList.IndexOf(dir) < 0) FDirList.Add(dir);
  }
  std::vector<std::string> dirs;
  for (int i = 0; i < FDirList.Count(); ++i) dirs.push_back(FDirList[i]);
  std::stable_sort(dirs.begin(), dirs.end(),
                   [](const std::string& A, const std::string& B) { return Depth(A) > Depth(B); });
  for (const auto& dir : dirs)
    if (RemoveFolder(dir)) Unlist(FUninstallKey + "\\" + UninstallFoldersList, dir);
  HandOverFolders();
}

void TUninstaller::HandOverFolders() {
  // A folder the product made that another product's files keep (a shared
  // library's) passes to the records of those products: the last of them
  // to go removes it. One that the user's own files keep stays theirs.
  std::vector<std::pair<std::string, std::vector<std::string>>> kept;
  for (const auto& dir : Made().Folders)
    if (DirectoryExists(dir) && !GoesAtRestart(dir)) kept.emplace_back(dir, Forms(dir));
  if (kept.empty()) return;
  TStringList products;
  GetKeys(hkLocalMachine, DirectoryWOBS(UninstallRootKey), &products);
  // One that could not be handed over (its product was busy) is no one's:
  // it is left for the restart, which takes it if it is empty by then.
  for (int i = 0; i < products.Count(); ++i)
    if (!SameText(UninstallRootKey + products[i], FUninstallKey))
      for (const std::string& dir : HandOver(products[i], kept)) FNotHandedOver.insert(ComparablePath(dir));
}

bool TUninstaller::OwnReplacementsPending() const {
  std::vector<TPendingRename> renames = PendingBootRenames();
  // A rename whose new copy is gone puts nothing in place.
  renames.erase(std::remove_if(renames.begin(), renames.end(),
                               [](const TPendingRename& R) { return R.Target.empty() || !FileExists(R.Source); }),
                renames.end());
  if (renames.empty()) return false;
  const auto listed = RecordedPaths(FUninstallKey);
  for (const TPendingRename& r : renames) {
    const auto target = Forms(r.Target);
    if (std::any_of(listed.begin(), listed.end(), [&](const auto& p) { return Same(p, target); })) return true;
  }
  return false;
}

namespace {
// One record of RegistryKeys as read.
struct TKeyRecord {
  std::string Key;
  TRootKeys Root = hkLocalMachine;
  // Key and Root read, the root one of the six, the path not blank (a blank
  // path names the root itself: a damaged record must not delete values at
  // a hive's top).
  bool Named = false;
  // Named, and the values to delete read (none without Entries).
  bool Read = false;
  std::vector<std::string> Values;
};

TKeyRecord ReadKeyRecord(const std::string& RecordKey) {
  TKeyRecord rec;
  TRegistry reg(KEY_READ);
  if (!MachineRegistry(reg)->OpenKeyReadOnly(RecordKey) || !reg.ValueExists("Key") || !reg.ValueExists("Root"))
    return rec;
  int32_t root = -1;
  try {
    rec.Key = reg.ReadString("Key");
    root = reg.ReadInteger("Root");
  } catch (const ERegistryException&) {
    return rec;
  }
  if (root < hkClassesRoot || root > hkUsers || Trim(rec.Key).find_first_not_of('\\') == std::string::npos) return rec;
  rec.Root = static_cast<TRootKeys>(root);
  rec.Named = true;
  if (reg.KeyExists(RecordKey + "\\Entries")) {
    if (!reg.OpenKeyReadOnly(RecordKey + "\\Entries")) return rec;
    TStringList values;
    reg.GetValueNames(&values);
    for (int v = 0; v < values.Count(); ++v) rec.Values.push_back(values[v]);
  }
  rec.Read = true;
  return rec;
}

// Deletes the values the record names from its key, then the key when
// nothing is left in it. True when something the record names stays: a
// value that could not be deleted, or a key whose values could not be read.
bool RemoveRecordedKey(const TKeyRecord& Rec) {
  TRegistry reg;
  SetTheRoot(&reg, Rec.Root);
  if (!reg.OpenKey(Rec.Key, false)) return (!Rec.Read || !Rec.Values.empty()) && reg.KeyExists(Rec.Key);
  if (!Rec.Read) return true;
  bool stays = false;
  for (const auto& value : Rec.Values)
    if (!reg.DeleteValue(value) && reg.ValueExists(value)) stays = true;
  TStringList left;
  reg.GetValueNames(&left);
  if (left.Count() == 0 && !reg.HasSubKeys()) {
    reg.CloseKey();
    reg.DeleteKey(Rec.Key);
  }
  return stays;
}
}  // namespace

bool TUninstaller::RemoveRegistryKeys() {
  std::string base = FUninstallKey + "\\RegistryKeys";
  bool result = true;
  TStringList records;
  {
    TRegistry reg(KEY_READ);
    if (!MachineRegistry(reg)->OpenKeyReadOnly(base)) return true;
    reg.GetKeyNames(&records);
  }
  for (int r = 0; r < records.Count(); ++r) {
    const TKeyRecord rec = ReadKeyRecord(base + "\\" + records[r]);
    if (!rec.Read) result = false;
    // A record that names no key leaves nothing that can be found.
    if (rec.Named && RemoveRecordedKey(rec)) FKeysLeft = true;
  }
  DeleteKey(hkLocalMachine, base);
  return result;
}
