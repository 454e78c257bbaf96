# Sanitizer builds with clang (the asan and tsan presets). Included before
# any target exists, so every target of the tree, JUCE's code among it, is
# built the same way.
#   address: AddressSanitizer with UndefinedBehaviorSanitizer and libFuzzer's
#            coverage hooks, so the same tree builds the tests and the fuzzers.
#   thread:  ThreadSanitizer.
set(TAMSEL_SANITIZER "" CACHE STRING "Build with clang's sanitizers: address or thread")

if(TAMSEL_SANITIZER STREQUAL "address")
    set(tamsel_sanitize -fsanitize=fuzzer-no-link,address,undefined)
    # The plug-in modules link with --no-undefined; the runtime as a shared
    # library gives them its symbols, and the tests that load them share one
    # runtime with them.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
        OUTPUT_VARIABLE tamsel_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(tamsel_asan_runtime_dir ${tamsel_asan_runtime} DIRECTORY)
    add_link_options(${tamsel_sanitize} -shared-libsan -Wl,-rpath,${tamsel_asan_runtime_dir})
elseif(TAMSEL_SANITIZER STREQUAL "thread")
    set(tamsel_sanitize -fsanitize=thread)
    add_link_options(${tamsel_sanitize})
elseif(TAMSEL_SANITIZER)
    message(FATAL_ERROR "TAMSEL_SANITIZER is address or thread, not ${TAMSEL_SANITIZER}")
endif()

if(TAMSEL_SANITIZER)
    add_compile_options(${tamsel_sanitize} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    # JUCE's component, window and device modules take most of the tree's
    # compile time and none of them is on the audio path: unoptimised they
    # build in a third of the time, and the checks see every access all the
    # same. (The drawing module stays optimised: the editor tests paint a lot.)
    # Added once the top-level list is done, after the warning settings of
    # the modules' sources.
    function(tamsel_unoptimise_juce_ui_modules)
        foreach(module juce_audio_devices juce_audio_utils juce_gui_basics juce_gui_extra)
            set_property(SOURCE ${JUCE_MODULES_DIR}/${module}/${module}.cpp APPEND PROPERTY COMPILE_OPTIONS -O0)
        endforeach()
    endfunction()
    cmake_language(DEFER CALL tamsel_unoptimise_juce_ui_modules)
endif()
