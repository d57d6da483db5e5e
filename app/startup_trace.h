// The start-up trace: with LV_STARTUP_TRACE naming a file in the
// environment, each step of the start appends a line "<counter> <step>" to
// it, the counter being the performance counter when the step began (the
// start-up benchmark reads the file to tell where the start spends its
// time). Without it nothing is written.
#pragma once

void TraceStartupStep(const char* step);
