# Run by cpack once the project is installed in its staging tree, before the
# package is made: adds what a Debian package carries besides the installed
# files, and readies those.
#   - the programs stripped of their symbols and of the .comment and .note
#     sections, which hold nothing a user needs (the compilers' versions);
#   - the man page, compressed at the highest level without a name or time
#     stamp in the gzip header (so that the same page gives the same bytes);
#   - /usr/share/doc/kalendrix/copyright;
#   - /usr/share/doc/kalendrix/changelog.Debian.gz, whose newest entry must
#     be the version being packaged;
#   - lintian's overrides, for what its checks expect of a package in
#     Debian's archive only.
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(packaging ${CPACK_KALENDRIX_PACKAGING_DIR})
set(doc ${root}/share/doc/${CPACK_DEBIAN_PACKAGE_NAME})
set(version ${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})

find_program(gzip_program gzip REQUIRED)
function(gzip_into source target)
  get_filename_component(directory ${target} DIRECTORY)
  file(MAKE_DIRECTORY ${directory})
  execute_process(COMMAND ${gzip_program} -9 -n -c ${source}
                  OUTPUT_FILE ${target} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${source}")
  endif()
  file(CHMOD ${target} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

file(GLOB programs ${root}/bin/*)
foreach(program ${programs})
  execute_process(COMMAND ${CPACK_KALENDRIX_STRIP} --remove-section=.comment
                          --remove-section=.note ${program}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()

file(GLOB pages ${root}/share/man/man*/*.[1-9])
foreach(page ${pages})
  gzip_into(${page} ${page}.gz)
  file(REMOVE ${page})
endforeach()

file(READ ${packaging}/changelog.Debian changelog LIMIT 200)
if(NOT changelog MATCHES "^${CPACK_DEBIAN_PACKAGE_NAME} \\(([^)]+)\\)")
  message(FATAL_ERROR "packaging/changelog.Debian: no version on its first line")
endif()
# A snapshot (a version that is not digits and dots alone) has no entry.
if(NOT CMAKE_MATCH_1 STREQUAL version AND
   CPACK_PACKAGE_VERSION MATCHES "^[0-9.]+$")
  message(FATAL_ERROR "packaging/changelog.Debian: the newest entry is "
          "${CMAKE_MATCH_1}, the package is ${version}: add an entry for it")
endif()

function(copy_into source target)
  get_filename_component(directory ${target} DIRECTORY)
  file(MAKE_DIRECTORY ${directory})
  file(COPY_FILE ${source} ${target})
  file(CHMOD ${target} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

copy_into(${packaging}/copyright ${doc}/copyright)
copy_into(${packaging}/lintian-overrides
          ${root}/share/lintian/overrides/${CPACK_DEBIAN_PACKAGE_NAME})
gzip_into(${packaging}/changelog.Debian ${doc}/changelog.Debian.gz)

# Directories made here follow the umask of whoever runs cpack; a package's
# are 0755.
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${root}/*)
foreach(entry ${root} ${entries})
  if(IS_DIRECTORY ${entry} AND NOT IS_SYMLINK ${entry})
    file(CHMOD ${entry} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                    GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
