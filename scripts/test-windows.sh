#!/usr/bin/env bash
# The Windows leg: installs the MinGW-w64 cross compilers and Wine, builds
# the DLL and its tests for x86_64 and runs them under wine64, then builds
# the i686 DLL and tests (this machine cannot run 32-bit Windows code).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh scripts/packages-windows.txt

# A private Wine prefix, and one Wine server kept running for the whole
# suite (each test program would otherwise start and stop its own).
export WINEPREFIX="$root/build-win64/wine-prefix"
# Wine's error channel stays on: when a program fails under Wine, its
# output says why.
export WINEDEBUG=fixme-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p build-win64
wineserver -k 2>/dev/null || true
if [[ ! -d "$WINEPREFIX/drive_c" ]]; then
  echo "== preparing the Wine prefix"
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  wineserver -w
fi
wineserver -p -f >/dev/null 2>&1 &
server=$!
# At the end the server takes Wine's processes down with it (a server that
# is only killed leaves them running), and is waited for by its id.
stop_server() {
  wineserver -k 2>/dev/null || kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
}
trap stop_server EXIT
# Wine's own background processes start with the first program and live as
# long as the server; started here, they hold none of the pipes through
# which ctest reads the test programs' output.
/usr/lib/wine/wine64 wineboot >/dev/null 2>&1

echo "== build build-win64"
scripts/build.sh build-win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== test build-win64 (under wine64)"
# One test at a time: the registry and the kernel objects of the prefix are
# shared by every test program. Each program runs through
# scripts/wine-test-program.sh, which runs it once more only when Wine ended
# it before its main(); any other failure fails the leg.
ctest --test-dir build-win64 --output-on-failure -j 1

echo "== a settings file written by each build, read by the other"
[[ -x build/test_bin/test_store ]] || scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exchange="$root/build-win64/exchange"
rm -rf "$exchange" && mkdir -p "$exchange"
filter=--gtest_filter='SettingsExchange.*'
ZRSCHED_EXCHANGE_DIR="$exchange" build/test_bin/test_store "$filter"
ZRSCHED_EXCHANGE_DIR="$(winepath -w "$exchange")" /usr/lib/wine/wine64 build-win64/test_bin/test_store.exe "$filter"
ZRSCHED_EXCHANGE_DIR="$exchange" build/test_bin/test_store "$filter"
for build in linux windows; do
  [[ -f "$exchange/from-$build.par" ]] || { echo "the $build build left no settings file" >&2; exit 1; }
done

echo "== build build-win32 (i686, built only)"
scripts/build.sh build-win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
