# What `cmake --install` puts where, and the Debian package CPack makes of it.
#
# Programs go to bin/; desktop files, AppStream metainfo, icons and man pages
# to the places freedesktop.org and the Debian policy give them. The translations are not installed as files: they are embedded in the
# programs (see controls/qt). A program whose target does not exist (yet) is
# left out, so this file never breaks a configure.

include(GNUInstallDirs)

set(TARVO_INSTALLED_PROGRAMS TarvoConfig TarvoSetup tarvoctl tarvo-encoder-sim)
foreach(program IN LISTS TARVO_INSTALLED_PROGRAMS)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# Desktop id, icon name and program of each window program. The desktop id is
# reverse-DNS because AppStream ties the metainfo to it.
set(TARVO_DESKTOP_APPS
  "TarvoConfig|de.velmar.TarvoConfig|tarvo-config"
  "TarvoSetup|de.velmar.TarvoSetup|tarvo-setup")
set(TARVO_ICON_SIZES 16 22 24 32 48 64 128 256)

set(_tarvo_resources "${PROJECT_SOURCE_DIR}/resources")
set(_tarvo_generated "${PROJECT_BINARY_DIR}/install-files")
string(TIMESTAMP TARVO_RELEASE_DATE "%Y-%m-%d" UTC)

find_program(TARVO_RSVG_CONVERT rsvg-convert)
if(NOT TARVO_RSVG_CONVERT)
  message(STATUS "rsvg-convert not found: only the scalable icons are installed")
endif()

set(_tarvo_icon_pngs)
foreach(app IN LISTS TARVO_DESKTOP_APPS)
  string(REPLACE "|" ";" fields "${app}")
  list(GET fields 0 program)
  list(GET fields 1 desktop_id)
  list(GET fields 2 icon)
  if(NOT TARGET ${program})
    continue()
  endif()
  install(FILES "${_tarvo_resources}/desktop/${desktop_id}.desktop"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The release entry carries the project's version, so it is filled in here.
  configure_file("${_tarvo_resources}/metainfo/${desktop_id}.metainfo.xml.in"
                 "${_tarvo_generated}/${desktop_id}.metainfo.xml" @ONLY)
  install(FILES "${_tarvo_generated}/${desktop_id}.metainfo.xml"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES "${_tarvo_resources}/icons/${icon}.svg"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  if(TARVO_RSVG_CONVERT)
    foreach(size IN LISTS TARVO_ICON_SIZES)
      set(png "${_tarvo_generated}/icons/${size}x${size}/${icon}.png")
      add_custom_command(OUTPUT "${png}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${_tarvo_generated}/icons/${size}x${size}"
        COMMAND ${TARVO_RSVG_CONVERT} --width ${size} --height ${size} --keep-aspect-ratio
                --output "${png}" "${_tarvo_resources}/icons/${icon}.svg"
        DEPENDS "${_tarvo_resources}/icons/${icon}.svg"
        COMMENT "Rendering ${icon}.svg at ${size}x${size}"
        VERBATIM)
      list(APPEND _tarvo_icon_pngs "${png}")
      install(FILES "${png}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
  endif()
endforeach()

# Man pages, compressed as the Debian policy asks (gzip -9n: no name, no time,
# so the package is reproducible).
set(_tarvo_man_pages)
foreach(program IN LISTS TARVO_INSTALLED_PROGRAMS)
  set(page "${_tarvo_resources}/man/${program}.1")
  if(NOT TARGET ${program} OR NOT EXISTS "${page}")
    continue()
  endif()
  set(compressed "${_tarvo_generated}/man/${program}.1.gz")
  add_custom_command(OUTPUT "${compressed}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_tarvo_generated}/man"
    COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" "${page}" "${compressed}"
    DEPENDS "${page}"
    COMMENT "Compressing ${program}.1"
    VERBATIM)
  list(APPEND _tarvo_man_pages "${compressed}")
  install(FILES "${compressed}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The udev rule is an example to adapt (vendor and product ids), so it goes
# to the documentation, not to /lib/udev/rules.d where it would act at once.
install(FILES "${_tarvo_resources}/udev/60-tarvo-encoder.rules"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvo-tools/examples)

# The scheduled jobs: their units go where the package's units belong,
# disabled (the station enables the ones it wants), their settings file is
# a conffile, and the scripts they run are no commands of their own.
set(TARVO_SYSTEMD_UNITS
  tarvo-backup.service tarvo-backup.timer
  tarvo-clock.service tarvo-clock.timer
  tarvo-metrics.service tarvo-metrics.timer
  tarvo-audit.service tarvo-audit.timer)
foreach(unit IN LISTS TARVO_SYSTEMD_UNITS)
  install(FILES "${_tarvo_resources}/systemd/${unit}" DESTINATION /lib/systemd/system)
endforeach()
install(FILES "${_tarvo_resources}/systemd/tarvo-tools.default"
        DESTINATION /etc/default RENAME tarvo-tools)
install(PROGRAMS "${_tarvo_resources}/systemd/tarvo-backup" "${_tarvo_resources}/systemd/keep-newest-backups"
        DESTINATION lib/tarvo-tools)

add_custom_target(tarvo_install_files ALL DEPENDS ${_tarvo_icon_pngs} ${_tarvo_man_pages})

# The Debian package. Its dependencies come from dpkg-shlibdeps (the Qt 6
# runtime libraries the programs link); what is loaded at run time and never
# linked is named here: the platform plugins that let the windows open on X11
# and Wayland, and the SVG plugins that draw the programs' icons (an optimised
# build links nothing of libQt6Svg, so dpkg-shlibdeps cannot see it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvo-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmar")
set(CPACK_PACKAGE_CONTACT "Tarvo tools maintainers <tarvo-tools@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration and setup tools for Tarvo FM stereo encoders")
set(CPACK_PACKAGE_DESCRIPTION
  "TarvoConfig keeps a database of transmitter locations, their encoders and presets and reads and
writes the encoders' parameters over RS-232 or TCP/IP. TarvoSetup assigns functions to an
encoder's LEDs, relays and switching inputs. tarvoctl does the same operations from scripts;
tarvo-encoder-sim behaves like an encoder for trying the tools without one.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# postinst makes the units' system user; /etc/default/tarvo-tools stays as
# the station edited it through upgrades.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  "${_tarvo_resources}/debian/postinst;${_tarvo_resources}/debian/postrm;${_tarvo_resources}/debian/conffiles")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, adduser")
include(CPack)
