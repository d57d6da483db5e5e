// The demo's blanks over the demo books.
#pragma once

#include <string>

// Writes them into the blank folder and their empty archives into the
// archive folder (both made when missing); false when one could not be
// written.
bool WriteDemoBlanks(const std::string& folder, const std::string& archiveFolder);
