# The Debian package, built by CPack's DEB generator (`make deb`, or
# `cpack -G DEB` in a configured build tree).
#
# It holds what `cmake --install` installs under /usr (the program in
# /usr/bin, the man page in /usr/share/man/man1). cmake/prepare-deb.cmake
# then readies CPack's staging tree the way Debian wants it: the program
# stripped, the man page compressed, and the documents a Debian package
# carries (the copyright file and the Debian changelog) added. It does so
# there only, so that `make install` is unchanged.

set(KALENDRIX_DEB_MAINTAINER "Kalendrix developers <kalendrix@kalendrix.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(KALENDRIX_DEB_RELEASE "1"
    CACHE STRING "Debian revision of the package (the part after the version)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalendrix)
set(CPACK_PACKAGE_VERSION ${KALENDRIX_VERSION})
set(CPACK_PACKAGE_VENDOR "Kalendrix developers")
set(CPACK_PACKAGE_CONTACT ${KALENDRIX_DEB_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DOS-style calculator of the days between two dates")
# The extended description, one line of the control file per line here.
set(CPACK_PACKAGE_DESCRIPTION
"Kalendrix asks for a starting and an ending date, each typed as month, day
and year on one edited line, and shows the days between them, the span in
years and in hours, and a hint for finding the weekday of the starting date
from that of the ending date.

It runs full-screen in a terminal, with the colours and the line editing of
a DOS text screen, and reads its keys from a pipe when its input or output
is redirected.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_NAME kalendrix)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KALENDRIX_DEB_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KALENDRIX_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library dependencies (libc, libstdc++, libgcc) as dpkg-shlibdeps finds
# them in the built program, and this machine's architecture. A cross build
# names both (packaging/dist.sh does), as dpkg-shlibdeps knows only the
# libraries of this machine's architecture.
set(KALENDRIX_DEB_ARCHITECTURE "" CACHE STRING
    "Architecture field of the Debian package (empty: this machine's)")
set(KALENDRIX_DEB_DEPENDS "" CACHE STRING
    "Depends field of the Debian package (empty: dpkg-shlibdeps finds it)")
if(KALENDRIX_DEB_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS ${KALENDRIX_DEB_DEPENDS})
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
find_program(KALENDRIX_DPKG dpkg)
if(KALENDRIX_DEB_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KALENDRIX_DEB_ARCHITECTURE})
elseif(KALENDRIX_DPKG)
  execute_process(COMMAND ${KALENDRIX_DPKG} --print-architecture
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

# The staging script runs inside cpack, which sees only CPACK_ variables.
set(CPACK_KALENDRIX_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(CPACK_KALENDRIX_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/prepare-deb.cmake)

include(CPack)
