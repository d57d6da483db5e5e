// Fills what the document forms take from the shell: the blank model's
// neighbours (compile options, page setup, blank and archive folders), the
// block names of the environment plug-in and the folder of blank pictures.
#pragma once

void BindBlankNeighbours();
