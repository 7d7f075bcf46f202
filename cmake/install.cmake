# What `cmake --install` puts under the prefix: liboxadmin with its soname and development links,
# the public headers, oxadmin and oxmgrd, the docs and man pages, the pkg-config and CMake
# package files, and oxmgrd's systemd unit with its system user.
include(CMakePackageConfigHelpers)

# The tool finds the library beside it wherever the tree is installed.
set_target_properties(oxadmin_cli PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")

install(TARGETS oxadmin EXPORT oxadminTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS oxadmin_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Shell completion for oxadmin, where bash-completion and zsh look for it.
install(FILES ${PROJECT_SOURCE_DIR}/dist/completion/oxadmin.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME oxadmin)
install(FILES ${PROJECT_SOURCE_DIR}/dist/completion/_oxadmin DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(TARGETS oxmgrd oxacld RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/oxadmin DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")

set(_cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/oxadmin)
install(EXPORT oxadminTargets NAMESPACE oxadmin:: DESTINATION ${_cmakedir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/oxadminConfig.cmake.in
  ${PROJECT_BINARY_DIR}/oxadminConfig.cmake INSTALL_DESTINATION ${_cmakedir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/oxadminConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/oxadminConfig.cmake ${PROJECT_BINARY_DIR}/oxadminConfigVersion.cmake
  DESTINATION ${_cmakedir})

# pkg-config finds the prefix from where the .pc file lies, so the tree can be moved.
file(RELATIVE_PATH OXADMIN_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/oxadmin.pc.in ${PROJECT_BINARY_DIR}/oxadmin.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/oxadmin.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

file(GLOB _docs ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/oxadmin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/oxadmin.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/oxmgrd.8 ${PROJECT_SOURCE_DIR}/docs/man/oxacld.8
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)

set(OXMGRD_PROGRAM ${CMAKE_INSTALL_FULL_SBINDIR}/oxmgrd)
configure_file(${PROJECT_SOURCE_DIR}/dist/systemd/oxmgrd.service.in ${PROJECT_BINARY_DIR}/oxmgrd.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/oxmgrd.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/dist/systemd/oxmgrd.sysusers DESTINATION lib/sysusers.d RENAME oxmgrd.conf)
set(OXACLD_PROGRAM ${CMAKE_INSTALL_FULL_SBINDIR}/oxacld)
configure_file(${PROJECT_SOURCE_DIR}/dist/systemd/oxacld.service.in ${PROJECT_BINARY_DIR}/oxacld.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/oxacld.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/dist/systemd/oxacld.sysusers DESTINATION lib/sysusers.d RENAME oxacld.conf)
