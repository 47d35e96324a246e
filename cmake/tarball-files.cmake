# Run by CPack once it has made the packages: the tarball is packed again
# with its files alone, owned by root. Unpacked into a prefix such as
# /usr/local, it then adds its files and leaves the directories there as
# they are: an entry for bin/ would give /usr/local/bin the mode and the
# owner of the build's directory.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.tar\\.gz$")
    continue()
  endif()
  set(tree ${package}.files)
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  file(ARCHIVE_EXTRACT INPUT ${package} DESTINATION ${tree})
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
  list(SORT files)
  execute_process(
    COMMAND tar --owner=0 --group=0 --numeric-owner --no-recursion -cf - ${files}
    COMMAND gzip -9 -n
    WORKING_DIRECTORY ${tree}
    OUTPUT_FILE ${package}
    RESULTS_VARIABLE results)
  if(NOT results STREQUAL "0;0")
    message(FATAL_ERROR "packing ${package} again failed: ${results}")
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
