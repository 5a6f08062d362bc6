// A skin comes from the brand's folder: whatever its bytes, the allow-list ends, never grows the
// sheet, and finds nothing to drop when it runs again on its own output: what Qt gets is exactly
// what was read and allowed, with no structure made by what was taken out.
#include "branding/SkinFile.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view sheet(reinterpret_cast<const char *>(data), size);
    std::vector<TSkinDrop> dropped;
    const std::string kept = SkinWithAllowedDeclarations(sheet, &dropped);
    Check(kept.size() <= sheet.size());
    Check(dropped.size() <= MaxSkinDrops);
    Check(kept.find('\\') == std::string::npos);
    std::vector<TSkinDrop> again;
    Check(SkinWithAllowedDeclarations(kept, &again) == kept);
    Check(again.empty());
    return 0;
}
