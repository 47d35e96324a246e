# brevlix as one static binary against musl, for the Linux toolchain files
# (cmake/linux-*.cmake). musl is made to be linked statically: the binary
# needs no file of the system it runs on, not even locale files, so it
# starts on any Linux of its architecture.
#
# Debian's musl-dev has musl's headers, libc.a and a specs file for gcc,
# but no C++ library of its own. The program uses little of one: it is
# compiled with the target's own libstdc++ headers in front of musl's C
# headers, and links nothing of libstdc++ but what those headers define.
# The tests, which use far more of libstdc++, stay on the target's glibc.
option(BREVLIX_STATIC "Link brevlix statically against musl" ON)
if(NOT BREVLIX_STATIC)
  return()
endif()

# The tests are linked statically too, against the target's glibc, so that
# qemu runs them without a root file system of the target.
add_link_options(-static)

# The compiler's own C++ header directories, in its order.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -xc++ -E -v /dev/null
  OUTPUT_QUIET ERROR_VARIABLE search RESULT_VARIABLE failed)
if(failed OR NOT search MATCHES "search starts here:\n(.*)End of search list")
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not list its header directories")
endif()
string(REGEX MATCHALL "[^ \n]+/c\\+\\+/[^ \n]+" cxx_include_dirs "${CMAKE_MATCH_1}")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
  OUTPUT_VARIABLE gcc_include_dir OUTPUT_STRIP_TRAILING_WHITESPACE)

set(musl_include_dir /usr/include/${BREVLIX_MUSL_TRIPLE})
set(BREVLIX_MUSL_SPECS /usr/lib/${BREVLIX_MUSL_TRIPLE}/musl-gcc.specs)
if(NOT EXISTS ${BREVLIX_MUSL_SPECS})
  message(FATAL_ERROR "no musl for ${BREVLIX_MUSL_TRIPLE}: install musl-dev "
          "for the architecture ${BREVLIX_DEB_ARCH} (see docs/packages.md)")
endif()

set(BREVLIX_MUSL_COMPILE_OPTIONS -nostdinc)
foreach(dir IN LISTS cxx_include_dirs ITEMS ${musl_include_dir} ${gcc_include_dir})
  list(APPEND BREVLIX_MUSL_COMPILE_OPTIONS "SHELL:-isystem ${dir}")
endforeach()
# The libstdc++ headers were configured for glibc and ask its version with
# __GLIBC_PREREQ. On each point they ask (thread ids, pthreads in the C
# library, the obsolete isinf and isnan) musl does as a recent glibc does.
list(APPEND BREVLIX_MUSL_COMPILE_OPTIONS "-D__GLIBC_PREREQ(major,minor)=1")

# brevlix_use_musl(TARGET...): the TARGETs are compiled against musl's
# headers, and an executable among them is linked against its libc.a.
function(brevlix_use_musl)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE ${BREVLIX_MUSL_COMPILE_OPTIONS})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL EXECUTABLE)
      target_link_options(${target} PRIVATE -specs=${BREVLIX_MUSL_SPECS})
    endif()
  endforeach()
endfunction()
