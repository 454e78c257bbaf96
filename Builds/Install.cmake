# What `cmake --install` puts where (under the prefix, /usr in the Debian
# package), and the package itself: `cmake --build <build> --target package`
# writes <build>/tamsel_<version>_amd64.deb.
include(GNUInstallDirs)

# The plug-in bundles, from where their targets build them.
set(TAMSEL_VST3_BUNDLE_DIR "$<GENEX_EVAL:$<TARGET_PROPERTY:TAMSEL_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
# The LV2 module sits at the top of its bundle.
set(TAMSEL_LV2_BUNDLE_DIR "$<TARGET_FILE_DIR:TAMSEL_LV2>")

set(tamsel_package_files ${PROJECT_BINARY_DIR}/package-files)
string(TOLOWER "${TAMSEL_PRODUCT_NAME}" tamsel_package_name)
set(tamsel_icon ${tamsel_package_files}/${tamsel_package_name}.png)

# What the build must have made before anything is installed: without the
# check, a missing file stops the install half-way, on a system folder too.
set(tamsel_built_files
    "$<TARGET_FILE:TAMSEL_VST3>"
    "$<TARGET_FILE:TAMSEL_LV2>"
    "$<TARGET_FILE_DIR:TAMSEL_LV2>/manifest.ttl"
    "$<TARGET_FILE:TAMSEL_Standalone>")
# tamsel-installed builds them all (setup.sh's build does).
add_custom_target(tamsel-installed)
add_dependencies(tamsel-installed TAMSEL_VST3 TAMSEL_LV2 TAMSEL_Standalone)
if(TARGET TAMSEL_VST3_Presets)
    list(APPEND tamsel_built_files "${TAMSEL_VST3_PRESETS_DIR}")
    add_dependencies(tamsel-installed TAMSEL_VST3_Presets)
endif()
if(TAMSEL_BUILD_TOOLS)
    list(APPEND tamsel_built_files "$<TARGET_FILE:tamsel-render>" "${tamsel_icon}")
    add_dependencies(tamsel-installed tamsel-render)
endif()
install(CODE "
    set(missing)
    foreach(file IN ITEMS ${tamsel_built_files})
        if(NOT EXISTS \"\${file}\")
            string(APPEND missing \"\n  \${file}\")
        endif()
    endforeach()
    if(missing)
        message(FATAL_ERROR \"Nothing installed: the build has not made\${missing}\nBuild them first: cmake --build ${PROJECT_BINARY_DIR} --target tamsel-installed\")
    endif()")

# Folders that VST3 and LV2 hosts scan; lib, not the multiarch lib folder.
install(DIRECTORY ${TAMSEL_VST3_BUNDLE_DIR} DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY ${TAMSEL_LV2_BUNDLE_DIR} DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)

# VST3 hosts offer a maker's presets from <presets folder>/<maker>/<plug-in>/.
if(TARGET TAMSEL_VST3_Presets)
    install(DIRECTORY ${TAMSEL_VST3_PRESETS_DIR}/
            DESTINATION "${CMAKE_INSTALL_DATADIR}/vst3/presets/${TAMSEL_COMPANY_NAME}/${TAMSEL_PRODUCT_NAME}")
endif()

install(TARGETS TAMSEL_Standalone RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The bundles are folders, not targets, so stripping them for a package
# (CPACK_STRIP_FILES) is done here, on the modules this install has just
# copied and on nothing else in those folders. The manifest names files
# without the staging folder (DESTDIR) that CPack installs into.
install(CODE "set(tamsel_strip \"${CMAKE_STRIP}\")")
install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
            if(file MATCHES "/lib/(vst3|lv2)/.*[.]so$")
                execute_process(COMMAND "${tamsel_strip}" --strip-unneeded "$ENV{DESTDIR}${file}" COMMAND_ERROR_IS_FATAL ANY)
            endif()
        endforeach()
    endif()
]])

# The standalone's desktop entry and its icon, drawn by the artwork tool.
configure_file(${PROJECT_SOURCE_DIR}/Builds/tamsel.desktop.in
               ${tamsel_package_files}/${tamsel_package_name}.desktop @ONLY)
install(FILES ${tamsel_package_files}/${tamsel_package_name}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Debian's policy: the copyright and the changelog beside the documentation,
# changelog and manual pages compressed (-n leaves out the time stamp, so a
# rebuild is byte-identical).
configure_file(${PROJECT_SOURCE_DIR}/Builds/copyright.in ${tamsel_package_files}/copyright @ONLY)
install(FILES ${tamsel_package_files}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${tamsel_package_name})

# Compressed when CMake configures, so that they are there after any build.
function(tamsel_compress input output)
    execute_process(COMMAND gzip -9n -c ${input} OUTPUT_FILE ${output} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

configure_file(${PROJECT_SOURCE_DIR}/Builds/changelog.in ${tamsel_package_files}/changelog @ONLY)
tamsel_compress(${tamsel_package_files}/changelog ${tamsel_package_files}/changelog.gz)
install(FILES ${tamsel_package_files}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${tamsel_package_name})

configure_file(${PROJECT_SOURCE_DIR}/Builds/standalone.1.in ${tamsel_package_files}/${TAMSEL_PRODUCT_NAME}.1 @ONLY)
tamsel_compress(${tamsel_package_files}/${TAMSEL_PRODUCT_NAME}.1 ${tamsel_package_files}/${TAMSEL_PRODUCT_NAME}.1.gz)
install(FILES ${tamsel_package_files}/${TAMSEL_PRODUCT_NAME}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(TAMSEL_BUILD_TOOLS)
    install(TARGETS tamsel-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

    # The icon belongs to the standalone, so building it draws the icon.
    add_custom_command(OUTPUT ${tamsel_icon}
        COMMAND tamsel-artwork --icon ${tamsel_icon}
        DEPENDS tamsel-artwork
        COMMENT "Drawing the standalone's icon")
    add_custom_target(tamsel-icon DEPENDS ${tamsel_icon})
    add_dependencies(TAMSEL_Standalone tamsel-icon)

    configure_file(${PROJECT_SOURCE_DIR}/tools/tamsel-render/tamsel-render.1.in
                   ${tamsel_package_files}/tamsel-render.1 @ONLY)
    tamsel_compress(${tamsel_package_files}/tamsel-render.1 ${tamsel_package_files}/tamsel-render.1.gz)

    install(FILES ${tamsel_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
    install(FILES ${tamsel_package_files}/tamsel-render.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Installing the package beside what setup.sh put in the home folder leaves
# hosts two copies of each plug-in; the package's notes say so.
configure_file(${PROJECT_SOURCE_DIR}/Builds/README.Debian.in ${tamsel_package_files}/README.Debian @ONLY)
install(FILES ${tamsel_package_files}/README.Debian DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${tamsel_package_name})

# The Debian package. Its dependencies come from the shared libraries that
# the installed programs and plug-ins link (dpkg-shlibdeps, from dpkg-dev),
# and from what JUCE opens at run time, which that scan cannot see: the X11
# libraries the window system loads and a font for every text it draws.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxrandr2, libxinerama1, libxcursor1, fonts-dejavu-core")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${tamsel_package_name})
set(CPACK_PACKAGE_VERSION ${TAMSEL_VERSION})
set(CPACK_PACKAGE_VENDOR "${TAMSEL_COMPANY_NAME}")
set(CPACK_PACKAGE_CONTACT "${TAMSEL_COMPANY_NAME} <${TAMSEL_COMPANY_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${TAMSEL_PACKAGE_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION "${TAMSEL_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TAMSEL_COMPANY_WEBSITE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR})
include(CPack)
