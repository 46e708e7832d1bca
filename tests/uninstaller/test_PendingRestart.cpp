// What waits for the next restart, met by the setup program and the
// uninstaller: installs, uninstalls, cancels and kills played before one
// restart (wineboot -r carries out what waits, as Windows does at its start),
// with the record, the counts and the folders checked after every step; and
// the uninstaller's judgement of a setup that waits, against states written
// here. Each test runs in a prefix of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "classlib/Registry.h"
#include "classlib/SysUtils.h"
#include "classlib/WinText.h"
#include "common/ForeignWindow.h"
#include "common/TestSupport.h"
#include "foundation/routines/routines_ExpandPaths.h"
#include "foundation/routines/routines_INIFiles.h"
#include "foundation/routines/routines_ProductLock.h"
#include "foundation/routines/routines_Registry.h"
#include "foundation/routines/routines_Strings.h"
#include "uninstaller/OwnDesktop.h"
#include "uninstaller/RoundTripSupport.h"
#include "uninstaller/UninstallCore.h"

using namespace testsupport;

namespace {

const char* const SessionManagerKey = "\\System\\CurrentControlSet\\Control\\Session Manager";

std::vector<std::string> Sorted(std::vector<std::string> Paths) {
  std::sort(Paths.begin(), Paths.end());
  return Paths;
}

int YesToAll(const std::string& Text) { return Text.find("Is it o.k.") != std::string::npos ? IDYES : IDOK; }


class PendingRestart : public RoundTripFolders {
protected:
  void SetUp() override {
    RoundTripFolders::SetUp();
    UseOwnDesktop("C:\\users\\Qnt Desktop");
    DeleteIdent(hkLocalMachine, SessionManagerKey, "PendingFileRenameOperations");
    Place("");
  }
  // The folder below the program files folder both products go to
  // ("" for their own).
  void Place(const std::string& Maker) {
    FMaker = Maker.empty() ? "" : ExpandProgramFilesDir() + "\\" + Maker;
    Dest = (Maker.empty() ? ExpandProgramFilesDir() : FMaker) + "\\" + Product;
    OtherDest = (Maker.empty() ? ExpandProgramFilesDir() : FMaker) + "\\" + Other;
  }
  // Runs the setup program of Module as the loader starts it, with the
  // environment Env set meanwhile; its exit code.
  long Install(const std::string& Module, const std::vector<std::pair<const char*, std::string>>& Env = {}) {
    const std::string program = CopyProgram("qnt_" + Module + ".exe", FWork, Module + ".exe");
    std::vector<std::pair<const char*, std::string>> env = Env;
    if (!FMaker.empty())
      env.emplace_back("QNT_DEST_DIR", FMaker.substr(ExpandProgramFilesDir().size()) + "\\" +
                                           (Module == "roundtrip_product" ? Product : Other));
    for (const auto& [name, value] : env) SetEnvironmentVariableW(Widen(name).c_str(), Widen(value).c_str());
    const long code = RunAndWait("\"" + program + "\" *NOTSELFEXTRACT setup.exe " + FDist, FWork, 120000);
    for (const auto& [name, value] : env) SetEnvironmentVariableW(Widen(name).c_str(), nullptr);
    return code;
  }
  // Starts P's entry, presses Start and answers every box; the boxes' texts
  // and the exit code.
  std::pair<std::vector<std::string>, long> Uninstall(const std::string& P) {
    const TUninstallRun run = RunUninstall(EntryOf(P), P, YesToAll);
    return {run.Texts, run.ExitCode};
  }
  // Starts P's entry, which refuses at once (Start disabled): the box's text
  // and the exit code once the window is closed.
  std::pair<std::string, long> Refusal(const std::string& P) {
    TChildProcess p(EntryOf(P));
    EXPECT_TRUE(p.Started());
    if (!p.Started()) return {};
    const TForeignBox box = AnswerForeignDialog(p.Pid(), YesToAll, 30000);
    EXPECT_TRUE(ClickForeignButton(p.Pid(), "Remove " + P, "&Close", 30000));
    return {box.Text, p.Wait(30000)};
  }
  static std::string EntryOf(const std::string& P) {
    return GetRVStr(hkLocalMachine, std::string(UninstallRootKey) + P, "UninstallString", "");
  }
  static void Restart() { ASSERT_EQ(RunAndWait("wineboot.exe -r", "", 180000), 0); }
  bool Recorded(const std::string& P) const { return KeyExists(hkLocalMachine, std::string(UninstallRootKey) + P); }
  std::string WaitMark() const {
    return GetRVStr(hkLocalMachine, std::string(UninstallRootKey) + Product, SetupWaitsValueName, "");
  }
  std::vector<std::string> ProductPaths() const {
    return Sorted({Dest + "\\APP.TXT", Dest + "\\Docs\\README.TXT", Shared(), Dest + "\\QNTREG.DLL",
                   ExpandProgramMenuDir() + "\\Qnt Round Trip\\Qnt App.lnk",
                   ExpandDesktopDir() + "\\Qnt Round Trip.lnk"});
  }
  std::vector<std::string> ProductFolders() const {
    std::vector<std::string> dirs = {Dest, Dest + "\\Docs", ExtractFileDir(Shared()),
                                     ExpandProgramMenuDir() + "\\Qnt Round Trip"};
    if (!FMaker.empty()) dirs.push_back(FMaker);
    return Sorted(dirs);
  }
  static std::string Shared() { return ExpandCommonFilesDir() + "\\Qnt Shared\\QNTSHARE.DLL"; }

  const std::string Product = "Qnt Round Trip", Other = "Qnt Other Product";
  std::string FMaker, Dest, OtherDest;
};

// Uninstalled with its Start-menu shortcut held open (it goes at the
// restart, with its folder), then installed again before that restart: the
// folders the restart was to take are the product's again, the shortcut
// the new run saved stays, and the next uninstall leaves nothing.
TEST_F(PendingRestart, InstalledAgainBeforeTheRestartKeepsItsShortcutsAndFolders) {
  const std::string link = ExpandProgramMenuDir() + "\\Qnt Round Trip\\Qnt App.lnk";
  const std::string group = ExtractFileDir(link);
  const struct {
    const char* Step;
    std::function<void()> Do;
    bool Installed;                    // the record is there and lists every path and folder
    std::vector<std::string> Folders;  // the product's folders that are there
  } steps[] = {
      {"install", [&] { EXPECT_EQ(Install("roundtrip_product"), 0); }, true, ProductFolders()},
      {"uninstall with the shortcut held",
       [&] {
         HANDLE held =
             CreateFileW(Widen(link).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
         ASSERT_NE(held, INVALID_HANDLE_VALUE);
         EXPECT_EQ(Uninstall(Product).second, uoRemovedAtRestart);
         CloseHandle(held);
         EXPECT_TRUE(FileExists(link));
       },
       false, Sorted({Dest, group})},
      {"install again", [&] { EXPECT_EQ(Install("roundtrip_product"), 0); }, true, ProductFolders()},
      {"restart", [&] { Restart(); }, true, ProductFolders()},
      {"uninstall", [&] { EXPECT_EQ(Uninstall(Product).second, uoRemoved); }, false, {Dest}},
      {"restart", [&] { Restart(); }, false, {}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Step);
    step.Do();
    EXPECT_EQ(Recorded(Product), step.Installed);
    if (step.Installed) {
      EXPECT_EQ(RecordedPaths(Product), ProductPaths());
      EXPECT_EQ(RecordedPaths(Product, {"Folders"}), ProductFolders());
      EXPECT_EQ(GetRVInteger(hkLocalMachine, SharedDLLsKey, Shared(), 0), 1);
      for (const auto& path : ProductPaths()) EXPECT_TRUE(FileExists(path)) << path;
    }
    std::vector<std::string> there;
    for (const auto& dir : ProductFolders())
      if (DirectoryExists(dir)) there.push_back(dir);
    EXPECT_EQ(there, step.Folders);
  }
}

// Two products in one maker's folder, the one that made it uninstalled
// first, then the other, both before one restart: the restart leaves no
// empty maker's folder behind.
TEST_F(PendingRestart, TwoProductsOfOneMakerUninstalledBeforeOneRestartTakeItsFolder) {
  Place("Qnt Maker");
  const struct {
    const char* Step;
    std::function<void()> Do;
    std::vector<std::string> ProductMade, OtherMade;  // the records' Folders
    bool MakerThere;
  } steps[] = {
      {"install both",
       [&] {
         EXPECT_EQ(Install("roundtrip_product"), 0);
         EXPECT_EQ(Install("roundtrip_other"), 0);
       },
       ProductFolders(), {OtherDest}, true},
      {"uninstall the first", [&] { EXPECT_EQ(Uninstall(Product).second, uoRemoved); }, {},
       Sorted({FMaker, OtherDest, ExtractFileDir(Shared())}), true},
      {"uninstall the other", [&] { EXPECT_EQ(Uninstall(Other).second, uoRemoved); }, {}, {}, true},
      {"restart", [&] { Restart(); }, {}, {}, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Step);
    step.Do();
    EXPECT_EQ(RecordedPaths(Product, {"Folders"}), step.ProductMade);
    EXPECT_EQ(RecordedPaths(Other, {"Folders"}), step.OtherMade);
    EXPECT_EQ(DirectoryExists(FMaker), step.MakerThere);
  }
  EXPECT_FALSE(Recorded(Product));
  EXPECT_FALSE(Recorded(Other));
}

// A setup that put a replacement off until the restart (the server was in
// use), then was cancelled on a later step, or killed there: the record
// lists the server and says that a setup waits, so the uninstall removes
// nothing until the restart has put the server in place; then everything.
TEST_F(PendingRestart, ASetupEndedAfterItScheduledAReplacementHoldsTheUninstallUntilTheRestart) {
  const std::string server = Dest + "\\QNTREG.DLL";
  const struct {
    const char* Ending;
    const char* Variable;
    long ExitCode;
  } rows[] = {{"cancelled", "QNT_CANCEL_AT", 1602}, {"killed", "QNT_STOP_AT", 9}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Ending);
    ForceDirectories(Dest);
    WriteFileText(server, "in use");
    HANDLE held =
        CreateFileW(Widen(server).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Install("roundtrip_product", {{row.Variable, "MainFolder1"}}), row.ExitCode);
    CloseHandle(held);
    const std::vector<std::string> recorded = RecordedPaths(Product);
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), server), recorded.end());
    EXPECT_FALSE(WaitMark().empty());

    const auto [text, code] = Refusal(Product);
    EXPECT_EQ(code, uoSetupWaits);
    EXPECT_EQ(text, ReplacementsWaitMessage(Product, false));
    EXPECT_EQ(RecordedPaths(Product), recorded);
    for (const auto& path : recorded) EXPECT_TRUE(FileExists(path)) << path;

    Restart();
    EXPECT_NE(ReadFileText(server), "in use");
    EXPECT_EQ(Uninstall(Product).second, uoRemoved);
    EXPECT_FALSE(Recorded(Product));
    for (const auto& path : recorded) EXPECT_FALSE(FileExists(path)) << path;
    EXPECT_EQ(GetRVInteger(hkLocalMachine, SharedDLLsKey, Shared(), NoSharedCount), NoSharedCount);
    // The folder was there before the install: it stays, empty.
    Restart();
    EXPECT_EQ(GetFileCount(DirectoryWBS(Dest)), 0);
    RemoveTree(Dest);
  }
}

// A re-install with a file in use, killed while the file's new copy takes
// its numbered name (before, or after, and before its replacement is
// scheduled): the record lists the copy, so the uninstall removes it with
// the rest, and the restart the uninstaller's own file and the folders.
TEST_F(PendingRestart, AReinstallKilledAsItsCopyTakesItsNumberedNameLeavesNothingAfterTheUninstall) {
  const std::string app = Dest + "\\APP.TXT", copy = Dest + "\\APP.1";
  for (const char* stop : {"InstallCopyListed", "InstallCopyNumbered"}) {
    SCOPED_TRACE(stop);
    ASSERT_EQ(Install("roundtrip_product"), 0);
    HANDLE held = CreateFileW(Widen(app).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Install("roundtrip_product", {{"QNT_STOP_AT", stop}}), 9);
    CloseHandle(held);
    EXPECT_EQ(FileExists(copy), std::string(stop) == "InstallCopyNumbered");
    EXPECT_EQ(Uninstall(Product).second, uoRemoved);
    EXPECT_FALSE(Recorded(Product));
    EXPECT_FALSE(FileExists(copy));
    for (const auto& path : ProductPaths()) EXPECT_FALSE(FileExists(path)) << path;
    // The uninstaller's own file, and so its folder, go at the restart.
    Restart();
    for (const auto& dir : ProductFolders()) EXPECT_FALSE(DirectoryExists(dir)) << dir;
  }
}

// The folder the first product made and the other's files keep passes to
// the other's record only under the other's lock: while a run of it holds
// the lock, the folder stays, listed nowhere (left for the restart, which
// takes it only when empty), and the other's record is left as it was.
TEST_F(PendingRestart, AFolderIsNotHandedOverToABusyProduct) {
  const std::string shared = ExtractFileDir(Shared());
  ASSERT_EQ(Install("roundtrip_product"), 0);
  ASSERT_EQ(Install("roundtrip_other"), 0);
  ASSERT_EQ(RecordedPaths(Other, {"Folders"}), std::vector<std::string>{OtherDest});
  {
    TProductLock busy(Other, prSetup);
    ASSERT_TRUE(busy.Take(nullptr));
    EXPECT_EQ(Uninstall(Product).second, uoRemoved);
  }
  EXPECT_FALSE(Recorded(Product));
  EXPECT_TRUE(DirectoryExists(shared));
  EXPECT_EQ(RecordedPaths(Other, {"Folders"}), std::vector<std::string>{OtherDest});
  EXPECT_EQ(GetRVInteger(hkLocalMachine, SharedDLLsKey, Shared(), 0), 1);
}

// Two products in one maker's folder, the one that made it uninstalled
// while the other is busy (its setup or uninstall holds it, so the folder
// cannot be handed over): the folder is left for the restart, which takes
// it only if it is empty by then: with the other's files in it, it stays
// whole; with the other uninstalled before the restart, it goes.
TEST_F(PendingRestart, AMakersFolderLeftWhileTheOtherIsBusyGoesAtTheRestartIfEmpty) {
  Place("Qnt Maker");
  const struct {
    const char* Name;
    bool OtherUninstalled;
  } rows[] = {{"the other uninstalled before the restart", true}, {"the other still installed", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    ASSERT_EQ(Install("roundtrip_product"), 0);
    ASSERT_EQ(Install("roundtrip_other"), 0);
    const std::vector<std::string> others = RecordedPaths(Other);
    {
      TProductLock busy(Other, prSetup);
      ASSERT_TRUE(busy.Take(nullptr));
      EXPECT_EQ(Uninstall(Product).second, uoRemoved);
    }
    EXPECT_EQ(RecordedPaths(Other, {"Folders"}), std::vector<std::string>{OtherDest});
    if (row.OtherUninstalled) {
      EXPECT_EQ(Uninstall(Other).second, uoRemoved);
    }
    Restart();
    EXPECT_EQ(DirectoryExists(FMaker), !row.OtherUninstalled);
    EXPECT_EQ(DirectoryExists(ExtractFileDir(Shared())), !row.OtherUninstalled);
    for (const auto& path : others) EXPECT_EQ(FileExists(path), !row.OtherUninstalled) << path;
    EXPECT_FALSE(DirectoryExists(Dest));
  }
}

// The uninstaller's judgement of a record that says a setup waits, against
// the states that a restart, a clean-up of the temporary folder, a kill and
// another product leave: it waits only for the product's own work.
class SetupWaitJudged : public ::testing::Test {
protected:
  void SetUp() override {
    FDir = ScratchDir("setup wait");
    U = std::make_unique<TUninstaller>(Product);
    DeleteIdent(hkLocalMachine, SessionManagerKey, "PendingFileRenameOperations");
  }
  void TearDown() override {
    DeleteKey(hkLocalMachine, U->UninstallKey());
    DeleteKey(hkLocalMachine, SetupKey);
    DeleteIdent(hkLocalMachine, RunOnceKey, "QntWaitTest");
    DeleteIdent(hkLocalMachine, SessionManagerKey, "PendingFileRenameOperations");
    RemoveTree(FDir);
  }
  const std::string Product = "Qnt Wait Judged";
  const std::string SetupKey = "\\SOFTWARE\\Quillant\\Install\\InstallWaitTest";
  std::string FDir;
  std::unique_ptr<TUninstaller> U;
};

TEST_F(SetupWaitJudged, OnlyTheProductsOwnPendingWorkHoldsTheUninstall) {
  enum TProgram { pgThere, pgGone, pgNoKey };
  const struct {
    const char* State;
    TProgram Program;        // the setup key and its program
    bool Jobs;               // the key still holds a job
    const char* Line;        // whose continuation is registered: "own", "other" or ""
    bool Replacement;        // a replacement of a listed file waits
    std::string Message;     // what the uninstaller says; empty: it removes the product
  } rows[] = {
      {"its setup waits for the restart", pgThere, true, "own", false, SetupWaitsMessage(Product)},
      {"the key is gone, another product's setup waits", pgNoKey, false, "other", false, ""},
      {"the continuation's program was cleaned up", pgGone, true, "own", false, ""},
      {"its run after the restart was killed", pgThere, true, "", false, ""},
      {"a cancelled run's replacement waits", pgNoKey, false, "", true, ReplacementsWaitMessage(Product, false)},
      {"a replacement waits, its setup cannot run", pgGone, true, "own", true, ReplacementsWaitMessage(Product, true)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.State);
    const std::string program = FDir + "\\setup prog.exe", file = FDir + "\\lib.dll", own = FDir + "\\uninstall.exe";
    WriteFileText(file, "old");
    WriteFileText(own, "x");
    const std::string record = U->UninstallKey();
    WriteRVStr(hkLocalMachine, record, "DisplayName", Product);
    WriteRVStr(hkLocalMachine, record + "\\Files", "File1", file);
    WriteRVStr(hkLocalMachine, record + "\\Files", "Entries", "1");
    WriteRVStr(hkLocalMachine, record, SetupWaitsValueName, SetupKey);
    if (row.Program != pgNoKey) WriteRVStr(hkLocalMachine, SetupKey, "Path", program);
    if (row.Program == pgThere) WriteFileText(program, "x");
    if (row.Jobs) WriteRVStr(hkLocalMachine, SetupKey + "\\Unfinished", "LibFile", "0");
    const std::string owner = std::string(row.Line) == "own" ? program : "C:\\other setup\\setup.exe";
    if (*row.Line) WriteRVStr(hkLocalMachine, RunOnceKey, "QntWaitTest", "\"" + owner + "\" *ABOOT *NOSELFEXTRACT x y");
    if (row.Replacement) {
      WriteFileText(FDir + "\\lib.1", "new");
      ASSERT_TRUE(MoveFileExW(Widen(FDir + "\\lib.1").c_str(), Widen(file).c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT));
    }
    std::vector<std::string> said;
    U = std::make_unique<TUninstaller>(Product);
    U->OnMessage = [&](const std::string& Text) { said.push_back(Text); };
    const bool removed = U->Run(own);
    EXPECT_EQ(removed, row.Message.empty());
    if (row.Message.empty()) {
      EXPECT_EQ(U->Outcome(), uoRemoved);
      EXPECT_FALSE(KeyExists(hkLocalMachine, record));
    } else {
      EXPECT_EQ(U->Outcome(), uoSetupWaits);
      EXPECT_EQ(said, std::vector<std::string>{row.Message});
      EXPECT_EQ(GetRVStr(hkLocalMachine, record, SetupWaitsValueName, ""), SetupKey);
      EXPECT_TRUE(FileExists(file));
    }
    TearDown();
    FDir = ScratchDir("setup wait");
  }
}

}  // namespace
