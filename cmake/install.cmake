include(CMakePackageConfigHelpers)

install(TARGETS zonaris zonaris_analysis EXPORT zonarisTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/zonaris.h include/zonaris_analysis.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT zonarisTargets
  NAMESPACE zonaris::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zonaris)

configure_package_config_file(cmake/zonarisConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/zonarisConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zonaris)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/zonarisConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/zonarisConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/zonarisConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zonaris)
