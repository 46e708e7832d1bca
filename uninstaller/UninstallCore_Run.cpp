// The removal run: the steps in their fixed order, then the record and the
// uninstaller's own file; what cannot go now goes at the next restart.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "classlib/Registry.h"
#include "classlib/SysUtils.h"
#include "classlib/WinText.h"
#include "foundation/routines/routines_API.h"
#include "foundation/routines/routines_INIFiles.h"
#include "foundation/routines/routines_ProductLock.h"
#include "foundation/routines/routines_StopPoint.h"
#include "foundation/routines/routines_Strings.h"
#include "uninstaller/UninstallCore.h"

namespace {
// Shows the progress bar around a step, and hides it again also when the
// step fails.
class TProgressShown {
public:
  explicit TProgressShown(TUninstaller& U) : FU(U) {
    if (FU.OnProgress) FU.OnProgress(0);
    if (FU.OnShowProgress) FU.OnShowProgress(true);
  }
  ~TProgressShown() {
    if (FU.OnShowProgress) FU.OnShowProgress(false);
  }
  TProgressShown(const TProgressShown&) = delete;
  TProgressShown& operator=(const TProgressShown&) = delete;

private:
  TUninstaller& FU;
};

// A message box has room for a screenful of paths, not for thousands.
constexpr int ListedAtMost = 20;

std::string Listed(const std::string& Heading, const std::vector<std::string>& Paths) {
  if (Paths.empty()) return {};
  std::string text = "\n\n" + Heading;
  for (size_t i = 0; i < Paths.size() && i < ListedAtMost; ++i) text += "\n" + Paths[i];
  if (Paths.size() > ListedAtMost) text += "\n(and " + std::to_string(Paths.size() - ListedAtMost) + " more)";
  return text;
}
}  // namespace

std::string NotInstalledMessage(const std::string& ProductName) {
  return ProductName + " is not installed on this computer, or it has already been removed.";
}

std::string SetupWaitsMessage(const std::string& ProductName) {
  return "The setup of " + ProductName + " finishes after you restart your computer. Restart it first, then remove " +
         ProductName + ". Nothing was removed.";
}

std::string ReplacementsWaitMessage(const std::string& ProductName, bool SetupCannotFinish) {
  return "Files that the setup of " + ProductName + " replaces are put in place when you restart your computer" +
         (SetupCannotFinish ? ", but the setup cannot finish then: its program is gone" : std::string()) +
         ". Restart it first, then remove " + ProductName + " (or, to keep " + ProductName +
         ", run its setup again after the restart). Nothing was removed.";
}

bool TUninstaller::Installed() const {
  TRegistry reg(KEY_READ);
  SetTheRoot(&reg, hkLocalMachine);
  return reg.OpenKeyReadOnly(FUninstallKey);
}

namespace {
// Whether a continuation of Program ("<program> *ABOOT ...", its path quoted,
// or not as older setups wrote it) is registered for the next start.
bool ContinuationRegistered(const std::string& Program) {
  if (Program.empty()) return false;
  TRegistry reg(KEY_READ);
  SetTheRoot(&reg, hkLocalMachine);
  if (!reg.OpenKeyReadOnly(RunOnceKey)) return false;
  TStringList names;
  reg.GetValueNames(&names);
  for (int i = 0; i < names.Count(); ++i) {
    std::string line;
    try {
      line = TrimLeft(reg.ReadString(names[i]));
    } catch (const ERegistryException&) {
      continue;
    }
    for (const std::string& start : {"\"" + Program + "\" *ABOOT", Program + " *ABOOT"})
      if (SameText(line.substr(0, start.size()), start)) return true;
  }
  return false;
}
}  // namespace

std::string TUninstaller::SetupWaitMessage() const {
  const std::string setupKey = Trim(GetRVStr(hkLocalMachine, FUninstallKey, SetupWaitsValueName, ""));
  if (setupKey.empty()) return {};
  // Its own continuation: the setup key (gone once a later run of the same
  // program ended well) names the program. Windows takes the line before it
  // starts it, so after the restart it is gone, whether the run started or
  // not; a program that is gone cannot start, and a restart would not finish
  // the setup.
  const std::string program = Trim(GetRVStr(hkLocalMachine, setupKey, "Path", ""));
  const bool continues = ContinuationRegistered(program);
  if (continues && FileExists(program)) return SetupWaitsMessage(FProductName);
  if (OwnReplacementsPending()) return ReplacementsWaitMessage(FProductName, continues);
  return {};
}

bool TUninstaller::HasStep(TUninstallStep Step) const {
  const char* part = nullptr;
  switch (Step) {
    case usAliases: part = "Aliases"; break;
    case usActiveX: part = "ActiveX"; break;
    case usINIFiles: part = "INIFiles"; break;
    case usBDE: part = "BDE"; break;
    case usFiles:
    case usRegistry: return true;
  }
  if (!part) return true;
  TRegistry reg(KEY_READ);
  SetTheRoot(&reg, hkLocalMachine);
  return reg.OpenKeyReadOnly(FUninstallKey + "\\" + part);
}

bool TUninstaller::GoesAtRestart(const std::string& Path) const {
  const std::string key = ComparablePath(Path);
  return FAfterBootKeys.count(key) > 0 || FPendingKeys.count(key) > 0;
}

void TUninstaller::ReadPendingDeletions() {
  for (const TPendingRename& r : PendingBootRenames())
    if (r.Target.empty() && !Trim(r.Source).empty()) FPendingKeys.insert(ComparablePath(r.Source));
}

bool TUninstaller::DeleteOrSchedule(const std::string& Path) {
  if (RemoveFile(Path) || !FileExists(Path)) return true;
  const std::string key = ComparablePath(Path);
  if (FAfterBootKeys.count(key)) return false;
  // Left for the restart by an earlier run: it goes then all the same.
  if (FPendingKeys.count(key) || RemoveFileAfterBoot(Path)) {
    FAfterBoot.Add(Path);
    FAfterBootKeys.insert(key);
  } else if (FNotRemoved.IndexOf(Path) < 0) {
    FNotRemoved.Add(Path);
  }
  return false;
}

bool TUninstaller::DeleteOwned(const std::string& Path) {
  if (ClearRecordedReadOnly(Path)) return DeleteOrSchedule(Path);
  // Still read-only: the restart would refuse it too, so it is never
  // promised for then.
  if (RemoveFile(Path) || !FileExists(Path)) return true;
  if (FNotRemoved.IndexOf(Path) < 0) FNotRemoved.Add(Path);
  return false;
}

std::vector<std::string> TUninstaller::StaysIn(const std::string& Dir) const {
  std::vector<std::string> stays;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(Widen(DirectoryWBS(Dir) + "*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return stays;
  do {
    const std::string name = Narrow(std::wstring(fd.cFileName));
    if (name != "." && name != ".." && !GoesAtRestart(DirectoryWBS(Dir) + name))
      stays.push_back(DirectoryWBS(Dir) + name);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return stays;
}

bool TUninstaller::EntryStarts(const std::string& OwnFile) const {
  const std::string line = TrimLeft(GetRVStr(hkLocalMachine, FUninstallKey, "UninstallString", ""));
  if (!line.empty() && line[0] == '"') {
    const size_t end = line.find('"', 1);
    return end != std::string::npos && ComparablePath(line.substr(1, end - 1)) == ComparablePath(OwnFile);
  }
  return SameText(line.substr(0, OwnFile.size() + 1), OwnFile + " ");
}

void TUninstaller::NoteFolderLeft(const std::string& OwnFile) {
  // Empty, it is left by the rule that keeps folders the product did not
  // make; holding something, the product is not gone.
  const std::string dir = ParentFolder(OwnFile);
  if (dir.empty() || !DirectoryExists(dir) || IsKeptFolder(dir) || GoesAtRestart(dir)) return;
  FFolderHolds = StaysIn(dir);
  std::sort(FFolderHolds.begin(), FFolderHolds.end());
  if (!FFolderHolds.empty()) FFolderLeft = dir;
}

void TUninstaller::ScheduleEmptiedFolders() {
  // Another run may have left folders for the restart meanwhile.
  ReadPendingDeletions();
  if (FAfterBoot.Count() == 0 && FNotHandedOver.empty()) return;
  // The restart removes a folder only when it is empty by then: children
  // before their parents, the deepest first (in list order among equals).
  std::vector<std::string> dirs;
  for (int i = 0; i < FDirList.Count(); ++i) dirs.push_back(FDirList[i]);
  while (!dirs.empty()) {
    auto deepest = std::max_element(dirs.begin(), dirs.end(), [](const std::string& A, const std::string& B) {
      return A.size() < B.size();
    });
    const std::string dir = *deepest;
    dirs.erase(deepest);
    if (!LeaveForRestart(dir) || !RemoveFolderAfterBoot(dir)) continue;
    FAfterBootKeys.insert(ComparablePath(dir));
    // Its parent may then hold nothing else.
    const std::string parent = UpperCase(ParentFolder(dir));
    if (!parent.empty() && std::find(dirs.begin(), dirs.end(), parent) == dirs.end()) dirs.push_back(parent);
  }
}

bool TUninstaller::LeaveForRestart(const std::string& Dir) {
  const std::string key = ComparablePath(Dir);
  if (!DirectoryExists(Dir) || FAfterBootKeys.count(key) || !IsRemovableFolder(Dir)) return false;
  // Made by the product, another product's files keep it, and that product
  // was busy: it goes if they are gone by then.
  if (FNotHandedOver.count(key)) return true;
  if (!StaysIn(Dir).empty()) return false;
  // Left for the restart by an earlier run (an uninstall of another product
  // in the same maker's folder) before what this run left in it: the
  // restart takes them in order, so it is asked again after them.
  if (FPendingKeys.count(key)) return true;
  return MayRemoveFolder(Dir);
}

std::string TUninstaller::ClosingMessage(const std::string& OwnFile, bool OwnGone) const {
  const bool kept = FNotRemoved.Count() > 0;
  std::string text;
  if (kept || FKeysLeft)
    text = FProductName + " could not be removed completely.";
  else if (OwnGone)
    text = FProductName + " has finished removing itself";
  else if (GoesAtRestart(OwnFile))
    text = "The uninstallation program for " + FProductName + " will be removed after you reboot your computer.";
  else
    text = FProductName + " has been removed.";
  std::vector<std::string> waiting, left;
  const std::string own = ComparablePath(OwnFile);
  for (int i = 0; i < FAfterBoot.Count(); ++i)
    if (ComparablePath(FAfterBoot[i]) != own) waiting.push_back(FAfterBoot[i]);
  for (int i = 0; i < FNotRemoved.Count(); ++i) left.push_back(FNotRemoved[i]);
  return text +
         Listed("These files could not be deleted now and will be removed after you reboot your computer:", waiting) +
         Listed("These files could not be removed:", left) +
         Listed("The folder " + FFolderLeft + " stays, as it still holds:", FFolderHolds) +
         Listed("These entries of the record of " + FProductName +
                    " hold no text and were passed over; what they named may remain:",
                FNotText) +
         StaysListed();
}

std::string TUninstaller::StaysListed() const {
  if (FEntryKept)
    return "\n\n" + FProductName + " stays in the list of installed programs, so that you can run its uninstall again.";
  // The entry went before the uninstaller's own file could not: nothing
  // runs the uninstall again.
  if (FNotRemoved.Count() > 0)
    return "\n\n" + FProductName + " is no longer in the list of installed programs: delete these files yourself.";
  return {};
}

bool TUninstaller::Admitted(TProductLock& Lock) {
  auto refused = [this](TUninstallOutcome Outcome, const std::string& Text) {
    if (!Text.empty() && OnMessage) OnMessage(Text);
    FOutcome = Outcome;
    return false;
  };
  // A setup of the product writes what this would remove: one run at a time.
  try {
    if (!Lock.Take(OnBusy)) return refused(uoBusy, "");
  } catch (const EProductLockUnavailable& E) {
    return refused(uoBusy, E.Message);
  }
  // Nothing recorded, nothing to remove: the uninstaller of a product already
  // removed (or never installed here) keeps its own file too.
  if (!Installed()) return refused(uoNotInstalled, NotInstalledMessage(FProductName));
  const std::string waits = SetupWaitMessage();
  if (!waits.empty()) return refused(uoSetupWaits, waits);
  // A mark whose reason is gone (the run after the restart could not start,
  // or was killed before it took the mark back) holds nothing back.
  DeleteIdent(hkLocalMachine, FUninstallKey, SetupWaitsValueName);
  return true;
}

bool TUninstaller::Run(const std::string& OwnFile) {
  // Without a product the record key would be the list of every product.
  if (Trim(FProductName).empty())
    throw Exception("Please remove this software from the Add/Remove Programs from the Control Panel");
  // Until the run says otherwise (an error ends it halfway), something the
  // record names stays.
  FOutcome = uoFilesLeft;
  TProductLock lock(FProductName, prUninstall);
  if (!Admitted(lock)) return false;
  // What earlier runs left for the restart goes then: a folder that holds
  // only that is left empty by it.
  ReadPendingDeletions();
  // Started by the product's entry, it lies in the product's folder.
  const bool inProductFolder = EntryStarts(OwnFile);
  // A step is ticked once it has left nothing of what it removes.
  auto step = [this](TUninstallStep Step, const std::function<void()>& Remove) {
    const int left = FNotRemoved.Count();
    Remove();
    if (FNotRemoved.Count() == left && OnStepDone) OnStepDone(Step);
  };
  step(usAliases, [this] { RemoveAliases(); });
  step(usActiveX, [this] {
    TProgressShown shown(*this);
    RemoveActiveX();
  });
  step(usFiles, [this] {
    TProgressShown shown(*this);
    RemoveFiles();
  });
  StopPoint("UninstallFilesRemoved");
  step(usINIFiles, [this] { RemoveINIFiles(); });
  step(usBDE, [this] { RemoveBDE(); });
  RemoveDirectories();
  // What a record that could not be read names may remain, as may a key or
  // a value that could not be removed: said so, and the exit code says so.
  if (!RemoveRegistryKeys()) FKeysLeft = true;
  if (FKeysLeft && OnMessage) OnMessage("Some or all of the registry keys could not be removed");
  if (!FKeysLeft && OnStepDone) OnStepDone(usRegistry);
  const bool ownGone = RemoveEntryAndSelf(OwnFile);
  ScheduleEmptiedFolders();
  if (FNotRemoved.Count() == 0 && inProductFolder) NoteFolderLeft(OwnFile);
  if (OnMessage) OnMessage(ClosingMessage(OwnFile, ownGone));
  FOutcome = Ending(OwnFile);
  return FOutcome != uoFilesLeft;
}

bool TUninstaller::RemoveEntryAndSelf(const std::string& OwnFile) {
  FEntryKept = FNotRemoved.Count() > 0;
  if (FEntryKept) {
    // Gone with the record, such a file would stay for good: the record, the
    // product's place in the list of installed programs and the uninstaller
    // stay, so that it can be run again.
    KeepEntry();
    return false;
  }
  // With its subkeys: parts a step left (aliases without the engine, the
  // engine's count, a partition after a gap) must not keep the product
  // listed once its uninstaller is gone.
  DeleteKey(hkLocalMachine, FUninstallKey);
  // A running program's file is normally locked: it goes at the restart,
  // and its folder with it when nothing else is left there.
  AddDir(OwnFile);
  return DeleteOwned(OwnFile);
}

TUninstallOutcome TUninstaller::Ending(const std::string& OwnFile) const {
  // The user's own files that keep the product's folder are not the
  // product's: the closing message names them, and the removal succeeded.
  if (FKeysLeft || FNotRemoved.Count() > 0 || !FNotText.empty()) return uoFilesLeft;
  // The uninstaller itself is in use while it runs: only other files make
  // the restart a condition of the removal.
  const std::string own = ComparablePath(OwnFile);
  for (int i = 0; i < FAfterBoot.Count(); ++i)
    if (ComparablePath(FAfterBoot[i]) != own) return uoRemovedAtRestart;
  return uoRemoved;
}
