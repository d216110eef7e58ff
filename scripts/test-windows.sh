#!/usr/bin/env bash
# Cross-builds the Windows core and its tests on this machine with Debian's mingw-w64 and runs
# the tests under wine:
#   1. installs the cross compilers, wine, GoogleTest's source and the tests' Linux peers
#      (apt-get);
#   2. cross-builds GoogleTest from Debian's source into build-windows/googletest (once);
#   3. cross-builds the core libraries, the FTP client, zipfiles.exe, ProjektAuto.exe and the
#      tests into build-windows/;
#   4. runs the tests under wine in a wine prefix of the build's own, every wine call bounded,
#      each test program through scripts/lib/wine-test.sh (which repeats once a start that
#      wrote nothing at all), and stops that prefix's wineserver afterwards, also when a step
#      fails. The FTP client's tests have their servers started on the Linux side
#      (tests/windows/peer-starter.sh, a ctest fixture).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-windows"
jobs=$(nproc)
toolchain="$top/cmake/mingw-w64-x86_64.cmake"

packages=(
    cmake make                          # build
    g++-mingw-w64-x86-64-posix          # the cross compilers with std::thread and std::mutex
    googletest                          # GoogleTest's source (/usr/src/googletest)
    wine wine64                         # runs the Windows tests
    python3-pyftpdlib                   # the FTP server of the FTP client's and the program's tests
    unzip 7zip                          # judges of the archives of the Windows tests and programs
)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if ((${#missing[@]} > 0)); then
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends \
        "${missing[@]}"
fi

# GoogleTest for Windows, static, from the source Debian installs.
gtest="$build/googletest"
if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$gtest/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest/install" -DBUILD_GMOCK=OFF \
        -Dgtest_disable_pthreads=OFF
    cmake --build "$gtest/build" -j"$jobs"
    cmake --install "$gtest/build"
fi

# The wine prefix of this build: made once, stopped whatever happens below.
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
stop_wine() {
    timeout 60 wineserver -k 2>/dev/null || true
}
trap stop_wine EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    # Its status says nothing: without 32-bit wine it fails on rundll32 of syswow64 and still
    # makes a whole 64-bit prefix. The prefix's registry tells.
    timeout 300 wineboot -i || true
    timeout 120 wineserver -w # the registry is on the disk once the server has ended
    [ -f "$WINEPREFIX/system.reg" ] || { echo "no wine prefix in $WINEPREFIX" >&2; exit 1; }
fi
# One server for the whole run: one that ends between two test programs races with the next
# one's start ("wine client error ... Connection reset by peer"). Its background services start
# here, away from the pipes through which the build and ctest read the test programs.
wineserver -p
timeout 120 wine cmd /c exit 0 </dev/null >/dev/null 2>&1

cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DSENDER_WERROR=ON \
    -DSENDER_WITH_GUI=OFF -DSENDER_WITH_BENCHMARKS=OFF -DCMAKE_EXE_LINKER_FLAGS=-static \
    -DCMAKE_FIND_ROOT_PATH="$gtest/install" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$top/scripts/lib/wine-test.sh"
cmake --build "$build" -j"$jobs"
timeout 1800 ctest --test-dir "$build" --output-on-failure -j"$jobs"
