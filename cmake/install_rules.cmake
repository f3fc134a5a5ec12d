# What `cmake --install` puts where: the two programs, their manual pages,
# the user's README, the licence and its notes, the format documents and the
# bash completion. On Linux the usual tree (bin/, share/man/man1/ with the
# pages gzipped, share/doc/pressling/ with the Debian copyright file and
# changelog.gz, share/bash-completion/completions/), which the Debian
# package of cmake/packaging.cmake takes as it is; for Windows a flat
# folder, as a zip archive is unpacked and used where it lies: the manual
# pages rendered as plain text, no completion, and the notes of the
# statically linked MinGW-w64 runtime taken from the Debian packages that
# built it (scripts/make_release.sh packs both trees).
include(GNUInstallDirs)

# gzip -9n of `source` into `target` at configure time (no name, no time
# stamp: the same bytes every time), as Debian compresses manual pages and
# changelogs.
function(pressling_gzip source target)
  find_program(PRESSLING_GZIP gzip REQUIRED)
  execute_process(COMMAND ${PRESSLING_GZIP} -9n -c ${source} OUTPUT_FILE ${target} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
endfunction()

if(WIN32)
  set(PRESSLING_PROGRAM_DIR .)
  set(PRESSLING_NOTES_DIR .)
  set(PRESSLING_FORMATS_DIR formats)
  set(PRESSLING_NOTES_SUFFIX .txt)  # so that a double click opens them
else()
  set(PRESSLING_PROGRAM_DIR ${CMAKE_INSTALL_BINDIR})
  set(PRESSLING_NOTES_DIR ${CMAKE_INSTALL_DOCDIR})
  set(PRESSLING_FORMATS_DIR ${CMAKE_INSTALL_DOCDIR}/formats)
  set(PRESSLING_NOTES_SUFFIX "")
endif()

set(PRESSLING_PROGRAMS pressling)
if(TARGET romsplice)
  list(APPEND PRESSLING_PROGRAMS romsplice)
endif()
install(TARGETS ${PRESSLING_PROGRAMS} RUNTIME DESTINATION ${PRESSLING_PROGRAM_DIR})
# A stripped install (cmake --install --strip, the Debian package) also
# drops the compilers' .comment notes, as Debian's own packages do.
if(NOT WIN32 AND CMAKE_STRIP)
  foreach(program ${PRESSLING_PROGRAMS})
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${PRESSLING_PROGRAM_DIR}/${program}\")
endif()")
  endforeach()
endif()

# The user's README (docs/user-readme.md), not the developers' one; the MIT
# licence and the notes on what else a build holds; the format documents.
if(WIN32)
  set(PRESSLING_README_NAME README.txt)
else()
  set(PRESSLING_README_NAME README.md)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/docs/user-readme.md DESTINATION ${PRESSLING_NOTES_DIR}
        RENAME ${PRESSLING_README_NAME})
# On Linux the licences are in the Debian copyright file (DEP-5: every
# part of the install and its licence, the MIT licence and the example
# photograph's in full) and the release history in changelog.gz, as Debian
# wants them in every package's documentation folder (cmake/debian/*.in,
# the maintainer filled in). Windows has LICENSE and the copyright file
# as copyright.txt.
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
if(WIN32)
  set(PRESSLING_NOTES LICENSE NOTICES)
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright DESTINATION ${PRESSLING_NOTES_DIR} RENAME copyright.txt)
else()
  set(PRESSLING_NOTES NOTICES)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
  file(STRINGS ${PROJECT_BINARY_DIR}/debian/changelog PRESSLING_CHANGELOG_TOP LIMIT_COUNT 1)
  if(NOT PRESSLING_CHANGELOG_TOP MATCHES "^pressling \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "cmake/debian/changelog.in does not begin with version ${PROJECT_VERSION}")
  endif()
  pressling_gzip(${PROJECT_BINARY_DIR}/debian/changelog ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${PRESSLING_NOTES_DIR})
endif()
foreach(notes ${PRESSLING_NOTES})
  install(FILES ${PROJECT_SOURCE_DIR}/${notes} DESTINATION ${PRESSLING_NOTES_DIR}
          RENAME ${notes}${PRESSLING_NOTES_SUFFIX})
endforeach()
file(GLOB PRESSLING_FORMAT_DOCS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
list(REMOVE_ITEM PRESSLING_FORMAT_DOCS ${PROJECT_SOURCE_DIR}/docs/user-readme.md)
install(FILES ${PRESSLING_FORMAT_DOCS} DESTINATION ${PRESSLING_FORMATS_DIR})

# The manual pages, with the release version of project() filled in
# (<build>/man/pressling.1, romsplice.1; the tests read them there).
set(PRESSLING_MAN_PAGES)
foreach(program ${PRESSLING_PROGRAMS})
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${program}.1.in ${PROJECT_BINARY_DIR}/man/${program}.1 @ONLY)
  list(APPEND PRESSLING_MAN_PAGES ${PROJECT_BINARY_DIR}/man/${program}.1)
endforeach()

if(NOT WIN32)
  foreach(page ${PRESSLING_MAN_PAGES})
    pressling_gzip(${page} ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  # bash-completion loads completions/<command> when <command> is first completed.
  foreach(program ${PRESSLING_PROGRAMS})
    install(FILES ${PROJECT_SOURCE_DIR}/completion/${program}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  endforeach()
else()
  # Windows has no man: each page rendered by groff as plain text with CR LF
  # line ends (<program>-manual.txt).
  find_program(PRESSLING_GROFF groff)
  foreach(page ${PRESSLING_MAN_PAGES})
    get_filename_component(program ${page} NAME_WE)
    set(text ${PROJECT_BINARY_DIR}/man/${program}-manual.txt)
    if(PRESSLING_GROFF)
      execute_process(COMMAND ${PRESSLING_GROFF} -man -Tascii -rcR=1 -rHY=0 -P-cbou ${page}
                      OUTPUT_VARIABLE rendered RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "groff could not render ${page}")
      endif()
      string(REGEX REPLACE "\n\n\n+" "\n\n" rendered "${rendered}")
      string(REPLACE "\n" "\r\n" rendered "${rendered}")
      file(WRITE ${text} "${rendered}")
      install(FILES ${text} DESTINATION .)
    else()
      message(WARNING "groff is not installed: the install lacks ${program}-manual.txt")
    endif()
  endforeach()
endif()

if(MINGW)
  # libstdc++ and libgcc (GCC), the C runtime start-up code and winpthreads
  # (mingw-w64) are linked into the programs.
  set(PRESSLING_RUNTIME_NOTES
      "/usr/share/doc/gcc-mingw-w64-base/copyright|gcc-runtime-copyright.txt"
      "/usr/share/doc/mingw-w64-x86-64-dev/copyright|mingw-w64-copyright.txt")
  foreach(entry ${PRESSLING_RUNTIME_NOTES})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 source)
    list(GET entry 1 name)
    if(EXISTS ${source})
      install(FILES ${source} DESTINATION licenses RENAME ${name})
    else()
      message(WARNING "No licence notes of the MinGW-w64 runtime at ${source}: the install lacks ${name}")
    endif()
  endforeach()
endif()

# The device library (libunpress.a, unpress.h) and the example program, when
# scripts/make_release.sh has built them into PRESSLING_DEVICE_DIR with
# scripts/build_example.sh. On Linux the library and its header go into a
# folder of their own in the ARM toolchain's tree, lib/arm-none-eabi/pressling
# (lib/arm-none-eabi/lib and include are links that Debian's C libraries for
# ARM, newlib and picolibc, manage as alternatives: a package that put files
# there would take those links away when it is removed); for Windows into
# device/ beside the notes. The example goes into examples/ beside the notes.
if(WIN32)
  set(PRESSLING_DEVICE_LIB_DIR device)
  set(PRESSLING_DEVICE_INCLUDE_DIR device)
else()
  set(PRESSLING_DEVICE_LIB_DIR lib/arm-none-eabi/pressling)
  set(PRESSLING_DEVICE_INCLUDE_DIR lib/arm-none-eabi/pressling)
endif()
if(PRESSLING_DEVICE_DIR)
  install(FILES ${PRESSLING_DEVICE_DIR}/device/libunpress.a DESTINATION ${PRESSLING_DEVICE_LIB_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/device/unpress.h DESTINATION ${PRESSLING_DEVICE_INCLUDE_DIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${PRESSLING_NOTES_DIR}/examples)
  install(FILES ${PRESSLING_DEVICE_DIR}/show_picture.gxb ${PROJECT_SOURCE_DIR}/tests/data/device/photo-320x240.rgb555
          DESTINATION ${PRESSLING_NOTES_DIR}/examples/show_picture)
  install(FILES ${PROJECT_SOURCE_DIR}/tests/data/device/SOURCES.md
          DESTINATION ${PRESSLING_NOTES_DIR}/examples/show_picture RENAME PICTURE-SOURCES.md)
endif()
