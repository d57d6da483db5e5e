// The page setup record: margins, scale, orientation and the page
// decorations of a printout, with its INI and stream forms. The program keeps
// one in the section "Printer" of its INI file; documents keep their own.
#pragma once

#include <array>
#include <cstdint>

#include "core/save_result.h"
#include "core/short_str.h"

class TBaseStream;

// Stream form, little-endian, 16 bytes:
//   0  u16 size (16)     2  u16 left    4  u16 top    6  u16 right
//   8  u16 bottom       10  u16 scale (percent)      12  u32 flags
// Margins are millimetres. Flag bit 0 is landscape, bits 16..23 the show
// flags; the other bits are 0.
struct TPageSetup {
  uint16_t Size = 16;
  uint16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  uint16_t Scale = 100;
  uint32_t Flags = 0;
};

enum : uint32_t {
  psLandscape = 0x00000001,
  psShowPages = 0x00010000,
  psShowTitle = 0x00020000,
  psShowTopTitle = 0x00040000,
  psShowBottomTitle = 0x00080000,
  psTitlesOnEach = 0x00100000,
  psShowDate = 0x00200000,
  psShowDay = 0x00400000,
  psShowTime = 0x00800000,
  psAllShowFlags = 0x00FF0000,
};

// With the basic switch only page numbers are shown, else all eight flags.
void PageSetupDefault(TPageSetup& record, bool basic);
// Missing keys take their value from defaults; with the basic switch only
// the margins, scale, orientation and page numbers are read and written.
void PageSetupLoad(const ShortStr& iniFile, const ShortStr& section, TPageSetup& record, bool basic,
                   const TPageSetup& defaults);
// False when any key could not be written.
bool PageSetupSave(const ShortStr& iniFile, const ShortStr& section, const TPageSetup& record, bool basic);
// The program's INI file, section "Printer", full form and defaults. A
// failed save keeps the section beside the file (see SaveFileSwappedIn).
void PageSetupLoadProgram(TPageSetup& record);
TSaveResult PageSetupSaveProgram(const TPageSetup& record);

// The current form reads the size word and then always the 14 bytes every
// writer puts behind it, whatever the word says, so a damaged word neither
// reads past the record nor leaves the stream out of step; the old form
// (early blank files) is the margins and the scale, 10 bytes. A short read
// leaves the scale at 100.
void PageSetupRead(TBaseStream& stream, TPageSetup& record, bool oldForm);
void PageSetupWrite(TBaseStream& stream, const TPageSetup& record);

// The 16 bytes of the stream form, for records kept as bytes.
using TPageSetupBytes = std::array<uint8_t, 16>;
TPageSetupBytes PageSetupToBytes(const TPageSetup& record);
TPageSetup PageSetupFromBytes(const TPageSetupBytes& bytes);

// Margins, scale and flags; the size word is not compared.
bool PageSetupEqual(const TPageSetup& a, const TPageSetup& b);
// "100%, (10, 10, 15, 15), landscape, № page".
ShortStr PageSetupDescribe(const TPageSetup& record);

// The program-wide page setup, loaded at start-up and saved at the end.
extern TPageSetup ProgramPageSetup;

inline constexpr uint16_t kTextLandscape = 13044;
inline constexpr uint16_t kTextPageNumber = 13037;
