# Install rules: the programs in <prefix>/bin, their read-only data in
# <prefix>/share/tessaly/. The programs find the data relative to their own
# folder (settings/ProgramPlaces), so the two places keep this relation.
# GNUInstallDirs is included at the top, for the folders' own rules (the
# batch command's manual page and completion).

if(NOT CMAKE_INSTALL_BINDIR STREQUAL "bin" OR NOT CMAKE_INSTALL_DATADIR STREQUAL "share")
  message(FATAL_ERROR "The programs look for their data in <program folder>/../share/tessaly: "
    "keep CMAKE_INSTALL_BINDIR=bin and CMAKE_INSTALL_DATADIR=share")
endif()

# tessaly starts tessaly-upgrade from its own folder.
install(TARGETS tessaly tessaly-batch tessaly-upgrade RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(TESSALY_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/tessaly)
install(FILES assets/Data/oldfilm.dat DESTINATION ${TESSALY_INSTALL_DATADIR}/Data)
install(FILES assets/Complete.wav DESTINATION ${TESSALY_INSTALL_DATADIR})
if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/assets/Example)
  install(DIRECTORY assets/Example DESTINATION ${TESSALY_INSTALL_DATADIR})
endif()
