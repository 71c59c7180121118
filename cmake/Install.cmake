# Install rules of the programs. On Linux: the programs in bin/, their manual pages, the viewer's
# desktop entry and icon, and the README, licence and changelog under share/doc/. A Windows build
# lays out a folder that runs as it is: the console programs, the README and the licence side by
# side.
set(PACKAGE_NAME trackloom-lanternfish)
set(PACKAGE_MAINTAINER "Trackloom and Lanternfish authors <authors@trackloom.invalid>")

# The pictures the README shows, installed beside it under doc/ so that its links hold.
set(README_PICTURES ${PROJECT_SOURCE_DIR}/doc/track-glb.png ${PROJECT_SOURCE_DIR}/doc/web-page.png)

if(WIN32)
  install(TARGETS trackloom lanternfish-cli RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  install(FILES ${README_PICTURES} DESTINATION doc)
  return()
endif()

# Installing (and so packaging) takes the programs as built and does not build every test first;
# scripts/build-package.sh builds the installed targets itself.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(GNUInstallDirs)
set(INSTALL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PACKAGE_NAME})

install(TARGETS trackloom lanternfish-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET lanternfish-movie)
  install(TARGETS lanternfish-movie LIBRARY DESTINATION ${MOVIE_MODULE_INSTALL_DIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
set(MAN_PAGES trackloom.1 lanternfish-cli.1)
if(TARGET lanternfish)
  install(TARGETS lanternfish RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND MAN_PAGES lanternfish.1)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lanternfish.desktop
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lanternfish.svg
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
endif()

# Manual pages and the changelog are installed compressed, without a name or time stamp in the
# gzip header, so that two builds of the same sources give the same files.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(COMPRESSED_DOCS)
function(add_compressed_doc source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DGZIP=${GZIP_PROGRAM} -DSOURCE=${source} -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/cmake/CompressFile.cmake
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/CompressFile.cmake
    COMMENT "Compressing ${output}"
    VERBATIM)
  set(COMPRESSED_DOCS ${COMPRESSED_DOCS} ${output} PARENT_SCOPE)
endfunction()

# The pages name the project's version, as the package and the programs' --version do.
foreach(page ${MAN_PAGES})
  configure_file(${PROJECT_SOURCE_DIR}/doc/man/${page} ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  add_compressed_doc(${PROJECT_BINARY_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The changelog in Debian's format, and the licence in Debian's machine-readable copyright format,
# made from LICENSE so that the licence text is kept once.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/doc/changelog @ONLY)
add_compressed_doc(${PROJECT_BINARY_DIR}/doc/changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE LICENSE_LINES)
set(LICENSE_BODY "")
foreach(line IN LISTS LICENSE_LINES)
  if(line STREQUAL "")
    string(APPEND LICENSE_BODY " .\n")
  else()
    string(APPEND LICENSE_BODY " ${line}\n")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/doc/copyright @ONLY)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE)

add_custom_target(compressed_docs ALL DEPENDS ${COMPRESSED_DOCS})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_BINARY_DIR}/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${INSTALL_DOC_DIR})
install(FILES ${README_PICTURES} DESTINATION ${INSTALL_DOC_DIR}/doc)
