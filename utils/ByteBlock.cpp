#include "utils/ByteBlock.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

TByteBlock::TByteBlock(std::string_view bytes) {
    Reserve(bytes.size());
    if (!bytes.empty())
        std::memcpy(Data(), bytes.data(), bytes.size());
    FSize = bytes.size();
}

TByteBlock::TByteBlock(const TByteBlock &other) : TByteBlock(other.View()) {}

TByteBlock &TByteBlock::operator=(const TByteBlock &other) {
    if (this != &other)
        *this = TByteBlock(other.View());
    return *this;
}

TByteBlock::TByteBlock(TByteBlock &&other) noexcept
    : FData(std::move(other.FData)), FSize(std::exchange(other.FSize, 0)),
      FCapacity(std::exchange(other.FCapacity, 0)) {}

TByteBlock &TByteBlock::operator=(TByteBlock &&other) noexcept {
    FData = std::move(other.FData);
    FSize = std::exchange(other.FSize, 0);
    FCapacity = std::exchange(other.FCapacity, 0);
    return *this;
}

void TByteBlock::Reserve(std::size_t capacity) {
    if (capacity <= FCapacity)
        return;
    // realloc rather than a new block and a copy: the allocator extends or remaps a large block
    // where it can, so growing a page seldom holds it twice.
    auto *grown = static_cast<char *>(std::realloc(FData.get(), capacity));
    if (!grown)
        throw std::bad_alloc();
    static_cast<void>(FData.release());
    FData.reset(grown);
    FCapacity = capacity;
}

void TByteBlock::SetSize(std::size_t size) {
    if (size > FCapacity)
        throw std::length_error("TByteBlock::SetSize beyond the capacity");
    FSize = size;
}
