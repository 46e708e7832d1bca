// The setup program's exit code where a script reads it: a *BUILD or
// *TODISK that fails shows why and, once that is answered, ends with 1.
// (A build that succeeds ends with 0: the round-trip tests and the main job
// check that.) An install ends with its outcome, as the Windows Installer
// gives it: 0 installed, 1602 cancelled, 1603 failed, 1618 another run of the
// product held it, 3010 a restart finishes it, 1 the run could not start;
// and so does the run after the restart, which says so when a file was still
// in use at the restart and was not replaced.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>

#include "classlib/Registry.h"
#include "classlib/SysUtils.h"
#include "classlib/WinText.h"
#include "common/ForeignWindow.h"
#include "common/TestSupport.h"
#include "engine/cmp_TInstall.h"
#include "engine/cmp_TInstallContainer.h"
#include "foundation/routines/routines_ExpandPaths.h"
#include "foundation/routines/routines_ProductLock.h"
#include "foundation/routines/routines_Registry.h"
#include "foundation/routines/routines_UninstallRecord.h"

using namespace testsupport;

TEST(SetupStart, FailedBuildOrDiskCopyEndsWithExitCodeOne) {
  ScratchFolder work("exitcode");
  const std::string program = CopyProgram("Quillant20.exe", work.Path(), "Quillant20.exe");
  WriteFileText(work("setup.exe"), std::string(200, 'x'));  // too short for its offsets
  WriteFileText(work("afile"), "");
  struct Case {
    const char* Arguments;
    const char* BuildInf;  // nullptr: none beside the program
    const char* Text;
  } cases[] = {
      {" *BUILD", nullptr, "Need to have a BUILD.INF file in this directory"},
      // The build folder would lie inside a file.
      {" *build", "afile\\dist", "Cannot create the build directory"},
      {" *TODISK setup.exe ", nullptr, "Could not read the extraction info from the archive file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments);
    RemoveFile(work("BUILD.INF"));
    if (c.BuildInf) WriteFileText(work("BUILD.INF"), work(c.BuildInf) + "\r\n");
    std::string arguments = c.Arguments;
    if (arguments.back() == ' ') arguments += work.Path();  // the loader's folder
    TChildProcess p("\"" + program + "\"" + arguments, work.Path());
    ASSERT_TRUE(p.Started());
    const TForeignBox box = AnswerForeignBox(p.Pid(), "Quillant32 2.5 Beta", 60000);
    ASSERT_TRUE(box.Found) << "no message box";
    EXPECT_NE(box.Text.find(c.Text), std::string::npos) << box.Text;
    EXPECT_EQ(p.Wait(30000), 1);
  }
}

namespace {

const char* const Product = "Quillant Test Product";

// The page-free setup program of the controller's tests (its module installs
// DATA.DLL, README.TXT and the uninstaller), started as the loader starts it,
// with its archive in a distribution folder.
class SetupOutcome : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string src = "C:\\qnt build";
    ForceDirectories(src);
    for (const char* n : {"DATA.DLL", "README.TXT", "uninstall.exe"}) WriteFileText(src + "\\" + n, n);
    QlntCompress->SetCompressedFile(FDist("files.1"));
    QlntCompress->SetOffset(0);
    QlntCompress->FilesToProcess()->Clear();
    for (const char* n : {"DATA.DLL", "README.TXT", "uninstall.exe"})
      QlntCompress->FilesToProcess()->Add(src + "\\" + n);
    QlntCompress->Add(lzcOverwrite);
    RemoveTree(src);
    FProgram = CopyProgram("qnt_setup_module.exe", FWork.Path(), "Quillant20.exe");
  }
  void TearDown() override { Reset(); }
  // What a row left: the product's folder, its record, the setup keys, the
  // continuation and the renames waiting for the restart.
  void Reset() {
    RemoveTree(Dest());
    DeleteKey(hkLocalMachine, UninstallKeyFor(Product));
    DeleteKey(hkLocalMachine, "\\SOFTWARE\\Quillant");
    DeleteValue(RunOnceKey, ContinuationValueName);
    DeleteValue("\\System\\CurrentControlSet\\Control\\Session Manager", "PendingFileRenameOperations");
  }
  static void DeleteValue(const std::string& Key, const std::string& Name) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (reg.OpenKey(Key, false) && reg.ValueExists(Name)) reg.DeleteValue(Name);
  }
  static std::string Dest() { return ExpandProgramFilesDir() + "\\" + Product; }
  std::string LoaderArguments() const { return " *NOTSELFEXTRACT setup.exe " + FDist.Path(); }
  // Runs CommandLine, answers its one box (when Answer is given) and checks
  // its text; the exit code.
  long Run(const std::string& CommandLine, const std::function<int(const std::string&)>& Answer,
           const char* BoxText) {
    TChildProcess p(CommandLine, FWork.Path());
    EXPECT_TRUE(p.Started());
    if (Answer) {
      const TForeignBox box = AnswerForeignDialog(p.Pid(), Answer, 60000);
      EXPECT_TRUE(box.Found) << "no message box";
      EXPECT_NE(box.Text.find(BoxText), std::string::npos) << box.Text;
    }
    return p.Wait(120000);
  }
  // An install whose DATA.DLL is in use: it waits for the restart (3010),
  // whose continuation is taken out of RunOnce and returned, so that the
  // test starts it itself and sees its exit code.
  std::string InstallWaitingForTheRestart(HANDLE& Held) {
    ForceDirectories(Dest());
    WriteFileText(Dest() + "\\DATA.DLL", "old data");
    Held = CreateFileW(Widen(Dest() + "\\DATA.DLL").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       0, nullptr);
    EXPECT_EQ(Run("\"" + FProgram + "\"" + LoaderArguments(), nullptr, ""), soRestartNeeded);
    const std::string line = GetRVStr(hkLocalMachine, RunOnceKey, ContinuationValueName, "");
    DeleteValue(RunOnceKey, ContinuationValueName);
    return line;
  }

  ScratchFolder FDist{"exitcode dist"}, FWork{"exitcode work"};
  std::string FProgram;
};

int Answer(int Id, const std::string&) { return Id; }

}  // namespace

TEST_F(SetupOutcome, AnInstallEndsWithItsOutcome) {
  using namespace std::placeholders;
  std::unique_ptr<TProductLock> other;
  const struct {
    const char* Case;
    std::function<void()> Before;
    std::string Arguments;
    std::function<int(const std::string&)> Box;  // empty: none shows
    const char* BoxText;
    long Code;
  } rows[] = {
      {"installed", [] {}, LoaderArguments(), nullptr, "", soInstalled},
      {"cancelled by the user", [] { SetEnvironmentVariableW(L"QNT_CANCEL_AT", L"ReadmeFile"); }, LoaderArguments(),
       nullptr, "", soCancelled},
      // The product's folder cannot be made: a file has its name.
      {"failed after its message", [] { WriteFileText(Dest(), "in the way"); }, LoaderArguments(),
       std::bind(Answer, IDOK, _1), "", soFailed},
      {"another run of the product holds it, and Cancel",
       [&] {
         other = std::make_unique<TProductLock>(Product, prSetup);
         EXPECT_TRUE(other->Take([](const std::string&) { return false; }));
       },
       LoaderArguments(), std::bind(Answer, IDCANCEL, _1), "is running", soBusy},
      {"a restart finishes it",
       [] {
         ForceDirectories(Dest());
         WriteFileText(Dest() + "\\DATA.DLL", "old data");
       },
       LoaderArguments(), nullptr, "", soRestartNeeded},
      // Started without the loader's arguments, it cannot read its source.
      {"it could not start", [] {}, "", std::bind(Answer, IDOK, _1), "Cannot read the name of the loading program",
       soCouldNotStart},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Case);
    row.Before();
    // The DATA.DLL of the restart row is held while the setup runs.
    HANDLE held = CreateFileW(Widen(Dest() + "\\DATA.DLL").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(Run("\"" + FProgram + "\"" + row.Arguments, row.Box, row.BoxText), row.Code);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    other.reset();
    SetEnvironmentVariableW(L"QNT_CANCEL_AT", nullptr);
    RemoveFile(Dest());
    Reset();
  }
}

TEST_F(SetupOutcome, TheRunAfterTheRestartEndsWithItsOutcome) {
  using namespace std::placeholders;
  const std::string record = UninstallKeyFor(Product);
  const std::string copy = Dest() + "\\DATA.1";  // the new DATA.DLL, waiting under its numbered name
  const struct {
    const char* Case;
    bool HeldAtTheRestart, OtherRun, BadJob;
    std::function<int(const std::string&)> Box;  // empty: none shows
    const char* BoxText;
    long Code;
    const char* Data;  // DATA.DLL afterwards
    bool CopyThere;    // the copy still stands under its numbered name
    bool CopyListed;   // the record lists the copy
    bool Marked;       // the record says that a setup waits for the restart
  } rows[] = {
      {"every replacement took place", false, false, false, nullptr, "", soInstalled, "DATA.DLL", false, false, false},
      // The new copy stays beside the old file; the run says which, and the
      // uninstall removes it.
      {"a file was still in use at the restart", true, false, false, std::bind(Answer, IDOK, _1),
       "were still in use when the computer restarted", soFailed, "old data", true, true, true},
      {"another run of the product holds it, and Cancel", false, true, false, std::bind(Answer, IDCANCEL, _1),
       // The copy's entry goes with the run that finishes the install.
       "is running", soBusy, "DATA.DLL", false, true, true},
      // An error of its jobs ends it at its start, after the message.
      {"a job fails", false, false, true, std::bind(Answer, IDOK, _1), "There is an invalid entry", soFailed,
       "DATA.DLL", false, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Case);
    HANDLE held = INVALID_HANDLE_VALUE;
    const std::string continuation = InstallWaitingForTheRestart(held);
    ASSERT_NE(continuation, "");
    if (!row.HeldAtTheRestart) CloseHandle(held);
    // The restart's renames (its continuation is started below).
    ASSERT_EQ(RunAndWait("wineboot.exe -r", "", 180000), 0);
    if (row.BadJob)
      WriteRVStr(hkLocalMachine, FindSetupKey(FProgram, 0, false) + "\\Unfinished", "no job", "no number");
    std::unique_ptr<TProductLock> other;
    if (row.OtherRun) {
      other = std::make_unique<TProductLock>(Product, prSetup);
      EXPECT_TRUE(other->Take([](const std::string&) { return false; }));
    }
    EXPECT_EQ(Run(continuation, row.Box, row.BoxText), row.Code);
    if (row.HeldAtTheRestart) CloseHandle(held);
    EXPECT_EQ(ReadFileText(Dest() + "\\DATA.DLL"), row.Data);
    EXPECT_EQ(FileExists(copy), row.CopyThere);
    EXPECT_EQ(RecordListsNow(record, copy), row.CopyListed);
    EXPECT_EQ(GetRVStr(hkLocalMachine, record, SetupWaitsValueName, "") != "", row.Marked);
    other.reset();
    Reset();
  }
}
