# Cross-builds for 64-bit ARM Linux with Debian's aarch64 compilers, against
# a sysroot of Debian's arm64 packages (Builds/arm64-sysroot.sh), and runs
# what the build and the tests start under user-mode emulation.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TAMSEL_ARM64_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER   ${TAMSEL_ARM64_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TAMSEL_ARM64_TRIPLET}-g++)
set(CMAKE_STRIP        ${TAMSEL_ARM64_TRIPLET}-strip CACHE FILEPATH "")

set(TAMSEL_ARM64_SYSROOT "" CACHE PATH "Sysroot of Debian's arm64 libraries")
set(CMAKE_SYSROOT ${TAMSEL_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# JUCE's CMake package is the build machine's own: it brings juceaide, which
# runs here during the build.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
include(${CMAKE_CURRENT_LIST_DIR}/BuildMachineJuce.cmake)

set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_SYSROOT}/usr/lib/${TAMSEL_ARM64_TRIPLET}/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")

# The programs the build runs (the LV2 bundle's description, the icon) and
# the tests, on this machine.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${CMAKE_SYSROOT})
