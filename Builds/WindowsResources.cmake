# The version resource and the application manifest that a Windows module
# carries, filled in from the identity.
set(TAMSEL_WINDOWS_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR})

function(tamsel_add_windows_resources target)
    string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" version "${TAMSEL_VERSION}")
    if(NOT version)
        message(FATAL_ERROR "The version ${TAMSEL_VERSION} is not major.minor.patch")
    endif()
    set(TAMSEL_VERSION_MAJOR ${CMAKE_MATCH_1})
    set(TAMSEL_VERSION_MINOR ${CMAKE_MATCH_2})
    set(TAMSEL_VERSION_PATCH ${CMAKE_MATCH_3})

    set(directory ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
    set(TAMSEL_MANIFEST_FILE ${directory}/${target}.manifest)
    configure_file(${TAMSEL_WINDOWS_RESOURCES_DIR}/WindowsModule.manifest.in ${TAMSEL_MANIFEST_FILE} @ONLY)
    configure_file(${TAMSEL_WINDOWS_RESOURCES_DIR}/WindowsModule.rc.in ${directory}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${directory}/${target}.rc)
    set_source_files_properties(${directory}/${target}.rc PROPERTIES OBJECT_DEPENDS ${TAMSEL_MANIFEST_FILE})
endfunction()
