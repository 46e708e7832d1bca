// An update whose file is in use, walked as an author's test walks it with
// the wizard driver: "No" on the reboot page (under Wine a "Yes" restarts at
// once, while the program that holds the file still runs), then the restart
// (wineboot -r) and the pages of the run after it. A file still held at the
// restart is not replaced: that run says so, ends failed, and its record
// lists the new copy left beside the old file, so that the uninstall removes it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "classlib/SysUtils.h"
#include "classlib/WinText.h"
#include "common/ForeignWindow.h"
#include "common/TestSupport.h"
#include "engine/cmp_TInstall.h"
#include "engine/cmp_TInstallContainer.h"
#include "foundation/routines/routines_ExpandPaths.h"
#include "foundation/routines/routines_Registry.h"
#include "foundation/routines/routines_UninstallRecord.h"

using namespace testsupport;

namespace {

const char* const Product = "Qnt Restart Walk";

// Runs the wizard driver with Arguments; its exit code, and its lines in Said.
long Drive(const std::string& Arguments, const std::string& Log, std::string& Said) {
  TChildProcess driver("\"" + BinDir() + "\\qnt_wizard_driver.exe\" " + Arguments, "", "", Log);
  const long code = driver.Started() ? driver.Wait(400000) : -1;
  Said = ReadFileText(Log);
  return code;
}

// Whether each line of Lines is in Said, in this order.
void ExpectInOrder(const std::string& Said, const std::vector<std::string>& Lines) {
  size_t at = 0;
  for (const std::string& line : Lines) {
    at = Said.find(line, at);
    if (at == std::string::npos) {
      ADD_FAILURE() << "\"" << line << "\" is not in its place in:\n" << Said;
      return;
    }
  }
}

// The distribution's archive in Dist: the files the module names, from the
// build machine's folder, which is gone again once the archive is written.
void MakeArchive(const std::string& Dist) {
  const std::string src = "C:\\qnt walk build";
  ForceDirectories(src);
  WriteFileText(src + "\\DATA.DLL", "new data");
  WriteFileText(src + "\\uninstall.exe", "uninstaller");
  QlntCompress->SetCompressedFile(Dist + "\\files.1");
  QlntCompress->SetOffset(0);
  QlntCompress->FilesToProcess()->Clear();
  for (const char* n : {"DATA.DLL", "uninstall.exe"}) QlntCompress->FilesToProcess()->Add(src + "\\" + n);
  QlntCompress->Add(lzcOverwrite);
  RemoveTree(src);
}

}  // namespace

TEST(RestartWalk, TheDriverWalksAnUpdateThroughTheRestart) {
  ScratchFolder dist("walk dist"), work("walk work");
  MakeArchive(dist.Path());
  const std::string program = CopyProgram("qnt_restart_setup.exe", work.Path(), "RestartSetup.exe");
  const std::string dest = ExpandProgramFilesDir() + "\\" + Product, record = UninstallKeyFor(Product);
  const std::string copy = dest + "\\DATA.1";  // the new DATA.DLL, waiting under its numbered name
  // The pages, to look at, beside the build's programs.
  const std::string pictures = BinDir() + "\\..\\restart-pictures";
  const struct {
    const char* Case;
    bool HeldAtTheRestart;
    long Code;                      // of the run after the restart, which the driver carries
    std::vector<std::string> Said;  // by the walk after the restart, in this order
    const char* Data;               // DATA.DLL afterwards
    bool CopyStays;                 // beside it, listed in the record, whose mark stays
  } rows[] = {
      {"released before the restart", false, soInstalled,
       {": Qnt Restart Walk is installed", "RestartSetup.exe ended: exit code 0"}, "new data", false},
      {"still held at the restart", true, soFailed,
       {": Setup incomplete", "could not finish: these files were still in use when the computer restarted",
        dest + "\\DATA.DLL", copy, "RestartSetup.exe ended: exit code 1603"},
       "old data", true},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Case);
    const std::string shots = pictures + "\\" + std::to_string(++n);
    RemoveTree(shots);
    ForceDirectories(shots);
    ForceDirectories(dest);
    WriteFileText(dest + "\\DATA.DLL", "old data");
    // Held open without delete sharing, as a running program holds its DLL.
    HANDLE held = CreateFileW(Widen(dest + "\\DATA.DLL").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string said;
    EXPECT_EQ(Drive("--press No setup " + UnixPathOf(shots) + " \"" + program + "\" *NOTSELFEXTRACT setup.exe " +
                        dist.Path(),
                    shots + "\\setup.log", said),
              soRestartNeeded);
    ExpectInOrder(said, {"pressed \"No, I would not like to reboot windows\" on \"Reboot windows\"",
                         ": Reboot windows", "RestartSetup.exe ended: exit code 3010"});
    if (!row.HeldAtTheRestart) CloseHandle(held);
    EXPECT_EQ(Drive("restart " + UnixPathOf(shots), shots + "\\restart.log", said), row.Code);
    ExpectInOrder(said, row.Said);
    if (row.HeldAtTheRestart) CloseHandle(held);
    EXPECT_EQ(ReadFileText(dest + "\\DATA.DLL"), row.Data);
    EXPECT_EQ(FileExists(copy), row.CopyStays);
    EXPECT_EQ(RecordListsNow(record, copy), row.CopyStays);
    EXPECT_EQ(GetRVStr(hkLocalMachine, record, SetupWaitsValueName, "") != "", row.CopyStays);
    EXPECT_EQ(GetRVStr(hkLocalMachine, RunOnceKey, ContinuationValueName, "none"), "none");
    RemoveTree(dest);
    DeleteKey(hkLocalMachine, record);
    DeleteKey(hkLocalMachine, "\\SOFTWARE\\Quillant");
  }
}
