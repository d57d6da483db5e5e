// The main window's funds movement command: asks for the account (the one
// asked last comes first) and the period (the reporting period first) and
// opens the account's funds movement over that period.
#pragma once

class TWindowBase;

TWindowBase* AskFundsMovement();
