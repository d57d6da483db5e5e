// The image (kind 4): a bitmap file shown in a rectangle of cells, framed,
// centred or stretched, turned by a multiple of 90 degrees, optionally only
// on the printed page. Its own stored data follows the common record:
//   stored file   16-bit length, the bytes (no nul; empty is length 0)
//   frame, centre, print only   one byte each
//   stretch       one byte, only when the record's data_version is not 0
// and the orientation travels in the low two bits of the flag byte.
// The shown file equals the stored one except after ImageSetFileName.
#pragma once

#include <string>

#include "blanks/model/blank_element.h"

class TImageElement : public TBlankElement {
public:
    std::string ShownFile;
    std::string StoredFile;
    std::uint8_t Framed = 0;
    std::uint8_t Centre = 1;
    std::uint8_t PrintOnly = 0;
    std::uint8_t Stretch = 0;
    std::uint8_t Orientation = 0;   // 0..3: 0, 90, 180, 270 degrees
    void* Link = nullptr;           // kept for the editor's missing-file handling; not owned
    // Placed by a running script (not stored; only the document output sets it).
    bool AddedAtRunTime = false;

    TImageElement(TElementOwner* owner, std::int32_t x, std::int32_t y);
    ~TImageElement() override;
    TImageElement(const TImageElement&) = delete;
    TImageElement& operator=(const TImageElement&) = delete;

    // The picture of the shown file, loaded when first asked for after the
    // element was made, loaded or assigned; nil when the file is missing or
    // not a bitmap. Not stored.
    HBITMAP Picture();
    // Frees the picture and loads the shown file anew; true when a picture
    // was loaded.
    bool ReloadPicture();
    bool Refresh() { return ReloadPicture(); }

    // type "image", "file" (the shown file), location, "frame", "center",
    // "print_only", "stretch" states and the "orientation" text.
    bool StoreXml(TBlankXmlCursor& cursor) override;
    bool LoadXml(TBlankXmlCursor& cursor) override;
    bool Store(TBaseStream& stream) override;
    void Assign(const TBlankElement& source) override;
    ShortStr TypeName() const override;
    void HandleMargins(RECT& margins, const TCellMetrics& screen) const override
    {
        WidenHandleMargins(*this, margins, screen);
    }
    // The picture in the element's cells, optionally framed, centred,
    // stretched and turned; without a picture the resolved file name. A
    // print-only picture shows on the page alone.
    void Paint(HDC dc, const TCellMetrics& screen) override { Draw(dc, screen, false); }
    void PaintAux(HDC dc, const TCellMetrics& page) override { Draw(dc, page, true); }
    // The image parameters dialog: on OK the element takes the file (stored
    // and shown), the options and the turn and reloads its picture.
    bool EditProperties(TWindowBase* parent, TElementBounds& repaint) override;

protected:
    bool LoadOwnData(TBaseStream& stream) override;
    bool StoreOwnData(TBaseStream& stream) override;

private:
    friend bool ImageSetFileName(TImageElement& image, const std::string& name);
    HBITMAP picture_ = nullptr;
    bool pictureStale_ = true;
    void FreePicture();
    void Draw(HDC dc, const TCellMetrics& metrics, bool printing);
    void DrawPicture(HDC dc, HBITMAP picture, const RECT& r);
};

bool ElementIsImage(const TBlankElement* element);
// Replaces the shown file when the name, trimmed, is not empty; the stored
// file stays. Another file is loaded at the next paint. Answers true.
bool ImageSetFileName(TImageElement& image, const std::string& name);
ShortStr ImageStoredFileName(const TImageElement& image);

// Where relative image names are found: the deployment's folder of blank
// images; the application installs the lookup (empty: none).
using ImageFolderLookup = ShortStr (*)();
extern ImageFolderLookup BlankImagesFolderSource;
// An absolute name (with ":" or starting with "\\") unchanged; a relative
// one behind the images folder, or expanded against the current folder.
std::string ImageFullPath(const std::string& name);
bool ImageFileExists(const std::string& name);
