// The main window's funds movement command: asks for the account (the one
// asked last comes first) and opens its funds movement over the working
// period.
#pragma once

class TWindowBase;

TWindowBase* AskFundsMovement();
