// The build end to end under Wine: the setup program started with *BUILD
// writes the distribution; its setup.exe, started as a user would, has the
// real loader extract the setup program into %TEMP%\qnt... and start it with
// *SELFEXTRACT, and that installs every file: from files.1 inside setup.exe,
// or, for a network distribution, from the container's archive that it
// downloads after reading filelist.lst from the FTP server.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>

#include "classlib/SysUtils.h"
#include "common/TestSupport.h"
#include "engine/build/RoundTripRig.h"
#include "engine/cmp_TInstallContainer.h"
#include "foundation/archive/lzhFormat.h"
#include "foundation/ftp/FtpTestSupport.h"
#include "foundation/routines/routines_Registry.h"

using namespace testsupport;

using buildtest::TRoundTrip;

TEST(RoundTrip, BuildThenSetupExeInstallsTheSources) {
  TRoundTrip rt("C:\\qnt-roundtrip-dest");
  const lzh::TSelfExtractInfo t = rt.BuildDistribution();
  const std::string exe = ReadFileText(rt.Build + "\\setup.exe");
  ASSERT_GT(t.Files1StartOffset, 0);
  EXPECT_EQ(exe.substr(static_cast<size_t>(t.Files1StartOffset),
                       static_cast<size_t>(t.Files1EndOffset - t.Files1StartOffset + 1)),
            ReadFileText(rt.Build + "\\files.1"));
  rt.InstallAndCompare();
  // The setup program ran from the loader's work folder %TEMP%\qnt...
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  bool fromWorkFolder = false;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((std::string(temp) + "qnt*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do fromWorkFolder |= FileExists(std::string(temp) + fd.cFileName + "\\Quillant20.exe");
    while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  EXPECT_TRUE(fromWorkFolder);
}

// A *BUILD killed while it packs files.1 leaves the last build's setup.exe,
// setup.1 and files.1 as they were and none of its temporary files; the
// next build writes the same bytes as one never killed, and clears what the
// killed one left in its stage.
TEST(RoundTrip, AKilledBuildLeavesNoArchiveCutOffNorItsTemporaryFiles) {
  TRoundTrip rt("C:\\qnt-roundtrip-dest");
  std::string noise(48 << 20, '\0');  // bytes that take the build seconds to deflate
  uint32_t x = 12345;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  WriteFileText(rt.Sources + "\\DATA.BIN", noise);
  rt.BuildDistribution();
  const char* const outputs[] = {"setup.exe", "setup.1", "files.1"};
  std::vector<std::string> whole;
  for (const char* o : outputs) whole.push_back(ReadFileText(rt.Build + "\\" + o));
  const auto temporaries = [] { return FileNamesMatching(TempDir() + "bat*.tmp"); };
  const std::vector<std::string> before = temporaries();

  std::string line = "\"" + rt.Work + "\\Quillant20.exe\" *BUILD";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, rt.Work.c_str(), &si, &pi));
  bool packing = false;
  for (int i = 0; i < 6000 && !packing; ++i) {
    // files.1 begun, wherever the build writes it.
    WIN32_FILE_ATTRIBUTE_DATA a{};
    const bool begun = FileExists(rt.Build + "\\build.partial\\files.1") ||
                       (GetFileAttributesExA((rt.Build + "\\files.1").c_str(), GetFileExInfoStandard, &a) &&
                        a.nFileSizeLow < whole[2].size());
    packing = begun && temporaries() != before;
    if (!packing) Sleep(10);
  }
  TerminateProcess(pi.hProcess, 9);
  WaitForSingleObject(pi.hProcess, 30000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  ASSERT_TRUE(packing) << "the build was not seen packing files.1";
  for (size_t i = 0; i < whole.size(); ++i) {
    const std::string name = rt.Build + "\\" + outputs[i];
    EXPECT_TRUE(FileExists(name) && ReadFileText(name) == whole[i]) << outputs[i] << " not as it was";
  }
  EXPECT_EQ(temporaries(), before);

  rt.BuildDistribution();
  for (size_t i = 0; i < whole.size(); ++i)
    EXPECT_TRUE(ReadFileText(rt.Build + "\\" + outputs[i]) == whole[i]) << outputs[i] << " differs after the kill";
  EXPECT_EQ(GetFileAttributesA((rt.Build + "\\build.partial").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(RoundTrip, WebBuildServedOverFtpInstallsTheSources) {
  QNT_NEED_VSFTPD();
  // The setup program takes the network module and the server's port from here.
  SetEnvironmentVariableA("QNT_ROUNDTRIP_FTP_PORT", std::to_string(ftptest::VsftpdPort()).c_str());
  TRoundTrip rt("C:\\qnt-roundtrip-web-dest");
  const lzh::TSelfExtractInfo t = rt.BuildDistribution();
  // Every file went to the container's archive on the server: no files.1.
  EXPECT_EQ(t.Files1StartOffset, 0);
  EXPECT_FALSE(FileExists(rt.Build + "\\files.1"));
  const std::string built = rt.Build + "\\127.0.0.1\\-qnt-web-rt";
  const std::string served = ftptest::UnixPath(ftptest::Env("QNT_FTP_ANON_DIR") + "/qnt-web-rt");
  RemoveTree(served);
  ForceDirectories(served);
  for (const char* name : {"filelist.lst", "Group1.1"})
    EXPECT_TRUE(CopyFileA((built + "\\" + name).c_str(), (served + "\\" + name).c_str(), FALSE)) << name;
  rt.InstallAndCompare();
  SetEnvironmentVariableA("QNT_ROUNDTRIP_FTP_PORT", nullptr);
  // Both came from the server.
  const std::string log = ftptest::ReadUnixFile(ftptest::Env("QNT_FTP_LOG"));
  EXPECT_NE(log.find("/qnt-web-rt/filelist.lst"), std::string::npos);
  EXPECT_NE(log.find("/qnt-web-rt/Group1.1"), std::string::npos);
  RemoveTree(served);
}

namespace {
// Each name in Dir with its bytes (a folder's as "<folder>").
std::map<std::string, std::string> Folder(const std::string& Dir) {
  std::map<std::string, std::string> entries;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((Dir + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    entries[name] = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "<folder>" : ReadFileText(Dir + "\\" + name);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return entries;
}

std::string Slice(const std::string& S, int32_t First, int32_t Last) {
  return First <= Last ? S.substr(static_cast<size_t>(First), static_cast<size_t>(Last - First + 1)) : "";
}
}  // namespace

// A *BUILD killed at any step of putting its files in place, or of taking
// them back after a move failed (setup.exe held open), is settled by the
// next build before anything else: the folder then holds one whole
// distribution, the killed build's when its moves went on, the last good
// one when they were being taken back, and nothing else.
TEST(RoundTrip, AKillAtAnyMoveEndsInOneWholeDistribution) {
  TRoundTrip rt("C:\\qnt-roundtrip-dest");
  const std::string program = CopyProgram("qnt_build_module.exe", rt.Work, "Quillant20.exe");
  const auto build = [&](const char* Stop) {
    SetEnvironmentVariableA("QNT_STOP_AT", Stop);
    const int rc = RunAndWait("\"" + program + "\" *BUILD", rt.Work, 120000);
    SetEnvironmentVariableA("QNT_STOP_AT", nullptr);
    return rc;
  };
  // The three outputs and nothing else, setup.exe carrying the other two.
  const auto whole = [&] {
    std::vector<std::string> names;
    for (const auto& f : Folder(rt.Build)) names.push_back(f.first);
    EXPECT_EQ(names, (std::vector<std::string>{"files.1", "setup.1", "setup.exe"}));
    const std::string exe = ReadFileText(rt.Build + "\\setup.exe");
    ASSERT_GT(exe.size(), lzh::kTrailerSize);
    const lzh::TSelfExtractInfo t =
        lzh::DecodeTrailer(reinterpret_cast<const uint8_t*>(exe.data() + exe.size() - lzh::kTrailerSize));
    EXPECT_EQ(Slice(exe, t.Setup1StartOffset, t.Setup1EndOffset), ReadFileText(rt.Build + "\\setup.1"));
    EXPECT_TRUE(Slice(exe, t.Files1StartOffset, t.Files1EndOffset) == ReadFileText(rt.Build + "\\files.1"));
  };
  const struct {
    const char* Stop;
    bool Undo;
  } rows[] = {
      {"build.journal", false},          {"build.aside\\files.1", false},   {"build.placed\\files.1", false},
      {"build.aside\\setup.1", false},   {"build.placed\\setup.1", false},  {"build.aside\\setup.exe", false},
      {"build.placed\\setup.exe", false}, {"build.moved", false},          {"build.undo", true},
      {"build.back\\setup.1", true},     {"build.restored\\setup.1", true}, {"build.back\\files.1", true},
      {"build.restored\\files.1", true}, {"build.undone", true},
  };
  ASSERT_EQ(build(""), 0);
  int version = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Stop);
    const auto last = Folder(rt.Build);
    WriteFileText(rt.Sources + "\\README.TXT", "version " + std::to_string(++version));
    HANDLE held = row.Undo ? CreateFileA((rt.Build + "\\setup.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr)
                           : INVALID_HANDLE_VALUE;
    EXPECT_EQ(held != INVALID_HANDLE_VALUE, row.Undo) << "setup.exe not held open: error " << GetLastError();
    EXPECT_EQ(build(row.Stop), 9);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(build("build.recovered"), 9);
    whole();
    EXPECT_EQ(Folder(rt.Build) == last, row.Undo);
  }
  EXPECT_EQ(build(""), 0);
  whole();
}
