# sender_add_test(NAME [OWN_MAIN] [JUDGED_ON_LINUX] SOURCES file... [POSIX_SOURCES file...]
#                 [WINDOWS_SOURCES file...] LIBS target... [POSIX_LIBS target...]
#                 [PROPERTIES name value...])
# One GoogleTest program; each of its tests is registered with CTest on its own.
# OWN_MAIN: the sources bring their own main() (the GUI tests make a QApplication first).
# POSIX_SOURCES and POSIX_LIBS: tests that need what only the POSIX build has so far (named
# pipes, permission bits, TZ and TMPDIR in the environment, signals, the Linux archive readers
# and python3 run from the test): a Windows build leaves them out. WINDOWS_SOURCES: their
# Windows twins, built for Windows only. PROPERTIES: CTest properties of every test of the
# program (a fixture it needs, its environment). JUDGED_ON_LINUX: in a Windows build, what the
# tests leave for the Linux judges (support/LinuxJudges.h) is judged by
# tests/windows/linux-judges.sh after the last of them, as the cleanup of a fixture they share.
function(sender_add_test name)
    cmake_parse_arguments(TEST "OWN_MAIN;JUDGED_ON_LINUX" ""
        "SOURCES;LIBS;POSIX_SOURCES;POSIX_LIBS;WINDOWS_SOURCES;PROPERTIES" ${ARGN})
    if(WIN32)
        list(APPEND TEST_SOURCES ${TEST_WINDOWS_SOURCES})
    else()
        list(APPEND TEST_SOURCES ${TEST_POSIX_SOURCES})
        list(APPEND TEST_LIBS ${TEST_POSIX_LIBS})
    endif()
    if(WIN32 AND TEST_JUDGED_ON_LINUX)
        # Relative to the tests' working folder, the build folder, so that it needs no
        # translation into a Windows path.
        set(judged judged-on-linux/${name})
        set(judges ${PROJECT_SOURCE_DIR}/tests/windows/linux-judges.sh)
        add_test(NAME ${name}.LinuxJudges.Clear
            COMMAND ${judges} --clear ${CMAKE_CURRENT_BINARY_DIR}/${judged})
        add_test(NAME ${name}.LinuxJudges COMMAND ${judges} ${CMAKE_CURRENT_BINARY_DIR}/${judged})
        set_tests_properties(${name}.LinuxJudges.Clear PROPERTIES
            FIXTURES_SETUP ${name}.judged)
        set_tests_properties(${name}.LinuxJudges PROPERTIES
            FIXTURES_CLEANUP ${name}.judged TIMEOUT 600)
        list(APPEND TEST_PROPERTIES ENVIRONMENT SENDER_LINUX_JUDGES=${judged}
            FIXTURES_REQUIRED ${name}.judged)
    endif()
    add_executable(${name} ${TEST_SOURCES})
    target_link_libraries(${name} PRIVATE ${TEST_LIBS} GTest::gtest)
    if(NOT TEST_OWN_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${name} PRIVATE
        SENDER_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 ${TEST_PROPERTIES})
endfunction()

# sender_add_fuzz_target(NAME SOURCES file... LIBS target...)
# A fuzz target: its source defines LLVMFuzzerTestOneInput for one parser, and its corpus lies in
# tests/fuzz/corpus/NAME/. The ordinary test run replays the corpus through it. In a build with
# SENDER_FUZZ (clang) the target is a libFuzzer program instead, which scripts/fuzz.sh runs.
function(sender_add_fuzz_target name)
    cmake_parse_arguments(FUZZ "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(fuzz_${name} ${FUZZ_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE ${FUZZ_LIBS})
    set(corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
    if(SENDER_FUZZ)
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
        add_test(NAME fuzz_${name}.corpus COMMAND fuzz_${name} -runs=0 ${corpus})
    else()
        target_link_libraries(fuzz_${name} PRIVATE sender_fuzzreplay)
        add_test(NAME fuzz_${name}.corpus COMMAND fuzz_${name} ${corpus})
    endif()
    set_tests_properties(fuzz_${name}.corpus PROPERTIES TIMEOUT 300)
endfunction()
