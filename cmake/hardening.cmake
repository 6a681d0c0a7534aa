# Release and package builds take Debian's hardening flags as
# dpkg-buildflags gives them (hardening=+all: _FORTIFY_SOURCE, the stack
# protector, format checks, relro and bindnow), so that what is installed
# is built as Debian builds its own packages. The build type keeps its own
# optimization and debug information; the sanitizer and fuzzer builds,
# whose run-time checks the fortified functions would stand in the way of,
# go without.
option(RINGWELL_HARDENING "Build release builds with Debian's hardening flags (dpkg-buildflags)" ON)

if(RINGWELL_HARDENING AND NOT RINGWELL_SANITIZE AND NOT RINGWELL_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "dpkg-buildflags (Debian dpkg-dev) is needed for the hardening flags; "
                        "install it, or configure with -DRINGWELL_HARDENING=OFF")
  endif()
  # get_buildflags(KIND OUT): the flags of that kind, as a list. Run in the
  # source directory, whose path the -ffile-prefix-map flag then maps to ".".
  function(get_buildflags kind out)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g|O.*)$")
    set(${out} ${flags} PARENT_SCOPE)
  endfunction()
  get_buildflags(CPPFLAGS cppflags)
  get_buildflags(CXXFLAGS cxxflags)
  get_buildflags(LDFLAGS ldflags)
  add_compile_options(${cppflags} ${cxxflags})
  add_link_options(${ldflags})
  list(JOIN cppflags " " shown_cpp)
  list(JOIN cxxflags " " shown_cxx)
  list(JOIN ldflags " " shown_ld)
  message(STATUS "Hardening: ${shown_cpp} ${shown_cxx} ${shown_ld}")
endif()
