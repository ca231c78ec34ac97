#!/usr/bin/env bash
# The Windows build and its tests: cross-compiles the whole system with
# MinGW-w64 into build-windows/ and runs every test binary under Wine, in a
# fresh Wine prefix under that folder, with its own Xvfb display and twm for
# the GUI tests.
#
# What Debian ships no MinGW build of (Tcl/Tk 8.6, libzip, GoogleTest) is
# built here from Debian's own source packages (apt-get source, after adding
# a deb-src entry for the mirror already configured) and /usr/src/googletest,
# once, into a cache folder that later runs reuse:
#   $VELMORA_WINDOWS_DEPS, else ~/.cache/velmora/windows-deps
# Nothing is fetched from anywhere but the Debian mirror.
#
#   scripts/test-windows.sh              everything
#   scripts/test-windows.sh --build-only no tests
#   VELMORA_WINDOWS_TESTS='platform_*'   only the test binaries matching
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build_dir=${VELMORA_WINDOWS_BUILD_DIR:-$source_dir/build-windows}
install_dir=$build_dir/install
deps=${VELMORA_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora/windows-deps}
triplet=x86_64-w64-mingw32
toolchain=$source_dir/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
run_tests=1
for arg in "$@"; do
  case "$arg" in
    --build-only) run_tests=0 ;;
    *) echo "test-windows.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

step() { printf '== [%4ds] %s\n' "$SECONDS" "$*"; }
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

install_packages() {
  local packages=(
    cmake make pkg-config dpkg-dev ca-certificates
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64
    libgtest-dev nlohmann-json3-dev
    xvfb xauth twm imagemagick xdotool wixl
  ) missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  step "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# A deb-src entry for each Debian mirror the system already uses (other
# repositories may publish no sources), so that apt-get source works; once.
add_source_entries() {
  local name=/etc/apt/sources.list.d/velmora-deb-src
  if apt-get indextargets 2>/dev/null | grep -q '^MetaKey: .*/source/Sources'; then return; fi
  step "adding deb-src entries for the Debian mirrors"
  local tmp f
  tmp=$(mktemp -d)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    # deb822 stanzas of type deb on a Debian mirror, again as deb-src.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*debian/ && !/(^|\n)Enabled: *no/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
  done >"$tmp/src.sources"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    grep -E '^deb .*debian' "$f" | sed 's/^deb /deb-src /' || true
  done >"$tmp/src.list"
  [ -s "$tmp/src.sources" ] && $sudo install -m 0644 "$tmp/src.sources" "$name.sources"
  [ -s "$tmp/src.list" ] && $sudo install -m 0644 "$tmp/src.list" "$name.list"
  rm -rf "$tmp"
  $sudo apt-get update -qq
}

# Unpacks Debian's source package $1 into the folder $2 (made empty first)
# and prints the path of its source tree.
unpack_source() {
  local package=$1 work=$2
  rm -rf "$work" && mkdir -p "$work"
  (cd "$work" && apt-get source -qq "$package" >/dev/null 2>"$work/apt-source.log") || {
    cat "$work/apt-source.log" >&2
    return 1
  }
  find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# Tcl and Tk with their own win/ build: DLLs, import libraries, headers and
# the script libraries (lib/tcl8.6, lib/tk8.6). Tcl's own copy of zlib is
# compiled into tcl86.dll instead of its prebuilt zlib1.dll: Wine would load
# its built-in zlib1 in place of a shipped one, so that one would never be
# the one tested.
build_tcl_tk() {
  local stamp=$deps/.tcl-tk-zlib-inside-done
  [ -e "$stamp" ] && return
  step "building Tcl/Tk for Windows into $deps"
  local work=$deps/src tcl tk
  tcl=$(unpack_source tcl8.6 "$work/tcl")
  (cd "$tcl/win" && ./configure -q --build="$(dpkg-architecture -qDEB_BUILD_GNU_TYPE)" --host=$triplet --enable-64bit --prefix="$deps" >/dev/null &&
    sed -i -e 's/^\(TCL_OBJS = .*\)$/\1 ${ZLIB_OBJS}/' \
      -e "s|\$(shell \$(CYGPATH) '\${ZLIB_DIR_NATIVE}/win64/libz.dll.a')||" \
      -e 's/^\(SHARED_LIBRARIES.*\) \${ZLIB_DLL_FILE}/\1/' \
      -e 's/^\(\s*@for i in \$(TCL_DLL_FILE)\) \$(ZLIB_DLL_FILE)/\1/' Makefile &&
    make -s -j"$jobs" >/dev/null && make -s install >/dev/null)
  rm -f "$deps/bin/zlib1.dll"
  tk=$(unpack_source tk8.6 "$work/tk")
  (cd "$tk/win" && ./configure -q --build="$(dpkg-architecture -qDEB_BUILD_GNU_TYPE)" --host=$triplet --enable-64bit --prefix="$deps" \
      --with-tcl="$tcl/win" >/dev/null &&
    make -s -j"$jobs" >/dev/null && make -s install >/dev/null)
  touch "$stamp"
}

# libzip as a DLL with MinGW's zlib linked in (no zlib1.dll, as for Tcl),
# without the optional compressors and with Windows' own cryptography.
build_libzip() {
  local stamp=$deps/.libzip-zlib-inside-done
  [ -e "$stamp" ] && return
  step "building libzip for Windows into $deps"
  local src
  src=$(unpack_source libzip "$deps/src/libzip")
  cmake -S "$src" -B "$deps/src/libzip/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DVELMORA_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" \
    -DBUILD_SHARED_LIBS=ON -DZLIB_LIBRARY=/usr/$triplet/lib/libz.a -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF >/dev/null
  cmake --build "$deps/src/libzip/build" -j"$jobs" >/dev/null
  cmake --install "$deps/src/libzip/build" >/dev/null
  touch "$stamp"
}

# GoogleTest from the sources that libgtest-dev installs; nlohmann's JSON
# header and its CMake package copied as they are (header only).
build_googletest_and_json() {
  local stamp=$deps/.googletest-json-done
  [ -e "$stamp" ] && return
  step "building GoogleTest for Windows into $deps"
  cmake -S /usr/src/googletest -B "$deps/src/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DVELMORA_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" \
    >/dev/null
  cmake --build "$deps/src/googletest" -j"$jobs" >/dev/null
  cmake --install "$deps/src/googletest" >/dev/null
  mkdir -p "$deps/include" "$deps/share/cmake"
  cp -r /usr/include/nlohmann "$deps/include/"
  cp -r /usr/share/cmake/nlohmann_json "$deps/share/cmake/"
  touch "$stamp"
}

# The installed tree (cmake --install, stripped): the programs, the DLLs
# and script libraries they need, README.txt and the licences; the MSI and
# the zip are made from it. The tests, and the programs in bin/ that they
# start, run beside copies of the same DLLs and script libraries.
install_tree() {
  step "installing into $install_dir"
  rm -rf "$install_dir"
  cmake --install "$build_dir" --prefix "$install_dir" --strip >/dev/null
  local dir
  for dir in "$build_dir/bin" "$build_dir/tests"; do
    cp "$install_dir"/*.dll "$dir/"
    rm -rf "$dir/lib" && cp -r "$install_dir/lib" "$dir/"
  done
}

build_system() {
  step "building the system for Windows into $build_dir"
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$source_dir" -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELMORA_WINDOWS_DEPS="$deps" \
    -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    -DTCL_INCLUDE_PATH="$deps/include" -DTK_INCLUDE_PATH="$deps/include" \
    -DTCL_LIBRARY="$deps/lib/libtcl86.dll.a" -DTK_LIBRARY="$deps/lib/libtk86.dll.a" >/dev/null
  cmake --build "$build_dir" -j"$jobs" -- --no-print-directory >"$build_dir/build.log" 2>&1 || {
    grep -E 'error|Error' "$build_dir/build.log" | head -n 40 >&2
    echo "test-windows.sh: the build failed; the whole log is $build_dir/build.log" >&2
    return 1
  }
}

# A fresh Wine prefix, an X server of our own and twm on it. Wine asks no
# questions (no Mono or Gecko installer) and keeps quiet.
start_windows() {
  step "making a fresh Wine prefix and starting Xvfb with twm"
  export WINEPREFIX=$build_dir/wine-prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  local fifo
  fifo=$(mktemp -u) && mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  local number
  read -r number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=:$number
  # Each window stays where the program put it, as on Windows: Wine marks
  # every window's place as the program's own (PPosition), which twm by
  # default ignores, placing the window itself 30 px below and right of the
  # one before. No window waits for a click to be placed; twm's fonts are
  # the one Xvfb has built in.
  printf 'UsePPosition "on"\nRandomPlacement\nNoGrabServer\n' >"$build_dir/twmrc"
  printf '%s "fixed"\n' TitleFont ResizeFont MenuFont IconFont IconManagerFont >>"$build_dir/twmrc"
  twm -f "$build_dir/twmrc" >/dev/null 2>&1 &
  twm_pid=$!
  sleep 1
  kill -0 "$twm_pid" 2>/dev/null || { echo "test-windows.sh: twm did not start" >&2; return 1; }
  wineboot -i >/dev/null 2>&1
  wineserver -w
}

stop_windows() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  [ -n "${twm_pid:-}" ] && kill "$twm_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
}

# Every test binary under Wine, one after the other; a summary line each,
# the log of each that fails.
run_tests() {
  local logs=$build_dir/test-logs failed=() exe name status
  rm -rf "$logs" && mkdir -p "$logs"
  cd "$build_dir/tests"
  for exe in *.exe; do
    name=${exe%.exe}
    # shellcheck disable=SC2053
    [[ $name == ${VELMORA_WINDOWS_TESTS:-*} ]] || continue
    status=0
    timeout 600 wine "$exe" --gtest_brief=1 >"$logs/$name.log" 2>&1 || status=$?
    printf '   %-28s %s\n' "$name" "$( [ $status -eq 0 ] && echo passed || echo "FAILED ($status)")"
    grep -E '^\[  (PASSED|SKIPPED|FAILED) ' "$logs/$name.log" | sed 's/^/      /' || true
    if [ $status -ne 0 ]; then
      failed+=("$name")
      grep -E '^\[  FAILED  \]|Failure|error' "$logs/$name.log" | head -n 30 | sed 's/^/      /' || true
    fi
  done
  cd "$source_dir"
  if [ ${#failed[@]} -gt 0 ]; then
    echo "test-windows.sh: failed under Wine: ${failed[*]} (logs in $logs)" >&2
    return 1
  fi
}

# The command-line program over the demo installation, as support staff use
# it: the demo made on C:, then its client list read back.
check_programs() {
  step "velmora-data.exe: demo installation and its client lines"
  local bin=$install_dir out
  rm -rf "$WINEPREFIX/drive_c/Velmora"
  wine "$bin/velmora-data.exe" demo 'C:\Velmora' >/dev/null
  out=$(wine "$bin/velmora-data.exe" clients lines 'C:\Velmora\CLIENTS' | tr -d '\r')
  printf '%s\n' "$out" | sed 's/^/      /'
  [ -n "$out" ] || { echo "test-windows.sh: no client lines from the demo installation" >&2; return 1; }
}

# The settings editor as an operator meets it, driven by xdotool on Wine's
# windows: the chooser (a screenshot of it is kept), a double click on the
# first client, a new first threshold typed into the grid, OK, then Cancel
# on the chooser; the lastset file must hold the new value.
check_lastset() {
  step "velmora-lastset.exe: choose, edit, OK, Cancel"
  local bin=${1:-$install_dir} shots=$build_dir/screenshots
  local lastset=$WINEPREFIX/drive_c/Velmora/CLIENTS/abrown/SMR/lastset.14ab
  mkdir -p "$shots"
  wine "$bin/velmora-lastset.exe" >"$build_dir/velmora-lastset.log" 2>&1 &
  local program=$! chooser grid
  chooser=$(wait_window '^Select client$') || { echo "test-windows.sh: the chooser did not appear" >&2; return 1; }
  screenshot "$shots/chooser.png"
  xdotool mousemove --window "$chooser" 60 10 click --repeat 2 --delay 80 1
  grid=$(wait_window 'lastset\.14ab$') || { echo "test-windows.sh: the grid did not appear" >&2; return 1; }
  screenshot "$shots/grid.png"
  focus_window "$grid"
  xdotool key ctrl+slash type 9.5
  xdotool key shift+Tab shift+Tab space
  chooser=$(wait_window '^Select client$') || { echo "test-windows.sh: the chooser did not open again" >&2; return 1; }
  focus_window "$chooser"
  xdotool key Tab Tab space
  local waited=0
  while kill -0 "$program" 2>/dev/null && [ $waited -lt 60 ]; do sleep 1; waited=$((waited + 1)); done
  if kill -0 "$program" 2>/dev/null; then
    echo "test-windows.sh: velmora-lastset.exe did not end after Cancel" >&2
    return 1
  fi
  grep -q 'threshold=9.5|4.25|6.5|8.75' "$lastset" || {
    echo "test-windows.sh: the lastset file was not rewritten:" >&2
    cat "$lastset" >&2
    return 1
  }
  echo "      lastset.14ab rewritten: $(grep threshold "$lastset" | tr -d '\r')"
}

# The preference editor on the demo installation: its window appears (a
# screenshot of it is kept) and closes with Alt+F4, Windows' close request,
# which ends the editor with status -1 (255 as Wine passes it on).
check_prefs() {
  step "velmora-prefs.exe: shown, then closed"
  local bin=$install_dir shots=$build_dir/screenshots window status=0
  mkdir -p "$shots"
  wine "$bin/velmora-prefs.exe" >"$build_dir/velmora-prefs.log" 2>&1 &
  local program=$!
  window=$(wait_window '^Velmora preferences') || {
    echo "test-windows.sh: the preference editor did not appear" >&2
    kill "$program" 2>/dev/null || true
    return 1
  }
  screenshot "$shots/prefs.png"
  focus_window "$window"
  xdotool key alt+F4
  local waited=0
  while kill -0 "$program" 2>/dev/null && [ $waited -lt 60 ]; do sleep 1; waited=$((waited + 1)); done
  if kill -0 "$program" 2>/dev/null; then
    echo "test-windows.sh: velmora-prefs.exe did not end when its window was closed" >&2
    return 1
  fi
  wait "$program" || status=$?
  if [ $status -ne 255 ]; then
    echo "test-windows.sh: velmora-prefs.exe ended with status $status, not 255:" >&2
    cat "$build_dir/velmora-prefs.log" >&2
    return 1
  fi
  echo "      closed, exit status $status"
}

# The id of a visible window whose title matches, once it has stayed for a
# moment (Wine makes and drops X windows while a window is being set up);
# fails after 60 s.
wait_window() {
  local id tries=0
  while [ $tries -lt 120 ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1)
    if [ -n "$id" ]; then
      sleep 1
      if xdotool getwindowname "$id" >/dev/null 2>&1; then
        echo "$id"
        return 0
      fi
    fi
    sleep 0.5
    tries=$((tries + 1))
  done
  return 1
}

# The whole screen as a PNG file. ImageMagick's import, not xwd: xwd -root
# shows the grid window black under Wine although the screen holds it drawn
# (the window's own image and import's image of the screen both show it).
screenshot() {
  import -window root "$1"
}

focus_window() {
  xdotool windowactivate "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null || true
  sleep 0.5
}

# What the installed programs are made of: each exe's subsystem and .rsrc
# section (resources: icon, version, manifest), and the DLLs each shipped
# file imports; none may import zlib1.dll (zlib is inside tcl86.dll and
# libzip.dll) and every import must be shipped or Windows' own.
check_installed_tree() {
  step "the installed tree: subsystems, resources, imports"
  local file name status=0
  for file in "$install_dir"/*.exe; do
    printf '      %-20s %s, %s\n' "$(basename "$file")" \
      "$($triplet-objdump -p "$file" | sed -n 's/^Subsystem\s*[0-9]*\s*//p')" \
      "$($triplet-objdump -h "$file" | grep -q ' \.rsrc ' && echo '.rsrc present' || echo 'NO .rsrc')"
  done
  for file in "$install_dir"/*.exe "$install_dir"/*.dll; do
    for name in $($triplet-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p' | tr -d '\r'); do
      case "${name,,}" in
        zlib1.dll) echo "test-windows.sh: $(basename "$file") imports zlib1.dll" >&2; status=1 ;;
        tcl86.dll | tk86.dll | libzip.dll) ;;
        advapi32.dll | bcrypt.dll | comctl32.dll | comdlg32.dll | gdi32.dll | imm32.dll | kernel32.dll | \
          msvcrt.dll | netapi32.dll | ole32.dll | oleaut32.dll | rpcrt4.dll | shell32.dll | user32.dll | \
          userenv.dll | ws2_32.dll) ;;
        *) echo "test-windows.sh: $(basename "$file") imports $name, neither shipped nor known as Windows' own" >&2
           status=1 ;;
      esac
    done
  done
  [ ! -e "$install_dir/zlib1.dll" ] || { echo "test-windows.sh: zlib1.dll is shipped" >&2; status=1; }
  echo "      $(find "$install_dir" -type f | wc -l) files, $(du -sh "$install_dir" | cut -f1)"
  return $status
}

# The MSI (wixl, from the installed tree and packaging/windows/velmora.wxs.in
# as configured by CMake) and the zip of the same tree, in build-windows/packages.
make_packages() {
  step "making the MSI and the zip"
  local out=$build_dir/packages version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
  msi=$out/velmora-$version-win64.msi
  zip=$out/velmora-$version-win64.zip
  # Paths relative to build-windows/packages, where wixl runs (it refuses
  # absolute ones).
  (cd "$install_dir" && find "$PWD" -type f | sort) |
    wixl-heat -p "$install_dir/" --var var.SourceDir --component-group Files --directory-ref INSTALLDIR \
      --win64 >"$out/files.wxs"
  rm -f "$msi" "$zip"
  (cd "$out" && wixl -a x64 -D SourceDir=../install -D Win64=yes -o "$msi" velmora.wxs files.wxs)
  rm -rf "$out/zip" && mkdir -p "$out/zip" && cp -r "$install_dir" "$out/zip/Velmora"
  (cd "$out/zip" && cmake -E tar cf "$zip" --format=zip Velmora)
  # The zip, unpacked again, is the installed tree exactly.
  rm -rf "$out/zip-check" && mkdir -p "$out/zip-check"
  (cd "$out/zip-check" && cmake -E tar xf "$zip")
  diff -r "$install_dir" "$out/zip-check/Velmora" >/dev/null ||
    { echo "test-windows.sh: the zip does not hold the installed tree" >&2; return 1; }
  rm -rf "$out/zip" "$out/zip-check"
  echo "      $(basename "$msi") $(du -k "$msi" | cut -f1) KiB, $(basename "$zip") $(du -k "$zip" | cut -f1) KiB"
}

# The MSI as a site installs it, in a fresh Wine prefix: msiexec /i /qn,
# the files, the shortcuts and the uninstall entry where they belong, the
# programs run from Program Files without VELMORA_DRIVES (version, demo
# installation, client lines, the scripted settings editor), screenshots of
# the three GUI programs in a Wine desktop (Wine's own title bars, with the
# icon), then msiexec /x /qn, which must leave nothing of ours.
check_msi() {
  step "the MSI in a fresh Wine prefix: install"
  wineserver -k 2>/dev/null || true
  export WINEPREFIX=$build_dir/wine-msi
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  local status=0 dir="$WINEPREFIX/drive_c/Program Files/Velmora" menu common_menu user_menu
  # The package is per machine (ALLUSERS=1), so Windows puts the shortcuts
  # in the common Start menu; Wine's msiexec puts them in the user's.
  common_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velmora"
  user_menu="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Velmora"
  wine msiexec /i "$(winepath -w "$msi")" /qn >/dev/null 2>&1 || { echo "test-windows.sh: msiexec /i failed" >&2; return 1; }
  local file
  for file in velmora-lastset.exe velmora-clients.exe velmora-prefs.exe velmora-data.exe tcl86.dll tk86.dll \
    libzip.dll README.txt lib/tcl8.6/init.tcl lib/tk8.6/tk.tcl licenses/velmora.txt licenses/tcl.txt \
    licenses/tk.txt licenses/libzip.txt licenses/zlib.txt licenses/nlohmann-json.txt; do
    [ -e "$dir/$file" ] || { echo "test-windows.sh: not installed: Program Files\\Velmora\\$file" >&2; status=1; }
  done
  [ "$(cd "$install_dir" && find . -type f | wc -l)" -eq "$(cd "$dir" && find . -type f | wc -l)" ] ||
    { echo "test-windows.sh: the MSI installs other files than the installed tree holds" >&2; status=1; }
  menu=$common_menu
  [ -e "$menu" ] || menu=$user_menu
  for file in "Velmora settings editor" "Velmora clients desk" "Velmora preferences"; do
    [ -e "$menu/$file.lnk" ] || { echo "test-windows.sh: no Start-menu shortcut \"$file\"" >&2; status=1; }
  done
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    grep -q 'DisplayName.*Velmora settings tools' || { echo "test-windows.sh: no uninstall entry" >&2; status=1; }
  echo "      $(cd "$dir" && find . -type f | wc -l) files in Program Files\\Velmora; shortcuts in ${menu#"$WINEPREFIX/drive_c/"}: $(ls "$menu" 2>/dev/null | tr '\n' ' ')"

  check_start_boxes "$dir" || status=1

  step "the installed programs, without VELMORA_DRIVES"
  local version
  version=$(env -u VELMORA_DRIVES wine "$dir/velmora-data.exe" --version | tr -d '\r')
  echo "      $version"
  [ "$version" = "velmora-data $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")" ] ||
    { echo "test-windows.sh: velmora-data --version from Program Files: $version" >&2; status=1; }
  env -u VELMORA_DRIVES wine "$dir/velmora-data.exe" demo 'C:\Velmora' >/dev/null || status=1
  local lines
  lines=$(env -u VELMORA_DRIVES wine "$dir/velmora-data.exe" clients lines 'C:\Velmora\CLIENTS' | tr -d '\r')
  echo "      $(printf '%s\n' "$lines" | wc -l) client lines"
  [ -n "$lines" ] || { echo "test-windows.sh: no client lines from Program Files" >&2; status=1; }
  (unset VELMORA_DRIVES; check_lastset "$dir") || status=1
  screenshot_programs "$dir" || status=1

  step "the MSI: uninstall"
  wine msiexec /x "$(winepath -w "$msi")" /qn >/dev/null 2>&1 || { echo "test-windows.sh: msiexec /x failed" >&2; status=1; }
  wineserver -w
  local left=()
  [ -e "$dir" ] && left+=("Program Files\\Velmora: $(cd "$dir" && find . | head -n 5 | tr '\n' ' ')")
  [ -e "$common_menu" ] || [ -e "$user_menu" ] && left+=("the Start-menu folder Velmora")
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    grep -q 'Velmora' && left+=("the uninstall entry")
  wine reg query 'HKLM\Software\Velmora' >/dev/null 2>&1 && left+=("HKLM\\Software\\Velmora")
  if [ ${#left[@]} -gt 0 ]; then
    echo "test-windows.sh: left behind after msiexec /x: ${left[*]}" >&2
    status=1
  else
    echo "      removed; nothing of ours left (the demo installation C:\\Velmora is data, not ours to remove)"
  fi
  return $status
}

# Start-up failures as a person meets them, from the installed folder: on a
# computer without the suite (no C:\Velmora yet) the clients desk shows a
# box naming what is missing and no other window; without Tcl's script
# library (lib\tcl8.6 taken away) Tk cannot start and the system's message
# box says so. Each box is kept as a screenshot, answered with Return, and
# the program must end with status 1.
check_start_boxes() {
  local dir=$1 shots=$build_dir/screenshots status=0
  mkdir -p "$shots"
  step "start-up boxes: no installation, no Tcl library"
  start_box_case "$dir" no-installation 'the suite is not installed' || status=1
  mv "$dir/lib/tcl8.6" "$dir/lib/tcl8.6-away"
  start_box_case "$dir" no-tcl-library 'cannot start Tk' || status=1
  mv "$dir/lib/tcl8.6-away" "$dir/lib/tcl8.6"
  return $status
}

start_box_case() {
  local dir=$1 name=$2 reason=$3 shots=$build_dir/screenshots box program waited=0 result=0
  env -u VELMORA_DRIVES wine "$dir/velmora-clients.exe" >"$build_dir/start-$name.log" 2>&1 &
  program=$!
  box=$(wait_window '^Velmora clients$') || {
    echo "test-windows.sh: $name: no box titled \"Velmora clients\"" >&2
    kill "$program" 2>/dev/null || true
    return 1
  }
  screenshot "$shots/start-$name.png"
  if xdotool search --onlyvisible --name '^tk$' >/dev/null 2>&1; then
    echo "test-windows.sh: $name: a window titled \"tk\" is shown" >&2
    result=1
  fi
  focus_window "$box"
  xdotool key Return
  while kill -0 "$program" 2>/dev/null && [ $waited -lt 30 ]; do sleep 1; waited=$((waited + 1)); done
  local status=0
  if kill -0 "$program" 2>/dev/null; then
    echo "test-windows.sh: $name: velmora-clients.exe did not end after its box" >&2
    kill "$program" 2>/dev/null || true
    return 1
  fi
  wait "$program" || status=$?
  [ $status -eq 1 ] || { echo "test-windows.sh: $name: exit status $status, not 1" >&2; result=1; }
  grep -q "$reason" "$build_dir/start-$name.log" ||
    { echo "test-windows.sh: $name: stderr does not say \"$reason\"" >&2; result=1; }
  echo "      $name: box shown ($shots/start-$name.png), exit status $status; stderr: $(head -c 160 "$build_dir/start-$name.log" | tr -d '\r' | tr '\n' ' ')"
  return $result
}

# Each GUI program from the installed folder in a Wine desktop, where Wine
# draws the title bars itself (with the program's icon, which twm does not
# show), one screenshot each; a console window would show there too.
screenshot_programs() {
  local dir=$1 shots=$build_dir/screenshots program
  mkdir -p "$shots"
  for program in velmora-lastset velmora-clients velmora-prefs; do
    wine explorer /desktop="$program,900x650" "$(winepath -w "$dir/$program.exe")" >/dev/null 2>&1 &
    local pid=$! desktop
    desktop=$(wait_window "^$program - Wine desktop") || {
      echo "test-windows.sh: no Wine desktop for $program" >&2
      kill "$pid" 2>/dev/null || true
      return 1
    }
    sleep 6
    import -window "$desktop" "$shots/installed-$program.png"
    echo "      screenshot: $shots/installed-$program.png"
    wineserver -k 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

# MAIN
trap stop_windows EXIT
install_packages
add_source_entries
mkdir -p "$deps" "$build_dir"
build_tcl_tk
build_libzip
build_googletest_and_json
build_system
install_tree
make_packages
[ $run_tests -eq 1 ] || exit 0
start_windows
status=0
check_programs || status=1
run_tests || status=1
check_lastset || status=1
check_prefs || status=1
check_installed_tree || status=1
check_msi || status=1
step "done"
exit $status
