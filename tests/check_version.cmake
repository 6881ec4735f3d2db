# The version reaches the launcher and the man page from one place (cmake/version.cmake): what
# `zurg --version` prints is the version the man page's heading names, beside a date.
#
#   cmake -DZURG=path/to/zurg -DMAN_PAGE=path/to/zurg.6 -P check_version.cmake
execute_process(COMMAND ${ZURG} --version OUTPUT_VARIABLE printed RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zurg --version exited with ${rc}")
endif()
string(STRIP "${printed}" printed)
if(NOT printed MATCHES "^zurg [0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "zurg --version printed '${printed}', not 'zurg X.Y.Z'")
endif()
file(STRINGS ${MAN_PAGE} heading REGEX "^\\.TH ")
if(NOT heading MATCHES "^\\.TH ZURG 6 \"([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\" \"([^\"]*)\" \"Games\"$")
  message(FATAL_ERROR "the man page's heading is '${heading}': it wants a date (YYYY-MM-DD) and the version")
endif()
if(NOT CMAKE_MATCH_2 STREQUAL printed)
  message(FATAL_ERROR "the man page names '${CMAKE_MATCH_2}', zurg --version prints '${printed}'")
endif()
message(STATUS "${printed}, man page of ${CMAKE_MATCH_1}")
