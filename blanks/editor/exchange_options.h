// What a text exchange job over a document window is asked to do: the
// format codes and how the file is opened and written.
#pragma once

enum : int {
    xfReadWindows = 0,
    xfReadDos = 1,
    xfWriteWindows = 2,
    xfWriteDos = 3,
    xfFramedText = 4,
    xfDosBlank = 5,
    xfWindowsBlank = 6,
    xfPicture = 7,
};

struct TExchangeOptions {
    bool AskOverwrite = false;   // an existing file: replace (Yes), append (No) or stop
    bool ToAnsi = false;         // framed text in the Windows code page
    bool AskFrameStyle = true;   // framed text: the user picks how frames are drawn
};
