// Fills what the document forms take from the shell: the blank model's
// neighbours (compile options, page setup, blank and archive folders) and
// the block names of the environment plug-in.
#pragma once

void BindBlankNeighbours();
