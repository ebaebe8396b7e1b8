# make uninstall: removes exactly what the last install wrote, the files of
# install_manifest.txt (under the DESTDIR of that install), and then the folders that install made
# (install_folders.txt, cmake/install_folders.cmake) once they are empty. A
# folder that was there before the install, or that holds anything else, stays.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND}
          -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -DFOLDERS=${TALLYVERSE_INSTALL_FOLDERS_RECORD}
          -DDESTDIR_RECORD=${TALLYVERSE_INSTALL_DESTDIR_RECORD}
          -P ${PROJECT_SOURCE_DIR}/cmake/uninstall_files.cmake
  COMMENT "Removing what the install wrote")

# The last install rule: every file went to a folder named in
# TALLYVERSE_INSTALL_FOLDERS, or the uninstall would leave its folder behind.
install(CODE "
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    get_filename_component(folder \"\${file}\" DIRECTORY)
    set(known FALSE)
    foreach(expected ${TALLYVERSE_INSTALL_FOLDERS})
      if(folder MATCHES \"/\${expected}\$\")
        set(known TRUE)
      endif()
    endforeach()
    if(NOT known)
      message(FATAL_ERROR \"\${file}: its folder is not in TALLYVERSE_INSTALL_FOLDERS (cmake/install_folders.cmake)\")
    endif()
  endforeach()
")
