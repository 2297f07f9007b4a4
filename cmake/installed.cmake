# Where the installation puts the suite's files, under the prefix (FC_DATA_INSTALL_DIR for install rules)
# and in full, as the programs and the manual pages name them.  Included after project().
include(GNUInstallDirs)
set(FC_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/${FC_SUITE})
set(FC_DATA_DIR ${CMAKE_INSTALL_PREFIX}/${FC_DATA_INSTALL_DIR})
set(FC_MAN_DIR ${CMAKE_INSTALL_FULL_MANDIR}/man1)
