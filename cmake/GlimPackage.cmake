# The Debian package: `make package` (the build's `package` target) runs CPack
# over what `cmake --install` puts under /usr. dpkg-shlibdeps names the
# libraries the program links; the Qt plug-ins it loads at run time are named
# by hand, since no link line shows them.

find_program(GLIM_GZIP gzip REQUIRED)

# What Debian asks of every package besides the program: the copyright, a
# changelog and a manual page, compressed as the policy says (-n: no time
# stamp, so the same sources give the same package).
set(GLIM_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${GLIM_PACKAGING_DIR}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/glimmerscope.1.in ${GLIM_PACKAGING_DIR}/glimmerscope.1 @ONLY)
add_custom_command(OUTPUT ${GLIM_PACKAGING_DIR}/changelog.gz ${GLIM_PACKAGING_DIR}/glimmerscope.1.gz
  COMMAND ${GLIM_GZIP} -9nf -k ${GLIM_PACKAGING_DIR}/changelog ${GLIM_PACKAGING_DIR}/glimmerscope.1
  DEPENDS ${GLIM_PACKAGING_DIR}/changelog ${GLIM_PACKAGING_DIR}/glimmerscope.1
  VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${GLIM_PACKAGING_DIR}/changelog.gz ${GLIM_PACKAGING_DIR}/glimmerscope.1.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${GLIM_PACKAGING_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/glimmerscope)
install(FILES ${GLIM_PACKAGING_DIR}/glimmerscope.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glimmerscope)
set(CPACK_PACKAGE_VENDOR Quillfen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "watch public webcams and keep a catalogue of them")
set(CPACK_PACKAGE_DESCRIPTION
    "Glimmerscope keeps a catalogue of public webcams, sorted into categories,
and opens a window per webcam that downloads its picture again each time the
webcam's update interval has run out. New pictures can be saved automatically
and announced by a sound; the catalogue can be edited, searched and given a
list of favorites.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillfen <glimmerscope@quillfen.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${GLIM_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SVG icon engine is loaded by Qt, libcurl by the program at its first
# transfer and OpenSSL at the first certificate it checks: none is linked.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, libcurl4, libssl3")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
