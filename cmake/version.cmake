# KALENDRIX_VERSION: the version of this source tree, which --version, the
# packages, the exe's resource and the page carry (packaging/version.sh
# tells how it follows from the release tags). The configuration runs again
# when HEAD moves (a commit, a checkout), so that a new commit's build says
# so.
execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/packaging/version.sh
                        ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE KALENDRIX_VERSION
                OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE kalendrix_version_failed)
if(kalendrix_version_failed OR NOT KALENDRIX_VERSION)
  message(FATAL_ERROR "packaging/version.sh found no version")
endif()
execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} rev-parse --git-path logs/HEAD
                OUTPUT_VARIABLE kalendrix_head_log
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(kalendrix_head_log)
  get_filename_component(kalendrix_head_log ${kalendrix_head_log} ABSOLUTE
                         BASE_DIR ${PROJECT_SOURCE_DIR})
  if(EXISTS ${kalendrix_head_log})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY
                 CMAKE_CONFIGURE_DEPENDS ${kalendrix_head_log})
  endif()
endif()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY
             CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/version.sh)
if(EXISTS ${PROJECT_SOURCE_DIR}/VERSION)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY
               CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/VERSION)
endif()
# A release is a version of digits and dots alone; a snapshot has more.
if(KALENDRIX_VERSION MATCHES "^[0-9.]+$")
  set(KALENDRIX_RELEASE ON)
else()
  set(KALENDRIX_RELEASE OFF)
endif()
message(STATUS "Kalendrix version: ${KALENDRIX_VERSION}")
