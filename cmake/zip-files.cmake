# Run by CPack once it has made the packages: the Windows zip is packed
# again without the owner and the Unix times that CPack gives each entry,
# and with each file's time (SOURCE_DATE_EPOCH's, as CPack gave it)
# written as UTC, since a zip holds local times: so it is the same bytes
# whoever builds it, and in any time zone.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.zip$")
    continue()
  endif()
  set(tree ${package}.files)
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  file(ARCHIVE_EXTRACT INPUT ${package} DESTINATION ${tree})
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
  list(SORT files)
  file(REMOVE ${package})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -q -9 -X ${package} ${files}
    WORKING_DIRECTORY ${tree}
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
