# kalendrix.exe as a Windows program: its version resource (the version
# that --version prints, in its texts; the project's VERSION in its numbers,
# with the pre-release flag on a snapshot), its manifest and its icon, compiled
# by the toolchain's windres; linked without debug sections and without the
# link time in its header, so that two builds of one source are the same
# bytes.
enable_language(RC)
set(KALENDRIX_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
if(KALENDRIX_RELEASE)
  set(KALENDRIX_FILE_FLAGS 0)
else()
  set(KALENDRIX_FILE_FLAGS VS_FF_PRERELEASE)
endif()
set(KALENDRIX_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/kalendrix.ico)
set(KALENDRIX_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/kalendrix.manifest)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/kalendrix.manifest
               ${KALENDRIX_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/kalendrix.rc.in
               ${CMAKE_CURRENT_BINARY_DIR}/kalendrix.rc @ONLY)
target_sources(kalendrix PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/kalendrix.rc)
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/kalendrix.rc APPEND PROPERTY
             OBJECT_DEPENDS ${KALENDRIX_ICON} ${KALENDRIX_MANIFEST})
# -s: the static run-time's objects bring debug sections of their own,
# which no user of the exe needs.
target_link_options(kalendrix PRIVATE -s -Wl,--no-insert-timestamp)
