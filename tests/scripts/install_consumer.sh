#!/usr/bin/env bash
# Installs the built project into a temporary prefix, then builds and runs a
# small program against it: through find_package(zrsched), and through
# pkg-config with LD_LIBRARY_PATH and with a run path. Also checks the
# library's versioned SONAME and the program.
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
[[ "$cflags $libs" != *..* ]] || { echo "pkg-config paths are not plain: $cflags $libs"; exit 1; }
# The package's flags alone are enough: no standard is given here.
# shellcheck disable=SC2086
c++ $flags $cflags "$source/tests/consumer/main.cc" -o "$work/pkgconfig_consumer" $libs
LD_LIBRARY_PATH=$libdir "$work/pkgconfig_consumer"
# With the run path the documentation suggests, the program finds the
# library by itself.
# shellcheck disable=SC2086
c++ $flags $cflags "$source/tests/consumer/main.cc" -o "$work/rpath_consumer" $libs -Wl,-rpath,"$libdir"
env -u LD_LIBRARY_PATH "$work/rpath_consumer"

# The include directory appears once in the CMake package.
includes=$(grep -o 'INTERFACE_INCLUDE_DIRECTORIES "[^"]*"' "$prefix"/lib*/cmake/zrsched/zrschedTargets.cmake)
[[ "$includes" != *';'* ]] || { echo "include directories listed more than once: $includes"; exit 1; }

"$prefix/bin/zrsched" --help >/dev/null
"$prefix/bin/zrsched" --version | grep -q '^zrsched [0-9]' || { echo "no version"; exit 1; }
grep -q '^\.TH ZRSCHED 1' "$prefix/share/man/man1/zrsched.1" || { echo "manual page missing"; exit 1; }
completion=$prefix/share/bash-completion/completions/zrsched
grep -q 'complete .*zrsched' "$completion" || { echo "bash completion missing"; exit 1; }
offered() {  # the words the completion offers for a command line, the last word being completed
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _zrsched; echo " ${COMPREPLY[*]} "' \
    completion "$completion" "$@"
}
[[ $(offered zrsched ta) == *" task "* ]] || { echo "completion does not offer 'task'"; exit 1; }
[[ $(offered zrsched task a) == *" add "* ]] || { echo "completion does not offer 'task add'"; exit 1; }
[[ $(offered zrsched task add --na) == *" --name "* ]] || { echo "completion does not offer '--name'"; exit 1; }
[[ $(offered zrsched next 1 --co) == *" --count "* ]] || { echo "completion does not offer '--count'"; exit 1; }
"$prefix/sbin/zrschedd" --version | grep -q '^zrschedd [0-9]' || { echo "no service program"; exit 1; }
unit=$prefix/lib/systemd/system/zrschedd.service
grep -qx "ExecStart=$prefix/sbin/zrschedd" "$unit" || { echo "service unit missing or naming another program"; exit 1; }
echo "install and consumers: ok"
