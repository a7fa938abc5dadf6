# Sourced by the release tests: stand_in_tree SRC FAKE_BUILD ROOT BUILD CLAP(0|1)
# makes a small committed source tree at version 2.10.3 (the plugin's setup
# file and the kicks of ROOT, a clap/ folder when CLAP is 1), committed at
# 2024-02-29 12:00:00 UTC, and a build folder of links to BUILD's products
# (stand-in .clap files when CLAP is 1).
stand_in_epoch=1709208000

stand_in_tree() {
  local src=$1 fake=$2 root=$3 build=$4 clap=$5
  rm -rf "$src" "$fake"
  mkdir -p "$src/instrument" "$src/presets" "$fake/win32" "$fake/win64" "$fake/linux"
  sed 's/config\.version = 0x[0-9A-Fa-f]*;/config.version = 0x20a03;/' "$root/instrument/TamblorSetup.cpp" \
    > "$src/instrument/TamblorSetup.cpp"
  cp "$root"/presets/*.fxp "$src/presets/"
  ln -s "$build/win32/Tamblor.dll" "$fake/win32/Tamblor.dll"
  ln -s "$build/win64/Tamblor.dll" "$fake/win64/Tamblor.dll"
  ln -s "$build/linux/Tamblor.so" "$fake/linux/Tamblor.so"
  if [ "$clap" = 1 ]; then
    mkdir -p "$src/clap" && echo "stand-in" > "$src/clap/CMakeLists.txt"
    cp "$build/win64/Tamblor.dll" "$fake/win64/Tamblor.clap"
    cp "$build/linux/Tamblor.so" "$fake/linux/Tamblor.clap"
  fi
  (
    export GIT_AUTHOR_NAME=release GIT_AUTHOR_EMAIL=release@velmoran.invalid
    export GIT_COMMITTER_NAME=release GIT_COMMITTER_EMAIL=release@velmoran.invalid
    export GIT_AUTHOR_DATE=@$stand_in_epoch GIT_COMMITTER_DATE=@$stand_in_epoch
    git -C "$src" init -q && git -C "$src" add -A && git -C "$src" commit -qm "stand-in tree"
  )
}
