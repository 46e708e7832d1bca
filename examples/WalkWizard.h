// The examples' tests walk a setup's wizard with the wizard driver, as an
// author does.
#pragma once
#include <sstream>
#include <string>

#include "classlib/SysUtils.h"
#include "common/ForeignWindow.h"
#include "common/TestSupport.h"

namespace testsupport {
// Runs the wizard driver; its exit code, and in Walked the captions of the
// windows it met, in its order, each followed by '|' (its lines
// "  picture NN: <caption>", which it writes whether or not the picture
// itself could be taken).
inline long Drive(const std::string& Mode, const std::string& Pictures, const std::string& CommandLine,
                  const std::string& WorkDir, std::string& Walked) {
  const std::string log = Pictures + "\\" + Mode + ".log";
  TChildProcess driver(
      "\"" + BinDir() + "\\qnt_wizard_driver.exe\" " + Mode + " " + UnixPathOf(Pictures) + " " + CommandLine, WorkDir,
      "", log);
  const long code = driver.Started() ? driver.Wait(240000) : -1;
  std::istringstream lines(ReadFileText(log));
  Walked.clear();
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(": ");
    if (line.rfind("  picture ", 0) == 0 && colon != std::string::npos) {
      std::string caption = line.substr(colon + 2);
      const size_t note = caption.find(" (not on the display");
      Walked += caption.substr(0, note) + "|";
    }
  }
  return code;
}
}  // namespace testsupport
