// What a script running for a filled blank writes into it: lines inserted
// and deleted, output fields with ready values, frames, images, buttons and
// page breaks placed, blocks of lines copied, field values read and set,
// text measured. Each operation finds the run's document first and fails
// quietly (false) without one or with a place of 0 or less.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/short_str.h"
#include "core/value_buffer.h"

class TScriptContext;
class TViewingMachine;
struct TLineRequest;

// The viewing machine whose frame owns the run (the owner's window answers
// the frame query); nil otherwise.
TViewingMachine* RunCurrentDocument(TScriptContext* run);

bool DocumentEditLine(TScriptContext* run, const TLineRequest& request);
bool DocumentAddValueField(TScriptContext* run, std::int32_t x, std::int32_t y, int width, int decimals,
                           const ValueBuffer& value, ValueType type, std::uint8_t flags, const LOGFONTA* font,
                           int computedHeight, int computedWidth);
bool DocumentAddStyledField(TScriptContext* run, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, const ValueBuffer& value, ValueType type, int formatWidth,
                            int decimals, std::uint8_t flags, const LOGFONTA* font, int rotation,
                            const COLORREF* text, const COLORREF* background);
bool DocumentTextExtent(TScriptContext* run, const LOGFONTA& font, const ShortStr& text, long double& width,
                        long double& height);
bool DocumentAddImage(TScriptContext* run, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      const ShortStr& file, std::uint8_t flags, std::int32_t angle);
// Answers false in every case (callers ignore it).
bool DocumentAddButton(TScriptContext* run, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       const ShortStr& name, const ShortStr& caption, const ShortStr& image, const ShortStr& comment,
                       const ShortStr& event, bool imageAbove, const LOGFONTA* font);
bool DocumentAddFrame(TScriptContext* run, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      std::int32_t lineWidth);
bool DocumentAddPageBreak(TScriptContext* run, std::int32_t line);
// The first copy at the target line, each further one right below.
bool DocumentInsertBlock(TScriptContext* run, const ShortStr& file, std::int32_t firstLine, std::int32_t count,
                         std::int32_t copies, std::int32_t targetLine, std::int32_t firstNumber);
// Index from 0 (a negative one: the field without a number); true with a
// document, the text empty when there is no such field.
bool DocumentGetFieldText(TScriptContext* run, const ShortStr& ident, std::int32_t index, ShortStr& text);
bool DocumentSetFieldValue(TScriptContext* run, const ShortStr& ident, std::int32_t index, ValueType type,
                           const ValueBuffer& value);
bool DocumentFocusField(TScriptContext* run, const ShortStr& ident);
bool DocumentExport(TScriptContext* run, const ShortStr& application, const ShortStr& path);
// The viewing machine is the active document window's when active is set,
// else the run's document.
bool DocumentFireEvent(TScriptContext* run, bool active, const ShortStr& event, const ShortStr& parameter);
// "RECALC", "PRINT", "CLOSE", "REFRESH" on the active document window's
// viewing machine.
bool DocumentViewerCommand(const ShortStr& command, const std::vector<std::string>* parameters);

// The document operations of the script built-ins.
void InstallDocumentOperations();
