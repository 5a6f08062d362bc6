#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

// A readable test-case name made from a case's text, for tables without a name field: its index
// (so names stay unique), then its letters and digits, every other run of bytes one underscore, at
// most 40 of them: "3_http_offer_example_a_b"; "4_empty" for an empty text.
inline std::string CaseName(std::size_t index, std::string_view text) {
    std::string name = std::to_string(index) + "_";
    const std::size_t start = name.size();
    for (const char c : text) {
        if (name.size() >= 40)
            break;
        if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80)
            name += c;
        else if (name.back() != '_')
            name += '_';
    }
    while (name.size() > start && name.back() == '_')
        name.pop_back();
    if (name.size() == start)
        name += "empty";
    return name;
}
