// One install file on the user's machine: the overwrite matrix, SharedDLLs
// counts, self-registration, the design rules and the file-list record.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "classlib/Registry.h"
#include "classlib/Streams.h"
#include "classlib/SysUtils.h"
#include "classlib/WinText.h"
#include "common/TestSupport.h"
#include "engine/files/InstallFileFixtures.h"
#include "engine/routines_PrivateCopy.h"
#include "foundation/routines/routines_API.h"
#include "foundation/routines/routines_InstallParts.h"
#include "foundation/routines/routines_Registry.h"

using namespace testsupport;
using namespace fixtures;

namespace {

const char* const SharedDLLs = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// A controller with one file "lib.dll" packed from Source into its archive,
// installed into the scratch folder's "dst".
class OneFile : public testing::Test {
protected:
  void SetUp() override {
    Reboot = false;
    FDir = ScratchDir("ifile");
    CreateDirectoryA((FDir + "\\src").c_str(), nullptr);
    FDst = FDir + "\\dst";
    DeleteKey(hkLocalMachine, RecordKey());
    FController = new TTestController(nullptr);
    FController->SetName("Install1");
    FPage = new TRecordingPage(nullptr);
    FPage->SetContainer(FController);
    FController->SetArchiveFile(FDir + "\\files.1");
  }
  void TearDown() override {
    delete FFile;
    delete FPage;
    delete FController;
    DeleteKey(hkLocalMachine, RecordKey());
    RemoveTree(FDir);
    Reboot = false;
  }
  // Packs the built program Program as src\Name and makes the file component.
  TInstallFile* Make(const std::string& Program, const std::string& Name = "lib.dll") {
    CopyFileA((BinDir() + "\\" + Program).c_str(), (FDir + "\\src\\" + Name).c_str(), FALSE);
    return MakeFrom(Name);
  }
  // Packs src\Name, as it stands, and makes the file component.
  TInstallFile* MakeFrom(const std::string& Name) {
    Pack(FDir + "\\files.1", FDir + "\\src", {Name});
    FFile = new TInstallFile(nullptr);
    FFile->SetName("File1");
    FFile->SetIncludeFromDir(FDir + "\\src");
    FFile->SetFileName(Name);
    FFile->SetContainer(FController);
    FFile->SetDestDirType(ddAbsolute);
    FFile->SetDestDir(FDst);
    FFile->ReadInfoFromArchive();
    return FFile;
  }
  std::string Dest() const { return FDst + "\\" + FFile->DestName(); }
  std::string Source() const { return FDir + "\\src\\" + FFile->FileName(); }
  bool Saw(const std::string& Event) const {
    return std::find(FController->Events.begin(), FController->Events.end(), "File1:" + Event) !=
           FController->Events.end();
  }

  std::string FDir, FDst;
  TTestController* FController = nullptr;
  TRecordingPage* FPage = nullptr;
  TInstallFile* FFile = nullptr;
};

}  // namespace

TEST_F(OneFile, OverwriteMatrix) {
  enum Standing { Absent, Older, Same, Newer, NoVersion };
  struct Row {
    const char* program;  // what stands at the destination
    double days;          // its date against the archived one
  } dests[] = {{nullptr, 0}, {"qnt_ver_1_9.dll", -1}, {"qnt_ver_2_0.dll", 0}, {"qnt_ver_max.dll", 1},
               {"qnt_ver_none.dll", -1}};
  // Installed (I) or skipped (S), per mode, for the five destinations; last,
  // an author's handler of the archive that skips the file: the run goes on
  // as for a file the mode keeps.
  const struct {
    TOverwriteType mode;
    const char* expect;
    bool skippedByHandler;
  } modes[] = {{owAlways, "IIIII", false}, {owNever, "ISSSS", false},      {owVersion, "IISSI", false},
               {owDate, "IISSI", false},   {owVersionDate, "IISSI", false}, {owAlways, "SSSSS", true}};
  Make("qnt_ver_2_0.dll");
  const std::string fresh = ReadBytes(Source()), dest = Dest();
  // The name given: the file's own, none (a module may leave it out), or one
  // with a folder part. Each installs to dst\lib.dll and is weighed there.
  const char* const destNames[] = {"lib.dll", "", "sub\\lib.dll"};
  for (const char* destName : destNames)
    for (const auto& m : modes)
      for (int d = Absent; d <= NoVersion; ++d) {
        SCOPED_TRACE(std::string(destName) + "/" + std::to_string(m.mode) + (m.skippedByHandler ? "/skip/" : "/") +
                     std::to_string(d));
        RemoveTree(FDst);
        CreateDirectoryA(FDst.c_str(), nullptr);
        std::string old;
        if (dests[d].program) {
          CopyFileA((BinDir() + "\\" + dests[d].program).c_str(), dest.c_str(), FALSE);
          SetFileDate(dest, FFile->Date(), dests[d].days);
          old = ReadBytes(dest);
        }
        FController->Events.clear();
        FFile->SetDestName(destName);
        FFile->SetOverwriteMode(m.mode);
        if (m.skippedByHandler)
          QlntCompress->SetOnBeforeExtracting([](TQlntCompress* C, const TlzhFileStats&) { C->SetSkipFile(true); });
        FFile->Install();
        QlntCompress->SetOnBeforeExtracting(nullptr);
        const bool installed = m.expect[d] == 'I';
        EXPECT_EQ(FileExists(dest) && ReadBytes(dest) == fresh, installed || old == fresh);
        EXPECT_EQ(Saw("eieAfterInstallFile"), installed);
        EXPECT_EQ(Saw("eieInstallFileAbortOlder"), !installed);
        EXPECT_TRUE(Saw("eieReplaceInstallFile") == (installed || m.skippedByHandler));
        EXPECT_FALSE(FileExists(FDst + "\\lib.1"));  // the numbered copy took the old one's place
        // Skipped or not, the file is recorded under its real name, once
        // however often the product installs it.
        EXPECT_EQ(GetRVStr(hkLocalMachine, RecordKey() + "\\Files", "File1", ""), dest);
        EXPECT_EQ(GetRVStr(hkLocalMachine, RecordKey() + "\\Files", "Entries", ""), "1");
      }
  EXPECT_FALSE(Reboot);
}

TEST_F(OneFile, SharedDLLCounts) {
  Make("qnt_ver_2_0.dll");
  FFile->SetUpdateDLLCounter(true);
  FFile->SetOverwriteMode(owVersion);
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(SharedDLLs, true));
  // None: the long name gets 1. The help value names the folder.
  FFile->SetRegisterAsHelp(true);
  FFile->Install();
  const std::string longName = Dest(), shortName = GetShortPath(Dest());
  EXPECT_EQ(reg.ReadInteger(longName), 1);
  EXPECT_EQ(GetRVStr(hkLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\Help", "LIB.DLL", ""), FDst);
  FFile->SetRegisterAsHelp(false);
  // The same version again is skipped; the product counted the file already.
  FFile->Install();
  EXPECT_TRUE(Saw("eieInstallFileAbortOlder"));
  EXPECT_EQ(reg.ReadInteger(longName), 1);
  // Another product counted it too: this one's re-install leaves both counts.
  reg.WriteInteger(longName, 2);
  FFile->SetOverwriteMode(owAlways);
  FFile->Install();
  EXPECT_EQ(reg.ReadInteger(longName), 2);
  // An earlier version installed the file without counting it, and another
  // product counted it since: the version that counts it raises the count
  // once, though the record listed the file before. That version began the
  // record with its form (the run here saw the record before, and so does
  // not write the form again).
  DeleteKey(hkLocalMachine, RecordKey());
  WriteRVStr(hkLocalMachine, RecordKey(), "RecordForm", "2");
  reg.DeleteValue(longName);
  FFile->SetUpdateDLLCounter(false);
  FFile->Install();
  EXPECT_FALSE(reg.ValueExists(longName));
  reg.WriteInteger(longName, 1);
  FFile->SetUpdateDLLCounter(true);
  for (int run = 0; run < 2; ++run) FFile->Install();
  EXPECT_EQ(reg.ReadInteger(longName), 2);
  FFile->SetOverwriteMode(owVersion);
  // The product's first install from here on: a count under the short name
  // only is the one raised.
  DeleteKey(hkLocalMachine, RecordKey());
  reg.DeleteValue(longName);
  if (shortName != longName) {
    reg.WriteInteger(shortName, 7);
    FFile->Install();
    EXPECT_EQ(reg.ReadInteger(shortName), 8);
    EXPECT_FALSE(reg.ValueExists(longName));
    reg.DeleteValue(shortName);
  }
  // A count of four binary bytes is read, not overwritten.
  DeleteKey(hkLocalMachine, RecordKey());
  int32_t five = 5;
  reg.WriteBinaryData(longName, &five, 4);
  FFile->Install();
  int32_t now = 0;
  reg.ReadBinaryData(longName, &now, 4);
  EXPECT_EQ(now, 6);
  reg.DeleteValue(longName);
}

TEST_F(OneFile, SelfRegistration) {
  HKEY hk = HKEY_CURRENT_USER;
  const std::string markKey = "\\Software\\QuillantTest\\SelfReg";
  DeleteKey(hkCurrentUser, markKey);
  // The library's version block asks for self-registration: the rules make
  // it an ActiveX server.
  Make("qnt_selfreg_ok.dll", "good.dll");
  EXPECT_TRUE(FFile->ActiveX());
  EXPECT_TRUE(FFile->SupportsSelfRegister());
  EXPECT_EQ(FFile->FileType(), iftSystemWideDLL);
  FFile->SetFileType(iftNormal);  // a plain server, kept out of the system folder
  FFile->SetUpdateDLLCounter(false);
  FFile->SetDestDirType(ddAbsolute);
  FFile->SetDestDir(FDst);
  FFile->Install();
  EXPECT_TRUE(SameText(GetRVStr(hkCurrentUser, markKey, "Dll", ""), Dest()));
  EXPECT_EQ(GetRVStr(hkLocalMachine, RecordKey() + "\\ActiveX", "File1", ""), Dest() + ";0");
  EXPECT_EQ(GetRVStr(hkLocalMachine, RecordKey() + "\\Files", "Entries", "none"), "none");
  (void)hk;

  struct Case {
    const char* program;
    const char* expected;
  } failures[] = {{"qnt_selfreg_fail.dll", "returned a value of -2147467259"},
                  {"qnt_selfreg_none.dll", "the DllRegisterServer function could not be found"}};
  for (const Case& c : failures) {
    CopyFileA((BinDir() + "\\" + c.program).c_str(), Dest().c_str(), FALSE);
    try {
      FFile->RegisterActiveX();
      ADD_FAILURE() << c.program;
    } catch (const IECustomInstallFile& e) {
      EXPECT_NE(e.Message.find(c.expected), std::string::npos) << e.Message;
      EXPECT_NE(e.Message.find(Dest()), std::string::npos) << e.Message;
    }
  }

  // A server program registers on /REGSERVER; the install does not wait.
  delete FFile;
  FFile = nullptr;
  CreateDirectoryA((FDst + " with blank").c_str(), nullptr);
  FDst += " with blank";
  Make("qnt_selfreg_exe.exe", "server.exe");
  FFile->SetActiveX(true);
  FFile->SetFileType(iftNormal);
  FFile->SetUpdateDLLCounter(false);
  FFile->SetDestDirType(ddAbsolute);
  FFile->SetDestDir(FDst);
  FFile->Install();
  std::string mark;
  for (int i = 0; i < 200 && mark.empty(); ++i, Sleep(50)) mark = GetRVStr(hkCurrentUser, markKey, "Exe", "");
  EXPECT_TRUE(SameText(mark, Dest()));
  EXPECT_EQ(GetRVStr(hkLocalMachine, RecordKey() + "\\ActiveX", "File2", ""), Dest() + ";1");
  DeleteKey(hkCurrentUser, "\\Software\\QuillantTest");
}

TEST_F(OneFile, DesignRules) {
  struct Row {
    const char* fileName;
    TPathSpecifiers destDirType;  // set afterwards, ddAbsolute: untouched
    bool activeX, help, counter;
    TInstallFileType type;
    TOverwriteType mode;
    const char* error;
  } rows[] = {
      {"X.OCX", ddAbsolute, true, false, true, iftSystemWideDLL, owVersionDate, nullptr},
      {"MANUAL.HLP", ddAbsolute, false, true, false, iftNormal, owAlways, nullptr},
      {"MANUAL.TXT", ddAbsolute, false, false, false, iftNormal, owAlways, nullptr},
      {"A.DLL", ddWindows, false, false, false, iftNormal, owVersionDate, nullptr},
      {"LONGNAMES.OCX", ddAbsolute, false, false, false, iftNormal, owAlways, "8.3 character"},
      {"LONGNAME.OCX", ddAbsolute, true, false, true, iftSystemWideDLL, owVersionDate, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fileName);
    TInstallFile f(nullptr);
    f.SetName("Rules");
    try {
      f.SetFileName(r.fileName);
      EXPECT_EQ(r.error, nullptr);
    } catch (const IECustomInstallFile& e) {
      ASSERT_NE(r.error, nullptr) << e.Message;
      EXPECT_NE(e.Message.find(r.error), std::string::npos);
      EXPECT_EQ(f.FileName(), "");
      continue;
    }
    if (r.destDirType != ddAbsolute) f.SetDestDirType(r.destDirType);
    EXPECT_EQ(f.DestName(), r.fileName);
    EXPECT_EQ(f.ActiveX(), r.activeX);
    EXPECT_EQ(f.RegisterAsHelp(), r.help);
    EXPECT_EQ(f.UpdateDLLCounter(), r.counter);
    EXPECT_EQ(f.FileType(), r.type);
    EXPECT_EQ(f.OverwriteMode(), r.mode);
    if (r.type == iftSystemWideDLL) {
      EXPECT_EQ(f.DestDirType(), ddSystem);
    }
  }
  // The folder of a DLL kind follows its type on every writer call; a plain
  // file keeps the folder written last.
  struct FolderRow {
    TInstallFileType type;
    TPathSpecifiers dirType;
    const char* dir;
  } folders[] = {{iftSystemWideDLL, ddSystem, ""},
                 {iftVendorSharedDLL, ddCommonFilesDir, "\\System"},
                 {iftNormal, ddWindows, "\\Sub"}};
  for (const FolderRow& r : folders) {
    SCOPED_TRACE(r.type);
    TInstallFile g(nullptr);
    g.SetFileName("Y.DAT");
    g.SetFileType(r.type);
    g.SetDestDirType(ddWindows);
    g.SetDestDir("\\Sub");
    g.SetDestName("Z.DAT");
    EXPECT_EQ(g.DestDirType(), r.dirType);
    EXPECT_EQ(g.DestDir(), r.dir);
    EXPECT_EQ(g.FileType(), r.type);
  }
  // Two files of one source in one group.
  Make("qnt_ver_2_0.dll");
  TInstallFile twin(nullptr);
  twin.SetIncludeFromDir(FFile->IncludeFromDir());
  twin.SetFileName("LIB.DLL");
  EXPECT_THROW(twin.SetContainer(FController), IEfcDuplicateFile);
  EXPECT_EQ(twin.Container(), nullptr);
}

TEST_F(OneFile, FileListRecord) {
  Make("qnt_ver_2_0.dll");
  FFile->SetName(std::string(39, 'N'));
  FFile->SetVersion("1.0.0.1");
  FFile->SetSize(0x01020304);
  FFile->SetDate(2.5);
  TMemoryStream s;
  FFile->SavePropertiesToStream(&s);
  ASSERT_EQ(s.Size(), 72);
  std::string bytes(72, '\0');
  s.Seek(0, soBeginning);
  s.ReadBuffer(bytes.data(), 72);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x04\x03\x02\x01", 4));
  double d = 0;
  memcpy(&d, bytes.data() + 4, 8);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(bytes.substr(12, 40), std::string(39, 'N') + '\0');
  EXPECT_EQ(bytes.substr(52, 20), "1.0.0.1" + std::string(13, '\0'));
  FFile->SetName(std::string(40, 'N'));
  EXPECT_THROW(FFile->SavePropertiesToStream(&s), IECustomInstallFile);
}

// ------------------------------------------------------------ a setup stopped hard

namespace {
const char* const StoppedDirVariable = "QNT_STOPPED_SETUP_DIR";
constexpr size_t StoppedPayloadSize = 3 << 20;  // written out in 1 MB pieces

std::string StoppedPayload() {
  std::string bytes(StoppedPayloadSize, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7) ^ (i >> 11));
  return bytes;
}
}  // namespace

// Run by the test below as a process of its own: installs src\big.dat of
// the folder it is given into its "dst" and ends its own process, without
// a word, halfway through the file, as a crash or the task manager would.
TEST(StoppedSetup, DISABLED_EndsItselfHalfwayThroughTheFile) {
  char dir[MAX_PATH] = {};
  ASSERT_NE(GetEnvironmentVariableA(StoppedDirVariable, dir, MAX_PATH), 0u);
  TTestController controller(nullptr);
  controller.SetName("Install1");
  controller.SetArchiveFile(std::string(dir) + "\\files.1");
  TInstallFile file(nullptr);
  file.SetName("File1");
  file.SetIncludeFromDir(std::string(dir) + "\\src");
  file.SetFileName("big.dat");
  file.SetContainer(&controller);
  file.SetDestDirType(ddAbsolute);
  file.SetDestDir(std::string(dir) + "\\dst");
  file.ReadInfoFromArchive();
  file.SetOnStatus([](TInstallObject*, int FileComplete, int) {
    if (FileComplete >= 50 && FileComplete < 100) TerminateProcess(GetCurrentProcess(), 9);
  });
  file.Install();
}

TEST_F(OneFile, ASetupStoppedMidFileLeavesNoCutOffFileAndTheNextRunClearsUp) {
  const std::string payload = StoppedPayload();
  WriteBytes(FDir + "\\src\\big.dat", payload);
  MakeFrom("big.dat");
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  SetEnvironmentVariableA(StoppedDirVariable, FDir.c_str());
  const std::string child = "\"" + Narrow(std::wstring(self)) +
                            "\" --gtest_also_run_disabled_tests "
                            "--gtest_filter=StoppedSetup.DISABLED_EndsItselfHalfwayThroughTheFile";
  const std::string part = Dest() + ".~qnt", numbered = FDst + "\\big.1";
  // The private files of big.dat: its name, ".~qnt" and characters of the run's own.
  auto privateFiles = [&] {
    std::vector<std::string> found;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(Widen(part + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return found;
    do found.push_back(FDst + "\\" + Narrow(std::wstring(fd.cFileName)));
    while (FindNextFileW(h, &fd));
    FindClose(h);
    return found;
  };
  struct Case {
    const char* standing;  // what stands at the destination, nullptr: nothing
  } cases[] = {{nullptr}, {"the old copy"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standing ? c.standing : "a first install");
    RemoveTree(FDst);
    if (c.standing) {
      ForceDirectories(FDst);
      WriteBytes(Dest(), c.standing);
    }
    ASSERT_EQ(RunAndWait(child), 9);
    // Under its real name stands the old file or nothing, never a cut-off
    // copy; what was written is under the private name.
    if (c.standing)
      EXPECT_EQ(ReadBytes(Dest()), c.standing);
    else
      EXPECT_FALSE(FileExists(Dest()));
    const std::vector<std::string> left = privateFiles();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_LT(ReadBytes(left[0]).size(), payload.size());
    EXPECT_FALSE(FileExists(numbered));
    // The next run installs the file and takes the leftover away (the
    // folder looked through once in the run).
    InstallStartTime += 1;
    FFile->Install();
    EXPECT_EQ(ReadBytes(Dest()), payload);
    EXPECT_TRUE(privateFiles().empty());
    EXPECT_FALSE(FileExists(numbered));
  }
  // Also when the next run leaves the file as it stands (a copy of a setup
  // that has ended: a process number no process has).
  WriteBytes(part + "fffffff0-0", "cut off");
  FFile->SetOverwriteMode(owNever);
  InstallStartTime += 1;
  FFile->Install();
  InstallStartTime = 0;
  EXPECT_EQ(ReadBytes(Dest()), payload);
  EXPECT_TRUE(privateFiles().empty());
  SetEnvironmentVariableA(StoppedDirVariable, nullptr);
}

// ------------------------------------------------------------ two setups at once

namespace {
const char* const TwoSetupsDirVariable = "QNT_TWO_SETUPS_DIR";
constexpr int TwoSetupsFiles = 6;

std::string TwoSetupsPayload(int I) {
  std::string bytes(1 << 20, '\0');
  for (size_t j = 0; j < bytes.size(); ++j) bytes[j] = static_cast<char>((j * (I + 3)) ^ (j >> 9));
  return bytes;
}
}  // namespace

// Run twice at once by the test below, each in a process of its own: installs
// the files src\f<i>.dat of the folder it is given into its "dst", three
// times over.
TEST(TwoSetups, DISABLED_InstallEveryFile) {
  char dir[MAX_PATH] = {};
  ASSERT_NE(GetEnvironmentVariableA(TwoSetupsDirVariable, dir, MAX_PATH), 0u);
  TTestController controller(nullptr);
  controller.SetName("Install1");
  controller.SetArchiveFile(std::string(dir) + "\\files.1");
  std::vector<std::unique_ptr<TInstallFile>> files;
  for (int i = 0; i < TwoSetupsFiles; ++i) {
    files.push_back(std::make_unique<TInstallFile>(nullptr));
    TInstallFile& f = *files.back();
    f.SetName("File" + IntToStr(i));
    f.SetIncludeFromDir(std::string(dir) + "\\src");
    f.SetFileName("f" + IntToStr(i) + ".dat");
    f.SetContainer(&controller);
    f.SetDestDirType(ddAbsolute);
    f.SetDestDir(std::string(dir) + "\\dst");
    f.ReadInfoFromArchive();
  }
  for (int round = 0; round < 3; ++round)
    for (auto& f : files) f->Install();
  DeleteKey(hkLocalMachine, RecordKey());
}

TEST_F(OneFile, TwoSetupsAtOnceBothEndWellAndEveryFileIsWhole) {
  std::vector<std::string> names;
  for (int i = 0; i < TwoSetupsFiles; ++i) {
    names.push_back("f" + IntToStr(i) + ".dat");
    WriteBytes(FDir + "\\src\\" + names.back(), TwoSetupsPayload(i));
  }
  Pack(FDir + "\\files.1", FDir + "\\src", names);
  ForceDirectories(FDst);
  // Private files that ended setups left: one a program still holds open,
  // which cannot be removed, and one that nothing holds.
  const std::string held = "f0.dat.~qntfffffff0-0", stale = "f1.dat.~qntfffffff0-1";
  WriteBytes(FDst + "\\" + stale, "cut off");
  HANDLE hold = CreateFileW(Widen(FDst + "\\" + held).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(hold, INVALID_HANDLE_VALUE);
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  SetEnvironmentVariableA(TwoSetupsDirVariable, FDir.c_str());
  const std::string child = "\"" + Narrow(std::wstring(self)) +
                            "\" --gtest_also_run_disabled_tests --gtest_filter=TwoSetups.DISABLED_InstallEveryFile";
  long results[2] = {-1, -1};
  {
    std::thread first([&] { results[0] = RunAndWait(child, "", 300000); });
    std::thread second([&] { results[1] = RunAndWait(child, "", 300000); });
    first.join();
    second.join();
  }
  CloseHandle(hold);
  SetEnvironmentVariableA(TwoSetupsDirVariable, nullptr);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
  for (int i = 0; i < TwoSetupsFiles; ++i)
    EXPECT_TRUE(ReadBytes(FDst + "\\" + names[i]) == TwoSetupsPayload(i)) << names[i];
  // Beside them only the file that was held open.
  std::vector<std::string> left;
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(Widen(FDst + "\\*").c_str(), &fd);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) left.push_back(Narrow(std::wstring(fd.cFileName)));
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  std::sort(left.begin(), left.end());
  names.push_back(held);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(left, names);
}

// ------------------------------------------------------------ a copy taken away

namespace {
const char* const TakerPathVariable = "QNT_TAKE_COPY";
const char* const TakerWayVariable = "QNT_TAKE_COPY_WAY";
}  // namespace

// Run by the test below as a second process: does to the private copy that
// QNT_TAKE_COPY names what QNT_TAKE_COPY_WAY says: "clear-up" clears its
// folder as another setup of the file and the uninstaller do, "delete"
// deletes it.
TEST(SecondProcess, DISABLED_TakesThePrivateCopy) {
  char path[MAX_PATH] = {}, way[32] = {};
  ASSERT_NE(GetEnvironmentVariableA(TakerPathVariable, path, MAX_PATH), 0u);
  ASSERT_NE(GetEnvironmentVariableA(TakerWayVariable, way, sizeof way), 0u);
  const std::string dir = ExtractFileDir(path);
  if (std::string(way) == "delete") {
    ASSERT_TRUE(DeleteFileA(path));
  } else {
    TPrivateCopy::RemoveLeftovers(dir, "taken.dat", 0);
    for (const std::string& part : InstallPartsIn(dir, "")) RemoveFile(dir + "\\" + part);
    ASSERT_TRUE(FileExists(path));
  }
}

// Between its writing and its renaming a second process takes the finished
// copy: another setup's clear-up leaves a running setup's copy alone; a copy
// deleted all the same is written again. Either way the file is installed and
// recorded, never skipped as if the archive had ended quietly.
TEST_F(OneFile, ACopyTakenAwayBeforeItsRenameIsKeptOrWrittenAgain) {
  const std::string payload(200000, 'p');
  WriteBytes(FDir + "\\src\\taken.dat", payload);
  MakeFrom("taken.dat");
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::string child = "\"" + Narrow(std::wstring(self)) +
                            "\" --gtest_also_run_disabled_tests --gtest_filter=SecondProcess.DISABLED_TakesThePrivateCopy";
  const struct {
    const char* way;
    int writes;
  } rows[] = {{"clear-up", 1}, {"delete", 2}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.way);
    RemoveTree(FDst);
    DeleteKey(hkLocalMachine, RecordKey());
    FController->Events.clear();
    int writes = 0;
    PrivateCopyWritten = [&](const std::string& Path) {
      if (++writes > 1) return;
      SetEnvironmentVariableA(TakerPathVariable, Path.c_str());
      SetEnvironmentVariableA(TakerWayVariable, r.way);
      EXPECT_EQ(RunAndWait(child), 0);
    };
    FFile->Install();
    PrivateCopyWritten = nullptr;
    EXPECT_EQ(writes, r.writes);
    EXPECT_TRUE(ReadBytes(Dest()) == payload);
    EXPECT_TRUE(Saw("eieAfterInstallFile"));
    EXPECT_EQ(GetRVStr(hkLocalMachine, RecordKey() + "\\Files", "File1", ""), Dest());
    WIN32_FIND_DATAW fd;
    EXPECT_EQ(FindFirstFileW(Widen(FDst + "\\*.~qnt*").c_str(), &fd), INVALID_HANDLE_VALUE);
  }
  SetEnvironmentVariableA(TakerPathVariable, nullptr);
  SetEnvironmentVariableA(TakerWayVariable, nullptr);
}

// Messages of an install name the file the user knows, not the private name
// it is written under: a full disk (the build links diskfull\full.dat.~qntfull
// to the host's /dev/full, where every write fails for want of room), a
// private file that cannot be made, and one that cannot take its name (a
// folder stands under it).
TEST_F(OneFile, FailuresNameTheFileInstalledNotItsPrivateName) {
  WriteBytes(FDir + "\\src\\full.dat", std::string(10000, 'x'));
  MakeFrom("full.dat");
  const std::string diskfull = BinDir() + "\\diskfull";
  const struct {
    std::string dir;
    bool heldOpen;  // another program holds a file of the private name open
    bool folder;    // a folder stands under the file's name
    std::string expected;  // the message begins so
  } cases[] = {
      {diskfull, false, false,
       "The disk is full: there is no room left on drive " + diskfull.substr(0, 2) + " for the file " + diskfull +
           "\\full.dat"},
      {FDst, true, false, "Cannot create the file " + FDst + "\\full.dat"},
      {FDst, false, true, "File1 could not put the new " + FDst + "\\full.dat in place: "},
  };
  auto saved = NewInstallPart;
  NewInstallPart = [](const std::string&, const std::string& Name) { return InstallPartName(Name) + "full"; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    ForceDirectories(c.dir);
    if (c.folder) ForceDirectories(c.dir + "\\full.dat");
    HANDLE hold = INVALID_HANDLE_VALUE;
    if (c.heldOpen)
      hold = CreateFileW(Widen(c.dir + "\\full.dat.~qntfull").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                         nullptr);
    FFile->SetDestDir(c.dir);
    std::string message;
    try {
      FFile->Install();
    } catch (const Exception& e) {
      message = e.Message;
    }
    if (hold != INVALID_HANDLE_VALUE) CloseHandle(hold);
    if (c.folder) RemoveDirectoryW(Widen(c.dir + "\\full.dat").c_str());
    EXPECT_EQ(message.substr(0, c.expected.size()), c.expected) << message;
    EXPECT_EQ(message.find(".~qnt"), std::string::npos) << message;
  }
  NewInstallPart = saved;
}

// A source the archive cannot hold is refused naming the file and the
// reason, both when the build reads its size and date and when it packs it.
TEST_F(OneFile, SourcesAnArchiveCannotHoldAreRefusedByName) {
  struct Case {
    const char* name;
    const char* why;
  } cases[] = {{"old.dat", "it was last changed outside the years 1980 to 2107"},
               {"huge.dat", "it is larger than 2 GB"}};
  {
    HANDLE h = CreateFileA((FDir + "\\src\\old.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    SYSTEMTIME st{1975, 6, 0, 1, 12, 0, 0, 0};
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
    // Sparse: nothing of it is written.
    h = CreateFileA((FDir + "\\src\\huge.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = 0x80000000LL;
    SetFilePointerEx(h, end, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = FDir + "\\src\\" + c.name;
    const std::string expected = "The file " + path + " cannot be packed: " + c.why;
    TInstallFile file(nullptr);
    file.SetIncludeFromDir(FDir + "\\src");
    file.SetFileName(c.name);
    try {
      file.ReadInfoFromDisk();
      ADD_FAILURE() << "read";
    } catch (const IECustomInstallFile& e) {
      EXPECT_EQ(e.Message.rfind(expected, 0), 0u) << e.Message;
    }
    try {
      Pack(FDir + "\\files.1", FDir + "\\src", {c.name});
      ADD_FAILURE() << "packed";
    } catch (const EQlntCompress& e) {
      EXPECT_EQ(e.Message.rfind(expected, 0), 0u) << e.Message;
    }
  }
}
