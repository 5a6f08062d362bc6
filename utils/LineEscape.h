#pragma once

#include <string>
#include <string_view>

// Makes a value fit on one output line, reversibly: backslash as "\\", CR as "\r", LF as "\n",
// TAB as "\t", every other byte below 0x20 or above 0x7E as "\xHH" (lower-case hex); all else as is.
std::string EscapeForLine(std::string_view text);
