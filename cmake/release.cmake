# The release that the packages carry: the project's version, which the
# first entry of packaging/changelog must describe, and that entry's date.
set(BREVLIX_CONTACT "The Brevlix developers <brevlix@example.org>")
set(BREVLIX_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

file(READ ${BREVLIX_PACKAGING_DIR}/changelog changelog)
if(NOT changelog MATCHES "^brevlix \\(([^)]*)\\)")
  message(FATAL_ERROR "packaging/changelog does not start with an entry for brevlix")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog starts with version ${CMAKE_MATCH_1}, "
          "the project is version ${PROJECT_VERSION}: add an entry for it")
endif()

# The trailer line of the first entry: " -- NAME <ADDRESS>  Tue, 22 Dec 2026 ..."
if(NOT changelog MATCHES "\n -- [^\n]*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: no date in the first entry's trailer line")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month_index)
if(month_index LESS 0)
  message(FATAL_ERROR "packaging/changelog: no month ${CMAKE_MATCH_2}")
endif()
math(EXPR month "${month_index} + 1")
set(BREVLIX_RELEASE_DATE ${CMAKE_MATCH_3})
foreach(number IN ITEMS ${month} ${CMAKE_MATCH_1})
  string(REGEX REPLACE "^([0-9])$" "0\\1" number ${number})
  string(APPEND BREVLIX_RELEASE_DATE -${number})
endforeach()
