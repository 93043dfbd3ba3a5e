# The layers a target may include, enforced by what its compiler can see: each target gets an include
# root of its own under the build tree that holds a link for each layer it may use and nothing else,
# so an include of any other layer fails to compile. Targets that link it see the same root: what a
# layer may use, its users may use too.
function(vantrel_include_layers target)
    set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
    file(MAKE_DIRECTORY ${root})
    foreach(layer IN LISTS ARGN)
        if(NOT IS_SYMLINK ${root}/${layer})
            file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${layer} ${root}/${layer} SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
    set_property(GLOBAL APPEND PROPERTY VANTREL_LAYER_TARGETS ${target})
endfunction()

# Every target that compiles code, in the given folder and below.
function(vantrel_compiled_targets dir out)
    set(found)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        vantrel_compiled_targets(${subdir} below)
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# The test that no include leaves its target's layers, relative paths included, which the include
# roots alone cannot stop (cmake/CheckLayerIncludes.cmake). It reads the dependencies Ninja records,
# so it runs after the build and only with that generator. Called once every target exists.
function(vantrel_add_layer_check)
    if(NOT CMAKE_GENERATOR MATCHES "Ninja")
        message(STATUS "The layer include check needs the Ninja generator; it is not registered.")
        return()
    endif()
    vantrel_compiled_targets(${CMAKE_SOURCE_DIR} targets)
    get_property(layer_targets GLOBAL PROPERTY VANTREL_LAYER_TARGETS)
    set(content "set(layer_targets ${layer_targets})\n")
    foreach(target IN LISTS targets)
        string(APPEND content "set(include_path_${target} \"$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>\")\n")
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layer-check/include-paths.cmake CONTENT "${content}")
    add_test(NAME layer_includes
             COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                     -DNINJA=${CMAKE_MAKE_PROGRAM} -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake)
endfunction()

# The window layouts of forms/ that a target's classes use: AUTOUIC finds a layout only in the
# target's own folder of links, so no other layer can include the generated header of a window
# that is not its own.
function(vantrel_target_forms target)
    set(folder ${CMAKE_BINARY_DIR}/forms-of/${target})
    file(MAKE_DIRECTORY ${folder})
    foreach(form IN LISTS ARGN)
        if(NOT IS_SYMLINK ${folder}/${form}.ui)
            file(CREATE_LINK ${CMAKE_SOURCE_DIR}/forms/${form}.ui ${folder}/${form}.ui SYMBOLIC)
        endif()
        target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/forms/${form}.ui)
    endforeach()
    set_property(TARGET ${target} PROPERTY AUTOUIC_SEARCH_PATHS ${folder})
endfunction()
