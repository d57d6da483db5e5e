// The XML form of a blank: the root "blank" with, in this order,
//
//   "header"    the header's children (blank_header.h)
//   "text"      one "line" per page line, trailing blanks removed, at most
//               255 characters
//   "objects"   one "object" per element, its "type" attribute naming the
//               kind ("frame", "input field", "output field", "page_break",
//               "image", "chart", "button", "checkbox") and the kind's
//               content
//   "events"    one "event" per event
//   "formulae"  one "line" per formulae line, as for "text"
//
// and the blank list document: the root "list" with one "blank" per entry,
// its attribute "filename" and a child "header". Converting, importing and
// exporting a list run one at a time: while one runs, another answers false
// at once (an event during the load must not start a second session).
// Reading treats the document as hostile: an unknown object type is
// skipped, an element that cannot read itself is dropped.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBlankElement;
class TBlankHeader;
class TBlankModel;
class TBlankXmlCursor;

// Writes the blank at the cursor standing on the root; false at the first
// failing step.
bool StoreBlankXml(TBlankModel& blank, TBlankXmlCursor& cursor);
// Reads the document at the cursor standing on the root into the blank:
// the page text and the formulae are replaced only when the document has a
// "line" for them; objects and events are appended.
bool LoadBlankXml(TBlankModel& blank, TBlankXmlCursor& cursor);
// A new element of the blank's factory for the current element's "type";
// nullptr when the type is missing or names no kind.
std::unique_ptr<TBlankElement> BlankElementFromXml(TBlankModel& blank, TBlankXmlCursor& cursor);

// An empty target: the source with the extension; a target with ":" or
// starting with "\\": the target itself; else the target in the source's
// folder. The extension is added to a target without one.
std::string MakeTargetFileName(const std::string& source, const std::string& target, const std::string& extension);

// Where an imported blank goes among the blank folders; the program
// installs it (the folders are the shell's). Without it the name stands.
extern std::function<std::string(const std::string& name)> ResolveBlankTarget;

bool ConvertBlankToXml(const std::string& blankFile, const std::string& target);
// The existing target is kept as ".BAK" with overwrite; without it an
// existing target answers false. A failed import deletes what it created.
bool ImportBlankFromXml(const std::string& xmlFile, const std::string& target, bool overwrite);
// The formulae as a text file.
bool ExportBlankToText(const std::string& blankFile, const std::string& target);

struct TBlankListEntry {
    std::string FileName;
    const TBlankHeader* Header = nullptr;
};
bool BlankListToXml(const std::string& file, const std::vector<TBlankListEntry>& list);

// True while a conversion, an import or a list export runs.
bool XmlBlankSessionActive();
