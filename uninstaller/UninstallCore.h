// The uninstaller's work without its window: the registry helpers of its own,
// the removal steps over a product's uninstall record, and the run that takes
// them in their fixed order. The window (UninstallForm) shows what this does
// through the hooks of TUninstaller.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "classlib/Classes.h"
#include "foundation/routines/routines_Registry.h"
#include "foundation/routines/routines_UninstallRecord.h"

class TProductLock;

// Where the record of each installed product lives, under the local machine.
inline constexpr const char* UninstallRootKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// Shared-file counts, under the local machine: one integer per file path.
inline constexpr const char* SharedDLLsKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
// The database engine's settings, under the local machine.
inline constexpr const char* EngineKey = "\\Software\\Borland\\Database Engine";
inline constexpr const char* EngineBLW32Key = "\\Software\\Borland\\BLW32";
inline constexpr const char* BorlandKey = "\\Software\\Borland";

// What GetRVInteger is asked to return when a file has no shared count.
inline constexpr int32_t NoSharedCount = -2147483647;

// The 32-bit integer value Ident of Key, or Default when the key or the value
// is missing or the value is of another type.
int32_t GetRVInteger(TRootKeys Root, const std::string& Key, const std::string& Ident, int32_t Default);
// Deletes the value Ident of Key; any failure is ignored.
void DeleteIdent(TRootKeys Root, const std::string& Key, const std::string& Ident);
// Clears List and fills it with the names of Key's subkeys (none when the key
// is missing).
void GetKeys(TRootKeys Root, const std::string& Key, TStrings* List);

// The number of entries of the folder part of Dir (the text up to its last
// backslash), "." and ".." and blank names not counted.
int GetFileCount(const std::string& Dir);
// Calls the library's DllUnregisterServer when it has one; a blank path, a
// missing file or a library that does not load does nothing.
void UnregisterActiveX_DLLStyle(const std::string& FilePath);
// Starts the program server, quoted, with "/UNREGSERVER", hidden and without
// waiting; a blank path or a missing file does nothing.
void UnregisterActiveX_EXEStyle(const std::string& FilePath);
// Clears the read-only attribute of the file (a file copied from a CD keeps
// it, and the system then refuses to delete it, now and at the restart).
// False when the file is read-only and stays so.
bool ClearReadOnly(const std::string& FilePath);
// What the removal clears a recorded file's read-only attribute with:
// ClearReadOnly. Tests put in one that fails, as on a read-only medium.
extern bool (*ClearRecordedReadOnly)(const std::string& FilePath);
// Removes the private unfinished copies that setup runs stopped while writing
// them left in Dir (InstallPartsOf: names of exactly the form a run writes,
// whose run has ended), whichever file they were copies of. True when one
// went. Left, when given, gets the full paths of the copies that stay: those
// of a setup still running and those that could not be deleted.
bool RemoveInstallLeftovers(const std::string& Dir, std::vector<std::string>* Left = nullptr);
// The folder part of Path (the text up to its last backslash); empty when
// it has none.
std::string ParentFolder(const std::string& Path);
// The text in the OEM code page, as the database engine takes names.
std::string StrToOem(const std::string& S);

// Whether Path is a full path in the one form that names its file or folder
// plainly: a drive letter and a colon, or a server and a share, then names
// separated by single backslashes, none of them "." or "..", none ending in
// a dot or a blank, none holding a character that a name cannot hold; no
// prefix such as "\\?\", no trailing backslash, and not a root. Another
// spelling of a folder could pass every comparison with the folders that
// are kept and still name one of them.
bool IsCanonicalPath(const std::string& Path);

// The product name the uninstaller was started for: the arguments after the
// program's path, joined by single blanks. The system starts an
// UninstallString as it stands, so the line may begin with the program's own
// path unquoted and with blanks in it (OwnPath, the program file's full path,
// recognises that); any other line is split by the class library's rules.
std::string ProductNameFromCommandLine(const std::string& CmdLine, const std::string& OwnPath);

// Folders the system or a user keeps whether empty or not (the desktop, the
// Start menu and its folders, the Windows and system folders, program files
// and common files, every known folder, the temporary folder, drive roots),
// those of every user of the machine and the machine's common ones: an
// uninstall never removes them. ShellFolderKeys gathers them (in the form
// ComparablePath gives) for the second form, which asks many at once.
bool IsShellFolder(const std::string& Dir);
std::set<std::string> ShellFolderKeys();
bool IsShellFolder(const std::string& Dir, const std::set<std::string>& Keys);

// What the uninstaller says when the product's record is missing.
std::string NotInstalledMessage(const std::string& ProductName);
// What it says while a setup of the product waits for the restart to finish.
std::string SetupWaitsMessage(const std::string& ProductName);
// What it says while files that a setup of the product replaces wait for the
// restart, which no run of that setup follows (it was cancelled, failed or
// killed, or, SetupCannotFinish, its program is gone).
std::string ReplacementsWaitMessage(const std::string& ProductName, bool SetupCannotFinish);

enum TUninstallStep { usAliases, usActiveX, usFiles, usINIFiles, usBDE, usRegistry };

// How a run of the uninstaller ended: the program's exit code. The codes
// other than 0 and 1 are those other uninstallers give the same outcomes.
enum TUninstallOutcome : int {
  // Nothing of the product stays but the uninstaller, which goes at the
  // restart (with its folder when that is left empty). What is not the
  // product's (the user's own files, which keep its folder) stays, and the
  // closing message names it.
  uoRemoved = 0,
  // Something of the product stays in place: a file that could neither go
  // nor be scheduled for the restart (the uninstaller's own among them), a
  // registry key or value that the record names, or what a record of one
  // that could not be read or an entry of the record that was no text
  // named; or an error ended the removal halfway.
  uoFilesLeft = 1,
  // A setup of the product must finish after the restart first; nothing
  // was removed (ERROR_FAIL_NOACTION_REBOOT).
  uoSetupWaits = 350,
  // The window was closed without Start (ERROR_INSTALL_USEREXIT).
  uoCancelled = 1602,
  // The product is not installed, or no product was named (ERROR_UNKNOWN_PRODUCT).
  uoNotInstalled = 1605,
  // Another setup or uninstall of the product held it and the user cancelled,
  // or no lock could be had; nothing was removed (ERROR_INSTALL_ALREADY_RUNNING).
  uoBusy = 1618,
  // Removed, but files of the product other than the uninstaller go only at
  // the restart (ERROR_SUCCESS_REBOOT_REQUIRED).
  uoRemovedAtRestart = 3010,
};

class TUninstaller {
public:
  explicit TUninstaller(const std::string& AProductName);
  TUninstaller(const TUninstaller&) = delete;
  TUninstaller& operator=(const TUninstaller&) = delete;

  const std::string& ProductName() const { return FProductName; }
  // The record key under the local machine.
  const std::string& UninstallKey() const { return FUninstallKey; }
  // Folders of deleted files, upper case, each once, in the order first met;
  // RemoveDirectories adds the folders the setup made.
  TStringList& DirList() { return FDirList; }

  // The database engine's interface library, loaded when aliases are removed.
  std::string EngineLibrary = "IDAPI32.DLL";

  // Hooks of the window. OnConfirm asks whether a shared file that no
  // application uses any more may go (none: it stays); OnMessage shows a
  // message and waits; OnBusy shows what runs while another run of the
  // product holds its lock, true for Retry (none: Cancel).
  std::function<bool(const std::string& FilePath)> OnConfirm;
  std::function<bool(const std::string& Text)> OnBusy;
  std::function<void(bool Visible)> OnShowProgress;
  std::function<void(int Percent)> OnProgress;
  std::function<void(TUninstallStep Step)> OnStepDone;
  std::function<void(const std::string& Text)> OnMessage;

  // The removal steps, in the order Run takes them; each ends quietly when its
  // part of the record is missing.
  void RemoveAliases();
  void RemoveActiveX();
  void RemoveFiles();
  void RemoveINIFiles();
  void RemoveBDE();
  void RemoveDirectories();
  // False when some registry-key record could not be read.
  bool RemoveRegistryKeys();

  // Whether the product's record is there: without it the product is not
  // (or no longer) installed.
  bool Installed() const;
  // Whether a setup of the product waits for the restart to finish: the
  // record names its setup key (SetupWaitsValueName), and the product's own
  // work for the restart is still there: the continuation of that key's
  // program, which can start (its program is there), or a rename that puts
  // a file the record lists in place. What the restart puts in place would
  // come back without an entry, so nothing is removed meanwhile. The
  // message says what to do; empty when nothing waits (a record without the
  // name, or one whose reason is gone: Run then takes the name away). Other
  // products' continuations do not count.
  std::string SetupWaitMessage() const;
  bool SetupWaits() const { return !SetupWaitMessage().empty(); }
  // Whether the record holds the part that Step removes. Files (the
  // uninstaller's own among them) and registry entries (the record itself)
  // are always there.
  bool HasStep(TUninstallStep Step) const;
  // Under the product's lock (while a setup or another uninstall of the
  // product holds it, OnBusy asks; Cancel removes nothing; when no lock can
  // be had, the message says why and nothing is removed): every step, then
  // the record itself and the uninstaller's own file (OwnFile), deleted now
  // or, when it is in use, at the next restart; the closing message names
  // what waits for the restart and what stays. A step that leaves something
  // it recorded is not ticked. While a file could neither be deleted nor
  // scheduled, the record (listing such files) and the uninstaller stay, and
  // the message says so; when that befalls the uninstaller's own file, the
  // record is gone already, and the message says that too. For a product
  // that is not installed, or whose setup waits for the restart, it says so
  // and removes nothing, its own file included. An error that a step does
  // not handle ends the run there and passes on (the outcome is then
  // uoFilesLeft). True when the product was removed (Outcome uoRemoved or
  // uoRemovedAtRestart).
  bool Run(const std::string& OwnFile);
  // How the last Run ended.
  TUninstallOutcome Outcome() const { return FOutcome; }

  // Puts the folder of FilePath on the folder list.
  void AddDir(const std::string& FilePath);
  // Whether the folder Dir may go when it is empty: a folder the record
  // lists as made by the setup (for a record of an earlier setup, which
  // lists none, the folder of a file it listed), never a junction or link,
  // nor a shell folder of any user.
  bool MayRemoveFolder(const std::string& Dir);
  // Whether Dir may go at all: a folder in its plain form, no folder of its
  // path a junction or link, and no shell folder of any user.
  bool IsRemovableFolder(const std::string& Dir);
  // Files left for the next restart, in the order they were scheduled.
  const TStringList& AfterBoot() const { return FAfterBoot; }
  // Files that could neither be deleted nor scheduled for the restart.
  const TStringList& NotRemoved() const { return FNotRemoved; }

private:
  // The shared-file rule: true when the file is to be removed. Path may come
  // back as the short form under which its count was found. Before the
  // product's count is lowered, the record stops saying that the product
  // raised it (ListingGoes takes the file's entry off a record of an
  // earlier setup, where the entry says so).
  bool SharedFileGoes(std::string& Path, const std::function<void()>& ListingGoes);
  void Disown(const std::string& Path, const std::function<void()>& ListingGoes);
  // The text of the value Name of the record's list List (Reg open on it);
  // false for data of another type, which the closing message names.
  bool ReadEntry(TRegistry& Reg, const std::string& List, const std::string& Name, std::string& Text);
  void SetProgress(int Index, int Count);
  // The step of a list of the record (a Files partition, or ActiveX with
  // Servers): each entry's file goes, the entry with it; a file that stays
  // keeps its entry, and the list goes once it lists nothing. False when
  // the list is not there.
  bool RemoveList(const std::string& List, bool Servers);
  // One entry (Name, its text Text) of the list open in Reg.
  void RemoveEntry(TRegistry& Reg, const std::string& Name, const std::string& Text, bool Server);
  // False when the folder stays (one it may not remove, not empty, or gone).
  bool RemoveFolder(const std::string& Dir);
  // IsShellFolder, the shell folders gathered once for the run.
  bool IsKeptFolder(const std::string& Dir);
  // Deletes the file; a file in use is scheduled for the next restart.
  // False when it is still there.
  bool DeleteOrSchedule(const std::string& Path);
  // The same for a file the product owns (one the record lists, or the
  // uninstaller itself): its read-only attribute does not keep it.
  bool DeleteOwned(const std::string& Path);
  // The private leftovers in the folders of the recorded Paths go; a folder
  // that lost one is put on the folder list.
  void RemoveLeftoversBeside(const std::vector<std::string>& Paths);
  // A file that could neither be deleted nor scheduled keeps the product's
  // entry. The lists still name those they held; the others (an INI file,
  // the database engine's settings) are listed under Files for the next run.
  void KeepEntry();
  // Whether Path goes at the next restart: this run scheduled it, or an
  // earlier run (an uninstall of another product in the same folder) did.
  bool GoesAtRestart(const std::string& Path) const;
  // Reads the deletions already waiting for the restart (FPendingKeys).
  void ReadPendingDeletions();
  // Whether a rename waiting for the restart puts a file the record lists
  // in place (its new copy is there).
  bool OwnReplacementsPending() const;
  // The listed folders that hold nothing but what waits for the restart are
  // scheduled after it, the deepest first, and so are their parents that
  // are then left with nothing else, where they may go (MayRemoveFolder).
  void ScheduleEmptiedFolders();
  // Whether ScheduleEmptiedFolders leaves Dir for the restart.
  bool LeaveForRestart(const std::string& Dir);
  std::string ClosingMessage(const std::string& OwnFile, bool OwnGone) const;
  // Takes the lock and says why not when it cannot be had, or when the
  // product is not installed or its setup waits; false then, with FOutcome
  // set.
  bool Admitted(TProductLock& Lock);
  // What of Dir is still there now and stays after the restart.
  std::vector<std::string> StaysIn(const std::string& Dir) const;
  // Whether the record's entry starts OwnFile: the product's own uninstaller.
  bool EntryStarts(const std::string& OwnFile) const;
  // The product's folder (the uninstaller's own) when it stays in place
  // still holding something.
  void NoteFolderLeft(const std::string& OwnFile);
  // The record and the uninstaller's own file, unless the record stays
  // (KeepEntry); true when the own file is deleted.
  bool RemoveEntryAndSelf(const std::string& OwnFile);
  TUninstallOutcome Ending(const std::string& OwnFile) const;
  // The closing message's last words: whether the product stays listed.
  std::string StaysListed() const;

  // What the record says the product made (its lists Folders, Counted and
  // Help), read once, before anything goes. Complete: the record's form
  // says that the lists hold all of it; otherwise an earlier setup began
  // the record, and what the lists lack is judged as before.
  struct TMade {
    bool Loaded = false;
    bool Complete = false;
    std::vector<std::string> Folders;
    std::set<std::string> FolderKeys;  // ComparablePath of each folder
    // ComparablePath of each file, with the names of its values in Counted
    // (a file goes off the list as its count is lowered).
    std::map<std::string, std::vector<std::string>> Counted;
    std::vector<std::string> Help;
  };
  const TMade& Made();
  // Whether the product raised the shared count of the recorded file Path.
  bool RaisedCount(const std::string& Path);
  // The help registrations of the files that went (or go at the restart)
  // go with them, where they still name those files' folders.
  void RemoveHelp();
  // The folders the product made that other products' files keep are
  // listed in those products' records; those that a busy product could not
  // take are noted (FNotHandedOver).
  void HandOverFolders();
  std::set<std::string> FNotHandedOver;  // ComparablePath of each
  TMade FMade;
  // The recorded files the steps removed or left for the restart.
  std::vector<std::string> FGone;
  std::set<std::string> FShellFolders;
  bool FShellFoldersRead = false;

  std::string FProductName;
  std::string FUninstallKey;
  TStringList FDirList;
  TStringList FAfterBoot;
  TStringList FNotRemoved;
  // Comparable spellings of every file and folder scheduled for the restart.
  std::set<std::string> FAfterBootKeys;
  // The same of what earlier runs left for deletion at the restart.
  std::set<std::string> FPendingKeys;
  std::string FFolderLeft;
  std::vector<std::string> FFolderHolds;
  // Entries of the record that were no text ("Files\File2").
  std::vector<std::string> FNotText;
  // A registry key or value that the record names stays, or may stay (its
  // record could not be read).
  bool FKeysLeft = false;
  // The entry stays (a file could neither be deleted nor scheduled).
  bool FEntryKept = false;
  TUninstallOutcome FOutcome = uoFilesLeft;
};
