# Embeds GLSL files into C++ so the sources stay readable .glsl files on disk.
#
#   embed_glsl(<target> HEADER <name.h> FILES a.glsl b.glsl ...)
#
# makes a static library <target> whose generated header declares
# `extern const char* const <ns>::<stem>` for every file (stem: file name without
# ".glsl", other dots and dashes turned into underscores). The namespace is named after
# the folder the header lives in, "/" turned into "_", then "_glsl": shaders_glsl,
# fxbase_passes_glsl, debris_glsl. The header is included by the
# path it would have in the source folder that embeds the files, from the repository root
# (embedding in shaders/ with HEADER FxShaders.h gives "shaders/FxShaders.h"), like every
# other header of the project.

set(_EMBED_GLSL_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedGlslFile.cmake")

function(embed_glsl target)
    cmake_parse_arguments(ARG "" "HEADER" "FILES" ${ARGN})
    set(outdir "${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded")
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    set(include_name "${folder}/${ARG_HEADER}")
    set(header "${outdir}/${include_name}")
    get_filename_component(header_folder "${include_name}" DIRECTORY)
    string(REPLACE "/" "_" namespace "${header_folder}_glsl")
    set(decls "")
    set(sources "")
    foreach(file IN LISTS ARG_FILES)
        get_filename_component(abs "${file}" ABSOLUTE)
        get_filename_component(name "${file}" NAME)
        string(REGEX REPLACE "\\.glsl$" "" stem "${name}")
        string(REGEX REPLACE "[^A-Za-z0-9_]" "_" stem "${stem}")
        set(cpp "${outdir}/${stem}.cpp")
        add_custom_command(
            OUTPUT "${cpp}"
            COMMAND ${CMAKE_COMMAND} -DINPUT=${abs} -DOUTPUT=${cpp}
                    -DSYMBOL=${stem} -DNAMESPACE=${namespace} -DHEADER=${include_name}
                    -P "${_EMBED_GLSL_SCRIPT}"
            DEPENDS "${abs}" "${_EMBED_GLSL_SCRIPT}"
            COMMENT "Embedding ${name}"
            VERBATIM)
        list(APPEND sources "${cpp}")
        string(APPEND decls "extern const char* const ${stem};\n")
    endforeach()
    file(WRITE "${header}.in"
        "// Generated from the .glsl files by embed_glsl; edit those, not this.\n"
        "#pragma once\n\nnamespace ${namespace} {\n${decls}}\n")
    configure_file("${header}.in" "${header}" COPYONLY)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${outdir}")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
