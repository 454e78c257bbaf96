# For the cross-builds' toolchain files: JUCE's CMake package of the build
# machine, in its own multiarch folder, where a search for another target
# does not look.
if(NOT JUCE_DIR)
    file(GLOB tamsel_juce_configs /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake)
    if(tamsel_juce_configs)
        list(GET tamsel_juce_configs 0 tamsel_juce_config)
        get_filename_component(tamsel_juce_dir ${tamsel_juce_config} DIRECTORY)
        set(JUCE_DIR ${tamsel_juce_dir} CACHE PATH "The build machine's JUCE package")
    endif()
endif()
