# The Debian package, made by CPack from the install rules: `cmake --build build --target package`.

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "Korvane developers")
set(CPACK_PACKAGE_CONTACT "${KORVANE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "floating palette that runs the scripts of a vector-graphics application")
# Lines of at most 80 columns, as Debian's control files want them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Korvane lists one folder of scripts for the host application as a\n"
    "two-level tree in a small palette that floats above the host, and has\n"
    "the host run a script on double-click. On Linux it is also the script\n"
    "palette of Inkscape. It shows itself only while the host or the palette\n"
    "is in front and remembers its place, size and folder between runs.\n"
    "Every text it shows is Japanese.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY korvane)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the program links (Qt, xcb, the C++ runtime), read from the binary by
# dpkg-shlibdeps; what the binary cannot say is added by hand:
# - a Japanese font: every text is Japanese, and with only DejaVu each one draws as boxes;
# - Qt's own Japanese translation (qtbase_ja), loaded at start for the toolkit's buttons and dialogs.
# Only Qt's public API is used, so any Qt 6 release the shared libraries' versions allow will do.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-ipafont-gothic | fonts-noto-cjk | fonts-vlgothic | fonts-takao-gothic, qt6-translations-l10n")
# Inkscape, with the Python modules its effects use, runs the palette's .py scripts; the palette does
# everything else without it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "inkscape, python3-lxml, python3-numpy, python3-tinycss2, gimp")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
