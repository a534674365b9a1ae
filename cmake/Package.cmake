# The Debian package, made by `cpack -G DEB` in a build tree: everything the
# install rules put under /usr, with the dependencies dpkg-shlibdeps finds in
# the programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tessaly")
set(CPACK_PACKAGE_CONTACT "Tessaly developers <support@tessaly.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "burns a watermark into every frame of a batch of videos")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; CPack puts the summary above it and formats both.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tessaly puts layers of text, pictures (animated ones too) and drawn shapes,
animated by keyframes on a timeline, and whole-frame effects such as the old
film look into every frame of a batch of videos, checked in a built-in player
and converted to a chosen format.

The package holds the program (tessaly), the headless batch command
(tessaly-batch), which converts with a saved watermark template and can run
as one of many workers of a cluster job, and their data.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plugins, so dpkg-shlibdeps cannot see them: the picture formats
# the watermark library shows, and a font for text layers.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core | fonts-liberation")

include(CPack)
