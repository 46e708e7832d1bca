// Which spellings of a recorded folder the uninstaller takes as they stand.
#include <gtest/gtest.h>

#include "uninstaller/UninstallCore.h"

TEST(RecordedPaths, OnlyThePlainFullFormIsTaken) {
  const struct {
    const char* Path;
    bool Taken;
  } rows[] = {
      {"C:\\Program Files\\Qnt App", true},
      {"c:\\PROGRA~1\\QNTAPP~1", true},
      {"\\\\server\\share\\Qnt App", true},
      {"C:\\Start Menu\\Programs\\..\\Startup", false},
      {"C:\\Start Menu\\Programs\\.\\Startup", false},
      {"\\\\?\\C:\\Start Menu\\Programs\\Startup", false},
      {"\\\\.\\C:\\Start Menu\\Programs\\Startup", false},
      {"\\\\?\\UNC\\server\\share\\Startup", false},
      {"C:\\Start Menu\\\\Programs\\Startup", false},
      {"C:\\Start Menu\\Programs\\Startup\\", false},
      {"C:\\Start Menu\\Programs\\Startup.", false},
      {"C:\\Start Menu\\Programs\\Startup ", false},
      {"C:\\Start Menu/Programs\\Startup", false},
      {"C:\\Start Menu\\Programs\\Startup:stream", false},
      {"C:Start Menu\\Programs", false},
      {"\\Start Menu\\Programs", false},
      {"Programs\\Startup", false},
      {"C:\\", false},
      {"\\\\server\\share", false},
      {"\\\\server\\share\\", false},
      {"", false},
  };
  for (const auto& row : rows) EXPECT_EQ(IsCanonicalPath(row.Path), row.Taken) << row.Path;
}
