# What `cmake --install` puts where: the two programs, the README and the
# licence notes. On Linux the usual tree (bin/, share/doc/pressling/); for
# Windows a flat folder, as a zip archive is unpacked and used where it lies,
# with the notes of the statically linked MinGW-w64 runtime taken from the
# Debian packages that built it (scripts/make_release.sh packs both trees).
include(GNUInstallDirs)

if(WIN32)
  set(PRESSLING_PROGRAM_DIR .)
  set(PRESSLING_NOTES_DIR .)
  set(PRESSLING_NOTES_SUFFIX .txt)  # so that a double click opens them
else()
  set(PRESSLING_PROGRAM_DIR ${CMAKE_INSTALL_BINDIR})
  set(PRESSLING_NOTES_DIR ${CMAKE_INSTALL_DOCDIR})
  set(PRESSLING_NOTES_SUFFIX "")
endif()

set(PRESSLING_PROGRAMS pressling)
if(TARGET romsplice)
  list(APPEND PRESSLING_PROGRAMS romsplice)
endif()
install(TARGETS ${PRESSLING_PROGRAMS} RUNTIME DESTINATION ${PRESSLING_PROGRAM_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${PRESSLING_NOTES_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${PRESSLING_NOTES_DIR}
        RENAME LICENSE${PRESSLING_NOTES_SUFFIX})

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
# scripts/build_example.sh: device/ and examples/ beside the notes.
if(PRESSLING_DEVICE_DIR)
  install(FILES ${PRESSLING_DEVICE_DIR}/device/libunpress.a ${PROJECT_SOURCE_DIR}/device/unpress.h
          DESTINATION ${PRESSLING_NOTES_DIR}/device)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${PRESSLING_NOTES_DIR}/examples)
  install(FILES ${PRESSLING_DEVICE_DIR}/show_picture.gxb ${PROJECT_SOURCE_DIR}/tests/data/device/photo-320x240.rgb555
          DESTINATION ${PRESSLING_NOTES_DIR}/examples/show_picture)
  install(FILES ${PROJECT_SOURCE_DIR}/tests/data/device/SOURCES.md
          DESTINATION ${PRESSLING_NOTES_DIR}/examples/show_picture RENAME PICTURE-SOURCES.md)
endif()
