#!/usr/bin/env bash
# Installs what is missing, builds the library, its program and the service,
# and shows the library's main job end to end, then the service running
# tasks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [[ -x build/tools/zrsched ]]; then
  build/tools/zrsched demo "$@"
  scripts/service_demo.sh build
else
  echo "libzrsched.so exports:"
  nm -DC --defined-only build/libzrsched.so* | awk '{ $1=""; $2=""; print }' | sort -u | head -n 60
fi
