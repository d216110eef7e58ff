# The Windows program's folder as it is installed (build/deploy/): Projekt.exe and ProjektAuto.exe
# with the DLLs they load (Qt's and the compiler's run-time, which Qt's DLLs share), the windows
# platform plugin and style, Qt's own texts in Czech, and qt.conf, which points Qt at them.
# Programs and DLLs are stripped there (the compiler's run-time DLLs come with their symbols); the
# build's own programs keep their debug information.
set(deploy ${CMAKE_BINARY_DIR}/deploy)

# Qt's texts are the same files on every system: those of Debian's Qt of the same version.
find_file(SENDER_QTBASE_CS qtbase_cs.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)

# Each program and DLL, stripped into its folder of the deployment.
set(deploy_commands)
foreach(target_and_folder Projekt|. ProjektAuto|. Qt6::Core|. Qt6::Gui|. Qt6::Widgets|.
        Qt6::QWindowsIntegrationPlugin|plugins/platforms
        Qt6::QWindowsVistaStylePlugin|plugins/styles)
    string(REPLACE "|" ";" pair ${target_and_folder})
    list(GET pair 0 target)
    list(GET pair 1 folder)
    list(APPEND deploy_commands COMMAND ${CMAKE_STRIP} -o
        ${deploy}/${folder}/$<TARGET_FILE_NAME:${target}> $<TARGET_FILE:${target}>)
endforeach()
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
        OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT IS_ABSOLUTE ${runtime_path} OR NOT EXISTS ${runtime_path})
        message(FATAL_ERROR "the compiler's ${runtime} was not found")
    endif()
    list(APPEND deploy_commands COMMAND ${CMAKE_STRIP} -o ${deploy}/${runtime} ${runtime_path})
endforeach()

add_custom_target(windows_deployment ALL
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${deploy}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${deploy}/plugins/platforms
        ${deploy}/plugins/styles ${deploy}/translations
    ${deploy_commands}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/src/win/qt.conf ${deploy}
    COMMAND ${CMAKE_COMMAND} -E copy ${SENDER_QTBASE_CS} ${deploy}/translations
    DEPENDS Projekt ProjektAuto
    COMMENT "Deploying the Windows program into ${deploy}"
    VERBATIM)
