# The Debian package: `cmake --build build --target package` writes burndeck_<version>_<arch>.deb
# into the build folder. The libraries BurnDeck links (Qt 6 and its dependencies) are found by
# dpkg-shlibdeps; the tools it runs as child processes are named here, since no linker sees them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME burndeck)
set(CPACK_PACKAGE_VENDOR "BurnDeck")
set(CPACK_PACKAGE_CONTACT "BurnDeck developers <burndeck@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DVD-Video authoring and burning")
set(CPACK_PACKAGE_DESCRIPTION
    "BurnDeck collects MPEG-2 files into title sets and makes a DVD-Video disc of them: it\n\
creates the VIDEO_TS structure, burns it, or both, and blanks or formats rewritable\n\
media. It runs vobmend (included), dvdauthor, mkisofs and growisofs or cdrskin and\n\
shows their progress and a time-stamped log.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "dvdauthor, genisoimage, dvd+rw-tools, cdrskin, ffmpeg")
# The title menu's type; without it ffmpeg takes whatever sans-serif font fontconfig finds.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
