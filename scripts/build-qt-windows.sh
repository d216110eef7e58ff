#!/usr/bin/env bash
# Builds Qt 6 (Core, Gui, Widgets, Test) for 64-bit Windows from Debian's own qt6-base source
# package, with Debian's mingw-w64 (-posix) and the machine's Qt tools, and installs it into a
# cache folder outside the checkout. A complete cache is reused; the script prints its path.
#
#   scripts/build-qt-windows.sh            builds when needed, prints the install folder
#   SENDER_QT_WINDOWS_CACHE=DIR ...        another cache folder (default ~/.cache/daloma-qt-windows)
#
# The source comes through a private apt source list with its own lists and cache, so the
# machine's apt configuration stays as it is. A build is installed beside its final place and
# renamed into it, and marked complete last: a half-built cache is never taken for a complete one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS

qt_version=6.4.2
cache=${SENDER_QT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/daloma-qt-windows}
features=(
    # Only what the program and its tests use.
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF
    # Debian's source lacks wintab.h.
    -DFEATURE_tabletevent=OFF
    # Every third-party library from Qt's own tree: the Windows program ships no others.
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_zstd=OFF
)
# The cache is complete for exactly this version, these options and this toolchain (its settings:
# a comment changes no build).
toolchain=$top/cmake/mingw-w64-x86_64.cmake
stamp=$( (printf '%s\n' "$qt_version" "${features[@]}"; grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "$toolchain") |
    sha256sum | cut -c1-16)
install_dir=$cache/qt-$qt_version-mingw-$stamp
marker=$install_dir/.complete

say() { printf '[build-qt-windows %4ds] %s\n' $((SECONDS - started)) "$*" >&2; }

if [ -f "$marker" ]; then
    say "reusing the complete build in $install_dir"
    echo "$install_dir"
    exit 0
fi

"$top/scripts/lib/install-missing.sh" g++-mingw-w64-x86-64-posix ninja-build cmake perl dpkg-dev \
    xz-utils qt6-base-dev qt6-base-dev-tools >&2

work=$cache/work-$stamp
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/parts"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    >"$work/apt/sources.list"
apt_private=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=$work/apt/parts"
             -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache")
# The private folders belong to this account; apt's unprivileged download user cannot write them.
[ "$(id -u)" -ne 0 ] || apt_private+=(-o APT::Sandbox::User=root)

say "fetching Debian's qt6-base source through a private source list"
apt-get "${apt_private[@]}" -qq update
(cd "$work" && apt-get "${apt_private[@]}" -qq source --download-only qt6-base)
grep -q "^Version: $qt_version+" "$work"/qt6-base_*.dsc ||
    { say "Debian's qt6-base is not Qt $qt_version: $(grep '^Version:' "$work"/qt6-base_*.dsc)"; exit 1; }
say "unpacking it with Debian's patches"
# apt has checked every file against the signed Release file already.
(cd "$work" && dpkg-source -q --no-check -x qt6-base_*.dsc source >/dev/null)

# With OpenGL off, the windows platform plugin asks for the dynamic-GL feature, which is then not
# defined at all: the software-GL test must require OpenGL first.
window_cpp=$work/source/src/plugins/platforms/windows/qwindowswindow.cpp
perl -0pi -e 's/(static inline bool isSoftwareGl\(\)\n\{\n#if )(QT_CONFIG\(dynamicgl\))/$1QT_CONFIG(opengl) && $2/' \
    "$window_cpp"
grep -q 'QT_CONFIG(opengl) && QT_CONFIG(dynamicgl)' "$window_cpp" ||
    { say "the OpenGL guard could not be applied to $window_cpp"; exit 1; }

staging=$cache/staging-$stamp
rm -rf "$staging"
say "configuring Core, Gui, Widgets and Test for Windows"
cmake -G Ninja -S "$work/source" -B "$work/build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$staging" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    "${features[@]}" >"$work/configure.log" 2>&1 ||
    { tail -40 "$work/configure.log" >&2; say "configure failed; the whole log: $work/configure.log"; exit 1; }
say "building (about half an hour on two cores)"
cmake --build "$work/build" -j"$(nproc)" >"$work/build.log" 2>&1 ||
    { tail -40 "$work/build.log" >&2; say "build failed; the whole log: $work/build.log"; exit 1; }
cmake --install "$work/build" >"$work/install.log" 2>&1 ||
    { tail -40 "$work/install.log" >&2; say "install failed; the whole log: $work/install.log"; exit 1; }

# Qt's installed CMake files name the install prefix relatively, so the folder can move.
rm -rf "$install_dir"
mv "$staging" "$install_dir"
date -u +%FT%TZ >"$marker"
rm -rf "$work"
say "installed in $install_dir ($(du -sh "$install_dir" | cut -f1)), $((SECONDS - started)) s in all"
echo "$install_dir"
