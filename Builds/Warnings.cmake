# Warnings: ours are errors in CI, JUCE's are not ours to mend. Included at
# the end of the top-level list, once every target exists.
option(TAMSEL_WARNINGS_AS_ERRORS "Fail the build on a warning in the project's own code" OFF)

function(tamsel_collect_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        tamsel_collect_targets(${subdir} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

tamsel_collect_targets(${PROJECT_SOURCE_DIR} tamsel_all_targets)

# JUCE's modules are INTERFACE libraries made in this directory: their include
# folders become system folders for every target that links them, and the
# module sources they add are compiled without warnings.
set(tamsel_juce_sources)
foreach(target ${tamsel_all_targets})
    if(target MATCHES "^juce_")
        set_property(TARGET ${target} PROPERTY SYSTEM TRUE)
        get_target_property(sources ${target} INTERFACE_SOURCES)
        if(sources)
            list(APPEND tamsel_juce_sources ${sources})
        endif()
    endif()
endforeach()

foreach(target ${tamsel_all_targets})
    get_target_property(type ${target} TYPE)
    if(target MATCHES "^juce_" OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
    endif()

    # Some targets compile a few of JUCE's or the VST3 SDK's files themselves.
    get_target_property(sources ${target} SOURCES)
    set(foreign ${tamsel_juce_sources})
    foreach(source ${sources})
        if(source MATCHES "^${JUCE_MODULES_DIR}/")
            list(APPEND foreign ${source})
        endif()
    endforeach()
    set_source_files_properties(${foreign} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -w)

    if(TAMSEL_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endforeach()
