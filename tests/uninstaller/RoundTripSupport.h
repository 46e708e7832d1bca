// What the tests that install products and remove them again share.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "classlib/Registry.h"
#include "classlib/SysUtils.h"
#include "classlib/WinText.h"
#include "common/ForeignWindow.h"
#include "common/TestSupport.h"
#include "engine/cmp_TInstallContainer.h"
#include "foundation/routines/routines_Registry.h"
#include "foundation/routines/routines_Strings.h"
#include "uninstaller/UninstallCore.h"

inline bool KeyExists(TRootKeys Root, const std::string& Key) {
  TRegistry reg(KEY_READ);
  SetTheRoot(&reg, Root);
  return reg.OpenKeyReadOnly(Key);
}

// Every path the record of Product lists: its servers (without their type)
// and its files and shortcuts (or only the paths of the partitions Parts), sorted.
inline std::vector<std::string> RecordedPaths(const std::string& Product, const std::vector<std::string>& Parts = {}) {
  std::vector<std::string> paths;
  auto read = [&](const std::string& Part) {
    TRegistry reg(KEY_READ);
    SetTheRoot(&reg, hkLocalMachine);
    if (!reg.OpenKeyReadOnly(std::string(UninstallRootKey) + Product + "\\" + Part)) return false;
    TStringList names;
    reg.GetValueNames(&names);
    for (int i = 0; i < names.Count(); ++i)
      if (names[i] != "Entries") paths.push_back(srExtract(reg.ReadString(names[i]), 1, ';'));
    return true;
  };
  for (const auto& part : Parts) read(part);
  if (Parts.empty()) read("ActiveX");
  for (int j = 0; Parts.empty() && read(j ? "Files" + std::to_string(j) : "Files"); ++j) {
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Every key and value below Root\Key ("key\" and "key\:name", the value
// as its type and data), to compare the registry before and after.
inline void ReadRegistryTree(HKEY Root, const std::wstring& Key, std::map<std::string, std::string>& Into) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(Root, Key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return;
  const std::string key = Narrow(Key);
  Into[key + "\\"] = "";
  std::vector<wchar_t> name(16384);
  std::vector<BYTE> data(4096);
  for (DWORD i = 0;;) {
    DWORD n = static_cast<DWORD>(name.size()), type = 0, size = static_cast<DWORD>(data.size());
    const LONG rc = RegEnumValueW(h, i, name.data(), &n, nullptr, &type, data.data(), &size);
    if (rc == ERROR_MORE_DATA) {
      data.resize(size + 2);
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    Into[key + "\\:" + Narrow(std::wstring(name.data(), n))] =
        std::to_string(type) + ":" + std::string(data.begin(), data.begin() + size);
    ++i;
  }
  std::vector<std::wstring> subkeys;
  for (DWORD i = 0;; ++i) {
    DWORD n = static_cast<DWORD>(name.size());
    if (RegEnumKeyExW(h, i, name.data(), &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.emplace_back(name.data(), n);
  }
  RegCloseKey(h);
  for (const auto& sub : subkeys) ReadRegistryTree(Root, Key + L"\\" + sub, Into);
}

// The machine's settings (its software and system) and the user's software
// settings, Wine's own (which every program with a window changes) aside.
inline std::map<std::string, std::string> SoftwareSettings() {
  std::map<std::string, std::string> all, user;
  ReadRegistryTree(HKEY_LOCAL_MACHINE, L"Software", all);
  ReadRegistryTree(HKEY_LOCAL_MACHINE, L"System", all);
  ReadRegistryTree(HKEY_CURRENT_USER, L"Software", user);
  for (const auto& [k, v] : user)
    if (k.rfind("Software\\Wine\\", 0) != 0) all["HKCU\\" + k] = v;
  return all;
}

// What differs between two readings: "+ entry" added, "- entry" gone,
// "~ entry" changed.
inline std::vector<std::string> SettingsChanged(const std::map<std::string, std::string>& Before,
                                                const std::map<std::string, std::string>& After) {
  std::vector<std::string> changed;
  for (const auto& [k, v] : Before) {
    auto it = After.find(k);
    if (it == After.end())
      changed.push_back("- " + k);
    else if (it->second != v)
      changed.push_back("~ " + k);
  }
  for (const auto& [k, v] : After)
    if (!Before.count(k)) changed.push_back("+ " + k);
  std::sort(changed.begin(), changed.end());
  return changed;
}

// A list of pending renames that is no list makes the system refuse every
// removal at the restart; with the file Held held (none when empty), it can
// go neither now nor then.
class TNothingSchedules {
public:
  explicit TNothingSchedules(const std::string& Held) {
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &FSm, nullptr);
    const std::wstring notAList = L"x";
    RegSetValueExW(FSm, L"PendingFileRenameOperations", 0, REG_SZ, reinterpret_cast<const BYTE*>(notAList.c_str()),
                   static_cast<DWORD>((notAList.size() + 1) * sizeof(wchar_t)));
    if (!Held.empty()) FHeld = CreateFileW(Widen(Held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  ~TNothingSchedules() {
    if (FHeld != INVALID_HANDLE_VALUE) CloseHandle(FHeld);
    RegDeleteValueW(FSm, L"PendingFileRenameOperations");
    RegCloseKey(FSm);
  }
  TNothingSchedules(const TNothingSchedules&) = delete;
  TNothingSchedules& operator=(const TNothingSchedules&) = delete;

private:
  HKEY FSm = nullptr;
  HANDLE FHeld = INVALID_HANDLE_VALUE;
};

// What an uninstall run showed: every box's text, and the exit code (-1 when
// the program did not start).
struct TUninstallRun {
  std::vector<std::string> Texts;
  long ExitCode = -1;
};

// Starts the uninstaller from Line as the system starts an UninstallString,
// presses Start in the window of Product and answers each box by Answer up to
// the closing message. Every box is titled with the product.
inline TUninstallRun RunUninstall(const std::string& Line, const std::string& Product,
                                  const std::function<int(const std::string&)>& Answer) {
  TUninstallRun run;
  testsupport::TChildProcess p(Line);
  EXPECT_TRUE(p.Started());
  if (!p.Started()) return run;
  EXPECT_TRUE(testsupport::ClickForeignButton(p.Pid(), "Remove " + Product, "&Start", 30000));
  for (;;) {
    testsupport::TForeignBox box = testsupport::AnswerForeignDialog(p.Pid(), Answer, 30000);
    if (!box.Found) break;
    run.Texts.push_back(box.Text);
    EXPECT_EQ(box.Caption, "Remove " + Product) << box.Text;
    // The closing messages: the run ends with one of them.
    if (box.Text.find("after you reboot your computer") != std::string::npos ||
        box.Text.find("has finished removing itself") != std::string::npos ||
        box.Text.find("could not be removed completely") != std::string::npos)
      break;
  }
  run.ExitCode = p.Wait(30000);
  return run;
}

// A distribution folder holding the archive that the round trips' setup
// programs install from (every file their modules name, each by its path
// on the build machine, "C:\qnt rt build", which is gone again once the
// archive is written), and a work folder for the programs.
class RoundTripFolders : public ::testing::Test {
protected:
  void SetUp() override {
    using namespace testsupport;
    FDist = ScratchDir("round trip dist");
    FWork = ScratchDir("round trip work");
    const std::string src = "C:\\qnt rt build";
    ForceDirectories(src);
    for (const char* name : {"APP.TXT", "README.TXT", "OTHER.TXT", "QNTSHARE.DLL"})
      WriteFileText(src + "\\" + name, name);
    ASSERT_TRUE(
        CopyFileW(Widen(BinDir() + "\\qnt_unreg_dll.dll").c_str(), Widen(src + "\\QNTREG.DLL").c_str(), FALSE));
    ASSERT_TRUE(
        CopyFileW(Widen(BinDir() + "\\uninstall.exe").c_str(), Widen(src + "\\uninstall.exe").c_str(), FALSE));
    QlntCompress->SetCompressedFile(FDist + "\\files.1");
    QlntCompress->SetOffset(0);
    QlntCompress->FilesToProcess()->Clear();
    for (const char* name : {"APP.TXT", "README.TXT", "OTHER.TXT", "QNTSHARE.DLL", "QNTREG.DLL", "uninstall.exe"})
      QlntCompress->FilesToProcess()->Add(src + "\\" + name);
    QlntCompress->Add(lzcOverwrite);
    RemoveTree(src);
  }
  void TearDown() override {
    testsupport::RemoveTree(FDist);
    testsupport::RemoveTree(FWork);
  }

  std::string FDist, FWork;
};
