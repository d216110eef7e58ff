#!/usr/bin/env bash
# Cross-builds the Windows program with its window (Projekt.exe) against Qt for Windows, deploys
# it, and runs its tests under wine:
#   1. Qt for Windows from scripts/build-qt-windows.sh (built once into a cache, else reused);
#   2. GoogleTest cross-built from Debian's source into build-windows-gui/googletest (once);
#   3. Projekt.exe, ProjektAuto.exe, the GUI tests and the Windows end-to-end tests built into
#      build-windows-gui/, and the program deployed into build-windows-gui/deploy/ with the Qt
#      DLLs and the plugins it loads;
#   4. the tests run under wine in a prefix of this build's own, every wine call bounded, the
#      prefix's server stopped afterwards, also when a step fails.
# The core's Windows tests are scripts/test-windows.sh's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-windows-gui"
jobs=$(nproc)
toolchain="$top/cmake/mingw-w64-x86_64.cmake"

qt=$("$top/scripts/build-qt-windows.sh")
packages=(cmake make g++-mingw-w64-x86-64-posix googletest wine wine64 python3-pyftpdlib unzip
          qt6-translations-l10n)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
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

# The wine prefix of this build (as in scripts/test-windows.sh): made once, one server for the
# whole run with its services started away from the build's pipes, stopped whatever happens.
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
stop_wine() {
    timeout 60 wineserver -k 2>/dev/null || true
}
trap stop_wine EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 300 wineboot -i || true # fails without 32-bit wine after making a whole prefix
    timeout 120 wineserver -w
    [ -f "$WINEPREFIX/system.reg" ] || { echo "no wine prefix in $WINEPREFIX" >&2; exit 1; }
fi
wineserver -p
timeout 120 wine cmd /c exit 0 </dev/null >/dev/null 2>&1
# The test programs find Qt's DLLs (and through them its plugins) in Qt's own folder, and the
# compiler's run-time, which Qt's DLLs load, in the compiler's.
wine_path=()
for folder in "$qt/bin" "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")" \
    "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")"; do
    wine_path+=("$(winepath -w "$folder")")
done
WINEPATH=$(IFS=';'; echo "${wine_path[*]}")
export WINEPATH

cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DSENDER_WERROR=ON \
    -DSENDER_WITH_GUI=ON -DSENDER_WITH_BENCHMARKS=OFF \
    -DCMAKE_FIND_ROOT_PATH="$gtest/install;$qt" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$top/scripts/lib/wine-test.sh"
# The core's libraries and tests are scripts/test-windows.sh's: here only what has a window.
cmake --build "$build" -j"$jobs" --target windows_deployment gui_platform gui_konfigurace \
    gui_windows_run
timeout 1800 ctest --test-dir "$build" --output-on-failure -j"$jobs" -L gui
