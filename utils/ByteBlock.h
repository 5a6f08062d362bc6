#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>

// A run of bytes whose room beyond its size is never zero-filled, and which grows in place where
// the allocator can: a file is read straight into it and its lines are joined where they lie.
class TByteBlock final {
public:
    TByteBlock() = default;
    explicit TByteBlock(std::string_view bytes);
    TByteBlock(const TByteBlock &other);
    TByteBlock &operator=(const TByteBlock &other);
    TByteBlock(TByteBlock &&other) noexcept;
    TByteBlock &operator=(TByteBlock &&other) noexcept;
    ~TByteBlock() = default;

    char *Data() { return FData.get(); }
    const char *Data() const { return FData.get(); }
    std::size_t Size() const { return FSize; }
    std::size_t Capacity() const { return FCapacity; }
    std::string_view View() const { return {FData.get(), FSize}; }

    // Room for capacity bytes in all (never less than now). The bytes up to Size() keep their
    // values, the room past them stays untouched; Data() may change. Throws std::bad_alloc.
    void Reserve(std::size_t capacity);
    // Makes size (at most Capacity()) the size; the caller has written every byte below it.
    void SetSize(std::size_t size);

private:
    struct TFree {
        void operator()(char *bytes) const noexcept { std::free(bytes); }
    };
    std::unique_ptr<char, TFree> FData;
    std::size_t FSize = 0;
    std::size_t FCapacity = 0;
};
