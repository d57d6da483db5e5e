// Registration of the calculator protocol's window messages.
#include "app/calculator_messages.h"

// Holds the message numbers shared with the outside calculator: Windows gives each program that
// registers the same name the same number.
uint8_t CalculatorEnabled = 0;
UINT LVWM_ASK = 0;
UINT LVWM_ANSWER = 0;
UINT LVWM_CALCSTARTED = 0;
UINT LVWM_CALCCLOSED = 0;

void CalculatorUnitInit() {
  CalculatorEnabled = 1;
  LVWM_ASK = RegisterWindowMessageA("LVWM_ASK");
  LVWM_ANSWER = RegisterWindowMessageA("LVWM_ANSWER");
  LVWM_CALCSTARTED = RegisterWindowMessageA("LVWM_CALCSTARTED");
  LVWM_CALCCLOSED = RegisterWindowMessageA("LVWM_CALCCLOSED");
}
