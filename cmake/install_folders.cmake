# The folders the install puts files in, named once so that the uninstall
# target can take away the ones the install made. The bash completion goes
# where bash-completion looks for it: its completionsdir (pkg-config), taken
# relative to bash-completion's own prefix so that it follows the prefix of
# this install; without bash-completion (or with a completionsdir outside
# its prefix), the usual share/bash-completion/completions.
find_package(PkgConfig QUIET)
set(completions_default ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
if(PKG_CONFIG_FOUND)
  pkg_get_variable(completions_found bash-completion completionsdir)
  pkg_get_variable(completions_prefix bash-completion prefix)
  if(completions_found AND completions_prefix)
    cmake_path(IS_PREFIX completions_prefix "${completions_found}" NORMALIZE under_prefix)
  endif()
  if(under_prefix)
    cmake_path(RELATIVE_PATH completions_found BASE_DIRECTORY ${completions_prefix}
               OUTPUT_VARIABLE completions_default)
  endif()
endif()
set(TALLYVERSE_BASH_COMPLETION_DIR ${completions_default} CACHE STRING
    "Where the bash completion files go, relative to the install prefix")

set(TALLYVERSE_INSTALL_FOLDERS
    ${CMAKE_INSTALL_BINDIR}
    ${CMAKE_INSTALL_MANDIR}/man1
    ${CMAKE_INSTALL_DOCDIR}
    ${CMAKE_INSTALL_DOCDIR}/examples/A
    ${CMAKE_INSTALL_DOCDIR}/docs/screens
    ${CMAKE_INSTALL_DOCDIR}/docs/workbook
    ${TALLYVERSE_BASH_COMPLETION_DIR})

# At the start of every install: each of those folders, and each folder
# above it up to the prefix, that is not there yet joins the list in
# install_folders.txt beside install_manifest.txt (which keeps the folders
# that an install before this one into the same prefix made, and forgets
# those of other prefixes). install_destdir.txt keeps the DESTDIR, which the
# paths in install_manifest.txt leave out (cpack installs with one).
set(TALLYVERSE_INSTALL_FOLDERS_RECORD ${PROJECT_BINARY_DIR}/install_folders.txt)
set(TALLYVERSE_INSTALL_DESTDIR_RECORD ${PROJECT_BINARY_DIR}/install_destdir.txt)
install(CODE "
  set(prefix \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(WRITE \"${TALLYVERSE_INSTALL_DESTDIR_RECORD}\" \"\$ENV{DESTDIR}\")
  set(made \"\")
  if(EXISTS \"${TALLYVERSE_INSTALL_FOLDERS_RECORD}\")
    file(STRINGS \"${TALLYVERSE_INSTALL_FOLDERS_RECORD}\" before)
    foreach(folder IN LISTS before)
      string(FIND \"\${folder}/\" \"\${prefix}/\" at)
      if(at EQUAL 0)
        list(APPEND made \"\${folder}\")
      endif()
    endforeach()
  endif()
  foreach(folder ${TALLYVERSE_INSTALL_FOLDERS})
    if(IS_ABSOLUTE \"\${folder}\")
      set(folder \"\$ENV{DESTDIR}\${folder}\")
    else()
      set(folder \"\${prefix}/\${folder}\")
    endif()
    while(NOT IS_DIRECTORY \"\${folder}\")
      list(APPEND made \"\${folder}\")
      if(folder STREQUAL prefix)
        break()
      endif()
      get_filename_component(folder \"\${folder}\" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES made)
  list(JOIN made \"\\n\" made)
  file(WRITE \"${TALLYVERSE_INSTALL_FOLDERS_RECORD}\" \"\${made}\\n\")
")
