# Run by CPack once it has made the packages: a tarball or a zip is packed
# again from its files alone, in a fixed order.
# - The tarball's files are owned by root, with no entries for directories:
#   unpacked into a prefix such as /usr/local, it then adds its files and
#   leaves the directories there as they are (an entry for bin/ would give
#   /usr/local/bin the mode and the owner of the build's directory).
# - The zip's entries have no owner and no Unix times, and each file's time
#   (SOURCE_DATE_EPOCH's, as CPack gave it) is written as UTC, since a zip
#   holds local times.
# So a package is the same bytes whoever builds it, and in any time zone.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.(tar\\.gz|zip)$")
    continue()
  endif()
  set(tree ${package}.files)
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  file(ARCHIVE_EXTRACT INPUT ${package} DESTINATION ${tree})
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
  list(SORT files)
  file(REMOVE ${package})
  if(package MATCHES "\\.zip$")
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -q -9 -X ${package} ${files}
      WORKING_DIRECTORY ${tree}
      RESULTS_VARIABLE results)
    set(succeeded 0)
  else()
    execute_process(
      COMMAND tar --owner=0 --group=0 --numeric-owner --no-recursion -cf - ${files}
      COMMAND gzip -9 -n
      WORKING_DIRECTORY ${tree}
      OUTPUT_FILE ${package}
      RESULTS_VARIABLE results)
    set(succeeded "0;0")
  endif()
  if(NOT results STREQUAL succeeded)
    message(FATAL_ERROR "packing ${package} again failed: ${results}")
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
