// vellmark-tool without Qt: no picture decoders, so no icon conversion.
#include "tools/IconPng.h"

bool IconConversionAvailable() {
    return false;
}

std::optional<std::string> WriteIconPng(const std::string &, int, const std::string &) {
    return "this vellmark-tool was built without Qt and cannot convert icons";
}
