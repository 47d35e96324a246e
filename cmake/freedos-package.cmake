# The FreeDOS package BREVLIX.ZIP, in the layout that the FreeDOS package
# manager installs, with 8.3 names only:
#   APPINFO\BREVLIX.LSM       the package's description
#   BIN\BREVLIX.COM           the program
#   DOC\BREVLIX\BREVLIX.TXT   the manual, plain text in 80 columns
#   DOC\BREVLIX\LICENSE.TXT
# The text files have CR LF line ends, as DOS's own.
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)

# brevlix_freedos_package(COM [DEPENDS TARGET...]): the target
# freedos_package, which makes BREVLIX.ZIP in the build tree from the DOS
# program COM, built by the TARGETs if any.
function(brevlix_freedos_package com)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" DEPENDS)
  find_program(ZIP_PROGRAM zip REQUIRED)
  set(tree ${PROJECT_BINARY_DIR}/freedos)
  set(zip ${PROJECT_BINARY_DIR}/BREVLIX.ZIP)

  configure_file(${BREVLIX_PACKAGING_DIR}/freedos/BREVLIX.LSM
                 ${tree}/APPINFO/BREVLIX.LSM @ONLY NEWLINE_STYLE CRLF)
  configure_file(${BREVLIX_PACKAGING_DIR}/freedos/BREVLIX.TXT
                 ${tree}/DOC/BREVLIX/BREVLIX.TXT @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE
                 ${tree}/DOC/BREVLIX/LICENSE.TXT @ONLY NEWLINE_STYLE CRLF)

  # Each file with the time SOURCE_DATE_EPOCH gives, when it is set, so
  # that every build of the same sources gives the same bytes; zip writes
  # times as local ones.
  set(files APPINFO/BREVLIX.LSM BIN/BREVLIX.COM DOC/BREVLIX/BREVLIX.TXT
      DOC/BREVLIX/LICENSE.TXT)
  set(dating)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(dating COMMAND touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH} ${files})
  endif()

  # zip adds to an archive that exists, so each package starts anew; -X
  # leaves out the Unix owners and times, which DOS has no use for, and
  # the entries of directories are left out too, since the installer
  # makes them for their files.
  add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E copy ${com} ${tree}/BIN/BREVLIX.COM
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    ${dating}
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP_PROGRAM} -q -9 -X ${zip} ${files}
    WORKING_DIRECTORY ${tree}
    DEPENDS ${com} ${arg_DEPENDS} ${tree}/APPINFO/BREVLIX.LSM
            ${tree}/DOC/BREVLIX/BREVLIX.TXT ${tree}/DOC/BREVLIX/LICENSE.TXT
    VERBATIM)
  add_custom_target(freedos_package DEPENDS ${zip})
endfunction()
