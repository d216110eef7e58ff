# sender_library_headers(TARGET [FOLDER folder] [FILES header...] [INTERNAL header...])
# Gives a library of src/ an include folder of its own that holds its headers and nothing else:
# links, in the build tree, to the headers of FOLDER (not of its subfolders, which are libraries
# of their own) and to the FILES, each under the path by which code includes it ("zip/Zip.h",
# "Unitpom.h"). That folder is the library's one include path, handed on to whatever links it.
# So a file sees the headers of the libraries it links and no others: an include that crosses
# the layers the wrong way, or reaches a library that is not linked, fails to compile.
# The INTERNAL headers (of FOLDER) are the library's own: they go into a second folder that only
# the library sees, and the tests of its insides through sender_internal_headers.
function(sender_library_headers target)
    cmake_parse_arguments(ARG "" "FOLDER" "FILES;INTERNAL" ${ARGN})
    set(headers ${ARG_FILES})
    if(ARG_FOLDER)
        file(GLOB found CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src
             ${PROJECT_SOURCE_DIR}/src/${ARG_FOLDER}/*.h)
        list(APPEND headers ${found})
    endif()
    list(REMOVE_ITEM headers ${ARG_INTERNAL})
    sender_link_headers(${CMAKE_BINARY_DIR}/include/${target} ${headers})
    target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/include/${target})
    if(ARG_INTERNAL)
        sender_link_headers(${CMAKE_BINARY_DIR}/include/${target}-internal ${ARG_INTERNAL})
        target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/include/${target}-internal)
    endif()
endfunction()

# sender_internal_headers(TARGET LIBRARY): lets TARGET, a test of LIBRARY's insides, see the
# library's internal headers too.
function(sender_internal_headers target library)
    target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/include/${library}-internal)
endfunction()

# A fresh folder `include` with links to the headers of src/, each under its path.
function(sender_link_headers include)
    file(REMOVE_RECURSE ${include})
    foreach(header IN LISTS ARGN)
        get_filename_component(folder ${include}/${header} DIRECTORY)
        file(MAKE_DIRECTORY ${folder})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${header} ${include}/${header} SYMBOLIC)
    endforeach()
endfunction()
