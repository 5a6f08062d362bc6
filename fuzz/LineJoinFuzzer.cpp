// Downloaded pages are joined into lines where they lie: the in-place join must give exactly the
// plain join's text, whatever mix of CR, LF and NUL bytes arrives.
#include "utils/ByteBlock.h"
#include "utils/TextLines.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    TByteBlock block(bytes);
    JoinLinesCrLfInPlace(block);
    if (block.View() != JoinLinesCrLf(bytes))
        std::abort();
    return 0;
}
