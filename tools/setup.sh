#!/usr/bin/env bash
# The one set-up path: installs the Debian packages the project needs when any is missing,
# then configures and builds.  Usage: tools/setup.sh [build-dir] [Release|Debug]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
config="${2:-Release}"

packages="g++-mingw-w64-x86-64 mingw-w64-tools wine wine64 xvfb xauth cmake ninja-build googletest
          imagemagick xdotool clang libclang-rt-14-dev rapidjson-dev python3 util-linux
          openssl lua5.4 python3-pefile icoutils libboost1.81-dev"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# Node and npm run the debug adapter's tests; a machine may have them from elsewhere than Debian.
command -v node >/dev/null && command -v npm >/dev/null || missing="$missing nodejs npm"
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

# The published debug-protocol test client, at the version package-lock.json pins.
if [ ! -d "$root/tests/dap/node_modules/@vscode/debugadapter-testsupport" ]; then
  (cd "$root/tests/dap" && npm ci --no-audit --no-fund --loglevel=error)
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" -DCMAKE_BUILD_TYPE="$config"
fi
cmake --build "$build"
