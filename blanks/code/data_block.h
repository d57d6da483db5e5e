// A memory block in which a compiled piece of a blank (an event's handler,
// a field's call context) is kept between the exchanges with the script
// module: the data and its 16-bit size.
#pragma once

#include <cstdint>
#include <memory>

struct TDataBlock {
    std::unique_ptr<std::uint8_t[]> Data;
    std::uint16_t Size = 0;

    // A zeroed block of size bytes with size bytes copied from data (none
    // when data is null); nullptr when the memory cannot be had.
    static TDataBlock* Create(std::uint16_t size, const void* data);
};

// A new block of the same size and content; nullptr for a missing block.
TDataBlock* DataBlockCopy(const TDataBlock* block);
void DataBlockDestroy(TDataBlock* block);
