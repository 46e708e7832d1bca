// Path parts and the command line, with backslashes as the system gives
// them; shared by the loader (which uses no class library) and the class
// library.
#pragma once
#include <string>
#include <vector>

namespace qbase {

// The text with one trailing backslash added (empty stays empty).
std::string DirectoryWBS(const std::string& S);
// The text without one trailing backslash ("A:\" gives "A:").
std::string DirectoryWOBS(const std::string& S);
// The name part after the last '\', '/' or ':'.
std::string ExtractName(const std::string& Path);
// The folder part without a trailing backslash ("A:\setup.exe" gives "A:").
std::string ExtractDir(const std::string& Path);

// True for a name the system takes as a device whatever folder it lies in
// and whatever its extension: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0..9,
// LPT0..9 and COM/LPT with a superscript 1, 2 or 3 ("aux.txt", "COM1 .log").
bool IsDeviceName(const std::string& Name);

// The arguments of a command line as the class library reads them: tokens
// split at blanks and control characters, double quotes grouping and
// removed. Element 0 is the program.
std::vector<std::string> SplitArguments(const std::string& CommandLine);

// Names of a fresh folder beside others that runs leave behind. Folder is a
// temporary name of the system without its extension ("C:\TEMP\qnt1A2B"):
// the first characters of Prefix (at most three, as the system takes them)
// and a hexadecimal number from 1 to FFFF. The Step-th name after it counts
// that number on as the system does when a name is taken (FFFF is followed
// by 1), in the letter case of Folder's digits (small letters when they
// hold none, as Wine writes them: it finds a name given in another case
// only by reading the whole folder); Step 0 is Folder itself.
// Empty for a Step above 0 when Folder carries no such number.
std::string NextTempName(const std::string& Folder, const std::string& Prefix, unsigned Step);
// How many names NextTempName runs through before it comes back to Folder.
constexpr unsigned TempNameCount = 0xFFFF;

#ifdef _WIN32
// Makes a folder that is this run's alone: Folder, else the first of the
// names after it (NextTempName) that does not stand yet. Returns the folder
// made; empty when none can be made, so that no run ever shares a folder
// that another made (or that anyone could plant files in beforehand).
std::string MakeOwnTempFolder(const std::string& Folder, const std::string& Prefix);

// True when Path itself is a link to elsewhere: a symbolic link or a mount
// point (junction). Other reparse points (a file kept online only, a
// deduplicated file) are the files they stand for, and no link. Under Wine
// a host symbolic link to a folder shows as a reparse point whose tag
// cannot be read: it counts as a link. A host symbolic link to a file Wine
// shows as the file it points to: nothing here can tell it.
bool IsLink(const std::string& Path);
// The first of Base\a, Base\a\b, ... (one for each name of the relative
// path Rel, its last included) that is a link (IsLink), or empty when none
// is: what Base\Rel really leads to is below Base only when this is empty.
std::string FirstLinkOnPath(const std::string& Base, const std::string& Rel);
#endif

}  // namespace qbase
