# The version resource and the application manifest that every Windows module
# and program carries, filled in from the identity; programs run with UTF-8
# as their code page, and the windowed ones carry the icon and per-monitor
# DPI awareness.
set(TAMSEL_WINDOWS_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TAMSEL_WINDOWS_ICON ${CMAKE_CURRENT_LIST_DIR}/windows-icon.ico)

#   tamsel_add_windows_resources(target [file description])
# The description defaults to the product name, as the plug-in modules show it.
function(tamsel_add_windows_resources target)
    string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" version "${TAMSEL_VERSION}")
    if(NOT version)
        message(FATAL_ERROR "The version ${TAMSEL_VERSION} is not major.minor.patch")
    endif()
    set(TAMSEL_VERSION_MAJOR ${CMAKE_MATCH_1})
    set(TAMSEL_VERSION_MINOR ${CMAKE_MATCH_2})
    set(TAMSEL_VERSION_PATCH ${CMAKE_MATCH_3})
    set(TAMSEL_FILE_DESCRIPTION "${TAMSEL_PRODUCT_NAME}")
    if(ARGC GREATER 1)
        set(TAMSEL_FILE_DESCRIPTION "${ARGV1}")
    endif()

    get_target_property(type ${target} TYPE)
    set(TAMSEL_INTERNAL_NAME "$<TARGET_FILE_BASE_NAME:${target}>")
    set(TAMSEL_ORIGINAL_FILENAME "$<TARGET_FILE_NAME:${target}>")
    set(TAMSEL_ICON_RESOURCE "")
    set(TAMSEL_WINDOWS_SETTINGS "")
    if(type STREQUAL "EXECUTABLE")
        set(TAMSEL_FILE_TYPE VFT_APP)
        set(TAMSEL_MANIFEST_ID 1)
        set(settings
            "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>")
        get_target_property(windowed ${target} WIN32_EXECUTABLE)
        if(windowed)
            list(APPEND settings
                "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>"
                "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>")
            set(TAMSEL_ICON_RESOURCE "1 ICON \"${TAMSEL_WINDOWS_ICON}\"")
        endif()
        list(JOIN settings "\n      " settings)
        string(CONCAT TAMSEL_WINDOWS_SETTINGS
            "\n  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">"
            "\n    <windowsSettings>"
            "\n      ${settings}"
            "\n    </windowsSettings>"
            "\n  </application>")
    else()
        set(TAMSEL_FILE_TYPE VFT_DLL)
        set(TAMSEL_MANIFEST_ID 2)
    endif()

    set(directory ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
    set(TAMSEL_MANIFEST_FILE ${directory}/${target}.manifest)
    configure_file(${TAMSEL_WINDOWS_RESOURCES_DIR}/WindowsResources.manifest.in ${TAMSEL_MANIFEST_FILE} @ONLY)
    # The file names are the target's, known once generated.
    configure_file(${TAMSEL_WINDOWS_RESOURCES_DIR}/WindowsResources.rc.in ${directory}/${target}.rc.in @ONLY)
    file(GENERATE OUTPUT ${directory}/${target}.rc INPUT ${directory}/${target}.rc.in)
    # JUCE gives an application a version resource of its own, without the
    # version or the manifest: this one takes its place.
    get_target_property(sources ${target} SOURCES)
    if(sources)
        list(FILTER sources EXCLUDE REGEX "/resources\\.rc$")
        set_property(TARGET ${target} PROPERTY SOURCES ${sources})
    endif()
    target_sources(${target} PRIVATE ${directory}/${target}.rc)
    set_source_files_properties(${directory}/${target}.rc PROPERTIES
        OBJECT_DEPENDS "${TAMSEL_MANIFEST_FILE};${TAMSEL_WINDOWS_ICON}")
    set_property(TARGET ${target} PROPERTY TAMSEL_FILE_DESCRIPTION "${TAMSEL_FILE_DESCRIPTION}")
endfunction()

# What a VST3 bundle carries beside its module: Contents/Resources/moduleinfo.json,
# which hosts read to list the plug-in without loading it, and the folder
# icon (desktop.ini naming PlugIn.ico). The class IDs are JUCE's: two fixed
# words, then the manufacturer and plug-in codes; a test compares the file
# with what the factory reports.
function(tamsel_add_vst3_bundle_files target)
    string(HEX "${TAMSEL_MANUFACTURER_CODE}" manufacturer)
    string(HEX "${TAMSEL_PLUGIN_CODE}" plugin)
    string(TOUPPER "ABCDEF019182FAEB${manufacturer}${plugin}" TAMSEL_VST3_COMPONENT_CID)
    string(TOUPPER "ABCDEF011234ABCD${manufacturer}${plugin}" TAMSEL_VST3_CONTROLLER_CID)
    file(STRINGS ${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/vsttypes.h
         sdk_version REGEX "^#define kVstVersionString")
    string(REGEX REPLACE ".*\"(.*)\".*" "\\1" TAMSEL_VST3_SDK_VERSION "${sdk_version}")
    list(TRANSFORM TAMSEL_VST3_CATEGORIES PREPEND "\"" OUTPUT_VARIABLE categories)
    list(TRANSFORM categories APPEND "\"")
    list(JOIN categories ", " TAMSEL_VST3_SUB_CATEGORIES)

    set(directory ${CMAKE_CURRENT_BINARY_DIR}/${target}_bundle)
    configure_file(${TAMSEL_WINDOWS_RESOURCES_DIR}/windows-moduleinfo.json.in ${directory}/moduleinfo.json @ONLY)
    file(WRITE ${directory}/desktop.ini "[.ShellClassInfo]\r\nIconResource=PlugIn.ico,0\r\n")
    set(bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:${target},JUCE_PLUGIN_ARTEFACT_FILE>>")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory "${bundle}/Contents/Resources"
        COMMAND ${CMAKE_COMMAND} -E copy ${directory}/moduleinfo.json "${bundle}/Contents/Resources/moduleinfo.json"
        COMMAND ${CMAKE_COMMAND} -E copy ${directory}/desktop.ini "${bundle}/desktop.ini"
        COMMAND ${CMAKE_COMMAND} -E copy ${TAMSEL_WINDOWS_ICON} "${bundle}/PlugIn.ico"
        VERBATIM)
endfunction()

# The installer's script, for Builds/windows-package.sh.
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows-installer.nsi.in ${PROJECT_BINARY_DIR}/installer.nsi @ONLY)
