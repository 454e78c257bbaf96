# The plug-in target. juce_add_plugin makes the shared-code library "TAMSEL"
# (all of our code and the JUCE modules, compiled once) and one thin target
# per format around it.

# No multiply-add is fused behind the code's back (GCC fuses by default where
# the processor has the instruction, as aarch64 does): every target rounds as
# the source says, so the builds for each processor give the same bits.
add_compile_options(-ffp-contract=off)

juce_add_plugin(TAMSEL
    PRODUCT_NAME            "${TAMSEL_PRODUCT_NAME}"
    COMPANY_NAME            "${TAMSEL_COMPANY_NAME}"
    DESCRIPTION             "${TAMSEL_DESCRIPTION}"
    VERSION                 "${TAMSEL_VERSION}"
    COMPANY_WEBSITE         "${TAMSEL_COMPANY_WEBSITE}"
    COMPANY_EMAIL           "${TAMSEL_COMPANY_EMAIL}"
    BUNDLE_ID               "${TAMSEL_BUNDLE_ID}"
    PLUGIN_MANUFACTURER_CODE "${TAMSEL_MANUFACTURER_CODE}"
    PLUGIN_CODE             "${TAMSEL_PLUGIN_CODE}"
    FORMATS                 VST3 Standalone
    IS_SYNTH                FALSE
    NEEDS_MIDI_INPUT        FALSE
    NEEDS_MIDI_OUTPUT       FALSE
    IS_MIDI_EFFECT          FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES         ${TAMSEL_VST3_CATEGORIES}
    AAX_CATEGORY            ${TAMSEL_AAX_CATEGORY}
    AAX_IDENTIFIER          "${TAMSEL_AAX_IDENTIFIER}"
    COPY_PLUGIN_AFTER_BUILD FALSE)

# On Linux the standalone starts through an entry of its own, which checks
# for a display before JUCE opens the window.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_sources(TAMSEL_Standalone PRIVATE ${CMAKE_CURRENT_LIST_DIR}/StandaloneMain.cpp)
    target_compile_definitions(TAMSEL_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
    target_link_libraries(TAMSEL_Standalone PRIVATE ${CMAKE_DL_LIBS})
endif()

file(GLOB TAMSEL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Source/*.cpp)
target_sources(TAMSEL PRIVATE ${TAMSEL_SOURCES})

file(GLOB TAMSEL_IMAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Resources/*.png)
if(TAMSEL_IMAGES)
    juce_add_binary_data(TAMSELBinaryData
        HEADER_NAME BinaryData.h
        NAMESPACE   BinaryData
        SOURCES     ${TAMSEL_IMAGES})
    target_link_libraries(TAMSEL PRIVATE TAMSELBinaryData)
    # juceaide regenerates only when its input list is rewritten, which
    # happens at configure time: reconfigure whenever an image changes.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TAMSEL_IMAGES})
endif()

target_include_directories(TAMSEL PUBLIC ${PROJECT_SOURCE_DIR}/Source)

# The engine's vector layer is SIMDe (header-only, the same for every target),
# read from the build machine through a folder that holds it alone, so that a
# cross-compiler finds no other of the machine's headers there.
find_path(TAMSEL_SIMDE_DIR simde/x86/sse2.h NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(tamsel_simde_include ${PROJECT_BINARY_DIR}/simde-include)
file(MAKE_DIRECTORY ${tamsel_simde_include})
file(CREATE_LINK ${TAMSEL_SIMDE_DIR}/simde ${tamsel_simde_include}/simde SYMBOLIC)
target_include_directories(TAMSEL SYSTEM PRIVATE ${tamsel_simde_include})

# What every program of ours that compiles JUCE's modules leaves out of them.
add_library(tamsel-juce-options INTERFACE)
target_compile_definitions(tamsel-juce-options INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0)

target_compile_definitions(TAMSEL
    PUBLIC
        JUCE_USE_FLAC=1
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_USE_OGGVORBIS=0
        # The LV2 URI, under the name JUCE's plug-in client gives it: read by
        # the LV2 layer in Platforms/LV2 and by its tests.
        JucePlugin_LV2URI="${TAMSEL_LV2_URI}"
        TAMSEL_PLUGINS_PAGE_URL="${TAMSEL_PLUGINS_PAGE}")

target_link_libraries(TAMSEL
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        tamsel-juce-options
        PkgConfig::FLAC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsResources.cmake)
    tamsel_add_windows_resources(TAMSEL_VST3)
    tamsel_add_vst3_bundle_files(TAMSEL_VST3)
    tamsel_add_windows_resources(TAMSEL_Standalone "${TAMSEL_PRODUCT_NAME} standalone application")
    # Debian's JUCE leaves out its own copies of zlib, libpng and libjpeg, and
    # links the system's copies on Linux only.
    if(NOT EXISTS ${JUCE_MODULES_DIR}/juce_graphics/image_formats/pnglib)
        pkg_check_modules(TAMSEL_IMAGE_LIBRARIES REQUIRED IMPORTED_TARGET libpng libjpeg zlib)
        target_link_libraries(TAMSEL PUBLIC PkgConfig::TAMSEL_IMAGE_LIBRARIES)
    endif()
endif()

# Everything else (tests, tools, benchmarks) links the same compiled shared
# code instead of building the JUCE modules again, and reuses the headers
# precompiled below.
function(tamsel_take_shared_settings target)
    target_link_libraries(${target} PRIVATE TAMSEL)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:TAMSEL,INCLUDE_DIRECTORIES>)
    # JUCE's folders among them are searched as system folders, as they are
    # for the plug-in itself, so that its headers' warnings stay out of ours.
    target_include_directories(${target} SYSTEM PRIVATE
        "$<FILTER:$<TARGET_PROPERTY:TAMSEL,INCLUDE_DIRECTORIES>,INCLUDE,^${JUCE_MODULES_DIR}/?>")
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:TAMSEL,COMPILE_DEFINITIONS>)
endfunction()

function(tamsel_use_shared_code target)
    tamsel_take_shared_settings(${target})
    tamsel_use_shared_headers(${target})
endfunction()

# The headers that our code on the shared code includes, JUCE's modules and,
# where the tests are built, GoogleTest's, parsed once into one precompiled
# header. GCC and clang take a precompiled header only into a compilation
# with the same code-generation options and the same values of the macros
# it reads, so every target that reuses it is compiled as its host is:
# position-independent as a library is (the option comes after an
# executable's, and the later one wins), and with GoogleTest's settings.
# The macros a target adds of its own are names that no header here reads.
function(tamsel_take_shared_header_settings target)
    target_compile_options(${target} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIC})
    if(TARGET GTest::gtest)
        target_compile_definitions(${target} PRIVATE
            $<TARGET_PROPERTY:GTest::gtest,INTERFACE_COMPILE_DEFINITIONS>)
        target_compile_options(${target} PRIVATE
            $<TARGET_PROPERTY:GTest::gtest,INTERFACE_COMPILE_OPTIONS>)
    endif()
endfunction()

function(tamsel_use_shared_headers target)
    tamsel_take_shared_header_settings(${target})
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM tamsel-shared-headers)
endfunction()

# juce_dsp and juce_gui_extra are left to the few files that include them:
# each module more makes every file's load of the header slower.
set(tamsel_shared_headers
    <juce_audio_formats/juce_audio_formats.h>
    <juce_audio_processors/juce_audio_processors.h>)
if(TARGET GTest::gtest)
    list(APPEND tamsel_shared_headers <gtest/gtest.h>)
endif()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/tamsel-shared-headers.cpp CONTENT "")
add_library(tamsel-shared-headers OBJECT EXCLUDE_FROM_ALL ${PROJECT_BINARY_DIR}/tamsel-shared-headers.cpp)
tamsel_take_shared_settings(tamsel-shared-headers)
tamsel_take_shared_header_settings(tamsel-shared-headers)
target_precompile_headers(tamsel-shared-headers PRIVATE ${tamsel_shared_headers})

# A program that hosts VST3 plug-ins through JUCE's own classes compiles the
# JUCE modules it links again, with VST3 hosting on, so that neither the
# plug-in nor the shared code carries it.
function(tamsel_use_juce_vst3_hosting target)
    target_link_libraries(${target} PRIVATE tamsel-juce-options juce::juce_recommended_config_flags)
    target_compile_definitions(${target} PRIVATE
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_PLUGINHOST_VST3=1)
endfunction()

# A Linux plug-in module of our own glue exports only the entry points its
# version script names; everything else, JUCE included, binds inside it so
# that it cannot meet another plug-in's copy in the same host.
function(tamsel_export_only target version_script)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${version_script})
    target_link_options(${target} PRIVATE
        -Wl,--version-script=${version_script}
        -Wl,--no-undefined
        -Wl,-Bsymbolic)
endfunction()
