# Cross-builds for 64-bit Windows with Debian's MinGW-w64 compilers. The
# posix-threads variants are named in full: the default alternatives point at
# the win32-threads ones, which lack std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAMSEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${TAMSEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMSEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${TAMSEL_MINGW_TRIPLET}-windres)
set(CMAKE_AR           ${TAMSEL_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB       ${TAMSEL_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries built for Windows by Builds/windows-dependencies.sh live in this
# prefix, beside the MinGW root.
set(TAMSEL_WINDOWS_PREFIX "" CACHE PATH "Prefix of the libraries built for Windows")
set(CMAKE_FIND_ROOT_PATH /usr/${TAMSEL_MINGW_TRIPLET} ${TAMSEL_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# JUCE's CMake package is the build machine's own: it brings juceaide, which
# runs here during the build. It sits in the machine's multiarch folder, which
# a search for Windows does not look in.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
include(${CMAKE_CURRENT_LIST_DIR}/BuildMachineJuce.cmake)
if(TAMSEL_WINDOWS_PREFIX)
    set(ENV{PKG_CONFIG_LIBDIR} "${TAMSEL_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${TAMSEL_MINGW_TRIPLET}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
    # The MinGW root's own folders stay implicit, as the compiler's defaults.
    set(ENV{PKG_CONFIG_SYSTEM_INCLUDE_PATH} "/usr/${TAMSEL_MINGW_TRIPLET}/include")
    set(ENV{PKG_CONFIG_SYSTEM_LIBRARY_PATH} "/usr/${TAMSEL_MINGW_TRIPLET}/lib")
endif()

# The C and C++ runtimes and winpthreads go into every program and module, so
# that they import only DLLs that every Windows machine has.
set(tamsel_static_runtime "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT    "${tamsel_static_runtime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${tamsel_static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${tamsel_static_runtime}")
