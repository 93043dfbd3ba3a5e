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
