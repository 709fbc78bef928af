#!/usr/bin/env bash
# Configures and builds Morwick into build/ inside the checkout: everything,
# or only the targets named and what they need:
#   build.sh                  every program, test and benchmark
#   build.sh morwick_app ...  those targets only
# The package check runs only when scripts/deps.sh or the installed packages
# changed since it last passed, and CMake's configure step only then or when
# build/ has no build files yet (Ninja re-runs CMake by itself when a CMake
# file changes): with nothing changed, the build is Ninja's look alone.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
stamp="$build/.deps-checked"
deps_key() {
  echo "$(sha256sum "$root/scripts/deps.sh" | cut -d ' ' -f 1)" \
    "$(stat -c %Y /var/lib/dpkg/status 2>/dev/null || echo none)"
}
if [ "$(cat "$stamp" 2>/dev/null || true)" != "$(deps_key)" ]; then
  bash "$root/scripts/deps.sh"
  # Packages just installed may change what CMake finds.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  deps_key >"$stamp"
elif [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
