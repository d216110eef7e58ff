# sender_library_headers(TARGET [FOLDER folder] [FILES header...])
# Gives a library of src/ an include folder of its own that holds its headers and nothing else:
# links, in the build tree, to the headers of FOLDER (not of its subfolders, which are libraries
# of their own) and to the FILES, each under the path by which code includes it ("zip/Zip.h",
# "Unitpom.h"). That folder is the library's one include path, handed on to whatever links it.
# So a file sees the headers of the libraries it links and no others: an include that crosses
# the layers the wrong way, or reaches a library that is not linked, fails to compile.
function(sender_library_headers target)
    cmake_parse_arguments(ARG "" "FOLDER" "FILES" ${ARGN})
    set(sources ${PROJECT_SOURCE_DIR}/src)
    set(include ${CMAKE_BINARY_DIR}/include/${target})
    set(headers ${ARG_FILES})
    if(ARG_FOLDER)
        file(GLOB found CONFIGURE_DEPENDS RELATIVE ${sources} ${sources}/${ARG_FOLDER}/*.h)
        list(APPEND headers ${found})
    endif()
    file(REMOVE_RECURSE ${include})
    foreach(header IN LISTS headers)
        get_filename_component(folder ${include}/${header} DIRECTORY)
        file(MAKE_DIRECTORY ${folder})
        file(CREATE_LINK ${sources}/${header} ${include}/${header} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${include})
endfunction()
