# The files installed beside the program, and the packages CPack makes of
# them: a .deb on Linux, a tarball in the static Linux builds
# (cmake/linux-*.cmake), a zip on Windows. Every package takes
# the project's version.
#   cmake --build build --target package
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)

if(WIN32)
  # Windows users read these in Notepad and the like: plain text, CR LF.
  configure_file(${BREVLIX_PACKAGING_DIR}/windows/README.txt README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt
          DESTINATION .)
else()
  # The license as LICENSE states it, once: its copyright line, and its text
  # as the paragraphs of a machine-readable copyright file, each line indented
  # and an empty line written as " .".
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
    message(FATAL_ERROR "LICENSE has no copyright line followed by the text")
  endif()
  set(BREVLIX_COPYRIGHT ${CMAKE_MATCH_1})
  string(STRIP "${CMAKE_MATCH_2}" license_text)
  string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
  string(REPLACE "\n" "\n " license_text "${license_text}")
  set(BREVLIX_LICENSE_TEXT " ${license_text}")
  configure_file(${BREVLIX_PACKAGING_DIR}/copyright.in copyright @ONLY)
  # Compressed as Debian wants them: at the best level, without the name and
  # time of the file, so that every build gives the same bytes.
  foreach(source brevlix.1 packaging/changelog)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${name}.gz
      COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${name}.gz
      DEPENDS ${PROJECT_SOURCE_DIR}/${source})
    list(APPEND compressed ${PROJECT_BINARY_DIR}/${name}.gz)
  endforeach()
  add_custom_target(compressed_docs ALL DEPENDS ${compressed})
  install(FILES ${PROJECT_BINARY_DIR}/brevlix.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME brevlix)
set(CPACK_PACKAGE_VENDOR "The Brevlix developers")
set(CPACK_PACKAGE_CONTACT ${BREVLIX_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "list the titles of Norton Guides database files")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${BREVLIX_PACKAGING_DIR}/description)
set(CPACK_STRIP_FILES ON)
# The files go straight under the archive's root: bin/ and share/ of the
# tarball unpack into a prefix such as /usr/local, and the zip's files into
# the folder it is extracted to.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME brevlix-${PROJECT_VERSION}-win64)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/repack-files.cmake)
elseif(COMMAND brevlix_use_musl)
  # The static binary (cmake/musl.cmake), for any Linux of its architecture.
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME
      brevlix-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${BREVLIX_PACKAGE_ARCH})
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/repack-files.cmake)
else()
  # Linked against the system's C library, as Debian's own programs are.
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_FILE_NAME brevlix-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME})
  # brevlix_VERSION_ARCH.deb
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  if(BREVLIX_DEB_ARCH)
    # A cross build (cmake/linux-*.cmake with -DBREVLIX_STATIC=OFF).
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${BREVLIX_DEB_ARCH})
  endif()
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

  # The FreeDOS package is made here from a BREVLIX.COM built elsewhere.
  set(BREVLIX_DOS_COM "" CACHE FILEPATH
      "The BREVLIX.COM of which the target freedos_package makes BREVLIX.ZIP")
  if(BREVLIX_DOS_COM)
    include(${CMAKE_CURRENT_LIST_DIR}/freedos-package.cmake)
    brevlix_freedos_package(${BREVLIX_DOS_COM})
  endif()
endif()

include(CPack)
