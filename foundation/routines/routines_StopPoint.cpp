#include "foundation/routines/routines_StopPoint.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace {
// Read once: the variable belongs to the test that started the process.
const std::string& StopName() {
  static const std::string name = [] {
    char buf[256];
    DWORD n = GetEnvironmentVariableA("QNT_STOP_AT", buf, sizeof buf);
    return (n > 0 && n < sizeof buf) ? std::string(buf, n) : std::string();
  }();
  return name;
}
}  // namespace

void StopPoint(const char* Name) {
  const std::string& stop = StopName();
  if (!stop.empty() && stop == Name) TerminateProcess(GetCurrentProcess(), 9);
}
