# Run by CTest (host_include_boundary_test): builds two one-line files with the include paths a
# host file gets from ffglhost. The interface header must compile and a kit header must
# not, for that reason and no other.
#   cmake -DBUILD_DIR=<build folder> -P HostIncludeBoundary.cmake
function(build_target target result output)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target ${target}
        RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(${result} ${code} PARENT_SCOPE)
    set(${output} "${out}" PARENT_SCOPE)
endfunction()

build_target(host_include_boundary_interface code out)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "A host file cannot include ffgl/FFGL.h:\n${out}")
endif()

build_target(host_include_boundary_kit code out)
if(code EQUAL 0)
    message(FATAL_ERROR "A host file includes ffgl/ffglqs/Effect.h and compiles: the kit is on the host's "
                        "include path, where only ffgl/include belongs")
endif()
if(NOT out MATCHES "ffgl/ffglqs/Effect\\.h")
    message(FATAL_ERROR "The kit header was out of reach, but the build failed for another reason:\n${out}")
endif()
message(STATUS "ffgl/FFGL.h is within the host's reach, ffgl/ffglqs/Effect.h is not")
