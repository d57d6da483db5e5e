// The notice shown when the user asks for something whose subsystem is not
// part of this build yet. Header-only, so that every area above the
// framework can use it without a link dependency.
#pragma once

#include <cstdint>

#include "core/message_box.h"
#include "core/res_text.h"

inline constexpr uint16_t kTextServicePending = 9805;

inline void ShowServicePending() { ShowInfoBox(nullptr, LoadResString(kTextServicePending).View()); }
