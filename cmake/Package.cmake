# The Debian package, built by CPack from the install rules and the binaries of this build folder:
#   cpack -G DEB --config BUILD/CPackConfig.cmake   (scripts/build-package.sh does this)
# Its dependencies come from the shared libraries the installed programs link (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME ${PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "the Trackloom and Lanternfish authors")
set(CPACK_PACKAGE_CONTACT "${PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter of racing-game tracks and viewer of 3DO files")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description; CPack indents it for the control file and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[trackloom converts one track file of an old racing game (PC, PC Special
Edition or 3DO edition) into Wavefront OBJ/MTL models of its road, scenery,
fences, objects, 3D models and horizon, text dumps, BMP textures and raw
3DO cels, and rebuilds the track in the 3DO layout.

lanternfish is a one-window viewer of 3DO console files: CEL images, IMAG
pictures and banners, Cinepak video streams and BIG archives, recognised by
their content. It saves pictures and stream frames as 32-bit BMP files and
unpacks archives; lanternfish-cli does the same from the command line.]=])

include(CPack)
