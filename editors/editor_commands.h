// Command ids that several editor windows and their kinds answer alike.
#pragma once

#include <cstdint>

enum : std::uint16_t {
  kCmdOpenOther = 24330, kCmdSave = 24333, kCmdSaveAs = 24334,
  // The range of the source actions of the text editors' menus.
  kCmdFirstSourceAction = 47501, kCmdLastSourceAction = 47551,
};
