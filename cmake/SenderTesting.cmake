# sender_add_test(NAME [OWN_MAIN] SOURCES file... [POSIX_SOURCES file...]
#                 [WINDOWS_SOURCES file...] LIBS target... [POSIX_LIBS target...]
#                 [PROPERTIES name value...])
# One GoogleTest program; each of its tests is registered with CTest on its own.
# OWN_MAIN: the sources bring their own main() (the GUI tests make a QApplication first).
# POSIX_SOURCES and POSIX_LIBS: tests that need what only the POSIX build has so far (named
# pipes, permission bits, TZ and TMPDIR in the environment, signals, the Linux archive readers
# and python3 run from the test): a Windows build leaves them out. WINDOWS_SOURCES: their
# Windows twins, built for Windows only. PROPERTIES: CTest properties of every test of the
# program (a fixture it needs, its environment).
function(sender_add_test name)
    cmake_parse_arguments(TEST "OWN_MAIN" ""
        "SOURCES;LIBS;POSIX_SOURCES;POSIX_LIBS;WINDOWS_SOURCES;PROPERTIES" ${ARGN})
    if(WIN32)
        list(APPEND TEST_SOURCES ${TEST_WINDOWS_SOURCES})
    else()
        list(APPEND TEST_SOURCES ${TEST_POSIX_SOURCES})
        list(APPEND TEST_LIBS ${TEST_POSIX_LIBS})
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
