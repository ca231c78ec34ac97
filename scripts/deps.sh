#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing.
# Quiet when nothing is missing; idempotent; non-interactive.
#   scripts/deps.sh            build, test and GUI-test packages
#   scripts/deps.sh --fuzz     also clang-14 and its fuzzer runtime
#   scripts/deps.sh --bench    also the benchmark peers' libraries
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  tcl8.6-dev tk8.6-dev uuid-dev libzip-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev
  xvfb xauth x11-apps x11-utils imagemagick fonts-dejavu-core attr xdotool
  fonts-wqy-microhei
  python3
)
for arg in "$@"; do
  case "$arg" in
    --fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
    --bench) packages+=(libinih-dev libsimpleini-dev hyperfine) ;;
    *) echo "deps.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
