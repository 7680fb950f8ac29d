# A Debian package of a system-wide install (`make package`): the program folder is
# /usr/lib/vantrel, read-only for its users, who each get their data under
# $XDG_DATA_HOME/vantrel. Included before the subfolders, so the layout's defaults are set
# before tools/ and install.cmake read them; vantrel_package() adds the rules after theirs.
include_guard(GLOBAL)

option(VANTREL_PACKAGE "Lay out a system-wide install and configure CPack for a Debian package" OFF)
if(VANTREL_PACKAGE)
  if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix" FORCE)
  endif()
  set(VANTREL_INSTALL_PROGRAM_DIR "lib/vantrel" CACHE STRING "Folder below the install prefix that holds the program")
  # The package brings a menu entry of its own under share/, never one in the builder's home.
  set(VANTREL_INSTALL_MENU_ENTRY OFF CACHE BOOL "Install the desktop menu entry and icons into the user's data home")
endif()

function(vantrel_package target)
  if(NOT VANTREL_PACKAGE)
    return()
  endif()
  set(res "${CMAKE_SOURCE_DIR}/resources")
  set(pkg "${CMAKE_BINARY_DIR}/package")

  # The command on the PATH; the program finds its folder through /proc/self/exe, so a link works.
  file(RELATIVE_PATH link_target "/prefix/bin" "/prefix/${VANTREL_INSTALL_PROGRAM_DIR}/$<TARGET_FILE_NAME:${target}>")
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK \"${link_target}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/$<TARGET_FILE_NAME:${target}>\" SYMBOLIC)
  ")

  # The menu starts the command on the PATH.
  set(VANTREL_EXEC "$<TARGET_FILE_NAME:${target}>")
  configure_file("${res}/vantrel.desktop.in" "${pkg}/vantrel.desktop.in" @ONLY)
  file(GENERATE OUTPUT "${pkg}/vantrel.desktop" INPUT "${pkg}/vantrel.desktop.in")
  install(FILES "${pkg}/vantrel.desktop" DESTINATION share/applications)
  foreach(size 16 32 48 128 256)
    install(FILES "${res}/icons/vantrel-${size}.png" DESTINATION "share/icons/hicolor/${size}x${size}/apps"
            RENAME vantrel.png)
  endforeach()

  configure_file("${res}/package/com.kestrum.Vantrel.metainfo.xml.in" "${pkg}/com.kestrum.Vantrel.metainfo.xml" @ONLY)
  install(FILES "${pkg}/com.kestrum.Vantrel.metainfo.xml" DESTINATION share/metainfo)

  # Debian's own papers: copyright and a changelog, compressed without a time stamp.
  configure_file("${res}/package/changelog.in" "${pkg}/changelog" @ONLY)
  add_custom_command(OUTPUT "${pkg}/changelog.gz"
    COMMAND gzip -9nf -k "${pkg}/changelog"
    DEPENDS "${pkg}/changelog" VERBATIM)
  add_custom_target(package-changelog ALL DEPENDS "${pkg}/changelog.gz")
  install(FILES "${res}/package/copyright" "${pkg}/changelog.gz" DESTINATION share/doc/vantrel)
  install(FILES "${res}/package/lintian-overrides" DESTINATION share/lintian/overrides RENAME vantrel)

  # Manual pages come from their own install rules: Debian wants them compressed. Deferred, so
  # it runs after every other rule wherever that stands.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _vantrel_compress_manuals)")

  # CPack's DEB generator; dpkg-shlibdeps reads the libraries of the binary and the sound module.
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME vantrel)
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
  set(CPACK_PACKAGE_VENDOR Kestrum)
  set(CPACK_PACKAGE_CONTACT "Kestrum <vantrel@kestrum.com>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop reminders with an alarm")
  file(READ "${res}/package/description.txt" CPACK_PACKAGE_DESCRIPTION)
  string(STRIP "${CPACK_PACKAGE_DESCRIPTION}" CPACK_PACKAGE_DESCRIPTION)
  set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.kestrum.com/")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The alarm plays through Qt Multimedia's own PulseAudio output (libpulse, in the lists above),
  # never through GStreamer, so a sound server is all it needs more: recommended, as the desktop
  # usually brings one. Debian 12 ships Qt's X11 screen plugin and the image plugins (the cursor
  # file, splash pictures) in libqt6gui6, which the binary's list brings; qt6-qpa-plugins holds
  # only VNC and TUIO. Without Qt's Wayland plugin a Wayland session runs it through XWayland.
  # qtkeychain opens libsecret at run time, so the binary's list cannot name it; without it the
  # sync password is asked for at each start.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, qt6-wayland, libsecret-1-0")
  # The wake-up helper gets cap_wake_alarm at install (the program itself never holds it); setcap
  # comes from libcap2-bin. The sound module is loaded by path, so no ldconfig call is needed.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin")
  set(VANTREL_WAKE_HELPER "${CMAKE_INSTALL_PREFIX}/${VANTREL_INSTALL_PROGRAM_DIR}/vantrel-wakealarm")
  configure_file("${res}/package/postinst.in" "${pkg}/postinst" @ONLY)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${pkg}/postinst")
  include(CPack)
endfunction()

function(_vantrel_compress_manuals)
  install(CODE [[
    file(GLOB _vantrel_pages "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/man/man*/*")
    foreach(_page IN LISTS _vantrel_pages)
      if(NOT _page MATCHES "\\.gz$" AND NOT IS_SYMLINK "${_page}")
        execute_process(COMMAND gzip -9nf "${_page}" RESULT_VARIABLE _rc)
        if(NOT _rc EQUAL 0)
          message(FATAL_ERROR "gzip failed on ${_page}")
        endif()
      endif()
    endforeach()
  ]])
endfunction()
