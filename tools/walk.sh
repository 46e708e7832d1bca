# shellcheck shell=bash
# Sourced by tools/main-job.sh and tools/pictures.sh: the walk of this
# product's own setup on a Windows of its own. The caller has started the
# harness (qnt_harness_start) and set top, bin (the build's programs) and
# payload (the files to install); c is the prefix's drive C:.

# The build machine: the files in C:\Quillant\Payload (the module's
# IncludeFromDir), the product folder with the loader and its marker file
# (found through Delphi 3.0's library path), the setup program and BUILD.INF.
qnt_walk_build_machine() {
  c="$WINEPREFIX/drive_c"
  mkdir -p "$c/Quillant/Payload" "$c/Quillant/Product" "$c/Quillant/Setup"
  cp "$payload"/* "$c/Quillant/Payload/"
  cp "$bin/QuillantLoadProgram.exe" "$c/Quillant/Product/"
  : >"$c/Quillant/Product/Q32V25B0001.TXT"
  timeout -k 5 120 wine reg add 'HKCU\Software\Borland\Delphi\3.0\Library' /v SearchPath /d 'C:\Quillant\Product' /f >/dev/null 2>&1 ||
    { echo "the library path could not be written"; return 1; }
  cp "$bin/Quillant20.exe" "$c/Quillant/Setup/"
  printf 'c:\\build\\beta\r\n' >"$c/Quillant/Setup/BUILD.INF"
}

# Quillant20.exe *BUILD into C:\build\beta (dist), its output in the log $1;
# returns the build's exit code.
qnt_walk_build_distribution() {
  dist="$c/build/beta"
  (cd "$c/Quillant/Setup" && timeout 300 wine Quillant20.exe '*BUILD' </dev/null >"$1" 2>&1)
}

# The distribution's setup.exe walked through the wizard with its default
# answers, a picture of every page in the folder $1, the driver's lines in
# the log $2; returns the driver's exit code.
qnt_walk_setup() {
  (cd "$dist" && timeout 400 wine "$bin/qnt_wizard_driver.exe" setup "$1" 'c:\build\beta\setup.exe' \
    </dev/null >"$2" 2>&1)
}

# The uninstaller started with the command line $3 walked (pictures in $1,
# the driver's lines in $2); returns the driver's exit code.
qnt_walk_uninstall() {
  (cd "$c" && timeout 300 wine "$bin/qnt_wizard_driver.exe" uninstall "$1" "$3" </dev/null >"$2" 2>&1)
}

# The product's uninstall entry, as reg prints it.
QNT_WALK_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillant32'
qnt_walk_entry() { timeout -k 5 120 wine reg query "$QNT_WALK_KEY" 2>/dev/null | tr -d '\r'; }
