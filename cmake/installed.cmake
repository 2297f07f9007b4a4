# Where the installation puts the suite's files: under the prefix, for the install rules and for the
# commands, which find them beside their own executable (lib/command.h); and in full under the prefix the
# build was configured with, for a command that cannot tell where it runs from.  Included after project().
include(GNUInstallDirs)
set(FC_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/${FC_SUITE})
set(FC_MAN_INSTALL_DIR ${CMAKE_INSTALL_MANDIR}/man1)
set(FC_DATA_DIR ${CMAKE_INSTALL_PREFIX}/${FC_DATA_INSTALL_DIR})
set(FC_MAN_DIR ${CMAKE_INSTALL_FULL_MANDIR}/man1)
