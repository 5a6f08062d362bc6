// A banner or icon file comes from the brand's folder: its structure is read without decoding,
// and whatever the bytes, the reading ends, stays within them and chooses only entries within the
// frame bound.
#include "branding/PictureFiles.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    if (const auto layout = ReadGifLayout(bytes))
        Check(layout->Frames <= size / 10);
    const auto entries = ReadIconDirectory(bytes);
    if (!entries)
        return 0;
    Check(entries->size() <= 65535);
    for (const TIconEntry &entry : *entries)
        Check(entry.Offset <= size && entry.Bytes <= size - entry.Offset && entry.Bytes > 0);
    const auto chosen = IconEntriesToDecode(*entries);
    Check(chosen.size() <= 7);
    for (const std::size_t index : chosen) {
        Check(index < entries->size());
        const TIconEntry &entry = (*entries)[index];
        Check(entry.Size.Pixels() <= MaxFramePixels);
        const std::string alone = IconEntryFile(bytes, entry);
        Check(alone.size() == entry.Bytes + (entry.Png ? 0 : 22));
    }
    return 0;
}
