// The distribution build (*BUILD) and the copy of a self-extracting setup
// onto disks (*TODISK): the setup program's author side.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <utility>

#include "classlib/Forms.h"
#include "classlib/Handles.h"
#include "classlib/Streams.h"
#include "classlib/WinText.h"
#include "classlib/base/PathBase.h"
#include "engine/cmp_TInstall.h"
#include "foundation/exceptions_Quillant.h"
#include "foundation/routines/routines_BuildJournal.h"
#include "foundation/routines/routines_Registry.h"
#include "foundation/routines/routines_StopPoint.h"
#include "foundation/routines/routines_Strings.h"
#include "foundation/translator/cmp_TTranslator.h"

namespace {
const char* const SNoBuildInf =
    "Need to have a BUILD.INF file in this directory with the first line specifying the build directory";
const char* const SBuildInfOneLine = "Must be 1 line in BUILD.INF. This line should specify the build directory";
const char* const SNoStandAlone =
    "Cannot build a stand alone executable if the UseLoadingProgram property of the TInstall is set to False";
const char* const SSetup1DiskFull =
    "The disk that you have specified has been determined to be either too full or is corrupt while trying to copy "
    "the SETUP.1 archive file. You should probably clear all files off of the drive. Minimally, you should leave "
    "enough space on the drive for the SETUP.1 archive file.";
const char* const SBadProductKey =
    "The HKEY_LOCAL_MACHINE | %s key in the registry is either missing or points to an invalid Quillant directory";
const char* const SProductKey = "\\Software\\Pellitor\\Q32V25B0001";
// The build never reads the key that message names: it is followed by where
// the build did look for the product folder.
const char* const SWhereLooked =
    "The build looked for it on the library path, the value SearchPath of HKEY_CURRENT_USER%s (%s), for the first "
    "folder that holds the file %s, and takes the loader %s from that folder.";
const char* const SNoLoader = "The loader program %s was not found";
const char* const SCannotCopyLoader = "Cannot copy the loading program from %s to %s";
const char* const SCannotCopyExe = "Cannot copy the installation application from %s to %s";
const char* const SBlankExecutable = "Cannot create setup file. Executable is blank";
const char* const SNoExecutable = "TInstall: Cannot find the executable file %s";
const char* const SCannotAppend = "Cannot create the self-extracting exe because %s could not be loaded onto %s";
const char* const STooLarge = "Cannot create the self-extracting exe %s: it would grow beyond 2 GB";
const char* const SCannotReplace = "Cannot replace the file %s";
const char* const SNoBuildFolder = "Cannot create the build directory %s";
const char* const SNoStage = "Cannot create the folder %s, in which the build makes its files before it puts them in place";
const char* const SStageIsLink =
    "%s is a link to another folder. The build makes its files in a folder of its own of that name and never writes "
    "or deletes through a link: remove the link, or build into another folder";
const char* const SOutputIsLink =
    "%s is a link. The build neither replaces a link with its file nor moves what one points to: remove the link";
const char* const SPlaceThroughLink =
    "The way to %s passes the link %s. The build neither writes nor moves files through a link: remove the link, "
    "or build into another folder";
const char* const SNoLock =
    "The build cannot take its lock %s (%s). Nothing was changed: remove it if no build is writing into %s, or build "
    "into another folder";
const char* const SLockLink = "it is a link, which the build never opens";
const char* const SLockNowhere = "a link that leads nowhere stands at its name";
const char* const SLockFolder = "it is a folder";
const char* const SLockReadOnly = "it is a read-only file";
const char* const SLockHardLink = "it is a hard link: the same file has another name as well";
const char* const SLockLeft =
    "a file of its name stands there already: a build that did not end left it (the system removes it when a build "
    "ends, even a killed one), or something else put it there";
const char* const SOlderJournal =
    "The list %s was written by an older version of this program's build, which put its files in place by other "
    "rules, so this build does not act on it. Nothing was changed: finish that build with the older version, or "
    "remove the folder %s if no build is writing there";
const char* const SForeignJournal =
    "The list %s was not written by the build that made the folder it lies in, so the build does not act on it. "
    "Nothing was changed: remove the folder %s if no build is writing there";
const char* const SNotAnOutput =
    "The list %s names %s, which is none of the files this build makes, so the build does not act on it. Nothing "
    "was changed: remove the folder %s if no build is writing there";
const char* const SStrayOutput =
    "The build would put %s into the build folder, but it is none of the files this build makes (something else "
    "wrote it among the build's files). Nothing was changed";
const char* const SInNeitherPlace =
    "The build's file %s is missing: it is neither in the build folder nor among the files the build made. The "
    "files of the last build were put back";
const char* const SNotVouched =
    "The file %s was changed after the build made it (its size or time is not the one the build listed), so the "
    "build does not put it in place. The files of the last build were put back";
const char* const SOtherBuild =
    "Another build is writing into %s (it holds %s): wait until it ends, or build into another folder";
const char* const SBadJournal =
    "The list %s was not written by this program's build, so the build does not act on it (line %d: \"%s\"). "
    "Nothing was changed: remove the folder %s if no build is writing there";
const char* const SNoBuildInfFolder = "Cannot create the build directory %s that the first line of %s specifies";
const char* const SDoesNotFit =
    "The install file %s cannot be listed in filelist.lst: its name must be shorter than 40 characters and its "
    "version (%s) shorter than 20";
const char* const SBadArchiveFile =
    "The ArchiveFile \"%s\" of %s names no archive that its install can open: %s. A non-blank ArchiveFile is "
    "appended as it stands to the folder of its ArchiveFileType, so it begins with a backslash and names a file "
    "below that folder";
const char* const SNotSelfExtracting = "%s is not a self-extracting setup file";
const char* const STooLargeToCopy = "%s is larger than 2 GB: its offsets cannot describe it";
const char* const SNoRoomExe = "Cannot create setup.exe on the A drive. Probably not enough room";
const char* const SNoRoomSetup1 = "Cannot create setup.1 on the A drive. Probably not enough room";
const char* const SInsertDisk = "Please insert disk %d";
const char* const SAborted = "Aborted by user";
const char* const LoaderFileName = "QuillantLoadProgram.exe";

void PumpMessages() {
  if (Application) Application->ProcessMessages();
}

// Copies Count bytes (all when negative) of Source from its position onto
// Dest; the count that arrived. Pump lets messages run after each block.
int64_t CopyBytes(TStream& Source, TStream& Dest, int64_t Count, size_t Block, bool Pump) {
  std::vector<unsigned char> buf(Block);
  int64_t done = 0;
  while (Count < 0 || done < Count) {
    int64_t want = static_cast<int64_t>(Block);
    if (Count >= 0 && Count - done < want) want = Count - done;
    const int64_t n = Source.Read(buf.data(), want);
    if (n <= 0) break;
    const int64_t w = Dest.Write(buf.data(), n);
    if (w > 0) done += w;
    if (w != n) break;
    if (Pump) PumpMessages();
  }
  return done;
}

bool CopyOver(const std::string& From, const std::string& To) {
  return CopyFileW(Widen(From).c_str(), Widen(To).c_str(), FALSE) != 0;
}

// The message of any failure of the build or the disk copy.
std::string MessageOf(std::exception_ptr E) {
  try {
    std::rethrow_exception(E);
  } catch (const Exception& X) {
    return X.Message;
  } catch (const std::exception& X) {
    return X.what();
  } catch (...) {
    return "Unknown error";
  }
}

void ShowPlainMessage(const std::string& Text) {
  EngineMessageBox(Text, EngineBoxCaption(), MB_OK);
}

// Ends the program, which a build or a disk copy does in every case; a
// failed one ends it with exit code 1, so that the script that started it
// sees the failure. The code rides on the quit message, which the program's
// main block hands on as its own exit code. Called after the message box:
// a quit already asked for would close a box at once.
void EndProgram(bool Failed) {
  if (!Application) return;
  Application->Terminate();
  if (Failed) PostQuitMessage(1);  // the latest quit's code counts
}

// ------------------------------------------------------------ the stage

// Everything a build makes goes into this folder inside the build folder
// and is put in place when all of it is whole: a failed or killed build
// leaves the previous distribution as it was.
const char* const StageName = "build.partial";
// The journal of the moves that put the outputs in place: written into the
// stage before the first move, renamed to UndoName when a move fails (a
// rename needs no room on a full disk), and removed once every move is done
// or taken back. A build that finds one finishes or undoes those moves
// before anything else.
const char* const WholeList = "~whole.lst";
const char* const UndoName = "~whole.undo";
// The stage's token, written when the stage is made; the journal carries it
// too, so that only the journal of the build that made this stage is acted on.
const char* const TokenName = "~whole.id";
// The names above all begin so: none of them is an output.
const char* const StagePrivate = "~whole";
// The files that a build replaces wait here until all the new ones are in.
const char* const AsideName = "~replaced";
// Held open, and deleted when closed, by the build writing into the folder
// (the system closes it also for a killed one): a second build meets it.
const char* const LockName = "build.lock";
// Each build's own names: once it is done, a name it did not make holds no
// older build's file either.
const char* const OwnNames[] = {"setup.exe", "setup.1", "files.1"};

DWORD Attributes(const std::string& Path) { return GetFileAttributesW(Widen(Path).c_str()); }
bool Exists(const std::string& Path) { return Attributes(Path) != INVALID_FILE_ATTRIBUTES; }

// A folder entry that is a link (what qbase::IsLink takes).
bool IsLinkEntry(const WIN32_FIND_DATAW& Fd) {
  if (!(Fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  return Fd.dwReserved0 == 0 || Fd.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
         Fd.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT;
}

// The size and last write time of a file; false when it cannot be read.
bool StampOf(const std::string& Path, int64_t& Size, uint64_t& Written) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExW(Widen(Path).c_str(), GetFileExInfoStandard, &d)) return false;
  Size = static_cast<int64_t>(static_cast<uint64_t>(d.nFileSizeHigh) << 32 | d.nFileSizeLow);
  Written = static_cast<uint64_t>(d.ftLastWriteTime.dwHighDateTime) << 32 | d.ftLastWriteTime.dwLowDateTime;
  return true;
}

// Never over a file: each move of the journal goes to a free name.
bool MoveTo(const std::string& From, const std::string& To) {
  ForceDirectories(ExtractFileDir(To));
  return MoveFileExW(Widen(From).c_str(), Widen(To).c_str(), 0) != 0;
}

// The files under Root\Rel as paths relative to Root ("\files.1"), sorted,
// the journal, its token and the set-aside files left out. A link is passed
// over: what it points to is not the build's.
void StagedFiles(const std::string& Root, const std::string& Rel, std::vector<std::string>& Out) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(Widen(Root + Rel + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = Narrow(fd.cFileName);
    if (name == "." || name == ".." || IsLinkEntry(fd)) continue;
    if (Rel.empty() && (SameText(name.substr(0, std::strlen(StagePrivate)), StagePrivate) || SameText(name, AsideName)))
      continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      StagedFiles(Root, Rel + "\\" + name, Out);
    else
      Out.push_back(Rel + "\\" + name);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  std::sort(Out.begin(), Out.end(), [](const std::string& A, const std::string& B) { return CompareText(A, B) < 0; });
}

// Removes Dir and what it holds, as far as it can; a link inside goes as a
// link, never what it points to.
void RemoveFolder(const std::string& Dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(Widen(Dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = Narrow(fd.cFileName), path = Dir + "\\" + name;
      const DWORD a = fd.dwFileAttributes;
      if (name == "." || name == "..") continue;
      if ((a & FILE_ATTRIBUTE_DIRECTORY) && !IsLinkEntry(fd))
        RemoveFolder(path);
      else if (a & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(Widen(path).c_str());
      else
        DeleteFileW(Widen(path).c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(Widen(Dir).c_str());
}

bool Listed(const std::vector<std::string>& Paths, const std::string& Rel) {
  return std::any_of(Paths.begin(), Paths.end(), [&](const std::string& P) { return SameText(P, Rel); });
}

// Each named moment of the build's moves: a test may end the process there
// (StopPoint) or look on (BuildStepHook).
void Step(const std::string& Name) {
  StopPoint(Name.c_str());
  if (BuildStepHook) BuildStepHook(Name);
}

// Why the lock Name, which stands already (CreateError: why it could not be
// made), cannot be taken. IEInstall SOtherBuild when a build holds it.
std::string WhyNoLock(const std::string& Build, const std::string& Name, DWORD CreateError) {
  if (CreateError != ERROR_FILE_EXISTS && CreateError != ERROR_ALREADY_EXISTS && CreateError != ERROR_ACCESS_DENIED)
    return SysErrorMessage(CreateError);
  if (qbase::IsLink(Name)) return TSE(SLockLink);
  // Opened to look only: reading changes nothing, also through a link.
  THandleOwner h(CreateFileW(Widen(Name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.Valid()) {
    const DWORD e = GetLastError();
    if (e == ERROR_SHARING_VIOLATION) throw IEInstall(SOtherBuild, {Build, Name});
    // Wine shows a host link that leads nowhere as no file at all.
    return e == ERROR_FILE_NOT_FOUND ? TSE(SLockNowhere) : SysErrorMessage(e);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.Get(), &info)) return SysErrorMessage(GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return TSE(SLockFolder);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return TSE(SLockReadOnly);
  // Wine gives a hard link's count too; a host symbolic link to a file it
  // shows as that file, and such a link ends here.
  if (info.nNumberOfLinks > 1) return TSE(SLockHardLink);
  return TSE(SLockLeft);
}

// The lock of the build folder Build, made afresh at a free name: never
// opened through a link nor over a file that stands there (which a link
// or a hard link would make another file's). IEInstall SOtherBuild when
// another build holds it, SNoLock with the reason when it cannot be made.
HANDLE LockBuildFolder(const std::string& Build) {
  const std::string name = Build + "\\" + LockName;
  HANDLE h = CreateFileW(Widen(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) return h;
  const DWORD e = GetLastError();
  throw IEInstall(SNoLock, {name, WhyNoLock(Build, name, e), Build});
}

// The build folder's stage (StageName) for one build, made afresh.
class TBuildStage {
public:
  TBuildStage(const std::string& BuildPath, const TBuildOutputs& Outputs);
  TBuildStage(const TBuildStage&) = delete;
  TBuildStage& operator=(const TBuildStage&) = delete;
  ~TBuildStage() {
    // A journal left means moves still to take back: the next build does.
    if (!FPlaced && !Exists(Journal()) && !Exists(UndoMark())) RemoveFolder(FDir);
  }
  const std::string& Dir() const { return FDir; }
  // Moves every file of the stage to its place in the build folder, the
  // previous outputs set aside until all are in. When one cannot be put in
  // place, IEInstall SCannotReplace and the build folder as it was.
  void PutInPlace();
  // The stage is the build's own business: a message names the files by
  // the names they are given in the build folder.
  void NameOutputs(Exception& E) const {
    E.Message = StringReplaceAll(StringReplaceAll(E.Message, FDir + "\\", FBuild + "\\"), FDir, FBuild);
  }

private:
  std::string FBuild, FDir;  // without a trailing backslash
  TBuildOutputs FOutputs;
  std::string FToken;
  THandleOwner FLock;
  bool FPlaced = false;
  std::string Journal() const { return FDir + "\\" + WholeList; }
  std::string UndoMark() const { return FDir + "\\" + UndoName; }
  std::string Aside(const std::string& Place) const { return FDir + "\\" + AsideName + Place; }
  void WriteFile(const std::string& Name, const std::string& Text) const;
  void WriteJournal(const TBuildJournal& J) const;
  std::string ReadToken() const;
  TBuildJournal ReadJournal(bool Undo) const;
  void CheckPlaces(const TBuildJournal& J, const std::string& Shown) const;
  void CheckPlace(const std::string& Place) const;
  bool Forward(const TBuildJournal& J, std::string& Failed, const char*& Why) const;
  void Backward(const TBuildJournal& J) const;
  void Settle(const TBuildJournal& J) const;
};

TBuildStage::TBuildStage(const std::string& BuildPath, const TBuildOutputs& Outputs)
    : FBuild(DirectoryWOBS(BuildPath)), FDir(FBuild + "\\" + StageName), FOutputs(Outputs) {
  if (!ForceDirectories(FBuild)) throw IEInstall(SNoBuildFolder, {BuildPath});
  FLock.Reset(LockBuildFolder(FBuild));
  if (qbase::IsLink(FDir)) throw IEInstall(SStageIsLink, {FDir});
  // A killed build's moves are finished or taken back first.
  if (FileExists(UndoMark()))
    Settle(ReadJournal(true));
  else if (FileExists(Journal()))
    Settle(ReadJournal(false));
  // Anything else left here is a failed or killed build's half.
  RemoveFolder(FDir);
  Step("build.recovered");
  if (!ForceDirectories(FDir)) throw IEInstall(SNoStage, {FDir});
  std::random_device random;
  FToken = MakeJournalToken([&random] { return random() ^ GetTickCount() ^ GetCurrentProcessId(); });
  WriteFile(FDir + "\\" + TokenName, FToken);
}

// Text as the whole of the new file Name.
void TBuildStage::WriteFile(const std::string& Name, const std::string& Text) const {
  Step("build.write");
  TFileStream out(Name, fmCreate);
  out.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
}

void TBuildStage::WriteJournal(const TBuildJournal& J) const {
  // Written aside and renamed: the journal is there whole or not at all.
  const std::string fresh = Journal() + ".new";
  WriteFile(fresh, EncodeBuildJournal(J));
  if (!MoveFileExW(Widen(fresh).c_str(), Widen(Journal()).c_str(), MOVEFILE_REPLACE_EXISTING))
    throw IEInstall(SCannotReplace, {Journal()});
}

// The stage's token as its file holds it; empty when it cannot be read.
std::string TBuildStage::ReadToken() const {
  try {
    TFileStream in(FDir + "\\" + TokenName, fmOpenRead | fmShareDenyWrite);
    std::string text(static_cast<size_t>(std::min<int64_t>(in.Size(), 64)), '\0');
    in.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
    return text;
  } catch (const Exception&) {
    return "";
  }
}

// The journal (the undo mark when Undo), checked as a whole before any
// move: IEInstall, naming the list and what is wrong with it, for a list
// that another writer or an older version wrote, that belongs to another
// stage, or that names a place this build does not make or that passes a
// link.
TBuildJournal TBuildStage::ReadJournal(bool Undo) const {
  const std::string name = Undo ? UndoMark() : Journal();
  std::string text;
  {
    TFileStream in(name, fmOpenRead | fmShareDenyWrite);
    text.resize(static_cast<size_t>(std::min<int64_t>(in.Size(), MaxBuildJournal + 1)));
    in.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
  }
  if (IsOlderBuildJournal(text)) throw IEInstall(SOlderJournal, {name, FDir});
  TBuildJournal j;
  int line = 0;
  std::string bad;
  const std::vector<std::string> old(std::begin(OwnNames), std::end(OwnNames));
  if (!DecodeBuildJournal(text, old, j, line, bad)) throw IEInstall(SBadJournal, {name, line, QuotedLine(bad), FDir});
  if (ReadToken() != j.Token) throw IEInstall(SForeignJournal, {name, FDir});
  j.Undo = j.Undo || Undo;
  CheckPlaces(j, name);
  return j;
}

// Every place of J (listed in Shown) is an output of this build, and its
// way below the build folder and below the stage passes no link.
void TBuildStage::CheckPlaces(const TBuildJournal& J, const std::string& Shown) const {
  for (const TJournalEntry& e : J.Entries) {
    if (e.Kind != TJournalKind::jkOld && !IsBuildOutput(e.Place, FOutputs))
      throw IEInstall(SNotAnOutput, {Shown, FBuild + e.Place, FDir});
    CheckPlace(e.Place);
  }
}

// IEInstall SPlaceThroughLink when Place's way below the build folder, the
// stage or the set-aside folder passes a link.
void TBuildStage::CheckPlace(const std::string& Place) const {
  const std::pair<std::string, std::string> ways[] = {
      {FBuild, Place}, {FDir, Place}, {FDir, "\\" + std::string(AsideName) + Place}};
  for (const auto& way : ways) {
    const std::string link = qbase::FirstLinkOnPath(way.first, way.second);
    if (link == way.first + way.second) throw IEInstall(SOutputIsLink, {link});
    if (!link.empty()) throw IEInstall(SPlaceThroughLink, {way.first + way.second, link});
  }
}

// Takes the journal's moves forward from wherever they stand: each old
// file aside, then its new one in. False, naming the file and why (a
// format of one argument), at the first move that fails, a new file that is
// in neither place, or a staged file other than the one the journal lists.
bool TBuildStage::Forward(const TBuildJournal& J, std::string& Failed, const char*& Why) const {
  Why = SCannotReplace;
  for (const TJournalEntry& e : J.Entries) {
    const std::string target = FBuild + e.Place, staged = FDir + e.Place, aside = Aside(e.Place);
    Failed = target;
    if (e.Kind != TJournalKind::jkNew && !Exists(aside) && FileExists(target)) {
      if (!MoveTo(target, aside)) return false;
      Step("build.aside" + e.Place);
    }
    if (e.Kind == TJournalKind::jkOld) continue;
    int64_t size = -1;
    uint64_t written = 0;
    if (!Exists(staged)) {
      Why = SInNeitherPlace;
      if (!Exists(target)) return false;
      continue;
    }
    Why = SNotVouched;
    if (!StampOf(staged, size, written) || size != e.Size || written != e.Written) return false;
    Why = SCannotReplace;
    if (!MoveTo(staged, target)) return false;
    Step("build.placed" + e.Place);
  }
  Failed.clear();
  return true;
}

// Takes the journal's moves back, last first: each new file back into the
// stage, each old one back into place. IEInstall SCannotReplace when one
// will not move; the journal stays for the next build.
void TBuildStage::Backward(const TBuildJournal& J) const {
  for (size_t i = J.Entries.size(); i-- > 0;) {
    const TJournalEntry& e = J.Entries[i];
    const std::string target = FBuild + e.Place, staged = FDir + e.Place, aside = Aside(e.Place);
    if (e.Kind != TJournalKind::jkOld && !Exists(staged) && Exists(target)) {
      if (!MoveTo(target, staged)) throw IEInstall(SCannotReplace, {target});
      Step("build.back" + e.Place);
    }
    if (e.Kind != TJournalKind::jkNew && Exists(aside)) {
      if (!MoveTo(aside, target)) throw IEInstall(SCannotReplace, {target});
      Step("build.restored" + e.Place);
    }
  }
}

// Finishes the journal's moves, or when one fails takes them all back (and
// then raises IEInstall naming it); the journal goes when either is done.
void TBuildStage::Settle(const TBuildJournal& J) const {
  std::string failed;
  const char* why = SCannotReplace;
  if (!J.Undo && Forward(J, failed, why)) {
    Step("build.moved");
    RemoveFile(Journal());
    return;
  }
  // The undo is marked by a rename, which a full disk still allows (a new
  // file would need room). Should even that fail, the moves are taken back
  // all the same; a build killed meanwhile takes them forward again.
  if (!J.Undo) {
    MoveFileExW(Widen(Journal()).c_str(), Widen(UndoMark()).c_str(), 0);
    Step("build.undo");
  }
  Backward(J);
  Step("build.undone");
  RemoveFile(UndoMark());
  RemoveFile(Journal());
  if (!failed.empty()) throw IEInstall(why, {failed});
}

void TBuildStage::PutInPlace() {
  std::vector<std::string> made;
  StagedFiles(FDir, "", made);
  TBuildJournal j;
  j.Token = FToken;
  for (const std::string& place : made) {
    if (!IsBuildOutput(place, FOutputs)) throw IEInstall(SStrayOutput, {FBuild + place});
    TJournalEntry e{FileExists(FBuild + place) ? TJournalKind::jkReplace : TJournalKind::jkNew, place};
    if (!StampOf(FDir + place, e.Size, e.Written)) throw IEInstall(SCannotReplace, {FBuild + place});
    j.Entries.push_back(e);
  }
  for (const char* own : OwnNames) {
    const std::string place = "\\" + std::string(own);
    if (Listed(made, place) || !FileExists(FBuild + place)) continue;
    j.Entries.push_back({TJournalKind::jkOld, place});
  }
  for (const TJournalEntry& e : j.Entries) CheckPlace(e.Place);
  WriteJournal(j);
  Step("build.journal");
  Settle(j);
  FPlaced = true;
  RemoveFolder(FDir);
}
}  // namespace

int BuildPackThreads = 0;
std::function<void(const std::string&)> BuildStepHook;

namespace {
// Why the install could not open the archive that the build writes for
// Obj, or empty. An absolute one may begin with a drive or a server.
std::string WhyArchiveFileUnopenable(const TFileRelated* Obj) {
  std::string tail = Obj->ArchiveFile();
  if (Trim(tail).empty()) return "";
  if (Obj->ArchiveFileType() == ddAbsolute) {
    if (tail.size() >= 2 && tail[1] == ':' && std::isalpha(static_cast<unsigned char>(tail[0])))
      tail.erase(0, 2);
    else if (tail.rfind("\\\\", 0) == 0)
      tail.erase(0, 1);
  }
  return WhyNotPlainName(tail);
}

// Refuses, naming the component and the value, an ArchiveFile under C
// that the build would write where its install does not look (or outside
// the build folder).
void CheckArchiveFiles(TInstallContainer* C) {
  for (int i = 0; i < C->HCCount(); ++i) {
    TInstallObject* o = C->HC(i);
    if (auto* fr = dynamic_cast<TFileRelated*>(o)) {
      const std::string why = WhyArchiveFileUnopenable(fr);
      if (!why.empty()) throw IEInstall(SBadArchiveFile, {fr->ArchiveFile(), fr->Name(), why});
    }
    if (auto* c = dynamic_cast<TInstallContainer*>(o)) CheckArchiveFiles(c);
  }
}

// The network archive (below the build folder) of Obj, and when Obj names
// an archive of its own, that name as a tail: the packing puts it below the
// build folder with the folders its ArchiveFileType gives.
void AddOutputs(TFileRelated* Obj, TBuildOutputs& O) {
  const std::string tail = StripDrive(Obj->ArchiveFile());
  if (Obj->ArchiveFileType() != ddContainerArchiveFile && !Trim(tail).empty()) O.Tails.push_back(tail);
  try {
    O.Exact.push_back("\\" + Obj->GetCompressSubDirectory() + "\\" + Obj->Name() + ".1");
  } catch (const Exception&) {
    // No server of its own to name: it has no network archive either.
  }
}

// The places below the build folder that a build of C's tree makes.
void AddTreeOutputs(TInstallContainer* C, TBuildOutputs& O) {
  for (int i = 0; i < C->HCCount(); ++i) {
    TInstallObject* o = C->HC(i);
    if (auto* fr = dynamic_cast<TFileRelated*>(o)) AddOutputs(fr, O);
    if (auto* c = dynamic_cast<TInstallContainer*>(o)) AddTreeOutputs(c, O);
  }
}

// The sources of a container's files in the order its packing reaches them.
void PackOrder(TInstallContainer* C, std::vector<std::string>& Sources) {
  for (int i = 0; i < C->HCCount(); ++i) {
    TInstallObject* o = C->HC(i);
    if (auto* f = dynamic_cast<TCustomInstallFile*>(o))
      Sources.push_back(f->SourcePath());
    else if (auto* fc = dynamic_cast<TFileContainer*>(o))
      PackOrder(fc, Sources);
  }
}
}  // namespace

void TCustomInstall::Compress(TCompressOptionsSet CompressOptions) {
  for (int i = 0; i < InstallFileList->Count(); ++i) InstallFileList->Items(i)->CompressInfo() = TCompressInfo{};
  // The files' zlib streams are independent: they are deflated ahead on
  // every processor and written in order by this thread.
  std::vector<std::string> sources;
  PackOrder(this, sources);
  int threads = BuildPackThreads;
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  QlntCompress->SetPackAhead(sources, threads);
  TScopeGuard stop([] { QlntCompress->SetPackAhead({}, 0); });
  TFileContainer::Compress(CompressOptions);
}

// ------------------------------------------------------------------ *BUILD

void TCustomInstall::ProcessBuildParam() {
  bool failed = false;
  try {
    const std::string inf = DirectoryWBS(RunningDir()) + "BUILD.INF";
    if (!FileExists(inf)) throw IEInstall(SNoBuildInf);
    TStringList lines;
    lines.LoadFromFile(inf);
    // A blank first line would build into the root of the current drive.
    if (lines.Count() == 0 || Trim(lines[0]).empty()) throw IEInstall(SBuildInfOneLine);
    // A folder that cannot be made (a drive that is not there) is named with
    // the file that names it.
    if (!ForceDirectories(DirectoryWOBS(lines[0]))) throw IEInstall(SNoBuildInfFolder, {lines[0], inf});
    BuildDistributables(ParamStr(0), lines[0], true);
  } catch (...) {
    failed = true;
    ShowPlainMessage(MessageOf(std::current_exception()));
  }
  EndProgram(failed);
}

void TCustomInstall::BuildDistributables(const std::string& ExePath, const std::string& BuildPath, bool StandAlone) {
  if (StandAlone && !FUseLoadingProgram) throw IEInstall(SNoStandAlone);
  CheckEntryProductName(FInformation->ProductName(), Name());
  CheckArchiveFiles(this);
  if (DefaultNetLocation) DefaultNetLocation->SetLoginInformation(FLoginInformation);
  // Every output (setup.exe, setup.1, files.1, the network archives and
  // filelist.lst, the copies of a build that is not stand-alone) is written
  // into the stage and put in place with the others once all are whole.
  // What this kind of build makes: only these are ever put in place.
  TBuildOutputs outputs;
  for (const char* own : OwnNames) outputs.Exact.push_back("\\" + std::string(own));
  outputs.Exact.push_back("\\" + ExtractFileName(ExePath));
  outputs.Exact.push_back("\\" + GetCompressSubDirectory() + "\\filelist.lst");
  outputs.Exact.push_back("\\" + GetCompressSubDirectory() + "\\" + Name() + ".1");
  AddTreeOutputs(this, outputs);
  TBuildStage stage(BuildPath, outputs);
  const std::string dir = DirectoryWBS(stage.Dir());
  const TPathSpecifiers savedType = FArchiveFileType;
  const std::string savedFile = FArchiveFile;
  auto restore = [&] {
    TFileRelated::SetArchiveFileType(savedType);
    TFileRelated::SetArchiveFile(savedFile);
  };
  try {
    CreateStub(stage.Dir(), ExePath);
    if (FOnBeforeBuildFiles1) FOnBeforeBuildFiles1(this);
    try {
      TFileRelated::SetArchiveFileType(ddAbsolute);
      TFileRelated::SetArchiveFile(dir + "files.1");
      TCompressOptionsSet options = CompressOptionBit(coIncludeAll) | CompressOptionBit(coForceDirectory) |
                                    CompressOptionBit(coSourceDirToBuildDir);
      if (FDistributeType == dtTraditional) options |= CompressOptionBit(coForceNetFilesLocal);
      if (FDistributeType == dtWeb) options |= CompressOptionBit(coForceFilesNet);
      Compress(options);
      if (FDistributeType != dtTraditional) WriteCompressedFileList();
    } catch (...) {
      // The original error passes on, whatever the restore meets.
      try {
        restore();
      } catch (...) {
      }
      throw;
    }
    restore();
    if (FOnAfterBuildFiles1) FOnAfterBuildFiles1(this);
    if (StandAlone) BuildSelfExtractor(dir + "setup.exe", dir + "setup.1", dir + "files.1");
    stage.PutInPlace();
  } catch (Exception& E) {
    stage.NameOutputs(E);
    throw;
  }
}

void TCustomInstall::CreateStub(const std::string& BuildPath, const std::string& ExePath) {
  const std::string dir = DirectoryWBS(BuildPath);
  if (FUseLoadingProgram) {
    try {
      CreateSetup1File(BuildPath, ExePath);
    } catch (const EycDiskFull&) {
      throw IEInstall(SSetup1DiskFull);
    }
    std::string product;
    try {
      product = GetQuillantPath(true);
    } catch (const Exception&) {
      const std::string path = GetRVStr(hkCurrentUser, LibraryPathKey, "SearchPath", "");
      throw IEInstall(TSEFormat(SBadProductKey, {SProductKey}) + ". " +
                      TSEFormat(SWhereLooked, {LibraryPathKey, Trim(path).empty() ? "empty" : "\"" + path + "\"",
                                               ProductMarkerFile, LoaderFileName}));
    }
    const std::string loader = DirectoryWBS(product) + LoaderFileName;
    if (!FileExists(loader)) throw IEInstall(SNoLoader, {loader});
    const std::string target = dir + "setup.exe";
    if (!CopyOver(loader, target)) throw IEInstall(SCannotCopyLoader, {loader, target});
    return;
  }
  if (FOnBeforeCopyingEXE) FOnBeforeCopyingEXE(this);
  ForceDirectories(DirectoryWOBS(BuildPath));
  const std::string target = dir + ExtractFileName(ExePath);
  if (!CopyOver(ExePath, target)) throw IEInstall(SCannotCopyExe, {ExePath, target});
  if (FOnAfterCopyingEXE) FOnAfterCopyingEXE(this);
}

void TCustomInstall::CreateSetup1File(const std::string& Path, const std::string& Executable) {
  if (Trim(Executable).empty()) throw IEInstall(SBlankExecutable);
  if (FOnBeforeBuildSetup1) FOnBeforeBuildSetup1(this);
  std::unique_ptr<TFileContainer> container(new TFileContainer(this));
  container->SetAddToArchive(lzcOverwrite);
  container->SetArchiveFileType(ddAbsolute);
  container->SetArchiveFile(DirectoryWBS(Path) + "setup.1");
  if (!FileExists(Executable)) throw IEInstall(SNoExecutable, {Executable});
  std::vector<std::unique_ptr<TInstallFile>> files;
  auto add = [&](const std::string& Source, bool Local) {
    auto* f = new TInstallFile(this);
    files.emplace_back(f);
    f->SetContainer(nullptr);
    f->SetIncludeFromDir(DirectoryWOBS(ExtractFileDir(Source)));
    f->SetFileName(ExtractFileName(Source));
    if (Local) f->SetNet(false);
    f->SetContainer(container.get());
  };
  add(Executable, false);
  // A pre-setup file named without a folder lies beside the setup program.
  const std::string home = ExtractFileDir(Executable);
  for (int i = 0; i < FPresetupFiles->Count(); ++i) {
    std::string line = FPresetupFiles->Get(i);
    if (ExtractFileDir(line).empty() && line.find(':') == std::string::npos) line = DirectoryWBS(home) + line;
    add(line, true);
  }
  container->Compress(CompressOptionBit(coForceOneFile) | CompressOptionBit(coForceNetFilesLocal));
  files.clear();
  container.reset();
  if (FOnAfterBuildSetup1) FOnAfterBuildSetup1(this);
}

void TCustomInstall::WriteCompressedFileList() {
  const std::string dir = DirectoryWBS(ExtractFileDir(GetArchiveFile())) + GetCompressSubDirectory();
  ForceDirectories(dir);
  std::vector<TCustomInstallFile*> listed;
  for (int i = 0; i < InstallFileList->Count(); ++i) {
    TCustomInstallFile* f = InstallFileList->Items(i);
    const TCompressAddedInfo added = f->CompressInfo().Added;
    if (added != ciAddedNewer && added != ciNotAddedNotNewer) continue;
    // A longer name or version would be cut and then match no file, or another.
    if (!lzh::FilePropInfoFits(f->Name(), f->Version())) throw IEInstall(SDoesNotFit, {f->Name(), f->Version()});
    listed.push_back(f);
  }
  TMemoryStream list;
  uint8_t count[4];
  lzh::PutI32(count, static_cast<int32_t>(listed.size()));
  list.WriteBuffer(count, sizeof count);
  for (TCustomInstallFile* f : listed) f->SavePropertiesToStream(&list);
  list.SaveToFile(dir + "\\filelist.lst");
}

void TCustomInstall::BuildSelfExtractor(const std::string& ExeName, const std::string& Setup1Name,
                                        const std::string& Files1Name) {
  if (FOnBeforeBuildSelfExtractor) FOnBeforeBuildSelfExtractor(this);
  {
    TFileStream out(ExeName, fmOpenReadWrite | fmShareDenyNone);
    out.Seek(0, soEnd);
    auto append = [&](const std::string& Name, int32_t& Start, int32_t& End) {
      TFileStream in(Name, fmOpenRead | fmShareDenyNone);
      const int64_t size = in.Size();
      const int64_t start = out.Position();
      // The trailer's offsets are signed 32-bit, and the trailer follows.
      if (start + size + static_cast<int64_t>(lzh::kTrailerSize) > INT32_MAX) throw IEInstall(STooLarge, {ExeName});
      if (CopyBytes(in, out, size, 1 << 20, false) != size) throw IEInstall(SCannotAppend, {Name, ExeName});
      Start = static_cast<int32_t>(start);
      End = static_cast<int32_t>(start + size - 1);
    };
    int32_t s1 = 0, e1 = 0, s2 = 0, e2 = 0;
    append(Setup1Name, s1, e1);
    if (FileExists(Files1Name)) append(Files1Name, s2, e2);
    uint8_t raw[lzh::kTrailerSize];
    lzh::EncodeTrailer(lzh::MakeSelfExtractInfo(s1, e1, s2, e2), raw);
    if (out.Write(raw, sizeof raw) != static_cast<int64_t>(sizeof raw))
      throw IEInstall(SCannotAppend, {Setup1Name, ExeName});
  }
  if (FOnAfterBuildSelfExtractor) FOnAfterBuildSelfExtractor(this);
}

// ------------------------------------------------------------------ *TODISK

namespace {
// The bare loader as setup.exe and setup.1 from the self-extracting File
// onto Drive; each is listed in OnDisk before it is made.
void CopyHeadToDisk(const std::string& File, const lzh::TSelfExtractInfo& T, const std::string& Drive,
                    std::vector<std::string>& OnDisk) {
  TFileStream in(File, fmOpenRead | fmShareDenyNone);
  if (in.Size() > INT32_MAX) throw IEInstall(STooLargeToCopy, {File});
  {
    OnDisk.push_back(Drive + "setup.exe");
    TFileStream out(Drive + "setup.exe", fmCreate);
    if (CopyBytes(in, out, T.Setup1StartOffset, 65536, false) != T.Setup1StartOffset) throw IEInstall(SNoRoomExe);
  }
  OnDisk.push_back(Drive + "setup.1");
  TFileStream out(Drive + "setup.1", fmCreate);
  const int64_t n = static_cast<int64_t>(T.Setup1EndOffset) - T.Setup1StartOffset + 1;
  in.Seek(T.Setup1StartOffset, soBeginning);
  if (CopyBytes(in, out, n, 8192, true) != n) throw IEInstall(SNoRoomSetup1);
}

// files.1 of File (QlntCompress points at it) onto disks in Drive, asking
// for each next one with the cursor Saved; OnDisk follows the disk in the
// drive. Status is the controller's progress event.
void CopyFilesToDisks(const std::string& File, const std::string& DestDrive, const std::string& Drive, TCursor Saved,
                      const TlzhFileStatsEvent& Status, std::vector<std::string>& OnDisk) {
  TScopeGuard unhook([] {
    QlntCompress->SetOnNewDisk(nullptr);
    QlntCompress->SetOnStatus(nullptr);
  });
  const std::vector<std::string> firstDisk{Drive + "setup.exe", Drive + "setup.1", Drive + "files.1"};
  QlntCompress->SetOnNewDisk([Saved, &OnDisk, &Drive, &firstDisk](TQlntCompress*, int32_t Disk, std::string&) {
    if (Screen) Screen->SetCursor(Saved);
    const int answer =
        EngineMessageBox(Format(TSE(SInsertDisk), {static_cast<long long>(Disk)}), EngineBoxCaption(), MB_OKCANCEL);
    if (Screen) Screen->SetCursor(crHourGlass);
    if (answer == IDCANCEL) throw IEInstall(SAborted);
    // Disk 1 comes back at the end for the final headers.
    OnDisk = Disk == 1 ? firstDisk : std::vector<std::string>{Drive + lzh::VolumeName("files.1", Disk)};
  });
  QlntCompress->SetOnStatus([&Status](TQlntCompress* S, const TlzhFileStats& St) {
    if (Status) Status(S, St);
    PumpMessages();
  });
  OnDisk.push_back(Drive + "files.1");
  PointQlntCompressAt(File);
  QlntCompress->CopyToDisk(DirectoryWOBS(DestDrive) + "\\", "files.1");
}
}  // namespace

void TCustomInstall::ProcessToDiskParam(const std::string& DestDrive) {
  const TCursor saved = Screen ? Screen->Cursor() : crDefault;
  if (Screen) Screen->SetCursor(crHourGlass);
  PumpMessages();
  bool failed = false;
  // What the copy wrote on the disk now in the drive: a failed copy takes
  // it away again, so that the drive holds no half-written disk set.
  std::vector<std::string> onDisk;
  try {
    FCalledBySelfExtracting = true;
    ReadLoadingInformation();
    const std::string file = GetArchiveFile();
    const lzh::TSelfExtractInfo t = ReadSelfExtractInfo(file);
    // Without the marker the last bytes are no trailer: the disks would be
    // cut at random places.
    if (!lzh::IsSelfExtracting(t)) throw IEInstall(SNotSelfExtracting, {file});
    const std::string drive = DirectoryWBS(DestDrive);
    if (t.Files1StartOffset > 0) {
      // files.1 is read whole before the first disk is written: a damaged
      // one fails here as an install from it would, with nothing written.
      SelfExtractArchive = file;
      SelfExtractOffset = t.Files1StartOffset;
      SelfExtractLast = t.Files1EndOffset;
      PointQlntCompressAt(file);
      QlntCompress->ReadInformation();
    }
    CopyHeadToDisk(file, t, drive, onDisk);
    if (t.Files1StartOffset > 0) CopyFilesToDisks(file, DestDrive, drive, saved, FOnMoveToFloppyStatus, onDisk);
  } catch (...) {
    failed = true;
    for (const std::string& written : onDisk) RemoveFile(written);
    ShowPlainMessage(MessageOf(std::current_exception()));
  }
  if (Screen) Screen->SetCursor(saved);
  PumpMessages();
  EndProgram(failed);
}
