/*
 * Holds the query pointer; while null, FindInFilesReady answers false.
 */
#include "reports/file_find_ready.h"

bool (*FileFindReadyQuery)() = nullptr;
