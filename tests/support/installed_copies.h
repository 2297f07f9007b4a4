// What the diagnostic of hiorder and hiordtri for a missing data file says after the file's name: where
// the installation of the configured prefix keeps the copies (INSTALLED_DATA_DIR, given by the build) and
// what to do.
#pragma once

#define INSTALLED_COPIES                                 \
  "; the installed copies are in " INSTALLED_DATA_DIR \
  ": run the program there, or copy the eight files QTRIA1.DAT .. TTRIA4.DAT into this directory"
