#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing.
# Quiet when nothing is missing; idempotent; non-interactive.
#   scripts/deps.sh            build, test and GUI-test packages
#   scripts/deps.sh --fuzz     also clang-14 and its fuzzer runtime
#   scripts/deps.sh --bench    also the benchmark peers' libraries
#   scripts/deps.sh --share    also sshd, sshfs and FUSE for bench/share
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  tcl8.6-dev tk8.6-dev uuid-dev libzip-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev
  xvfb xauth x11-apps x11-utils imagemagick fonts-dejavu-core attr xdotool twm
  fonts-wqy-microhei
  python3 locales
  dpkg-dev help2man lintian icoutils
)
for arg in "$@"; do
  case "$arg" in
    --fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
    --bench) packages+=(libinih-dev libsimpleini-dev hyperfine) ;;
    --share) packages+=(openssh-server sshfs fuse3) ;;
    *) echo "deps.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A decimal-comma locale, so that the number tests show the readers and the
# number text form ignore the C locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null ||
    echo "deps.sh: could not make the locale de_DE.UTF-8; the decimal-comma test will skip" >&2
fi
