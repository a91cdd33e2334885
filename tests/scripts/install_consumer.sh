#!/usr/bin/env bash
# Installs the built project into a temporary prefix, then builds and runs a
# small program against it twice: through find_package(zrsched) and through
# pkg-config. Also checks the library's versioned SONAME and the program.
# Arguments: BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

# A sanitized build's library needs the consumer built the same way.
flags=""
if grep -q '^ZRSCHED_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  flags="-fsanitize=address,undefined"
fi

library=$(find "$prefix" -name 'libzrsched.so.*.*.*' | head -n 1)
[[ -n "$library" ]] || { echo "no versioned library installed"; exit 1; }
soname=$(objdump -p "$library" | awk '/SONAME/ { print $2 }')
[[ "$soname" == "libzrsched.so.1" ]] || { echo "SONAME is '$soname'"; exit 1; }
[[ -f "$prefix/include/zrsched/zrsched.h" ]] || { echo "headers missing"; exit 1; }

cmake -S "$source/tests/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/consumer"

pc_dir=$(dirname "$(find "$prefix" -name zrsched.pc | head -n 1)")
cflags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags zrsched)
libs=$(PKG_CONFIG_PATH=$pc_dir pkg-config --libs zrsched)
libdir=$(PKG_CONFIG_PATH=$pc_dir pkg-config --variable=libdir zrsched)
# shellcheck disable=SC2086
c++ -std=c++20 $flags $cflags "$source/tests/consumer/main.cc" -o "$work/pkgconfig_consumer" $libs
LD_LIBRARY_PATH=$libdir "$work/pkgconfig_consumer"

"$prefix/bin/zrsched" --help >/dev/null
echo "install and consumers: ok"
