#!/usr/bin/env bash
# Builds what the Windows build needs beyond Debian's packages (run as root, from
# scripts/setup.sh, which installs the MinGW-w64 toolchain first): static MinGW builds of zstd
# and libyaml made from Debian's own source packages (Debian ships no MinGW build of either).
# Idempotent: the cross-built libraries are kept in build/windows-deps and rebuilt only when
# this script or the toolchain file changes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

deps=$root/build/windows-deps
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64-posix.cmake
recipe=$(cat "$0" "$toolchain" | sha256sum | cut -d' ' -f1)

# Header-only libraries: links to Debian's headers, so that the cross build never sees
# /usr/include itself (glibc's headers there break it).
mkdir -p "$deps/header-links"
for h in nlohmann fmt CLI; do
  ln -sfn "/usr/include/$h" "$deps/header-links/$h"
done

if [ -f "$prefix/recipe" ] && [ "$(cat "$prefix/recipe")" = "$recipe" ]; then
  exit 0
fi
echo "setup: building zstd and libyaml for Windows in $deps"
rm -rf "$prefix" "$deps/src" "$deps/work"
mkdir -p "$deps/src" "$deps/work"

# A private apt configuration that knows the source entries of the machine's own package
# sources; the machine's configuration is left as it is.
apt_dir=$deps/apt
rm -rf "$apt_dir"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
shopt -s nullglob
for f in /etc/apt/sources.list.d/*.sources; do
  sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -nE 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_dir/sources.list.d/machine.list"
fi
shopt -u nullglob
cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$apt_dir/sources.list.d";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
APT::Sandbox::User "root";
EOF
export APT_CONFIG=$apt_dir/apt.conf
# A third-party source may serve no source indexes; only Debian's are needed below, and
# apt-get source says so if they are missing.
apt-get update -qq || echo "setup: some source indexes could not be fetched"
# The release's own versions: the newest version may sit in an archive that serves no sources.
(cd "$deps/src" && apt-get source -qq libzstd/bookworm libyaml/bookworm >/dev/null)
zstd_src=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name 'libzstd-*' | head -1)
yaml_src=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name 'libyaml-*' | head -1)

common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF)

# zstd reads legacy frames from format v0.5 on, like Debian's own build for Linux.
cmake -S "$zstd_src/build/cmake" -B "$deps/work/zstd" "${common[@]}" \
  -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON \
  -DZSTD_BUILD_TESTS=OFF -DZSTD_BUILD_CONTRIB=OFF \
  -DZSTD_LEGACY_SUPPORT=ON -DZSTD_LEGACY_LEVEL=5 -DZSTD_MULTITHREAD_SUPPORT=OFF >/dev/null
cmake --build "$deps/work/zstd" --target install -- -j"$(nproc)" >/dev/null

cmake -S "$yaml_src" -B "$deps/work/yaml" "${common[@]}" \
  -DBUILD_TESTING=OFF -DINSTALL_CMAKE_DIR=lib/cmake/yaml >/dev/null
cmake --build "$deps/work/yaml" --target install -- -j"$(nproc)" >/dev/null

echo "$recipe" >"$prefix/recipe"
