/*
 * Makes, copies and frees heap blocks of raw bytes; a block handed out belongs to the caller, who
 * ends it with DataBlockDestroy.
 */
#include "blanks/code/data_block.h"

#include <cstring>
#include <new>

TDataBlock* TDataBlock::Create(std::uint16_t size, const void* data)
{
    std::unique_ptr<TDataBlock> block(new (std::nothrow) TDataBlock);
    if (!block)
        return nullptr;
    // Size 0 still takes one byte, and the trailing () zeroes the array.
    block->Data.reset(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]());
    if (!block->Data)
        return nullptr;
    block->Size = size;
    if (data != nullptr && size != 0)
        std::memcpy(block->Data.get(), data, size);
    return block.release();
}

TDataBlock* DataBlockCopy(const TDataBlock* block)
{
    return block != nullptr ? TDataBlock::Create(block->Size, block->Data.get()) : nullptr;
}

void DataBlockDestroy(TDataBlock* block) { delete block; }
