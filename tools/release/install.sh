#!/bin/sh
# Installs Velmoran Dromka from this folder, or takes it back.
#   ./install.sh               for you: ~/.vst, ~/.clap, ~/.local/share/tamblor
#   ./install.sh --system      for every user: /usr/lib/vst, /usr/lib/clap, /usr/share/tamblor
#   ./install.sh --uninstall   (with --system for a system install) removes what it put
# DESTDIR, when set, is put in front of the system folders (for packagers).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
scope=user
action=install
for arg in "$@"; do
  case $arg in
    --system) scope=system ;;
    --uninstall) action=uninstall ;;
    -h|--help) sed -n '2,6s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "install.sh: unknown option $arg (try --help)" >&2; exit 2 ;;
  esac
done

if [ $scope = system ]; then
  vst=${DESTDIR:-}/usr/lib/vst
  clap=${DESTDIR:-}/usr/lib/clap
  data=${DESTDIR:-}/usr/share/tamblor
else
  : "${HOME:?install.sh: HOME is not set}"
  vst=$HOME/.vst
  clap=$HOME/.clap
  data=${XDG_DATA_HOME:-$HOME/.local/share}/tamblor
fi
# Every folder made and file copied, in order, one "d PATH" or "f PATH" a line.
manifest=$data/installed-files

# The manifest read last line first, so files go before their folders.
backwards() { sed -n '1!G;h;$p' "$manifest"; }

uninstall() {
  if [ ! -f "$manifest" ]; then
    echo "install.sh: nothing to remove: no $manifest" >&2
    return 1
  fi
  list=$(backwards)
  printf '%s\n' "$list" | while IFS= read -r line; do
    if [ "${line%% *}" = f ]; then rm -f "${line#* }"; fi
  done
  rm -f "$manifest"
  printf '%s\n' "$list" | while IFS= read -r line; do
    # A folder that holds anything not ours stays.
    if [ "${line%% *}" = d ]; then rmdir "${line#* }" 2>/dev/null || true; fi
  done
  echo "Velmoran Dromka removed."
}

# Makes a folder and every missing parent, noting each one made.
make_folder() {
  [ -d "$1" ] && return 0
  make_folder "$(dirname "$1")"
  mkdir "$1"
  echo "d $1" >> "$log"
}

put() { # SOURCE DEST_FOLDER MODE
  make_folder "$2"
  cp "$1" "$2/"
  chmod "$3" "$2/$(basename "$1")"
  echo "f $2/$(basename "$1")" >> "$log"
}

install() {
  [ -f "$here/Tamblor.so" ] || { echo "install.sh: $here/Tamblor.so is missing" >&2; exit 1; }
  # A second install replaces the first.
  if [ -f "$manifest" ]; then uninstall >/dev/null; fi
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  make_folder "$data"
  put "$here/Tamblor.so" "$vst" 0755
  if [ -f "$here/Tamblor.clap" ]; then put "$here/Tamblor.clap" "$clap" 0755; fi
  for kick in "$here"/Kicks/*.fxp; do put "$kick" "$data/kicks" 0644; done
  put "$here/README.txt" "$data" 0644
  put "$here/LICENSES.txt" "$data" 0644
  cp "$log" "$manifest"
  echo "Velmoran Dromka installed: $vst/Tamblor.so"
  if [ -f "$here/Tamblor.clap" ]; then echo "CLAP: $clap/Tamblor.clap"; fi
  echo "Kicks: $data/kicks"
}

$action
