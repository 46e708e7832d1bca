#include "classlib/base/PathBase.h"

#ifdef _WIN32
#include <windows.h>

#include "classlib/base/TextBase.h"
#endif

namespace qbase {

std::string DirectoryWBS(const std::string& S) {
  if (S.empty() || S.back() == '\\') return S;
  return S + "\\";
}

std::string DirectoryWOBS(const std::string& S) {
  if (!S.empty() && S.back() == '\\') return S.substr(0, S.size() - 1);
  return S;
}

std::string ExtractName(const std::string& Path) {
  size_t p = Path.find_last_of("\\/:");
  return p == std::string::npos ? Path : Path.substr(p + 1);
}

std::string ExtractDir(const std::string& Path) {
  size_t p = Path.find_last_of("\\/:");
  if (p == std::string::npos) return std::string();
  // "A:setup.exe" keeps its colon; "A:\setup.exe" loses the backslash.
  return DirectoryWOBS(Path.substr(0, p + 1));
}

bool IsDeviceName(const std::string& Name) {
  // The stem: up to the first dot, without the blanks the system drops.
  std::string stem = Name.substr(0, Name.find('.'));
  size_t b = stem.find_first_not_of(' '), e = stem.find_last_not_of(' ');
  stem = b == std::string::npos ? std::string() : stem.substr(b, e - b + 1);
  for (char& c : stem)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const char* d : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (stem == d) return true;
  if (stem.size() < 4 || (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0)) return false;
  std::string digit = stem.substr(3);
  // U+00B9, U+00B2, U+00B3: the superscript digits the system also counts.
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" || digit == "\xC2\xB2" ||
         digit == "\xC2\xB3";
}

std::vector<std::string> SplitArguments(const std::string& CommandLine) {
  std::vector<std::string> result;
  size_t i = 0, n = CommandLine.size();
  for (;;) {
    while (i < n && static_cast<unsigned char>(CommandLine[i]) <= ' ') ++i;
    if (i >= n) break;
    std::string token;
    bool quoted = false;
    while (i < n && (quoted || static_cast<unsigned char>(CommandLine[i]) > ' ')) {
      if (CommandLine[i] == '"')
        quoted = !quoted;
      else
        token.push_back(CommandLine[i]);
      ++i;
    }
    result.push_back(token);
  }
  return result;
}

namespace {
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}
}  // namespace

std::string NextTempName(const std::string& Folder, const std::string& Prefix, unsigned Step) {
  if (Step == 0) return Folder;
  const size_t name = Folder.find_last_of("\\/:") + 1;  // 0 without a folder part
  const size_t digits = name + (Prefix.size() < 3 ? Prefix.size() : 3);
  const size_t count = Folder.size() - (digits < Folder.size() ? digits : Folder.size());
  if (count == 0 || count > 4) return {};
  unsigned number = 0;
  bool upper = false;
  for (size_t i = digits; i < Folder.size(); ++i) {
    const int v = HexValue(Folder[i]);
    if (v < 0) return {};
    upper = upper || (Folder[i] >= 'A' && Folder[i] <= 'F');
    number = number * 16 + static_cast<unsigned>(v);
  }
  if (number == 0) return {};
  number = (number - 1 + Step % TempNameCount) % TempNameCount + 1;
  static const char* const upperDigits = "0123456789ABCDEF";
  static const char* const lowerDigits = "0123456789abcdef";
  std::string hex;
  for (; number; number /= 16) hex.insert(hex.begin(), (upper ? upperDigits : lowerDigits)[number % 16]);
  return Folder.substr(0, digits) + hex;
}

#ifdef _WIN32
std::string MakeOwnTempFolder(const std::string& Folder, const std::string& Prefix) {
  for (unsigned step = 0; step < TempNameCount; ++step) {
    const std::string name = NextTempName(Folder, Prefix, step);
    if (name.empty()) break;
    if (CreateDirectoryW(Utf8ToWide(name).c_str(), nullptr)) return name;
    // Taken by a folder or a file (one still being deleted is refused as
    // access denied): on to the next name. Anything else (no such place, a
    // full disk) no other name mends.
    const DWORD e = GetLastError();
    if (e != ERROR_ALREADY_EXISTS && e != ERROR_FILE_EXISTS && e != ERROR_ACCESS_DENIED) break;
  }
  return {};
}

bool IsLink(const std::string& Path) {
  std::string path = Path;
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  const std::wstring wide = Utf8ToWide(path);
  const DWORD a = GetFileAttributesW(wide.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  // The tag comes with the folder's entry of the name (the reparse point
  // itself is not followed there). Wine gives no tag for a host symbolic
  // link (0 here; FSCTL_GET_REPARSE_POINT fails with "not a reparse point"
  // and a handle opened with FILE_FLAG_OPEN_REPARSE_POINT is the folder it
  // points to): a tag that cannot be read counts as a link, an explicit
  // other one does not.
  if (path.find_first_of("*?") != std::string::npos) return true;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(wide.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return true;
  FindClose(h);
  if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  const DWORD tag = fd.dwReserved0;
  return tag == 0 || tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

std::string FirstLinkOnPath(const std::string& Base, const std::string& Rel) {
  std::string path = DirectoryWOBS(Base);
  size_t start = 0;
  while (start <= Rel.size()) {
    size_t end = Rel.find_first_of("\\/", start);
    if (end == std::string::npos) end = Rel.size();
    if (end > start) {
      path += "\\" + Rel.substr(start, end - start);
      if (IsLink(path)) return path;
    }
    start = end + 1;
  }
  return {};
}
#endif

}  // namespace qbase
