# Installation: both programs side by side in the binary directory (the
# manager starts the printer program that lies beside it), the manual pages,
# the README with the documents it links to (HACKING.md, and bench/README.md
# in a bench folder of its own, so that the links hold) and the licence; and a Debian package of the same, which also carries the
# copyright file and the Debian changelog and has its manual pages
# compressed (packaging/debian_stage.cmake).

install(TARGETS ringwell scrivo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The helper programs (the PDF writers and the LDAP commands), which the
# programs find from their own directory, are none of the user's commands.
install(TARGETS scrivo-pdf ringwell-pdf ringwell-ldap RUNTIME DESTINATION ${RINGWELL_HELPER_INSTALL_DIR})
install(FILES man/ringwell.1 man/scrivo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md HACKING.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES bench/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/bench)

set(CPACK_PACKAGE_NAME ringwell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The Debian revision: the package of an upstream version, as numbered in
# packaging/changelog.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "staff telephone directory for the terminal")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Ringwell keeps a company's staff telephone directory. ringwell is the\nmenu-driven directory manager; scrivo prints the directory sorted by last\nname in one to three columns, for HP PCL, Epson ESC/P or generic printers\nthrough the print spooler, or to a text file.")
set(CPACK_PACKAGE_CONTACT "Ringwell maintainers <maintainers@ringwell.invalid>")
set(CPACK_PACKAGE_VENDOR "Ringwell")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The PDF of the directory is set in DejaVu Sans Mono.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client")
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian_stage.cmake)
set(CPACK_RINGWELL_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_RINGWELL_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_RINGWELL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_RINGWELL_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_RINGWELL_HELPER_DIR ${RINGWELL_HELPER_INSTALL_DIR})
set(CPACK_RINGWELL_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_RINGWELL_DEBIAN_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
include(CPack)
