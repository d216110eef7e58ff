#!/usr/bin/env bash
# googletest-windows.sh FOLDER: cross-builds GoogleTest for Windows, static, from the source that
# Debian's googletest package installs, into FOLDER/install, once; the Windows builds find it
# there (CMAKE_FIND_ROOT_PATH).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
gtest=$1
if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$gtest/build" \
        -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$gtest/install" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF
    cmake --build "$gtest/build" -j"$(nproc)"
    cmake --install "$gtest/build"
fi
