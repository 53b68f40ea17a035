# Installs the scheduled jobs; run by `cmake --install` (and CPack), when the
# prefix given there is known. TarvoInstall.cmake sets TARVO_JOBS_SOURCE (the
# units, their settings file) and TARVO_JOBS_STAGING (a folder of the build
# tree) before it.
#
# Prefix /usr, the Debian package's: system units in /lib/systemd/system that
# run as the user "tarvo", the settings in /etc/default/tarvo-tools and the
# jobs' own ports folder /etc/tarvo-tools/ports. Any other prefix stays below
# it: the same units as user units in PREFIX/share/systemd/user (where
# `systemctl --user` finds them for the prefix ~/.local), running as the user
# who enables them with that user's own ports folder, and the settings in
# PREFIX/etc/default/tarvo-tools. The units become user units by the edits the
# README gives for copying the package's units.

set(_jobs_units
  tarvo-backup.service tarvo-backup.timer
  tarvo-clock.service tarvo-clock.timer
  tarvo-metrics.service tarvo-metrics.timer
  tarvo-schedule.service tarvo-schedule.timer
  tarvo-audit.service tarvo-audit.timer)

if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  foreach(unit IN LISTS _jobs_units)
    file(INSTALL "${TARVO_JOBS_SOURCE}/${unit}" DESTINATION /lib/systemd/system)
  endforeach()
  file(INSTALL "${TARVO_JOBS_SOURCE}/tarvo-tools.default" DESTINATION /etc/default RENAME tarvo-tools)
  # Empty, for the station's links (COM3 -> /dev/serial/by-id/...).
  file(MAKE_DIRECTORY "$ENV{DESTDIR}/etc/tarvo-tools/ports")
  return()
endif()

set(_settings "${CMAKE_INSTALL_PREFIX}/etc/default/tarvo-tools")
file(MAKE_DIRECTORY "${TARVO_JOBS_STAGING}/user-units")
foreach(unit IN LISTS _jobs_units)
  file(STRINGS "${TARVO_JOBS_SOURCE}/${unit}" lines)
  set(text "")
  set(comment "")  # comment lines go with the line after them
  foreach(line IN LISTS lines)
    if(line MATCHES "^#")
      string(APPEND comment "${line}\n")
      continue()
    endif()
    if(line MATCHES "^(User|Group|SupplementaryGroups)=" OR line MATCHES "^Environment=(XDG_DATA_HOME|TARVO_PORTS_DIR)=")
      set(comment "")
      continue()
    endif()
    string(REPLACE "/etc/default/tarvo-tools" "${_settings}" line "${line}")
    string(REPLACE "/usr/bin/tarvoctl" "${CMAKE_INSTALL_PREFIX}/bin/tarvoctl" line "${line}")
    string(REPLACE "/usr/lib/tarvo-tools/" "${CMAKE_INSTALL_PREFIX}/lib/tarvo-tools/" line "${line}")
    string(APPEND text "${comment}${line}\n")
    set(comment "")
  endforeach()
  string(APPEND text "${comment}")
  file(WRITE "${TARVO_JOBS_STAGING}/user-units/${unit}" "${text}")
  file(INSTALL "${TARVO_JOBS_STAGING}/user-units/${unit}" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/systemd/user")
endforeach()

# The user's own ports folder (~/.config/Velmar/ports) holds their links
# already; the system's folder is no place of theirs.
file(READ "${TARVO_JOBS_SOURCE}/tarvo-tools.default" settings)
string(REGEX REPLACE "\nTARVO_PORTS_DIR=" "\n#TARVO_PORTS_DIR=" settings "${settings}")
file(WRITE "${TARVO_JOBS_STAGING}/tarvo-tools" "${settings}")
file(INSTALL "${TARVO_JOBS_STAGING}/tarvo-tools" DESTINATION "${CMAKE_INSTALL_PREFIX}/etc/default")
