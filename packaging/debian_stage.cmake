# Run by CPack on the staged package tree, before the .deb is made from it:
# what Debian asks of a package but a plain `cmake --install` need not do.
# The manual pages are compressed, and the copyright file (made from
# LICENSE, in its place) and the Debian changelog go into the package's doc
# directory.
#
# Set in cmake/install.cmake: CPACK_RINGWELL_SOURCE_DIR, CPACK_RINGWELL_MANDIR,
# CPACK_RINGWELL_DOCDIR, CPACK_RINGWELL_BINDIR, CPACK_RINGWELL_HELPER_DIR,
# CPACK_RINGWELL_OBJCOPY and CPACK_RINGWELL_DEBIAN_VERSION.

set(stage "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docdir "${stage}/${CPACK_RINGWELL_DOCDIR}")
set(src "${CPACK_RINGWELL_SOURCE_DIR}")
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# gzip -9n: the strongest compression and no name or time stamp in the
# header, so the same sources give the same package bytes.
function(gzip_to input output)
  execute_process(COMMAND gzip -9nc "${input}" OUTPUT_FILE "${output}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${input}")
  endif()
  file(CHMOD "${output}" PERMISSIONS ${readable})
endfunction()

# The changelog's newest entry names the version being packaged.
file(STRINGS "${src}/packaging/changelog" head LIMIT_COUNT 1)
if(NOT head MATCHES "^ringwell \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the first line is not an entry heading")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL CPACK_RINGWELL_DEBIAN_VERSION)
  message(FATAL_ERROR "packaging/changelog: the newest entry is ${CMAKE_MATCH_1}, "
                      "the package is ${CPACK_RINGWELL_DEBIAN_VERSION}: add an entry")
endif()

# The programs and their helpers, already stripped, lose the compiler's
# notes too, as Debian's own packages do (dh_strip).
foreach(program ${CPACK_RINGWELL_BINDIR}/ringwell ${CPACK_RINGWELL_BINDIR}/scrivo
                ${CPACK_RINGWELL_HELPER_DIR}/scrivo-pdf ${CPACK_RINGWELL_HELPER_DIR}/ringwell-pdf
                ${CPACK_RINGWELL_HELPER_DIR}/ringwell-ldap)
  execute_process(COMMAND "${CPACK_RINGWELL_OBJCOPY}" --remove-section=.comment --remove-section=.note
                          "${stage}/${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objcopy failed on ${program}")
  endif()
endforeach()

file(GLOB pages "${stage}/${CPACK_RINGWELL_MANDIR}/man*/*")
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    gzip_to("${page}" "${page}.gz")
    file(REMOVE "${page}")
  endif()
endforeach()

file(MAKE_DIRECTORY "${docdir}")
gzip_to("${src}/packaging/changelog" "${docdir}/changelog.Debian.gz")

# The copyright file, which takes the place of LICENSE: the header of packaging/copyright.in, then the licence
# text from LICENSE (from its permission paragraph on), indented one space,
# with each empty line written as " ." as the format asks.
file(READ "${src}/packaging/copyright.in" copyright)
file(READ "${src}/LICENSE" licence)
string(FIND "${licence}" "Permission is hereby granted" start)
if(start LESS 0)
  message(FATAL_ERROR "LICENSE: no permission paragraph")
endif()
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
string(APPEND copyright "\nLicense: Expat\n ${licence}\n")
file(WRITE "${docdir}/copyright" "${copyright}")
file(CHMOD "${docdir}/copyright" PERMISSIONS ${readable})
file(REMOVE "${docdir}/LICENSE")

# Lintian's overrides for this package, each justified in the file.
set(overrides "${stage}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${src}/packaging/lintian-overrides" "${overrides}/ringwell")
file(CHMOD "${overrides}/ringwell" PERMISSIONS ${readable})
