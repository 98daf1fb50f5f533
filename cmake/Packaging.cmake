# Packages, made by CPack from a Release build (tools/package.sh):
#   vey-tuner_<version>_<arch>.deb   the bundle as /usr/lib/vst3/VEY TUNER.vst3, vey-tuner and
#                                    the desktop app vey-tuner-app in /usr/bin with their manual
#                                    pages, the app's desktop entry, the README, the licence and
#                                    a changelog
#   vey-tuner-<version>-Linux-<arch>.tar.gz   the bundle, vey-tuner, vey-tuner-app, the desktop
#                                    entry, README.md and LICENSE at the top of one folder
# Each layout is an install component: "system" (the .deb, and `cmake --install`) and "archive"
# (the .tar.gz only).

set(vey_bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:VeyTuner_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
# A loadable module, not a program: no execute bits on the shared object.
set(vey_bundle_permissions
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The Debian copyright file and the compressed changelog that every package's doc folder holds.
set(vey_doc_dir "${CMAKE_CURRENT_BINARY_DIR}/package-doc")
file(MAKE_DIRECTORY "${vey_doc_dir}")
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" vey_licence)
string(REGEX REPLACE "\n\n" "\n.\n" vey_licence_paragraphs "${vey_licence}")
string(REGEX REPLACE "\n" "\n " vey_licence_paragraphs "${vey_licence_paragraphs}")
file(WRITE "${vey_doc_dir}/copyright"
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: VEY TUNER\n\n"
     "Files: *\nCopyright: VEY Audio\nLicense: AGPL-3\n\n"
     "License: AGPL-3\n ${vey_licence_paragraphs}\n")
add_custom_command(OUTPUT "${vey_doc_dir}/changelog.gz"
    COMMAND gzip -9 -n -c "${PROJECT_SOURCE_DIR}/cmake/changelog" > "${vey_doc_dir}/changelog.gz"
    DEPENDS "${PROJECT_SOURCE_DIR}/cmake/changelog"
    VERBATIM)
add_custom_command(OUTPUT "${vey_doc_dir}/vey-tuner.1.gz"
    COMMAND gzip -9 -n -c "${PROJECT_SOURCE_DIR}/cli/vey-tuner.1" > "${vey_doc_dir}/vey-tuner.1.gz"
    DEPENDS "${PROJECT_SOURCE_DIR}/cli/vey-tuner.1"
    VERBATIM)
add_custom_command(OUTPUT "${vey_doc_dir}/vey-tuner-app.1.gz"
    COMMAND gzip -9 -n -c "${PROJECT_SOURCE_DIR}/app/vey-tuner-app.1" > "${vey_doc_dir}/vey-tuner-app.1.gz"
    DEPENDS "${PROJECT_SOURCE_DIR}/app/vey-tuner-app.1"
    VERBATIM)
add_custom_target(vey_package_docs ALL DEPENDS "${vey_doc_dir}/changelog.gz" "${vey_doc_dir}/vey-tuner.1.gz"
                                               "${vey_doc_dir}/vey-tuner-app.1.gz")

install(DIRECTORY "${vey_bundle}" DESTINATION lib/vst3 COMPONENT system ${vey_bundle_permissions})
# A bundle is a folder, so CPack's stripping (which knows targets) does not reach its module.
set(vey_module "VEY TUNER.vst3/Contents/${CMAKE_SYSTEM_PROCESSOR}-linux/VEY TUNER.so")
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/vst3/${vey_module}\")
endif()" COMPONENT system)
install(TARGETS vey_tuner_cli VeyTunerApp RUNTIME DESTINATION bin COMPONENT system)
install(FILES app/vey-tuner.desktop DESTINATION share/applications COMPONENT system)
install(FILES README.md "${vey_doc_dir}/copyright" "${vey_doc_dir}/changelog.gz"
        DESTINATION share/doc/vey-tuner COMPONENT system)
install(FILES "${vey_doc_dir}/vey-tuner.1.gz" "${vey_doc_dir}/vey-tuner-app.1.gz" DESTINATION share/man/man1
        COMPONENT system)

install(DIRECTORY "${vey_bundle}" DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL ${vey_bundle_permissions})
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${vey_module}\")
endif()" COMPONENT archive EXCLUDE_FROM_ALL)
install(TARGETS vey_tuner_cli VeyTunerApp RUNTIME DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
install(FILES README.md LICENSE app/vey-tuner.desktop DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)

set(VEY_PACKAGE_MAINTAINER "VEY Audio <packages@veyaudio.com>" CACHE STRING "The .deb's maintainer")

set(CPACK_PACKAGE_NAME vey-tuner)
set(CPACK_PACKAGE_VENDOR "VEY Audio")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chromatic tuner as a VST3 plug-in, a desktop app and a command")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/PackagingPerGenerator.cmake")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VEY_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The runtime dependencies, as dpkg-shlibdeps finds them in the bundle and the tool.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The live input opens the JACK library when it is there; without it, ALSA alone.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")
# The extended description; CPack puts the summary above it and indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "VEY TUNER shows the nearest note, a cents meter with a coloured needle and the
frequency of what a track plays, inside any VST3 host. The plug-in passes the
audio through untouched and finds the pitch by normalised autocorrelation on
the audio thread.
.
The package also holds vey-tuner-app, the same tuner as a desktop program on a
live input from JACK or ALSA, and vey-tuner, which tunes audio files or a live
input on the command line and can write the tuner's window as a PNG image.")

set(CPACK_VEY_ARCHIVE_NAME "vey-tuner-${PROJECT_VERSION}-Linux-${CMAKE_SYSTEM_PROCESSOR}")

include(CPack)
