/* Walks a setup program's wizard (or the uninstaller's window) as a user
   who takes every default would: it starts the command line given and
   follows that program and the programs it starts; for every new page of
   their windows it saves a picture of that window and clicks the button
   that goes on ("Next >", "Finish", "&Start", or their translations named
   by QNT_WIZARD_NEXT and QNT_WIZARD_FINISH). Message boxes are pictured,
   printed and answered with their default button; under the mode "setup"
   one counts as a failure. A box that comes back more than SameBoxAnswers
   times (a Retry that cannot help) is given up: answered with its Cancel
   button where it has one, else its programs are ended. The windows of
   other programs are left alone.

     qnt_wizard_driver [--timeout SECONDS] [--press CAPTION]... <setup|uninstall|build|restart>
                       <unix folder for pictures> <command line>

   --press CAPTION answers otherwise than the default: a radio button or
   check box of that caption on a page is set before the page is left (the
   reboot page's "No, I would not like to reboot windows" with --press No),
   a push button of that caption is clicked in place of the one that goes
   on, and a message box's button of that caption is pressed in place of its
   default. A caption names a control when it is the control's caption
   without its '&', or begins it and is followed by no letter or digit. Up
   to 8, each pressed wherever it shows.

   The mode "restart" walks the run after a restart: its command line (by
   default "wineboot.exe -r", which carries out the renames waiting for the
   restart and starts the RunOnce entries, among them the setup's *ABOOT
   run) is followed as under "setup", and the walk ends once the last
   button's program and the command itself have ended.

   It prints in UTF-8. A followed program that ends while programs it started run hands the
   walk on to them (the loader starts the setup program and ends). Programs
   of the Windows folder are not followed: Wine's helpers, Notepad. Once the
   last button is clicked (Finish; Start for the uninstaller), the walk ends
   when the program whose button it was has ended: what that one started (a
   readme in a viewer of its own) is left running. The end of the program
   started, and of each whose window was met, is printed at once, with its
   exit code.

   Exits with the exit code of the program of the last button once that has
   ended, when that code is not 0 (the setup program's outcome: 1602 a
   Cancel, 1603 a failure, 1618 another run of the product, 3010 a restart
   finishes the install; the uninstaller's); else 0, or 1 when a message box
   showed under "setup" or "restart". It exits 1 when the followed programs
   ended before the last button, a box was given up or a program ended in a
   crash (an exception's code as
   its exit code: Wine's "Program Error" box, where one is shown); 2 when
   they did not end in time (the time-out: 300 seconds, or those that
   --timeout gives; the page or program waited for is named, and the
   programs still running are ended, so that none goes on after the walk),
   or the picture folder is no Unix folder from the root that exists.
   Under "build" (a program without pages: a *BUILD run) it answers the
   boxes and exits with the started program's own exit code once that has
   ended (1 when a box was given up). */
#include <windows.h>
#include <tlhelp32.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

/* Prints a line of the walk in UTF-8, whatever the code page: a caption
   may be of any language, and a test reads the lines back. */
static void Say(const wchar_t* Format, ...) {
  wchar_t text[2400];
  char out[7200];
  va_list args;
  va_start(args, Format);
  vswprintf(text, 2400, Format, args);
  va_end(args);
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, NULL, NULL);
  if (n > 1) fwrite(out, 1, (size_t)n - 1, stdout);
  fflush(stdout);
}

#define MAX_SEEN 64
#define SameBoxAnswers 5

static wchar_t Seen[MAX_SEEN][256];
static int SeenCount, Pictures;
static const wchar_t* Shots;
static const wchar_t* Mode;

/* Under "setup" and "restart" a message box counts as a failure. */
static int BoxFails(void) { return wcscmp(Mode, L"setup") == 0 || wcscmp(Mode, L"restart") == 0; }

/* The captions that --press names. */
#define MAX_PRESS 8
static const wchar_t* Press[MAX_PRESS];
static int PressCount;

/* Whether --press names Caption: Caption without its '&' is a named text,
   or begins with one that no letter or digit follows ("No" names "No, I
   would not like to reboot windows", not "Not now"). */
static int Named(const wchar_t* Caption) {
  wchar_t plain[256];
  int n = 0;
  for (const wchar_t* p = Caption; *p && n < 255; ++p)
    if (*p != L'&') plain[n++] = *p;
  plain[n] = 0;
  for (int i = 0; i < PressCount; ++i) {
    const size_t len = wcslen(Press[i]);
    if (len && len <= (size_t)n && wcsncmp(plain, Press[i], len) == 0 && !iswalnum(plain[len])) return 1;
  }
  return 0;
}

/* Whether W is a button control, and whether one that holds a choice (a
   radio button or check box) rather than one that acts. */
static int IsButton(HWND W) {
  wchar_t cls[32];
  GetClassNameW(W, cls, 32);
  return _wcsicmp(cls, L"Button") == 0;
}
static int IsChoice(HWND W) {
  const LONG type = GetWindowLongW(W, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON || type == BS_CHECKBOX || type == BS_AUTOCHECKBOX ||
         type == BS_3STATE || type == BS_AUTO3STATE;
}

/* The programs followed: the one started, and those that a followed
   program started (found by their parent's id; the handles held keep the
   ids from being reused while the walk runs). */
#define MAX_PROGRAMS 32
struct Program {
  HANDLE Handle;
  DWORD Id, Code;
  ULONGLONG Started; /* creation time */
  int Ended, Showed; /* Showed: a window of it was met */
  wchar_t Name[MAX_PATH];
};
static struct Program Programs[MAX_PROGRAMS];
static int ProgramCount, Crashed, Failed;

static ULONGLONG CreationTime(HANDLE H) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(H, &created, &exited, &kernel, &user)) return 0;
  return ((ULONGLONG)created.dwHighDateTime << 32) | created.dwLowDateTime;
}

/* The program file of the process H; 0 while it cannot be read (a process
   that is still starting, or gone). */
static int ImagePath(HANDLE H, wchar_t* Path) {
  DWORD size = MAX_PATH;
  return QueryFullProcessImageNameW(H, 0, Path, &size);
}

/* Follows the process H; its name is its program's file name. */
static void Follow(HANDLE H, DWORD Id, const wchar_t* Path) {
  struct Program* p = &Programs[ProgramCount++];
  p->Handle = H;
  p->Id = Id;
  p->Started = CreationTime(H);
  const wchar_t* slash = wcsrchr(Path, L'\\');
  wcsncpy(p->Name, slash ? slash + 1 : Path, MAX_PATH - 1);
}

static struct Program* Followed(DWORD Id) {
  for (int i = 0; i < ProgramCount; ++i)
    if (Programs[i].Id == Id) return &Programs[i];
  return NULL;
}

/* 1 when Path is a program of the Windows folder: Wine's own
   helpers (its desktop, services and console, which the first program that
   needs them starts and which outlive it) and Windows' programs, such as the
   Notepad a closing page opens a readme in. They are not the setup's; what
   runs from the temporary folder (the loader's setup program) is, also
   where that lies in the Windows folder. */
static int OfWindows(const wchar_t* Path) {
  wchar_t windows[MAX_PATH], temp[MAX_PATH];
  const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
  if (!n || n >= MAX_PATH - 1) return 0;
  const DWORD t = GetTempPathW(MAX_PATH, temp);
  if (t && t < MAX_PATH && _wcsnicmp(Path, temp, t) == 0) return 0;
  wcscat(windows, L"\\");
  return _wcsnicmp(Path, windows, wcslen(windows)) == 0;
}

/* Follows the programs that followed ones started: a process is a child
   when its parent's id is a followed program's and it began after that
   program (not before, under an id used again). */
static void FollowChildren(void) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32W pe = {sizeof pe};
  for (BOOL more = Process32FirstW(snap, &pe); more && ProgramCount < MAX_PROGRAMS; more = Process32NextW(snap, &pe)) {
    const struct Program* parent = Followed(pe.th32ParentProcessID);
    if (!parent || Followed(pe.th32ProcessID)) continue;
    HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pe.th32ProcessID);
    if (!h) continue;
    /* one whose program cannot be read yet is looked at again next time */
    wchar_t path[MAX_PATH];
    if (CreationTime(h) < parent->Started || !ImagePath(h, path) || OfWindows(path))
      CloseHandle(h);
    else
      Follow(h, pe.th32ProcessID, path);
  }
  CloseHandle(snap);
}

/* Notes the ends of followed programs, and prints those of the program
   started and of those whose windows were met (Wine's helpers, such as a
   menu builder turned off, end without a window and unasked). */
static void NoteEnds(void) {
  for (int i = 0; i < ProgramCount; ++i) {
    struct Program* p = &Programs[i];
    if (p->Ended || WaitForSingleObject(p->Handle, 0) != WAIT_OBJECT_0) continue;
    p->Ended = 1;
    GetExitCodeProcess(p->Handle, &p->Code);
    if (i > 0 && !p->Showed) continue;
    if (p->Code >= 0xC0000000u) {
      Say(L"  %ls crashed: exit code 0x%08lx\n", p->Name, p->Code);
      Crashed = 1;
    } else {
      Say(L"  %ls ended: exit code %lu\n", p->Name, p->Code);
    }
  }
}

static int Running(DWORD Id) {
  const struct Program* p = Followed(Id);
  return p && !p->Ended;
}

static int AnyRunning(void) {
  for (int i = 0; i < ProgramCount; ++i)
    if (!Programs[i].Ended) return 1;
  return 0;
}

/* Ends the followed programs still running, waiting a little for each. */
static void EndPrograms(void) {
  for (int i = 0; i < ProgramCount; ++i)
    if (!Programs[i].Ended) {
      TerminateProcess(Programs[i].Handle, 1);
      WaitForSingleObject(Programs[i].Handle, 5000);
    }
  NoteEnds();
}

#define MAX_CHOICES 8
struct Found {
  HWND Page;    /* a top-level window of a followed program */
  HWND Button;  /* its visible, enabled button that goes on (or the one --press names) */
  HWND Box;     /* a message box */
  int IsFinal;  /* Button ends the run */
  int Rank;     /* how Button was chosen: 3 named, 2 Finish or Next, 1 Start */
  HWND Choices[MAX_CHOICES]; /* named radio buttons and check boxes not yet set */
  int ChoiceCount;
};

static const wchar_t* const GoOn[] = {L"&Finish", L"Finish", L"Next >", L"&Start"};

/* The captions of the buttons that go on in the language of the pages
   walked, beside the English ones: QNT_WIZARD_FINISH (those that end the
   run, as Finish) and QNT_WIZARD_NEXT (those that lead on, as Next), each
   a list separated by '|'. */
static wchar_t TranslatedFinish[1024], TranslatedNext[1024];

static int Listed(const wchar_t* List, const wchar_t* Text) {
  const size_t n = wcslen(Text);
  for (const wchar_t* p = List; n && *p;) {
    const wchar_t* bar = wcschr(p, L'|');
    const size_t len = bar ? (size_t)(bar - p) : wcslen(p);
    if (len == n && wcsncmp(p, Text, n) == 0) return 1;
    p += len + (bar != NULL);
  }
  return 0;
}

/* Which of GoOn the caption Text is (a translated one as its English
   counterpart); -1 when none. */
static int GoOnIndex(const wchar_t* Text) {
  for (int i = 0; i < 4; ++i)
    if (wcscmp(Text, GoOn[i]) == 0) return i;
  if (Listed(TranslatedFinish, Text)) return 1;
  if (Listed(TranslatedNext, Text)) return 2;
  return -1;
}

/* Looks at each control of a page: a named one comes before the buttons
   that go on, and among those the first Finish or Next before Start. */
static BOOL CALLBACK Child(HWND W, LPARAM L) {
  struct Found* f = (struct Found*)L;
  wchar_t text[128];
  if (!IsWindowVisible(W) || !IsWindowEnabled(W)) return TRUE;
  GetWindowTextW(W, text, 128);
  if (PressCount && IsButton(W) && Named(text)) {
    if (!IsChoice(W)) {
      f->Button = W;
      f->IsFinal = 1;
      f->Rank = 3;
    } else {
      DWORD_PTR state = BST_CHECKED;
      SendMessageTimeoutW(W, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state);
      if (state != BST_CHECKED && f->ChoiceCount < MAX_CHOICES) f->Choices[f->ChoiceCount++] = W;
    }
    return TRUE;
  }
  const int i = GoOnIndex(text);
  const int rank = i < 0 ? 0 : i < 3 ? 2 : 1;
  if (rank > f->Rank) {
    f->Button = W;
    f->IsFinal = i < 2 || (wcscmp(Mode, L"uninstall") == 0 && i == 3);
    f->Rank = rank;
  }
  return TRUE;
}

static BOOL CALLBACK Top(HWND W, LPARAM L) {
  struct Found* f = (struct Found*)L;
  DWORD pid = 0;
  wchar_t cls[64];
  GetWindowThreadProcessId(W, &pid);
  if (!Running(pid) || !IsWindowVisible(W)) return TRUE;
  GetClassNameW(W, cls, 64);
  if (wcscmp(cls, L"#32769") == 0) return TRUE;
  RECT r;
  GetWindowRect(W, &r);
  if (r.right <= 0 || r.bottom <= 0) return TRUE; /* placed off the screen on purpose */
  Followed(pid)->Showed = 1;
  if (wcscmp(cls, L"#32770") == 0) {
    f->Box = W;
    return TRUE;
  }
  struct Found c = {0};
  EnumChildWindows(W, Child, (LPARAM)&c);
  if (!f->Page || c.Button) {
    const HWND box = f->Box; /* met before this page */
    *f = c;
    f->Page = W;
    f->Box = box;
  }
  return TRUE;
}

/* import grabs the display while it takes a picture, and one that never
   ends (its window went in the middle of the picture) has kept the display
   frozen for the rest of the run: each picture gets PictureSeconds, and is
   given up after that. */
#define PictureSeconds 5

/* import's exit code, once the shell has written it whole; -1 before. */
static int ImportCode(const wchar_t* RcFile) {
  HANDLE h = CreateFileW(RcFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
  if (h == INVALID_HANDLE_VALUE) return -1;
  char text[16] = {0};
  DWORD got = 0;
  ReadFile(h, text, sizeof text - 1, &got, NULL);
  CloseHandle(h);
  return got > 0 && text[got - 1] == '\n' ? atoi(text) : -1;
}

/* Saves a picture of a followed program's window W: its X window (Wine
   keeps the window's X id in a property), as the display shows it. */
static void Picture(HWND W, const wchar_t* Caption) {
  wchar_t name[200], png[800], cmd[1200];
  int n = 0;
  for (const wchar_t* p = Caption; *p && n < 60; ++p)
    name[n++] = (*p < 128 && iswalnum(*p) ? *p : L'-'); /* the Unix side may not take other letters */
  name[n] = 0;
  Sleep(600); /* let the page paint */
  ULONG_PTR xid = (ULONG_PTR)GetPropW(W, L"__wine_x11_whole_window");
  ++Pictures;
  if (!xid) {
    /* not on the display (not yet shown, or gone): import without a window
       would wait for a click on one */
    Say(L"  picture %02d: %ls (not on the display, no picture)\n", Pictures, Caption);
    return;
  }
  swprintf(png, 800, L"%ls/%ls-%02d-%ls.png", Shots, Mode, Pictures, name);
  /* Wine starts a Unix program without waiting for it, so the shell leaves
     import's exit code beside the picture ("<picture>.rc"). The script holds
     no double quotes (start passes them on unescaped); without field
     splitting and globbing, the path may hold blanks. */
  swprintf(cmd, 1200,
           L"start.exe /unix /bin/sh -c \"set -f; IFS=; timeout -k 1 %d import -window 0x%llx $0; echo $? >$0.rc\" "
           L"\"%ls\"",
           PictureSeconds, (unsigned long long)xid, png);
  wchar_t file[800], rc[820];
  swprintf(file, 800, L"Z:%ls", png); /* the Unix root is drive Z: */
  for (wchar_t* p = file; *p; ++p)
    if (*p == L'/') *p = L'\\';
  swprintf(rc, 820, L"%ls.rc", file);
  DeleteFileW(file);
  DeleteFileW(rc);
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi;
  int code = -1;
  if (CreateProcessW(NULL, cmd, NULL, NULL, FALSE, CREATE_NO_WINDOW, NULL, NULL, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    /* import's time, the second before it is killed, and some to spare */
    for (int i = 0; i < (PictureSeconds + 5) * 10 && (code = ImportCode(rc)) < 0; ++i) Sleep(100);
  }
  DeleteFileW(rc);
  Say(L"  picture %02d: %ls\n", Pictures, Caption);
  if (code == 124 || code == 137)
    Say(L"    no picture: import did not finish within %d s, skipped\n", PictureSeconds);
  else if (code > 0)
    Say(L"    no picture: import ended with exit code %d, skipped\n", code);
  else if (code < 0)
    Say(L"    no picture: the picture's shell gave no answer within %d s, skipped\n", PictureSeconds + 5);
}

static int Remember(const wchar_t* Key) {
  for (int i = 0; i < SeenCount; ++i)
    if (wcscmp(Seen[i], Key) == 0) return 0;
  if (SeenCount < MAX_SEEN) wcsncpy(Seen[SeenCount++], Key, 255);
  return 1;
}

/* The box's default button: the one Enter presses. The box gives it the
   focus and the default frame; what DM_GETDEFID answers is the dialog's
   own record, which a message box need not keep. */
static BOOL CALLBACK DefaultButton(HWND W, LPARAM L) {
  wchar_t cls[32];
  GetClassNameW(W, cls, 32);
  if (_wcsicmp(cls, L"Button") != 0 || !IsWindowVisible(W) ||
      (GetWindowLongW(W, GWL_STYLE) & BS_TYPEMASK) != BS_DEFPUSHBUTTON)
    return TRUE;
  *(WPARAM*)L = (WPARAM)GetDlgCtrlID(W);
  return FALSE;
}

static BOOL CALLBACK BoxText(HWND W, LPARAM L) {
  wchar_t cls[32];
  GetClassNameW(W, cls, 32);
  if (_wcsicmp(cls, L"Static") == 0) {
    wchar_t* out = (wchar_t*)L;
    size_t len = wcslen(out);
    GetWindowTextW(W, out + len, (int)(1000 - len));
  }
  return TRUE;
}

/* How often each box (caption and text) was answered. */
static wchar_t BoxKeys[MAX_SEEN][600];
static int BoxAnswers[MAX_SEEN], BoxCount, GaveUp;

static int Answered(const wchar_t* Key) {
  for (int i = 0; i < BoxCount; ++i)
    if (wcscmp(BoxKeys[i], Key) == 0) return ++BoxAnswers[i];
  if (BoxCount == MAX_SEEN) return 1;
  wcsncpy(BoxKeys[BoxCount], Key, 599);
  return BoxAnswers[BoxCount++] = 1;
}

/* What Enter does: the box's default button ("Yes" on a Yes/No question
   that defaults to it, "No" on one that does not), else the one DM_GETDEFID
   names, else OK. */
static WPARAM DefaultId(HWND Box) {
  WPARAM id = 0;
  EnumChildWindows(Box, DefaultButton, (LPARAM)&id);
  if (!id) {
    DWORD_PTR def = 0;
    if (!SendMessageTimeoutW(Box, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, 5000, &def)) def = 0;
    id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
  }
  return id;
}

/* The id of the box's button that --press names, and says it; 0 when none. */
static BOOL CALLBACK NamedBoxButton(HWND W, LPARAM L) {
  wchar_t text[128];
  if (!IsButton(W) || !IsWindowVisible(W) || !IsWindowEnabled(W)) return TRUE;
  GetWindowTextW(W, text, 128);
  if (!Named(text)) return TRUE;
  *(HWND*)L = W;
  return FALSE;
}
static WPARAM NamedButtonId(HWND Box) {
  HWND button = NULL;
  if (PressCount) EnumChildWindows(Box, NamedBoxButton, (LPARAM)&button);
  if (!button) return 0;
  wchar_t text[128];
  GetWindowTextW(button, text, 128);
  Say(L"  pressed \"%ls\"\n", text);
  return (WPARAM)GetDlgCtrlID(button);
}

/* Pictures (the first time), prints and answers a box; 1 when it was given
   up and its programs ended. */
static int AnswerBox(HWND Box) {
  wchar_t caption[200], text[1000] = L"", key[600];
  GetWindowTextW(Box, caption, 200);
  EnumChildWindows(Box, BoxText, (LPARAM)text);
  swprintf(key, 600, L"%ls|%ls", caption, text);
  const int times = Answered(key);
  if (times == 1) Picture(Box, L"message");
  Say(L"  message box \"%ls\": %ls\n", caption, text);
  if (BoxFails()) Failed = 1;
  WPARAM id = NamedButtonId(Box);
  if (!id) id = DefaultId(Box);
  if (times > SameBoxAnswers) {
    HWND cancel = GetDlgItem(Box, IDCANCEL);
    const int canCancel = !GaveUp && cancel && IsWindowVisible(cancel) && IsWindowEnabled(cancel);
    Say(L"  given up: the box \"%ls\" came back %d times; %ls\n", caption, times - 1,
            canCancel ? L"answered with Cancel" : L"its programs are ended");
    GaveUp = 1;
    if (!canCancel) {
      EndPrograms();
      return 1;
    }
    id = IDCANCEL;
  }
  SendMessageTimeoutW(Box, WM_COMMAND, id, 0, SMTO_ABORTIFHUNG, 5000, NULL);
  return 0;
}

/* The picture folder: a Unix folder from the root that exists (the
   pictures are taken by a Unix program, whose folder is not this one's). */
static int PictureFolderFault(void) {
  if (Shots[0] != L'/') {
    fwprintf(stderr, L"the picture folder must be a Unix path from the root (/tmp/pictures): %ls is relative\n", Shots);
    return 1;
  }
  wchar_t dos[800];
  swprintf(dos, 800, L"Z:%ls", Shots); /* the Unix root is drive Z: */
  for (wchar_t* p = dos; *p; ++p)
    if (*p == L'/') *p = L'\\';
  const DWORD a = GetFileAttributesW(dos);
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
    fwprintf(stderr, L"the picture folder %ls does not exist\n", Shots);
    return 1;
  }
  return 0;
}

/* Starts the command line as the first followed program: the arguments
   from the third on, as given. One argument alone is the whole command
   line (a Unix shell passes 'NotesSetup.exe *BUILD' so), or the program,
   when it names a file (a path with blanks, quoted again). */
static int StartProgram(int Argc, wchar_t** Argv) {
  const wchar_t* given = Argv[3];
  wchar_t cmd[2048];
  if (Argc == 4) {
    const DWORD a = GetFileAttributesW(given);
    const int file = a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
    swprintf(cmd, 2048, file ? L"\"%ls\"" : L"%ls", given);
  } else {
    const wchar_t* cmdStart = wcsstr(GetCommandLineW(), given);
    wcsncpy(cmd, cmdStart ? cmdStart : given, 2047);
    cmd[2047] = 0;
    if (cmdStart && cmdStart > GetCommandLineW() && cmdStart[-1] == L'"') {
      /* the first argument was quoted: keep its quotes */
      swprintf(cmd, 2048, L"\"%ls", cmdStart);
    }
  }
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi;
  if (!CreateProcessW(NULL, cmd, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
    fwprintf(stderr, L"cannot start %ls (error %lu)\n", cmd, GetLastError());
    return 0;
  }
  CloseHandle(pi.hThread);
  wchar_t path[MAX_PATH];
  if (!ImagePath(pi.hProcess, path)) {
    wcsncpy(path, cmd, MAX_PATH - 1);
    path[MAX_PATH - 1] = 0;
  }
  Follow(pi.hProcess, pi.dwProcessId, path);
  return 1;
}

/* Pictures a page the first time it shows and clicks its button that goes
   on; 1 when that was the last button. */
static int GoOnFrom(const struct Found* F) {
  wchar_t caption[256];
  GetWindowTextW(F->Page, caption, 256);
  if (!caption[0]) wcscpy(caption, L"window without a caption");
  /* the choices first: the picture shows the page as it is left */
  for (int i = 0; i < F->ChoiceCount; ++i) {
    wchar_t text[128];
    GetWindowTextW(F->Choices[i], text, 128);
    SendMessageTimeoutW(F->Choices[i], BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, NULL);
    Say(L"  pressed \"%ls\" on \"%ls\"\n", text, caption);
  }
  if (Remember(caption)) Picture(F->Page, caption);
  if (!F->Button) return 0;
  /* the page may have changed while it was pictured: look again */
  struct Found g = {0};
  EnumWindows(Top, (LPARAM)&g);
  if (g.Page != F->Page || g.Button != F->Button) return 0;
  if (F->Rank == 3) {
    wchar_t text[128];
    GetWindowTextW(F->Button, text, 128);
    Say(L"  pressed \"%ls\" on \"%ls\"\n", text, caption);
  }
  PostMessageW(F->Button, BM_CLICK, 0, 0);
  /* the page is left once its button is hidden (or gone); then let the
     next page settle before looking at it */
  for (int i = 0; i < 100 && IsWindow(F->Button) && IsWindowVisible(F->Button) && IsWindowEnabled(F->Button); ++i)
    Sleep(100);
  Sleep(300);
  return F->IsFinal;
}

/* The driver's exit code once the program Last of the last button has
   ended: its own when that is not 0 (the setup's or the uninstaller's
   outcome), else 1 when a box showed under "setup" or "restart"; 1 also
   when a box was given up or a program crashed. */
static int WalkedToTheEnd(DWORD Last) {
  const struct Program* p = Followed(Last);
  if (GaveUp || Crashed) return 1;
  if (p && p->Code != 0) return (int)p->Code;
  return Failed ? 1 : 0;
}

/* The driver's exit code once the followed programs have all ended
   before the last button. */
static int EndedBeforeTheLastButton(void) {
  if (wcscmp(Mode, L"build") == 0) return GaveUp || Crashed ? 1 : (int)Programs[0].Code;
  Say(L"  the programs ended before the last button\n");
  return 1;
}

/* The time-out of the walk, in seconds: "--timeout SECONDS" before the
   mode, else 300. */
static long TimeoutSeconds = 300;

/* Takes the options off the front of the arguments; 0 for a time-out that
   is no whole number of seconds from 1 to a week, an empty --press or more
   than MAX_PRESS of them. */
static int ReadOptions(int* Argc, wchar_t*** Argv) {
  while (*Argc >= 3 && (wcscmp((*Argv)[1], L"--timeout") == 0 || wcscmp((*Argv)[1], L"--press") == 0)) {
    const wchar_t* value = (*Argv)[2];
    if (wcscmp((*Argv)[1], L"--press") == 0) {
      if (!value[0] || PressCount == MAX_PRESS) return 0;
      Press[PressCount++] = value;
    } else {
      wchar_t* end = NULL;
      const long seconds = wcstol(value, &end, 10);
      if (end == value || *end || seconds < 1 || seconds > 7 * 24 * 3600) return 0;
      TimeoutSeconds = seconds;
    }
    (*Argv)[2] = (*Argv)[0];
    *Argv += 2;
    *Argc -= 2;
  }
  return 1;
}

/* At the time-out: says what the walk waited for (the box or page showing,
   else the programs running without one) and ends the programs it follows
   that still run, so that none goes on after the walk has given up. */
static int TimedOut(void) {
  NoteEnds();
  struct Found f = {0};
  EnumWindows(Top, (LPARAM)&f);
  const HWND w = f.Box ? f.Box : f.Page;
  if (w) {
    wchar_t caption[256] = L"";
    DWORD pid = 0;
    GetWindowTextW(w, caption, 256);
    GetWindowThreadProcessId(w, &pid);
    const struct Program* p = Followed(pid);
    fwprintf(stderr,
             L"the time-out of %ld s passed waiting on the %ls \"%ls\" of %ls; ending the programs still running:",
             TimeoutSeconds, f.Box ? L"message box" : L"page", caption, p ? p->Name : L"?");
  } else {
    fwprintf(stderr, L"the time-out of %ld s passed waiting for programs that showed no page; ending them:",
             TimeoutSeconds);
  }
  for (int i = 0; i < ProgramCount; ++i)
    if (!Programs[i].Ended) fwprintf(stderr, L" %ls (%lu)", Programs[i].Name, Programs[i].Id);
  fwprintf(stderr, L"\n");
  fflush(stderr);
  EndPrograms();
  return 2;
}

/* The mode and its arguments; 0 when they are not a walk's. The mode
   "restart" may leave out its command line: wineboot.exe -r. */
static int ReadMode(int* Argc, wchar_t** Argv) {
  static wchar_t restart[] = L"wineboot.exe -r";
  if (*Argc < 3) return 0;
  Mode = Argv[1];
  if (wcscmp(Mode, L"restart") == 0 && *Argc == 3) {
    Argv[3] = restart; /* argv ends with a null entry: the place is there */
    *Argc = 4;
  }
  return *Argc >= 4 && (wcscmp(Mode, L"setup") == 0 || wcscmp(Mode, L"uninstall") == 0 ||
                        wcscmp(Mode, L"build") == 0 || wcscmp(Mode, L"restart") == 0);
}

static int Usage(void) {
  fwprintf(stderr,
           L"usage: qnt_wizard_driver [--timeout SECONDS] [--press CAPTION]... <setup|uninstall|build|restart> "
           L"<unix picture folder> <command line>\n"
           L"  --timeout SECONDS  how long the walk may take (default 300); then it names the page or\n"
           L"                     program it waited for, ends the programs still running and exits 2\n"
           L"  --press CAPTION    answer otherwise than the default: set the radio button or check box\n"
           L"                     of that caption on a page (--press No: the reboot page's \"No, ...\"),\n"
           L"                     click that push button in place of Next or Finish, or press that\n"
           L"                     button of a message box in place of its default; up to 8\n"
           L"  restart            walks the run after a restart: the command line (by default\n"
           L"                     wineboot.exe -r) and the setup's *ABOOT run it starts\n"
           L"  exit code: the last button's program's own when not 0 (the setup's 1602, 1603, 1618,\n"
           L"  3010 ...), else 0 (1 when a box showed under setup or restart); 1 when the programs\n"
           L"  ended before the last button, a box was given up or a program crashed; 2 at the\n"
           L"  time-out or for a picture folder refused\n");
  return 2;
}

/* Walks until the last button's program has ended (under "restart" the
   command too); the driver's exit code. */
static int Walk(void) {
  const ULONGLONG deadline = GetTickCount64() + (ULONGLONG)TimeoutSeconds * 1000;
  const int restart = wcscmp(Mode, L"restart") == 0;
  DWORD last = 0; /* the program whose last button was clicked */
  int clickedLast = 0;
  while (GetTickCount64() < deadline) {
    Sleep(100);
    /* ends first: a child that a program started before it ended is then
       in the list of processes */
    NoteEnds();
    FollowChildren();
    if (clickedLast && !Running(last) && !(restart && !Programs[0].Ended)) return WalkedToTheEnd(last);
    if (!AnyRunning()) return EndedBeforeTheLastButton();
    struct Found f = {0};
    EnumWindows(Top, (LPARAM)&f);
    if (f.Box) {
      if (AnswerBox(f.Box)) return 1;
      Sleep(500);
      continue;
    }
    if (!f.Page) continue;
    DWORD pid = 0;
    GetWindowThreadProcessId(f.Page, &pid);
    if (GoOnFrom(&f)) {
      clickedLast = 1;
      last = pid;
    }
  }
  return TimedOut();
}

int wmain(int argc, wchar_t** argv) {
  if (!ReadOptions(&argc, &argv) || !ReadMode(&argc, argv)) return Usage();
  Shots = argv[2];
  if (!GetEnvironmentVariableW(L"QNT_WIZARD_FINISH", TranslatedFinish, 1024)) TranslatedFinish[0] = 0;
  if (!GetEnvironmentVariableW(L"QNT_WIZARD_NEXT", TranslatedNext, 1024)) TranslatedNext[0] = 0;
  if (PictureFolderFault() || !StartProgram(argc, argv)) return 2;
  return Walk();
}
