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
"$top/scripts/lib/install-missing.sh" "${packages[@]}"
gtest="$build/googletest"
"$top/scripts/lib/googletest-windows.sh" "$gtest"

# The wine prefix of this build, its server kept for the whole run and stopped at the end.
export WINEPREFIX="$build/wineprefix"
. "$top/scripts/lib/wine-prefix.sh"

cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DSENDER_WERROR=ON \
    -DSENDER_WITH_GUI=OFF -DSENDER_WITH_BENCHMARKS=OFF -DCMAKE_EXE_LINKER_FLAGS=-static \
    -DCMAKE_FIND_ROOT_PATH="$gtest/install" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$top/scripts/lib/wine-test.sh"
cmake --build "$build" -j"$jobs"
timeout 1800 ctest --test-dir "$build" --output-on-failure -j"$jobs"
