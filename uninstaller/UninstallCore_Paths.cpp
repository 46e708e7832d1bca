// The form of a path the record holds. Pure, so that the native build runs
// it too.
#include <cstring>

#include "uninstaller/UninstallCore.h"

namespace {
// A name between two backslashes as the system keeps it: not empty, not "."
// or "..", no trailing dot or blank (the system drops those, so "Startup."
// names Startup), and no character a name cannot hold.
bool PlainName(const std::string& Name) {
  if (Name.empty() || Name.back() == '.' || Name.back() == ' ') return false;
  for (unsigned char c : Name)
    if (c < 0x20 || std::strchr("/:*?\"<>|", c)) return false;
  return true;
}

// Whether Rest is one or more plain names separated by single backslashes.
bool PlainNames(const std::string& Rest) {
  if (Rest.empty()) return false;
  for (size_t from = 0;;) {
    const size_t to = Rest.find('\\', from);
    if (!PlainName(Rest.substr(from, to == std::string::npos ? std::string::npos : to - from))) return false;
    if (to == std::string::npos) return true;
    from = to + 1;
  }
}

bool IsDriveLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }
}  // namespace

bool IsCanonicalPath(const std::string& Path) {
  if (Path.size() > 3 && IsDriveLetter(Path[0]) && Path[1] == ':' && Path[2] == '\\') return PlainNames(Path.substr(3));
  // \\server\share\names: the server and the share are names too, which
  // keeps out the prefixes "\\?\" and "\\.\".
  if (Path.size() < 3 || Path.compare(0, 2, "\\\\") != 0) return false;
  const size_t server = Path.find('\\', 2);
  if (server == std::string::npos) return false;
  const size_t share = Path.find('\\', server + 1);
  return share != std::string::npos && PlainName(Path.substr(2, server - 2)) &&
         PlainName(Path.substr(server + 1, share - server - 1)) && PlainNames(Path.substr(share + 1));
}
