# `make package`: a Debian package of what `cmake --install` installs, made by CPack.
#
# Its dependencies on shared libraries (Qt, SQLite, libsodium, QtKeychain, ...) are derived from the
# binary by dpkg-shlibdeps. What the program loads only at run time cannot be derived, and is listed
# here: the QML modules its screens import, the plugins Qt loads for them, and libmpv.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zentora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zentora developers")
set(CPACK_PACKAGE_CONTACT "Zentora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "IPTV player for live TV, movies and series")
set(CPACK_PACKAGE_DESCRIPTION "Zentora plays the live channels, movies, series and catch-up archives of
internet television services that offer a player API, with the programme guide of
every channel, favourites, several accounts and a parental lock. It keeps a local
copy of the catalogue, so browsing stays fast in large catalogues, and it can be
used with the keyboard alone.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZENTORA_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(ZENTORA_RUNTIME_PACKAGES
  # QML modules imported by the screens
  qml6-module-qtqml
  qml6-module-qtqml-models
  qml6-module-qtqml-workerscript
  qml6-module-qtquick
  qml6-module-qtquick-controls
  qml6-module-qtquick-templates
  qml6-module-qtquick-layouts
  qml6-module-qtquick-shapes
  qml6-module-qtquick-window
  # the SVG image and icon plugins (the window icon)
  libqt6svg6
  # libmpv, opened when the first player needs it rather than linked
  libmpv2)
list(JOIN ZENTORA_RUNTIME_PACKAGES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Qt's Wayland platform plugin: without it a Wayland session runs Zentora through Xwayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

include(CPack)
