#!/usr/bin/env bash
# The pictures of the documentation (docs/pictures): this product's setup
# walked as the main job walks it, once in English and once on a Windows
# whose user speaks Russian (the same pages, from the main translator's
# Russian), and the uninstaller's window. Each picture is one window, as
# the wizard driver took it, saved under the name of its page. Run it again
# when a page changes, look at the pictures, and commit them.
#
#   bash tools/pictures.sh              builds first
#   bash tools/pictures.sh --no-build   with the programs already built
set -u -o pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$top/tools/deps.sh"
source "$top/tools/harness.sh"
source "$top/tools/walk.sh"

fail() { echo "PICTURES FAILED: $*"; exit 1; }

# Each picture: its name, and the caption of its window in English and in
# Russian (the texts 62, 9, 27, 40 and 37 of the main translator).
pages=(
  "setup-language|Select a language|Выберите язык"
  "setup-welcome|Welcome|Добро пожаловать"
  "setup-components|Select components to install|Выбор устанавливаемых компонентов"
  "setup-folder|Select folder in start menu|Выбор папки в меню «Пуск»"
  "setup-complete|Setup complete|Установка завершена"
)

if [ "${1:-}" != "--no-build" ]; then
  qnt_deps || fail "installing the dependencies failed"
  qnt_configure_and_build win64 || fail "the build failed"
fi
bin="$top/build/win64/bin"
payload="$top/build/win64/payload"
for f in Quillant20.exe QuillantLoadProgram.exe uninstall.exe qnt_wizard_driver.exe; do
  [ -f "$bin/$f" ] || fail "$bin/$f is missing: build first"
done

job="$top/build/win64/pictures"
out="$top/docs/pictures"
rm -rf "$job"
mkdir -p "$job/en" "$job/ru" "$out"
export QNT_HARNESS_NO_SERVICES=1
qnt_harness_start "$job/wine" || fail "Wine or the display could not be started"
trap qnt_harness_stop EXIT
qnt_walk_build_machine || fail "the build machine could not be prepared"
qnt_walk_build_distribution "$job/build.log" && [ -f "$dist/setup.exe" ] || fail "the distribution was not built"

# The file of the picture whose window had the caption $2, in the driver's
# log $1 ("  picture NN: <caption>", the file "<mode>-NN-<caption>.png").
picture_of() {
  local n
  n="$(tr -d '\r' <"$1" | sed -n "s/^  picture \([0-9]*\): $2\$/\1/p" | head -1)"
  [ -n "$n" ] && ls "$(dirname "$1")"/*-"$n"-*.png 2>/dev/null | head -1
}

# Saves the picture of the window captioned $3 (log $1) as $2.png: the
# window as the display shows it, without metadata, at the smallest of
# PNG's compressions.
keep() {
  local file
  file="$(picture_of "$1" "$3")"
  [ -n "$file" ] || fail "no picture of \"$3\" (see $1)"
  convert "$file" -strip -define png:compression-level=9 "$out/$2.png" || fail "$file could not be converted"
  echo "  $2.png  $(identify -format '%wx%h' "$out/$2.png")  $(stat -c %s "$out/$2.png") bytes  ($3)"
}

echo "== the setup in English"
qnt_walk_setup "$job/en" "$job/en/setup.log" || fail "the English walk failed (see $job/en/setup.log)"
for p in "${pages[@]}"; do
  IFS='|' read -r name en ru <<<"$p"
  keep "$job/en/setup.log" "$name" "$en"
done
uninstall="$(qnt_walk_entry | grep UninstallString | sed 's/.*REG_SZ *//')"
[ -n "$uninstall" ] || fail "the setup wrote no uninstall entry"
qnt_walk_uninstall "$job/en" "$job/en/uninstall.log" "$uninstall" || fail "the uninstaller did not finish"
keep "$job/en/uninstall.log" uninstall "Remove Quillant32"

# Wine takes the user's language from LC_ALL; the driver finds the Russian
# Next and Finish by the captions it reads from the environment, which
# Wine's registry passes on whole (a Unix variable would lose its letters
# under a locale this system lacks).
echo "== the setup on a Windows whose user speaks Russian"
timeout -k 5 120 wine reg add 'HKCU\Environment' /v QNT_WIZARD_NEXT /d 'Далее >' /f >/dev/null 2>&1 &&
  timeout -k 5 120 wine reg add 'HKCU\Environment' /v QNT_WIZARD_FINISH /d 'Готово' /f >/dev/null 2>&1 ||
  fail "the driver's Russian captions could not be written"
# (bash itself lacks the locale, and would say so)
(
  { export LC_ALL=ru_RU.UTF-8; } 2>/dev/null
  qnt_walk_setup "$job/ru" "$job/ru/setup.log"
) || fail "the Russian walk failed (see $job/ru/setup.log)"
for p in "${pages[@]}"; do
  IFS='|' read -r name en ru <<<"$p"
  keep "$job/ru/setup.log" "$name-ru" "$ru"
done
echo "PICTURES MADE in $out"
