#!/usr/bin/env bash
# The web page's CI: installs emscripten, Chromium and Node.js from Debian when they are missing,
# builds the desktop zurg and the page, reports the page's size (the build fails past its
# budget), and runs the end-to-end test in headless Chromium against the desktop build.
#
#   frontends/web/ci.sh                 as root on Debian 12
#   ZURG_WEB_BUILD=DIR                  where to build (default build-web-ci/ at the top)
#   ZURG_IDLE_SECONDS=N                 the idle measurement in the test (default 20)
#   ZURG_SHOTS=DIR                      keep screenshots of the page there
#   ZURG_JOBS=N                         parallel build jobs (default: every processor)
#   ZURG_CI=1                           zurg02.exe must be built and offered (as in .ci/run)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${ZURG_WEB_BUILD:-$root/build-web-ci}
jobs=${ZURG_JOBS:-$(nproc)}
export DEBIAN_FRONTEND=noninteractive

# ---- Packages -------------------------------------------------------------------------------------
# The build's and the page's packages, from tools/packages.txt.
"$root/tools/setup" packages build web
# Debian's emscripten finds Debian's acorn through NODE_PATH only.
acorn=$(dpkg -L node-acorn | grep '/acorn/package.json$' | sed -n 1p)  # read to the end: no broken pipe
export NODE_PATH=$(dirname "$(dirname "$acorn")")
echo "web: $(emcc --version | sed -n 1p); node $(node --version); $(chromium --version 2>/dev/null | sed -n 1p)"

# ---- The desktop build, to compare with, and its packing tool -------------------------------------
start=$SECONDS
cmake -S "$root" -B "$build/native" -DZURG_TESTS=OFF -DZURG_BENCH=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/native" -j"$jobs" --target zurg zurg_pack
# zurg02.exe, which the page offers for download, where the desktop build has its compiler.
dos_exe=""
if [ -n "${ZURG_CI:-}" ] || grep -q '^ZURG_DOS_LLD:FILEPATH=/' "$build/native/CMakeCache.txt"; then
  cmake --build "$build/native" -j"$jobs" --target zurg_dos_exe
  dos_exe="$build/native/zurg02.exe"
fi
echo "web: desktop build in $((SECONDS - start)) s${dos_exe:+, with zurg02.exe}"

# ---- The page -------------------------------------------------------------------------------------
start=$SECONDS
emcmake cmake -S "$here" -B "$build/web" -DZURG_PACK="$build/native/zurg_pack" -DZURG_DOS_EXE="$dos_exe" >/dev/null
cmake --build "$build/web" -j"$jobs"
echo "web: page built in $((SECONDS - start)) s, in $build/web/web"

# ---- The end-to-end test --------------------------------------------------------------------------
cd "$here"
npm ci --ignore-scripts --no-audit --no-fund
ZURG_WEB_DIR="$build/web/web" ZURG_NATIVE="$build/native/zurg" ZURG_DOS_EXE="$dos_exe" node --test test/page.test.mjs
