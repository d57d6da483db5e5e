// The outside reporting program: section [ALTBAL] of the private settings
// INI turns it on (EnableBalance2, default off) and names the folder its
// framed balance texts go to (Balance2Folder, default empty).
#pragma once

#include <string>

// Reads the two keys into the program-wide copy the queries below answer.
void ReadReportingProgramSettings();
bool ReportingProgramEnabled();
// As written in the INI; empty: the current folder.
std::string ReportingProgramFolder();
