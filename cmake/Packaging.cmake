# The Debian package: `cmake --build build --target package` writes burndeck_<version>_<arch>.deb
# into the build folder. The libraries BurnDeck links (Qt 6 and its dependencies, FreeType, and
# the bridges' libcrypto and zlib, which give libssl3 and zlib1g) are found by dpkg-shlibdeps; the
# tools it runs as child processes are named here, since no linker sees them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME burndeck)
set(CPACK_PACKAGE_VENDOR "BurnDeck")
# The package's maintainer, also named in the changelog and the copyright file: set it to the
# address that answers for a release (-DBURNDECK_MAINTAINER="Name <address>").
set(BURNDECK_MAINTAINER "BurnDeck developers <developers@burndeck.org>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${BURNDECK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BURNDECK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DVD-Video folders, ISO images and discs from video files")
set(CPACK_PACKAGE_DESCRIPTION
    "BurnDeck makes DVD-Video from any video file that ffprobe reads. It collects\n\
the files into title sets under a project name and creates the VIDEO_TS folder,\n\
an ISO image of it, or a disc: files that are not DVD-ready MPEG-2 are\n\
converted by ffmpeg at a bitrate that fills the disc, two or more title sets\n\
start at a title menu, and a burnt disc is read back to verify it. Folders and\n\
images need no burner. It also blanks and formats rewritable media.\n\
.\n\
BurnDeck runs vobmend (included), ffmpeg, dvdauthor, spumux, mkisofs and\n\
growisofs or cdrskin, and shows their progress and a time-stamped log. It comes\n\
as a windowed program, burndeck, and a command line, burndeck-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "dvdauthor, genisoimage, dvd+rw-tools, cdrskin, ffmpeg")
# The title menu's type; without it ffmpeg takes whatever sans-serif font fontconfig finds.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)
