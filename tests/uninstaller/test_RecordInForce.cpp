// What the uninstall record says stays true through a stopped or incomplete
// uninstall and through a setup over a record that an earlier setup began:
// two products share a library, and the first one is disturbed, installed
// again and removed; the second one's count must survive it. Played through
// the setup program and the uninstaller, each a process of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "classlib/Handles.h"
#include "classlib/Registry.h"
#include "classlib/SysUtils.h"
#include "classlib/WinText.h"
#include "common/ForeignWindow.h"
#include "common/TestSupport.h"
#include "foundation/routines/routines_ExpandPaths.h"
#include "foundation/routines/routines_Registry.h"
#include "foundation/routines/routines_UninstallRecord.h"
#include "uninstaller/RoundTripSupport.h"
#include "uninstaller/UninstallCore.h"

using namespace testsupport;

namespace {

class RecordInForce : public RoundTripFolders {
public:  // the rows' steps take the fixture
  void SetUp() override {
    RoundTripFolders::SetUp();
    Shared = ExpandCommonFilesDir() + "\\Qnt Shared\\QNTSHARE.DLL";
  }
  void Install(const std::string& Module) {
    const std::string program = CopyProgram("qnt_" + Module + ".exe", FWork, Module + ".exe");
    ASSERT_EQ(RunAndWait("\"" + program + "\" *NOTSELFEXTRACT setup.exe " + FDist, FWork, 120000), 0) << Module;
  }
  static std::string Key(const std::string& P, const std::string& Sub = "") {
    return std::string(UninstallRootKey) + P + (Sub.empty() ? "" : "\\" + Sub);
  }
  // Starts the product's uninstaller, presses Start and answers every box
  // (the questions Yes); the texts of the boxes. With StopAt, the run ends
  // there, as a kill would end it.
  std::vector<std::string> Uninstall(const std::string& P, long ExitCode, const char* StopAt = nullptr) {
    if (StopAt) SetEnvironmentVariableW(L"QNT_STOP_AT", Widen(StopAt).c_str());
    TChildProcess p(GetRVStr(hkLocalMachine, Key(P), "UninstallString", ""));
    SetEnvironmentVariableW(L"QNT_STOP_AT", nullptr);
    std::vector<std::string> texts;
    EXPECT_TRUE(p.Started());
    if (!p.Started()) return texts;
    EXPECT_TRUE(ClickForeignButton(p.Pid(), "Remove " + P, "&Start", 30000));
    while (!StopAt) {
      TForeignBox box = AnswerForeignDialog(
          p.Pid(), [](const std::string& T) { return T.find("Is it o.k.") != std::string::npos ? IDYES : IDOK; },
          30000);
      if (!box.Found) break;
      texts.push_back(box.Text);
      if (box.Text.find("Is it o.k.") == std::string::npos) break;
    }
    EXPECT_EQ(p.Wait(30000), ExitCode);
    return texts;
  }
  int SharedCount() const { return GetRVInteger(hkLocalMachine, SharedDLLsKey, Shared, NoSharedCount); }
  // The paths a list of the record holds.
  static std::vector<std::string> Listed(const std::string& ListKey) {
    std::vector<std::string> paths;
    TRegistry reg(KEY_READ);
    SetTheRoot(&reg, hkLocalMachine);
    if (!reg.OpenKeyReadOnly(ListKey)) return paths;
    TStringList names;
    reg.GetValueNames(&names);
    for (int i = 0; i < names.Count(); ++i)
      if (names[i] != "Entries") paths.push_back(reg.ReadString(names[i]));
    return paths;
  }

  const std::string Product = "Qnt Round Trip", Other = "Qnt Other Product";
  std::string Shared;
};

// Each way the first product's uninstall can leave its record, then a
// repair (its setup again) and its uninstall: the library stays for the
// second product, and goes with that one's uninstall.
TEST_F(RecordInForce, ASharedCountSurvivesEveryWayTheFirstProductGoes) {
  const std::string app = ExpandProgramFilesDir() + "\\" + Product + "\\APP.TXT";
  const struct {
    const char* Name;
    std::function<void(RecordInForce&)> Disturb;
  } rows[] = {
      {"uninstall stopped after the count step",
       [](RecordInForce& T) { T.Uninstall(T.Product, 9, "UninstallCountLowered"); }},
      {"uninstall kept the entry for a file that stayed",
       [&app](RecordInForce& T) {
         TNothingSchedules held(app);
         T.Uninstall(T.Product, uoFilesLeft);
         EXPECT_TRUE(FileExists(app));
       }},
      {"record begun by an earlier setup",
       [](RecordInForce& T) {
         DeleteIdent(hkLocalMachine, Key(T.Product), UninstallRecordFormName);
         for (const char* list : {UninstallCountedList, UninstallFoldersList, UninstallHelpList})
           DeleteKey(hkLocalMachine, Key(T.Product, list));
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    Install("roundtrip_other");
    Install("roundtrip_product");
    ASSERT_EQ(SharedCount(), 2);
    row.Disturb(*this);
    const bool complete = GetRVStr(hkLocalMachine, Key(Product), UninstallRecordFormName, "") == "2";
    // What the record still lists is there, and it names the product's
    // raise of the count only while the count holds it.
    ASSERT_TRUE(KeyExists(hkLocalMachine, Key(Product)));
    for (int j = 0; j < 2; ++j)
      for (const auto& path : Listed(Key(Product, UninstallFilesPartition(j)))) EXPECT_TRUE(FileExists(path)) << path;
    if (complete) {
      EXPECT_EQ(Listed(Key(Product, UninstallCountedList)).size(), SharedCount() == 2 ? 1u : 0u);
    }

    Install("roundtrip_product");
    EXPECT_EQ(SharedCount(), 2);
    EXPECT_EQ(GetRVStr(hkLocalMachine, Key(Product), UninstallRecordFormName, "none"), complete ? "2" : "none");
    EXPECT_EQ(Uninstall(Product, uoRemoved).size(), 1u);  // the closing message only
    EXPECT_EQ(SharedCount(), 1);
    EXPECT_TRUE(FileExists(Shared));
    EXPECT_FALSE(KeyExists(hkLocalMachine, Key(Product)));

    // The last user of the library: asked, and it goes.
    EXPECT_EQ(Uninstall(Other, uoRemoved).size(), 2u);
    EXPECT_EQ(SharedCount(), NoSharedCount);
    EXPECT_FALSE(FileExists(Shared));
  }
}

}  // namespace
