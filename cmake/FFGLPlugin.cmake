# add_ffgl_plugin(<name> SOURCES ... [LIBRARIES ...] [OUTPUT_DIRECTORY dir])
#
# Builds an FFGL plug-in library <name>.so (<name>.dll, <name>.bundle) from the kit's entry
# point, the given sources and libraries (an effect on the framework names fxbase there).
# Only plugMain and SetLogCallback are exported.
function(add_ffgl_plugin name)
    cmake_parse_arguments(ARG "" "OUTPUT_DIRECTORY" "SOURCES;LIBRARIES" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES} $<TARGET_OBJECTS:ffglentry>)
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} ffglkit)
    set_target_properties(${name} PROPERTIES PREFIX "")
    if(ARG_OUTPUT_DIRECTORY)
        set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}")
    endif()
    if(APPLE)
        set_target_properties(${name} PROPERTIES BUNDLE ON SUFFIX "")
    elseif(WIN32)
        # The exports are the entry point's two __declspec(dllexport) functions, undecorated
        # on 64-bit. GNU ld would export every symbol of a DLL that marks none: switched off,
        # so a lost dllexport shows up as a DLL without entry points.
        set_target_properties(${name} PROPERTIES SUFFIX ".dll")
        if(MINGW)
            target_link_options(${name} PRIVATE "LINKER:--exclude-all-symbols")
        endif()
    elseif(UNIX)
        if(NOT VORGLIMBO_PLUGIN_ALLOWS_UNDEFINED)
            target_link_options(${name} PRIVATE "LINKER:--no-undefined")
        endif()
        target_link_options(${name} PRIVATE
            "LINKER:--version-script=${PROJECT_SOURCE_DIR}/ffgl/exports.map"
            "LINKER:--exclude-libs,ALL")
    endif()
endfunction()
