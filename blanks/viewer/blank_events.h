// Commands and flags of a filled blank's events (the viewing machine's
// interactive side is in blank_events.cpp).
#pragma once

#include <cstdint>

enum : std::uint16_t {
    kCmOpenAnotherViewer = 201,
    kCmSaveToArchive = 12303,
    kCmReopen = 24323,
    kCmArchiveWindow = 24330,
    kCmStoreInArchive = 24333,
    kCmRecalculate = 50011,
    kCmWordExport = 50017,
    kCmExcelExport = 50018,
};

// Set by a blank's export handler through "continue_export": the standard
// export follows the handler.
extern bool ViewerExportRequested;

// The interpreter's continue-export variable reads and sets the flag; the
// title and page settings of the running program's blank.
void InstallViewerEventServices();
void InstallViewerScriptServices();
