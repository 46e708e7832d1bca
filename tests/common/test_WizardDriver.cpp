// The wizard driver that authors' tests use (tests/support/qnt_wizard_driver.c)
// walks the programs it started, through real windows of qnt_probe: it
// follows the program to its end and the programs that carry the walk on
// (the loader's hand-over), leaves alone what the last page started, says
// at once how a program without windows ended, gives up a box that keeps
// coming back, refuses a picture folder that no picture can go into, at
// its time-out names what it waited for and ends what it started, presses
// the buttons that --press names, and walks the run after a restart.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "classlib/WinText.h"
#include "common/ForeignWindow.h"
#include "common/TestSupport.h"

using namespace testsupport;

namespace {

// A walk of the driver: its options and mode, picture folder and command
// line; its exit code and what it says.
struct TWalk {
  const char* Case;
  const char* Mode;
  std::string Folder, Command;
  long Code;
  std::vector<std::string> Said;  // in this order in its output
  const wchar_t* LeftRunning;     // a window the walk leaves alone
};

// The probe program's command line, to which its arguments are added.
std::string Probe() { return "\"" + BinDir() + "\\qnt_probe.exe\" "; }

// Walks that take every default.
std::vector<TWalk> DefaultWalks(const std::string& shots) {
  const std::string probe = Probe();
  // Pages in Russian, their buttons named by the environment: "Далее >",
  // "Готово", and "Страница" in their captions.
  const std::string next = "\xD0\x94\xD0\xB0\xD0\xBB\xD0\xB5\xD0\xB5 >";
  const std::string finish = "\xD0\x93\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD0\xBE";
  const std::string page = "Qnt \xD0\xA1\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0";
  return {
      {"the loader hands over to the setup program", "setup", shots,
       probe + "start " + probe + "page Finish \"Qnt setup page\"", 0,
       {"qnt_probe.exe ended: exit code 0", "picture 01: Qnt setup page", "qnt_probe.exe ended: exit code 0"}, nullptr},
      {"the closing page opens a readme", "setup", shots,
       probe + "page Finish \"Qnt closing page\" " + probe + "page Close \"Qnt readme\"", 0,
       {"picture 01: Qnt closing page", "qnt_probe.exe ended: exit code 0"}, L"Qnt readme"},
      {"pages whose buttons are translated", "setup", shots,
       probe + "page \"" + next + "\" \"" + page + " 1\" " + probe + "page " + finish + " \"" + page + " 2\"", 0,
       {"picture 01: " + page + " 1", "picture 02: " + page + " 2", "qnt_probe.exe ended: exit code 0"}, nullptr},
      {"a program ends before it shows a window", "setup", shots, probe + "exit 7", 1,
       {"qnt_probe.exe ended: exit code 7", "the programs ended before the last button"}, nullptr},
      {"a busy box that a Retry cannot end", "uninstall", shots, probe + "box \"Qnt busy\" 1000", 1,
       {"message box \"Qnt busy\": The file is in use.",
        "given up: the box \"Qnt busy\" came back 5 times; answered with Cancel",
        "qnt_probe.exe ended: exit code 3"},
       nullptr},
      {"a build that answers a box", "build", shots, probe + "box \"Qnt build\" 2", 4,
       {"message box \"Qnt build\"", "message box \"Qnt build\"", "qnt_probe.exe ended: exit code 4"}, nullptr},
  };
}

// Walks that answer otherwise, walk the run after a restart, or end at their
// time-out or before they begin.
std::vector<TWalk> OtherWalks(const std::string& shots) {
  const std::string probe = Probe();
  return {
      {"a box answered with the button named", "--press Cancel build", shots, probe + "box \"Qnt named box\" 1000", 3,
       {"message box \"Qnt named box\"", "pressed \"Cancel\"", "qnt_probe.exe ended: exit code 3"}, nullptr},
      {"a page left by the button named", "--press Close --timeout 60 setup", shots,
       probe + "page Close \"Qnt named page\"", 0,
       {"picture 01: Qnt named page", "pressed \"Close\" on \"Qnt named page\"", "qnt_probe.exe ended: exit code 0"},
       nullptr},
      {"the run after a restart", "restart", shots, probe + "start " + probe + "page Finish \"Qnt after restart\"", 0,
       {"picture 01: Qnt after restart", "qnt_probe.exe ended: exit code 0"}, nullptr},
      {"a page that never goes on, at the time-out", "--timeout 3 setup", shots,
       probe + "page Close \"Qnt stuck page\"", 2,
       {"picture 01: Qnt stuck page",
        "the time-out of 3 s passed waiting on the page \"Qnt stuck page\" of qnt_probe.exe; ending the programs "
        "still running: qnt_probe.exe (",
        "qnt_probe.exe ended: exit code 1"},
       nullptr},
      {"a build that never ends, at the time-out", "--timeout 3 build", shots, probe + "sleep 600000", 2,
       {"the time-out of 3 s passed waiting for programs that showed no page; ending them: qnt_probe.exe (",
        "qnt_probe.exe ended: exit code 1"},
       nullptr},
      {"a relative picture folder", "setup", "pictures", probe + "page Finish \"Qnt never shown\"", 2,
       {"the picture folder must be a Unix path from the root (/tmp/pictures): pictures is relative"},
       nullptr},
  };
}

}  // namespace

TEST(WizardDriver, FollowsItsProgramsToTheirEnd) {
  // A Unix folder: the harness gives Wine one of its own for temporary files.
  const char* tmp = std::getenv("TMPDIR");
  ASSERT_TRUE(tmp && *tmp == '/') << "TMPDIR names no Unix folder";
  const std::string shots = std::string(tmp) + "/driver-test";
  CreateDirectoryW(Widen("Z:" + shots).c_str(), nullptr);
  SetEnvironmentVariableW(L"QNT_WIZARD_NEXT", L"Weiter >|\u0414\u0430\u043B\u0435\u0435 >");
  SetEnvironmentVariableW(L"QNT_WIZARD_FINISH", L"\u0413\u043E\u0442\u043E\u0432\u043E");
  std::vector<TWalk> rows = DefaultWalks(shots);
  for (TWalk& w : OtherWalks(shots)) rows.push_back(std::move(w));
  const std::string dir = ScratchDir("driver");
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Case);
    // A file of its own: what a walk leaves running may hold the last one.
    const std::string out = dir + "\\driver" + std::to_string(++n) + ".txt";
    TChildProcess driver("\"" + BinDir() + "\\qnt_wizard_driver.exe\" " + row.Mode + " " + row.Folder + " " +
                             row.Command,
                         "", "", out);
    EXPECT_EQ(driver.Wait(40000), row.Code);
    const std::string said = ReadFileText(out);
    size_t at = 0;
    for (const std::string& line : row.Said) {
      at = said.find(line, at);
      if (at == std::string::npos) {
        ADD_FAILURE() << "\"" << line << "\" is not in its place in:\n" << said;
        break;
      }
    }
    EXPECT_FALSE(FindWindowW(nullptr, L"Qnt never shown"));
    EXPECT_FALSE(FindWindowW(nullptr, L"Qnt stuck page")) << "the time-out left the page's program running";
    if (!row.LeftRunning) continue;
    HWND left = FindWindowW(nullptr, row.LeftRunning);
    EXPECT_TRUE(left) << "the walk ended what it should have left alone";
    if (left) PostMessageW(FindWindowExW(left, nullptr, L"BUTTON", nullptr), BM_CLICK, 0, 0);
  }
}
