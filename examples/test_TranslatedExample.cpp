// Example Atlas as a Russian user meets it: the test runs on a Windows whose
// user language is Russian (the test's environment sets it), builds the
// distribution with *BUILD and walks its setup.exe through the wizard, which
// speaks Russian from the example's own translator.
#include <gtest/gtest.h>

#include <windows.h>

#include "classlib/SysUtils.h"
#include "common/TestSupport.h"
#include "engine/build/RoundTripRig.h"
#include "engine/cmp_TInstallContainer.h"
#include "examples/WalkWizard.h"
#include "foundation/routines/routines_ExpandPaths.h"
#include "foundation/routines/routines_Registry.h"

using namespace testsupport;
using buildtest::TRoundTrip;

// The language page, the welcome page and the closing page of the example's
// own, each under its Russian caption and in this order (the copy progress
// may come and go between two looks); the product installed.
TEST(TranslatedExample, AtlasInstallsThroughItsRussianWizard) {
  const std::string sources = "C:\\Example Atlas Files";
  TRoundTrip rt(ExpandProgramFilesDir() + "\\Example Atlas", sources);
  WriteFileText(sources + "\\Atlas.txt", "atlas\r\n");
  CopyProgram("uninstall.exe", sources, "uninstall.exe");
  rt.BuildDistribution("AtlasSetup.exe", "AtlasSetup.exe");

  // The driver clicks the buttons under their Russian captions.
  SetEnvironmentVariableW(L"QNT_WIZARD_NEXT", L"\u0414\u0430\u043B\u0435\u0435 >");        // Далее >
  SetEnvironmentVariableW(L"QNT_WIZARD_FINISH", L"\u0413\u043E\u0442\u043E\u0432\u043E");  // Готово
  const std::string pictures = BinDir() + "\\..\\atlas-pictures";
  RemoveTree(pictures);
  ForceDirectories(pictures);
  std::string walked;
  ASSERT_EQ(Drive("setup", pictures, "\"" + rt.Build + "\\setup.exe\"", rt.Build, walked), 0) << walked;
  // "Выберите язык", "Добро пожаловать", "Example Atlas установлен".
  const char* const pages[] = {
      "\xD0\x92\xD1\x8B\xD0\xB1\xD0\xB5\xD1\x80\xD0\xB8\xD1\x82\xD0\xB5 \xD1\x8F\xD0\xB7\xD1\x8B\xD0\xBA|",
      "\xD0\x94\xD0\xBE\xD0\xB1\xD1\x80\xD0\xBE "
      "\xD0\xBF\xD0\xBE\xD0\xB6\xD0\xB0\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x82\xD1\x8C|",
      "Example Atlas \xD1\x83\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xBB\xD0\xB5\xD0\xBD|"};
  size_t at = 0;
  for (const char* page : pages) {
    at = walked.find(page, at);
    if (at == std::string::npos) {
      ADD_FAILURE() << page << " is not in its place among " << walked;
      break;
    }
  }
  EXPECT_TRUE(ReadFileText(rt.Dest + "\\Atlas.txt") == "atlas\r\n");
  EXPECT_EQ(GetRVStr(hkLocalMachine, UninstallKeyFor("Example Atlas"), "UninstallString", ""),
            "\"" + rt.Dest + "\\uninstall.exe\" Example Atlas");
}
