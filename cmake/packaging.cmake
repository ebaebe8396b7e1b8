# The Debian package, made by CPack from the release build:
#   cmake --preset release && cmake --build --preset release
#   (cd build/release && cpack -G DEB)   -> build/release/tallyverse_VERSION_ARCH.deb
# The install rules give its files; cmake/deb_staging.cmake then makes of the
# staged tree what Debian asks of a package: manual pages compressed, the
# copyright file in the machine-readable format instead of LICENSE, the
# changelog written from NEWS.md, and the permissions 0755/0644.

set(TALLYVERSE_MAINTAINER "Tallyverse maintainers <maintainers@tallyverse.invalid>"
    CACHE STRING "The Debian package's Maintainer field: Name <address>")

# debian/copyright's machine-readable format, holding LICENSE (the MIT
# licence, called Expat there): the copyright line, then the licence text
# with each line indented by one space and an empty line written " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
if(NOT license_text MATCHES "Copyright \\(c\\) ([^\n]*)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line before the licence text")
endif()
set(license_copyright "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" license_terms)
string(REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REPLACE "\n" "\n " license_terms "${license_terms}")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${license_copyright}
License: Expat

License: Expat
 ${license_terms}
")
tallyverse_debian_changelog(${PROJECT_NAME} "${TALLYVERSE_MAINTAINER}" ${PROJECT_BINARY_DIR}/packaging/changelog)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TALLYVERSE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert captured stock quotes to spreadsheet files")
set(CPACK_PACKAGE_DESCRIPTION [[
tallyverse converts text files of captured daily stock quotes (a date,
three prices in eighths and a volume a line) into DIF spreadsheet files,
in a dialogue on an 80x25 text screen or from the command line.
tallyverse-filter copies a file byte by byte, translating it by up to
seven yes/no answers.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALLYVERSE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded while the converter runs, so not among the libraries it links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "${TALLYVERSE_XLSXWRITER_PACKAGE}, ${TALLYVERSE_SQLITE_PACKAGE}, ${TALLYVERSE_CRYPTO_PACKAGE}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_staging.cmake)
# For deb_staging.cmake, which CPack runs with its own variables only.
set(CPACK_TALLYVERSE_COPYRIGHT ${PROJECT_BINARY_DIR}/packaging/copyright)
set(CPACK_TALLYVERSE_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog)
set(CPACK_TALLYVERSE_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_TALLYVERSE_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_TALLYVERSE_STRIP ${CMAKE_STRIP})
include(CPack)
