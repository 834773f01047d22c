# The Debian package (cpack -G DEB; scripts/package.sh). Its files are those
# of `cmake --install`: the programs, kelv_exporter's service and its
# options, the library with its header and
# pkg-config file, the Wireshark dissector, the menu entry, icons and
# manual pages. The installed programs recognise themselves by their folder
# (the programs' own folder under the install prefix), so the package
# installs under the prefix the build was configured with
# (scripts/package.sh uses /usr).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "the kelv developers <kelv@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "manage small Ethernet switches over their Layer-2 protocol")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "kelvConfig (Qt 6) and kelvctl configure and watch the small Ethernet switches of a network segment\n"
    "without IP, over their raw Layer-2 protocol (EtherType 0x8899). The members of the group kelv may\n"
    "capture with them without root. kelv_exporter serves a segment's switches to Prometheus (the service\n"
    "kelv-exporter). Also the protocol library libkelvLib and a Wireshark dissector.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# setcap and getcap for the capture rights; addgroup for the group.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin, adduser")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wireshark | tshark")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/packaging/debian/postinst
    ${CMAKE_BINARY_DIR}/packaging/debian/prerm
    ${CMAKE_BINARY_DIR}/packaging/debian/postrm
    ${CMAKE_BINARY_DIR}/packaging/debian/conffiles
    ${CMAKE_BINARY_DIR}/packaging/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
