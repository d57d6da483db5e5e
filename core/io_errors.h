// File I/O errors as the user sees them: the last I/O error code, its
// message class and text, and the retry question for errors that can go
// away (a drive that is not ready, a read fault). Boxes go through the
// message-box routine, so tests answer them.
#pragma once

#include <cstdint>

#include "core/short_str.h"

// Text ids of the messages.
constexpr std::uint16_t kTextIoFileNotFound = 12023;
constexpr std::uint16_t kTextIoRetryQuestion = 12049;
constexpr std::uint16_t kTextIoFile = 12057;
constexpr std::uint16_t kTextIoBadData = 12058;

// The last I/O error code (a Windows error code), as the file operations
// leave it.
std::uint32_t LastIoError();
void SetLastIoError(std::uint32_t code);
// Takes the operating system's last error as the last I/O error code; true
// when it is not 0.
bool IoResultSet();
// Message classes 0 to 16; see IoErrorText.
int IoErrorClass(const ShortStr &fileName);
void IoErrorText(const ShortStr &fileName, int errorClass, ShortStr &out);
// Classes that may go away ask Yes/No (true for Yes: try again); the others
// show an error box and answer false.
bool IoErrorRetryable(int errorClass);
bool AskIoRetry(const ShortStr &fileName);
// The Windows system message for a code in the user's language.
bool SystemErrorText(std::uint32_t code, ShortStr &out);
