# The layers, one way: plugin -> effect -> fxbase -> debris -> fxpass -> ffgl, and host/
# beside them, seeing the plug-in side only through the interface header ffgl/FFGL.h.
# The targets' dependencies enforce what links; this script checks what is included.
# Every quoted include in a layer's folder must name a folder that the layer may use, from
# the repository root; "../" is never allowed. Run by CTest (cmake_layer_includes_test):
#   cmake -DSOURCE_DIR=<repository root> -P cmake/CheckLayers.cmake

cmake_minimum_required(VERSION 3.16)

# folder: the folders its files may include from
set(allowed_ffgl    ffgl)
set(allowed_fxpass  ffgl fxpass)
set(allowed_debris  ffgl fxpass debris)
set(allowed_fxbase  ffgl fxpass debris fxbase shaders)
set(allowed_effect  ffgl fxpass debris fxbase shaders effect)
set(allowed_plugin  ffgl fxpass debris fxbase shaders effect plugin)
set(layers ffgl fxpass debris fxbase effect plugin)
# Folders of the plug-in side; the host reaches into none of them but for the interface.
set(plugin_side ${layers} shaders)
# Inside fxbase/ the same one way, top first: a file includes from its own folder and those
# after it in this list (a subfolder counts as its folder: diagnostics/platform/ is
# diagnostics/).
set(fxbase_layers core pipeline passes frame diagnostics)

set(violations "")
function(report file line text why)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
    set(violations "${violations}  ${relative}:${line}: ${text}  (${why})\n" PARENT_SCOPE)
endfunction()

# The layer of a path below fxbase/ ("fxbase/passes/MaskPass.h" or an absolute file path):
# its index in fxbase_layers, -1 for a folder not in the list.
function(fxbase_layer_of path out)
    string(REGEX REPLACE "^.*fxbase/" "" inside "${path}")
    string(REGEX MATCH "^[^/]+" sub "${inside}")
    list(FIND fxbase_layers "${sub}" index)
    set(${out} ${index} PARENT_SCOPE)
endfunction()

function(check_fxbase_layer file number line path)
    fxbase_layer_of("${file}" own)
    fxbase_layer_of("${path}" included)
    if(own LESS 0 OR included LESS 0)
        report("${file}" ${number} "${line}" "every fxbase/ folder is one of: ${fxbase_layers}")
    elseif(included LESS own)
        report("${file}" ${number} "${line}" "fxbase/ folders include only from their own and those below: ${fxbase_layers}")
    endif()
    set(violations "${violations}" PARENT_SCOPE)
endfunction()

function(check_folder folder)
    file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" lines)
        set(number 0)
        foreach(line IN LISTS lines)
            math(EXPR number "${number} + 1")
            if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\"")
                continue()
            endif()
            set(path "${CMAKE_MATCH_1}")
            if(path MATCHES "\\.\\./")
                report("${file}" ${number} "${line}" "no \"../\": name the folder from the repository root")
                continue()
            endif()
            string(REGEX MATCH "^[^/]+" top "${path}")
            if(folder STREQUAL "host")
                if(top IN_LIST plugin_side AND NOT path STREQUAL "ffgl/FFGL.h")
                    report("${file}" ${number} "${line}" "the host sees the plug-in side only through ffgl/FFGL.h")
                endif()
            elseif(NOT path MATCHES "/")
                report("${file}" ${number} "${line}" "a bare name: include it by its folder from the repository root")
            elseif(NOT top IN_LIST allowed_${folder})
                report("${file}" ${number} "${line}" "${folder}/ may include only from: ${allowed_${folder}}")
            elseif(folder STREQUAL "fxbase" AND top STREQUAL "fxbase")
                check_fxbase_layer("${file}" ${number} "${line}" "${path}")
            endif()
        endforeach()
    endforeach()
    set(violations "${violations}" PARENT_SCOPE)
endfunction()

foreach(folder ${layers} host)
    check_folder(${folder})
endforeach()
if(violations)
    message(FATAL_ERROR "Includes against the layers:\n${violations}")
endif()
message(STATUS "every include follows the layers")
