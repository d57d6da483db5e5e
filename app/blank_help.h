// A filled blank's own help file: a Windows help file (.HLP) at its topic
// or context, an HTML help file (.CHM) through the HTML help control.
#pragma once

#include <cstdint>
#include <string>

// The help file as it stands when absolute or present, else beside the
// blank file.
std::string BlankHelpFilePath(const std::string& blankFile, const std::string& helpFile);
// The context when not 0, else the topic; false when the file is missing
// or the help could not be opened.
bool ShowBlankHelpFile(const std::string& blankFile, const std::string& helpFile, std::uint16_t topic, int context);
