# Run by CPack (CPACK_PRE_BUILD_SCRIPTS, cmake/packaging.cmake) on the staged
# install, before it packs it: what Debian asks of a package beyond the
# install rules (Debian Policy 12.1, 12.5, 12.7 and 10.9).
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/${CPACK_TALLYVERSE_DOCDIR}")
if(NOT IS_DIRECTORY "${doc}")
  message(FATAL_ERROR "no ${doc} in the staged install")
endif()

# gzip -9n: the best compression, and no name or time in the header, so
# that the same sources give the same package.
function(compress file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file}: ${status}")
  endif()
endfunction()

# The programs, stripped (CPACK_STRIP_FILES) of their symbols; here also of
# the compiler's .comment and .note sections, as dh_strip does.
file(GLOB programs "${root}/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_TALLYVERSE_STRIP}" --remove-section=.comment --remove-section=.note
                          "${program}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip ${program}: ${status}")
  endif()
endforeach()

# The manual pages, compressed.
file(GLOB pages "${root}/${CPACK_TALLYVERSE_MANDIR}/man*/*")
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    compress("${page}")
  endif()
endforeach()

# The licence as Debian's copyright file, which holds it whole: LICENSE
# beside it would be a second copy.
file(REMOVE "${doc}/LICENSE")
file(COPY_FILE "${CPACK_TALLYVERSE_COPYRIGHT}" "${doc}/copyright")

# The changelog of a native package (its version has no Debian revision),
# written from NEWS.md.
file(COPY_FILE "${CPACK_TALLYVERSE_CHANGELOG}" "${doc}/changelog")
compress("${doc}/changelog")

# Folders and programs 0755, every other file 0644, whatever the umask of
# the build was.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(entry IN LISTS entries)
  if(IS_SYMLINK "${entry}")
    continue()
  elseif(IS_DIRECTORY "${entry}" OR entry MATCHES "/bin/[^/]+$")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                      GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
