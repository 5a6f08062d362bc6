/*
 * Text helpers around page scanning and starting the browser. They cover marker extraction over a
 * TWorkBuffer, field splitting and "$hh" decoding. They also form the chain that turns a
 * Windows-1252 address into UTF-8, percent-encoded outside ASCII, before the address is handed to
 * a browser. OpenUrlInBrowser takes the program from the registered http command through
 * BrowserProgramFromCommand and takes the argument from DesktopAddress.
 */
#include "utils/UUtils.h"

#include "platform/BrowserCommand.h"
#include "platform/ProgramStarter.h"
#include "utils/Cp1252.h"
#include "utils/TextUtils.h"
#include "utils/WorkBuffer.h"

#include <algorithm>

std::string ExtractBetween(std::string_view openMarker, std::string_view closeMarker, int offset,
                           TWorkBuffer &buffer) {
    const std::size_t open = buffer.FindFolded(openMarker);
    if (open == TWorkBuffer::npos)
        return {};
    // A negative offset counts as zero. The skip passes over that many bytes after the opening
    // marker before the closing marker is searched.
    const std::size_t skip = static_cast<std::size_t>(std::max(offset, 0));
    buffer.Consume(open + openMarker.size() + skip);

    const std::size_t close = buffer.FindFolded(closeMarker);
    if (close == TWorkBuffer::npos)
        return {};
    // Example: the text "<a>xy</a>" with markers "<A>" and "</A>" and offset 0. The opening marker
    // is found at 0 and three bytes are consumed; the closing marker is then at 2, so the result
    // is "xy" and "</a>" remains.
    std::string result(buffer.View().substr(0, close));
    buffer.Consume(close + skip);
    return result;
}

void SplitBySeparator(char separator, std::string_view text, std::vector<std::string> &list) {
    list.clear();
    std::string field;
    for (char c : text) {
        if (c == separator) {
            list.push_back(std::move(field));
            field.clear();
        } else {
            field += c;
        }
    }
    // Only a non-empty last field is kept, so "a,,b," gives a, an empty field and b. An empty text
    // gives an empty list.
    if (!field.empty())
        list.push_back(std::move(field));
}

std::string DecodeHexEscapes(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '$') {
            result += text[i++];
            continue;
        }
        const std::string_view digits = text.substr(i + 1, 2);
        // A "$" as the very last byte has no digits and empties the result. A single trailing
        // digit, as in a final "$A", is still decoded.
        if (digits.empty())
            return {};
        int value = 0;
        for (char c : digits) {
            const int digit = HexDigitValue(c);
            if (digit < 0)
                return {};
            value = value * 16 + digit;
        }
        result += static_cast<char>(value);
        i += 1 + digits.size();
    }
    return result;
}

namespace {

// The first word of a command line; double or single quotes group blanks, a backslash escapes
// the next character (the desktop-entry Exec rules, as far as a program path needs them).
std::string FirstWord(std::string_view command) {
    std::string word;
    std::size_t i = command.find_first_not_of(" \t");
    char quote = 0;
    for (; i < command.size(); ++i) {
        const char c = command[i];
        // An unclosed quote runs to the end of the command. Inside single quotes a backslash is
        // kept as written.
        if (quote) {
            if (c == quote)
                quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < command.size())
                word += command[++i];
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ' ' || c == '\t') {
            break;
        } else if (c == '\\' && i + 1 < command.size()) {
            word += command[++i];
        } else {
            word += c;
        }
    }
    return word;
}

} // namespace

std::string BrowserProgramFromCommand(std::string_view command) {
    const std::string lower = AsciiLower(command);
    const std::size_t exe = lower.find(".exe");
    if (exe == std::string::npos)
        return FirstWord(command);
    // The command is cut at the first ".exe" and the quotes are removed afterwards. So a quoted
    // C:\Apps\Foo.exe followed by arguments yields c:\apps\foo.exe.
    std::string program = lower.substr(0, exe) + ".exe";
    program.erase(std::remove(program.begin(), program.end(), '"'), program.end());
    return program;
}

std::string PercentEncodeNonAscii(std::string_view utf8) {
    std::string encoded;
    encoded.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte of a multi-byte UTF-8 sequence is encoded separately, so "é" (C3 A9) becomes
        // "%C3%A9".
        if (byte < 0x80) {
            encoded += c;
        } else {
            encoded += '%';
            AppendHexByte(encoded, byte, THexLetters::Upper);
        }
    }
    return encoded;
}

std::string DesktopAddress(std::string_view address) {
    return PercentEncodeNonAscii(Cp1252ToUtf8(address));
}

bool HasUrlScheme(std::string_view target) {
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isSchemeCharacter = [&](char c) {
        return isLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    };
    const std::size_t colon = target.find(':');
    // The test colon < 2 refuses a single letter before the colon, so "C:\dir" counts as a drive
    // path while "mailto:x" has a scheme.
    if (colon == std::string_view::npos || colon < 2 || !isLetter(target[0]))
        return false;
    for (std::size_t at = 1; at < colon; ++at)
        if (!isSchemeCharacter(target[at]))
            return false;
    return true;
}

std::string DesktopTarget(std::string_view target) {
    return HasUrlScheme(target) ? DesktopAddress(target) : Cp1252ToUtf8(target);
}

bool OpenUrlInBrowser(const std::string &address, IBrowserCommandSource &browsers, IProgramStarter &starter) {
    // The address is the whole parameter string: an empty one means no argument, not an empty one.
    std::vector<std::string> arguments;
    if (!address.empty())
        arguments.push_back(DesktopAddress(address));
    const std::string command = browsers.DefaultHttpCommand();
    if (!command.empty()) {
        // The outcome of this start is not checked; the fallback openers are tried only when no
        // command is registered.
        starter.Start(BrowserProgramFromCommand(command), arguments);
        return true;
    }
    // No handler configured for http, as on a bare desktop: the generic openers, in turn, until one
    // of them starts.
    for (const char *opener : FallbackBrowserOpeners)
        if (starter.Start(opener, arguments))
            return true;
    return false;
}
