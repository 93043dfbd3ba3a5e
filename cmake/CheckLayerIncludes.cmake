# Fails when any object of the build read a file of the source tree outside its target's layers.
#
# The include roots stop `#include "db/X.h"` of a layer a target may not use, but not a quoted
# include relative to the including file (`#include "../app/MainWindow.h"`), which the compiler
# looks up in the file's own folder first, nor a path that climbs out of a root
# (`#include "db/../app/MainWindow.h"`). So this reads what the compiler itself opened, from the
# dependencies Ninja recorded while building, and checks each file against the layers the target
# was given: the folders linked in its include roots, the source folders on its include path, and
# the folder of the object's own source file.
#
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DNINJA=... -P CheckLayerIncludes.cmake
# Reads BUILD_DIR/layer-check/include-paths.cmake, written at generation time.

cmake_minimum_required(VERSION 3.25)

# The two folders as they stand in a regular expression, spelled as the build spells them.
function(folder_pattern dir out)
    cmake_path(NORMAL_PATH dir OUTPUT_VARIABLE dir)
    string(REGEX REPLACE "/$" "" dir "${dir}")
    string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" pattern "${dir}")
    set(${out} "${pattern}" PARENT_SCOPE)
endfunction()
folder_pattern("${SOURCE_DIR}" source_dir)
folder_pattern("${BUILD_DIR}" build_dir)
include("${BUILD_DIR}/layer-check/include-paths.cmake")

# The layer a file belongs to, or nothing for one outside the tree (system headers) or generated
# in the build tree. A file reached through an include root belongs to the layer the root's link
# is named after; the path is taken lexically, as Ninja records it, so `db/../app/X.h` in a root
# is app's, as it is on disk.
function(layer_of path out)
    cmake_path(NORMAL_PATH path OUTPUT_VARIABLE path)
    set(${out} "" PARENT_SCOPE)
    if(path MATCHES "^${build_dir}/include-roots/[^/]+/([^/]+)/")
        set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    elseif(NOT path MATCHES "^${build_dir}/" AND path MATCHES "^${source_dir}/([^/]+)/")
        set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    endif()
endfunction()

# The layers a target's include path opens.
function(layers_on_path target out)
    set(layers)
    foreach(dir IN LISTS include_path_${target})
        if(dir MATCHES "/include-roots/[^/]+$")
            file(GLOB links RELATIVE "${dir}" "${dir}/*")
            list(APPEND layers ${links})
        elseif(IS_DIRECTORY "${dir}")
            # A folder of the tree on the path opens the layer that holds it (tests/ for support/).
            layer_of("${dir}/-" layer)
            list(APPEND layers ${layer})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES layers)
    set(${out} ${layers} PARENT_SCOPE)
endfunction()

execute_process(COMMAND "${NINJA}" -C "${BUILD_DIR}" -t deps
                OUTPUT_VARIABLE deps RESULT_VARIABLE failed ERROR_VARIABLE error)
if(failed)
    message(FATAL_ERROR "ninja -t deps failed: ${error}")
endif()
string(REPLACE "\n" ";" lines "${deps}")

set(violations)
set(checked_targets)
set(object "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ].*): #deps")
        set(object "${CMAKE_MATCH_1}")
        set(target "")
        set(own_folder_pending TRUE)
        string(REGEX MATCH "CMakeFiles/([^/]+)\\.dir/" in_target "${object}")
        if(in_target AND DEFINED include_path_${CMAKE_MATCH_1})
            set(target "${CMAKE_MATCH_1}")
            list(APPEND checked_targets ${target})
            if(NOT DEFINED allowed_${target})
                layers_on_path(${target} allowed_${target})
            endif()
            set(allowed ${allowed_${target}})
        endif()
    elseif(target AND line MATCHES "^    (.+)$")
        set(path "${CMAKE_MATCH_1}")
        if(NOT path MATCHES "^(${source_dir}|${build_dir})/")
            # A system header; checking it would only cost time.
            set(own_folder_pending FALSE)
            continue()
        endif()
        if(NOT DEFINED layer_${path})
            layer_of("${path}" layer_${path})
        endif()
        set(layer "${layer_${path}}")
        if(own_folder_pending)
            # The first dependency is the object's own source file.
            set(own_folder_pending FALSE)
            list(APPEND allowed ${layer})
        elseif(layer AND NOT layer IN_LIST allowed)
            list(JOIN allowed_${target} " " row)
            list(APPEND violations "${object} (${target}, may include ${row}) read ${path}")
        endif()
    endif()
endforeach()

foreach(target IN LISTS layer_targets)
    if(NOT target IN_LIST checked_targets)
        message(FATAL_ERROR "No dependencies recorded for ${target}: build everything before this check.")
    endif()
endforeach()

if(violations)
    list(REMOVE_DUPLICATES violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "Includes that leave their target's layers:\n  ${text}")
endif()
list(REMOVE_DUPLICATES checked_targets)
list(LENGTH checked_targets count)
message(STATUS "Every include of ${count} targets stays within their layers.")
