// The window messages of the protocol with the outside calculator program,
// registered by name once at start-up.
#pragma once

#include <windows.h>

#include <cstdint>

// 1 once the unit is initialised: the outside calculator may be used.
extern uint8_t CalculatorEnabled;
// 0 when a registration failed; the calculator link then stays silent.
extern UINT LVWM_ASK;
extern UINT LVWM_ANSWER;
extern UINT LVWM_CALCSTARTED;
extern UINT LVWM_CALCCLOSED;

// Unit initialisation run by the program block.
void CalculatorUnitInit();

// The high word of the main window's LVWM_ANSWER: the bits 0x01, 0x02, 0x10
// and 0x20 the outside calculator takes as the program's abilities.
inline constexpr WORD kCalcAnswerBits = 0x33;
