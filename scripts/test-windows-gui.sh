#!/usr/bin/env bash
# Cross-builds the Windows program with its window (Projekt.exe) against Qt for Windows, deploys
# it, and runs its tests under wine:
#   1. Qt for Windows from scripts/build-qt-windows.sh (built once into a cache, else reused);
#   2. GoogleTest cross-built from Debian's source into build-windows/googletest, once, where
#      scripts/test-windows.sh makes and finds it too;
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
"$top/scripts/lib/install-missing.sh" cmake make g++-mingw-w64-x86-64-posix googletest wine wine64 \
    python3-pyftpdlib unzip qt6-translations-l10n

# GoogleTest for Windows where scripts/test-windows.sh makes and finds it too.
gtest="$top/build-windows/googletest"
"$top/scripts/lib/googletest-windows.sh" "$gtest"

# The wine prefix of this build, its server kept for the whole run and stopped at the end.
export WINEPREFIX="$build/wineprefix"
. "$top/scripts/lib/wine-prefix.sh"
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
