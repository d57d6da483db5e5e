// What the document output built-ins ask of the document a script writes
// into (the filled blank whose viewing machine owns the run) and, outside
// a blank, of the typical operation's input dialog. The blanks and the
// typical operations install these at start-up; an operation left empty
// answers false, as when there is no current document or dialog.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/short_str.h"
#include "core/value_buffer.h"

class TScriptContext;

// One line inserted or deleted; the elements below move and those that
// span the line stretch or shrink when the flags say so.
struct TLineRequest {
    bool Insert = true;
    std::int32_t Line = 0;
    bool MoveElements = true;
    bool StretchElements = true;
};

// Flags of the output fields.
enum : std::uint8_t { FieldBold = 1, FieldFontGiven = 2, FieldNotPrinted = 4 };
// Flags of the images.
enum : std::uint8_t { ImageCentre = 1, ImageStretch = 2, ImagePrintOnly = 4 };
// A font record of nil: the document's own font.
struct TDocumentOperations {
    bool (*EditLine)(TScriptContext* run, const TLineRequest& request) = nullptr;
    bool (*AddValueField)(TScriptContext* run, std::int32_t x, std::int32_t y, int width, int decimals,
                          const ValueBuffer& value, ValueType type, std::uint8_t flags, const LOGFONTA* font,
                          int computedHeight, int computedWidth) = nullptr;
    // Colours are nil when not given; rotation 0 none, 1 90, 2 180, 3 270
    // degrees.
    bool (*AddStyledField)(TScriptContext* run, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height, const ValueBuffer& value, ValueType type, int formatWidth,
                           int decimals, std::uint8_t flags, const LOGFONTA* font, int rotation,
                           const COLORREF* text, const COLORREF* background) = nullptr;
    // Width in columns and height in lines of the text in the font.
    bool (*TextExtent)(TScriptContext* run, const LOGFONTA& font, const ShortStr& text, long double& width,
                       long double& height) = nullptr;
    bool (*AddImage)(TScriptContext* run, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     const ShortStr& file, std::uint8_t flags, std::int32_t angle) = nullptr;
    bool (*AddButton)(TScriptContext* run, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      const ShortStr& name, const ShortStr& caption, const ShortStr& image, const ShortStr& comment,
                      const ShortStr& event, bool imageAbove, const LOGFONTA* font) = nullptr;
    bool (*AddFrame)(TScriptContext* run, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::int32_t lineWidth) = nullptr;
    bool (*AddPageBreak)(TScriptContext* run, std::int32_t line) = nullptr;
    // An empty file name copies from the document itself.
    bool (*InsertBlock)(TScriptContext* run, const ShortStr& file, std::int32_t firstLine, std::int32_t count,
                        std::int32_t copies, std::int32_t targetLine, std::int32_t firstNumber) = nullptr;
    // Index 0-based; false only without a current document.
    bool (*GetFieldText)(TScriptContext* run, const ShortStr& ident, std::int32_t index, ShortStr& text) = nullptr;
    bool (*SetFieldValue)(TScriptContext* run, const ShortStr& ident, std::int32_t index, ValueType type,
                          const ValueBuffer& value) = nullptr;
    // Makes the input field of the ident current and shows it; false only
    // without a current document.
    bool (*FocusField)(TScriptContext* run, const ShortStr& ident) = nullptr;
    // The document exported through the office export (application word and
    // output path as the export takes them); true only when it answered 0.
    bool (*Export)(TScriptContext* run, const ShortStr& application, const ShortStr& path) = nullptr;
    // The event of a viewing machine (the active document window's when
    // active is set, else the run's document) fired with the parameter
    // text; the event's success, false without a viewing machine.
    bool (*FireEvent)(TScriptContext* run, bool active, const ShortStr& event, const ShortStr& parameter) = nullptr;
    // A command of the active document window's viewing machine; the
    // parameters are nil when the script gave no list. False without a
    // viewing machine or for a command it refuses.
    bool (*ViewerCommand)(const ShortStr& command, const std::vector<std::string>* parameters) = nullptr;
    // The blank file of a name (the blank folders searched), empty when
    // there is none.
    ShortStr (*FindBlankFile)(const ShortStr& name) = nullptr;
};
extern TDocumentOperations DocumentOperations;

struct TDialogFieldOperations {
    bool (*GetText)(TScriptContext* run, const ShortStr& ident, ShortStr& text) = nullptr;
    bool (*SetValue)(TScriptContext* run, const ShortStr& ident, const ValueBuffer& value, ValueType type) = nullptr;
    bool (*GetEnabled)(TScriptContext* run, const ShortStr& ident, bool& enabled) = nullptr;
    bool (*SetEnabled)(TScriptContext* run, const ShortStr& ident, bool enabled) = nullptr;
    bool (*RequestFocus)(TScriptContext* run, const ShortStr& ident) = nullptr;
};
extern TDialogFieldOperations DialogFieldOperations;
