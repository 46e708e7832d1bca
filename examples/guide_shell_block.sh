#!/usr/bin/env bash
# Runs the shell blocks of a page as they are written, in a shell as an
# author's is (none of the harness's Wine settings, no locale: a fresh
# Debian's), and checks what they made: the distribution, and the files and
# the shortcuts that its setup.exe installed, all inside the Wine prefix
# that the blocks make, nothing in the home outside it but the library and
# the author's project. The prefix goes afterwards.
# - guide: the guide's blocks (docs/guide.md; each ```sh block after a line
#   "<!-- run by the test Guide.ShellBlockRunsAsWritten -->"), with a home
#   whose ~/quillant/bin and ~/notes-setup/build are this build's programs.
#   Then the block for a build without a person runs on a build that fails,
#   and must say so with the build's box and exit code; and the prefix's
#   Wine, run so, keeps letters beyond ASCII in a value that `reg add`
#   writes.
# - readme: the README's block "Your first setup" (after "<!-- run by the
#   test Guide.ReadmeBlockRunsAsWritten -->"), from the top of the tree as
#   from a fresh clone, with an empty home: it installs what is missing,
#   builds and installs the library and builds the example against it. The
#   build folder it names, build/win64, must be this build's (as the test
#   command has it); otherwise the test is skipped (exit code 77).
# Usage: guide_shell_block.sh guide|readme <source folder> <build folder>
set -u
mode="$1" src="$2" build="$3"
work="$(mktemp -d)"
prefix="$work/home/notes-wine"
cleanup() {
  [ -d "$prefix" ] && WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1
  rm -rf "$prefix" "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT
fail() { echo "FAILED: $*"; exit 1; }

# The blocks of page Page after the marker line Marker, in their order.
blocks() {
  awk -v marker="<!-- $2 -->" '$0 == marker { take = 1; next }
       take && /^```sh$/ { inside = 1; next }
       inside && /^```$/ { inside = 0; take = 0; next }
       inside { print }' "$src/$1"
}
export HOME="$work/home"
mkdir -p "$HOME"
case "$mode" in
  guide)
    blocks docs/guide.md "run by the test Guide.ShellBlockRunsAsWritten" >"$work/blocks.sh"
    blocks docs/guide.md "run by the test Guide.ShellBlockRunsAsWritten, with the build failing" >"$work/failing.sh"
    [ -s "$work/blocks.sh" ] && [ -s "$work/failing.sh" ] || fail "docs/guide.md has no shell blocks marked for this test"
    # The blocks' home: the installed library's programs and the author's
    # build folder are this build's programs.
    mkdir -p "$HOME/quillant" "$HOME/notes-setup"
    ln -s "$build/bin" "$HOME/quillant/bin"
    ln -s "$build/bin" "$HOME/notes-setup/build"
    from="$work" ;;
  readme)
    blocks README.md "run by the test Guide.ReadmeBlockRunsAsWritten" >"$work/blocks.sh"
    [ -s "$work/blocks.sh" ] || fail "README.md has no shell block marked for this test"
    if [ "$(realpath "$build")" != "$(realpath -m "$src/build/win64")" ]; then
      echo "The README's block builds build/win64 of the tree, and this build is $build: skipped."
      exit 77
    fi
    from="$src" ;;
  *) fail "no mode $mode" ;;
esac
echo "== the commands of $mode"
cat "$work/blocks.sh"

# What the home holds outside the prefix, the library and the project.
outside() { find "$HOME" \( -path "$prefix" -o -path "$HOME/quillant" -o -path "$HOME/notes-setup" \) -prune -o -print | sort; }
before="$(outside)"
cd "$from" || exit 1
# The author's shell has none of the harness's Wine settings, and no locale.
unset WINEDLLOVERRIDES WINEPREFIX WINEDEBUG LC_ALL LC_CTYPE LANG LANGUAGE
# A box that waits for a click (a source file the build cannot find, say)
# would hold the commands until the test's own time-out: they get 480 s
# (the README's, which configure and build as well, 780 s).
limit=$([ "$mode" = readme ] && echo 780 || echo 480)
timeout -k 10 "$limit" bash -c 'set -e; source "$1"' commands "$work/blocks.sh" ||
  fail "a command of the $mode failed, or the commands did not end within $limit s (a box waiting?)"
# The commands set these; the loader does not wait for the setup program.
export WINEPREFIX="$prefix"
c="$WINEPREFIX/drive_c" q="$HOME/quillant/bin"
timeout 300 "$q/qnt-wine" wineserver -w || fail "the setup program did not end"

[ -f "$c/notes-dist/setup.exe" ] || fail "no C:\\notes-dist\\setup.exe"
dest="$c/Program Files/Example Notes"
[ "$(cat "$dest/Notes.txt" 2>/dev/null)" = notes ] || fail "Notes.txt was not installed"
[ "$(cat "$dest/Läs mig.txt" 2>/dev/null)" = "read me" ] || fail "Läs mig.txt was not installed"
cmp -s "$q/uninstall.exe" "$dest/uninstall.exe" || fail "uninstall.exe was not installed"
[ -n "$(find "$c/users" -path '*/Example Notes/Läs mig.LNK')" ] || fail "the shortcut was not made"
# The user's folders are the prefix's own: the desktop shortcut lies in it,
# and nothing of the install (nor of Wine: no menu builder, no caches)
# reached the home outside it.
[ -n "$(find "$c/users" -path '*/Desktop/Notes.LNK')" ] || fail "the desktop shortcut is not in the prefix's Desktop"
links="$(find "$c/users" -type l)"
[ -z "$links" ] || fail "the prefix's user folders are links: $links"
after="$(outside)"
[ "$before" = "$after" ] || fail "the commands wrote into the home outside the prefix: $(comm -13 <(echo "$before") <(echo "$after"))"
echo "The commands of the $mode built the distribution, and its setup.exe installed Example Notes."
[ "$mode" = guide ] || exit 0

# A build that fails, run as a script runs it: the marker of the loader's
# folder is gone.
echo "== the build without a person, failing"
cat "$work/failing.sh"
rm "$c/Notes/Product/Q32V25B0001.TXT"
said="$(set -e; source "$work/failing.sh" 2>&1)" || fail "a command of the failing build's block failed"
echo "$said"
grep -q 'the build failed: exit code 1' <<<"$said" || fail "the block did not say that the build failed"
grep -q 'key in the registry is either missing' <<<"$said" || fail "the driver did not print the build's box"
echo "The build without a person answered the failed build's box and gave its exit code."

# Letters beyond ASCII on a command line reach Windows whole, in a shell
# without a locale too: the captions that a walk of a Russian wizard names.
echo "== reg add of a value beyond ASCII"
"$q/qnt-wine" reg add 'HKCU\Environment' /v QNT_WIZARD_NEXT /d 'Далее >' /f >/dev/null || fail "reg add failed"
timeout 120 "$q/qnt-wine" wineserver -w
grep -qF '"QNT_WIZARD_NEXT"="\x414\x430\x43b\x435\x435 >"' "$prefix/user.reg" ||
  fail "reg add stored other letters: $(grep -a QNT_WIZARD_NEXT "$prefix/user.reg")"
echo "reg add kept \"Далее >\" whole."
