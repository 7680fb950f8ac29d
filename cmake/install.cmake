# Installing lays out the program folder under the prefix and puts a menu entry with its
# icons into the user's applications folder:
#
#   include(cmake/install.cmake)
#   vantrel_install(vantrel)
#
#   cmake --install build --prefix ~/.local/opt/vantrel
#
# This file is also read by the install script itself, so outside vantrel_install it only
# defines functions.
include_guard(GLOBAL)

set(_VANTREL_INSTALL_FILE "${CMAKE_CURRENT_LIST_FILE}")

# One argument of a desktop entry's Exec line: quoted, with the quoting escapes and then the
# string escapes of the format, and "%" doubled so it never reads as a field code.
function(vantrel_exec_line out program)
  if(program MATCHES "[\n\r\t]")
    message(FATAL_ERROR "A program path with a line break cannot go into a desktop entry: ${program}")
  endif()
  set(q "${program}")
  string(REPLACE "\\" "\\\\" q "${q}")
  string(REPLACE "\"" "\\\"" q "${q}")
  string(REPLACE "`" "\\`" q "${q}")
  string(REPLACE "\$" "\\\$" q "${q}")
  set(q "\"${q}\"")
  string(REPLACE "\\" "\\\\" q "${q}")
  string(REPLACE "%" "%%" q "${q}")
  # GLib looks the program up before it undoes "%%": let env take such a path as an argument.
  if(program MATCHES "%")
    set(q "/usr/bin/env ${q}")
  endif()
  set(${out} "${q}" PARENT_SCOPE)
endfunction()

# Runs at install time: the prefix is the one given to cmake --install.
function(_vantrel_install_menu applications_dir template icons_dir work_dir program_dir program_name)
  if(applications_dir STREQUAL "")
    # Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
    if(DEFINED ENV{XDG_DATA_HOME} AND IS_ABSOLUTE "$ENV{XDG_DATA_HOME}")
      set(data_home "$ENV{XDG_DATA_HOME}")
    elseif(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
      set(data_home "$ENV{HOME}/.local/share")
    else()
      message(FATAL_ERROR "Neither XDG_DATA_HOME nor HOME is set: set VANTREL_APPLICATIONS_DIR")
    endif()
    set(applications_dir "${data_home}/applications")
  endif()
  # The icon theme lives beside the applications folder, in the same data home.
  get_filename_component(data_dir "${applications_dir}" DIRECTORY)

  set(program "${CMAKE_INSTALL_PREFIX}")
  if(NOT program_dir STREQUAL ".")
    string(APPEND program "/${program_dir}")
  endif()
  string(APPEND program "/${program_name}")
  cmake_path(NORMAL_PATH program)
  if(NOT IS_ABSOLUTE "${program}")
    message(FATAL_ERROR "The install prefix must be an absolute path: ${CMAKE_INSTALL_PREFIX}")
  endif()

  vantrel_exec_line(VANTREL_EXEC "${program}")
  file(READ "${template}" entry)
  string(CONFIGURE "${entry}" entry @ONLY)
  set(desktop_file "${work_dir}/vantrel.desktop")
  file(WRITE "${desktop_file}" "${entry}")

  find_program(_vantrel_validate desktop-file-validate)
  if(_vantrel_validate)
    execute_process(COMMAND "${_vantrel_validate}" "${desktop_file}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "The menu entry does not validate:\n${out}")
    endif()
  endif()

  foreach(size 16 32 48 128 256)
    file(INSTALL DESTINATION "${data_dir}/icons/hicolor/${size}x${size}/apps" TYPE FILE
         RENAME vantrel.png FILES "${icons_dir}/vantrel-${size}.png")
  endforeach()
  # Last, so the menu shows the program only once everything it needs is in place.
  file(INSTALL DESTINATION "${applications_dir}" TYPE FILE FILES "${desktop_file}")
endfunction()

function(_vantrel_install_menu_rules target)
  install(CODE "
    include(\"${_VANTREL_INSTALL_FILE}\")
    _vantrel_install_menu(\"${VANTREL_APPLICATIONS_DIR}\"
                          \"${CMAKE_SOURCE_DIR}/resources/vantrel.desktop.in\"
                          \"${CMAKE_SOURCE_DIR}/resources/icons\"
                          \"${CMAKE_BINARY_DIR}\"
                          \"${VANTREL_INSTALL_PROGRAM_DIR}\"
                          \"$<TARGET_FILE_NAME:${target}>\")
  ")
endfunction()

function(vantrel_install target)
  # The same folder the empty database goes into (tools/).
  set(VANTREL_INSTALL_PROGRAM_DIR "." CACHE STRING "Folder below the install prefix that holds the program")
  set(VANTREL_APPLICATIONS_DIR "" CACHE PATH
      "Folder for the menu entry; empty means \$XDG_DATA_HOME/applications, or ~/.local/share/applications, at install time")
  option(VANTREL_INSTALL_MENU_ENTRY "Install the desktop menu entry and icons into the user's data home" ON)

  # The program folder: the binary, its sound module, its wake-up helper and the default alarm
  # sound beside it. The empty
  # database comes from tools/, only where none exists, so no rule here ever writes one.
  install(TARGETS ${target} RUNTIME DESTINATION "${VANTREL_INSTALL_PROGRAM_DIR}")
  install(TARGETS vantrel-sound LIBRARY DESTINATION "${VANTREL_INSTALL_PROGRAM_DIR}")
  install(TARGETS vantrel-wakealarm RUNTIME DESTINATION "${VANTREL_INSTALL_PROGRAM_DIR}")
  install(FILES "${CMAKE_SOURCE_DIR}/resources/alarm.wav" DESTINATION "${VANTREL_INSTALL_PROGRAM_DIR}")
  # The command line's manual page, under the prefix as man(1) looks for it.
  install(FILES "${CMAKE_SOURCE_DIR}/docs/vantrel.1" DESTINATION share/man/man1)

  if(VANTREL_INSTALL_MENU_ENTRY)
    # After every other rule, wherever the caller stands, so the folder is complete first.
    # (A deferred call reads its arguments when it runs: hand it the name now.)
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _vantrel_install_menu_rules [[${target}]])")
  endif()
endfunction()
