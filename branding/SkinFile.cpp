#include "branding/SkinFile.h"

#include "utils/TextLines.h"
#include "utils/TextUtils.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace {

class TInflater final {
public:
    TInflater() { FOk = inflateInit2(&FStream, 16 + MAX_WBITS) == Z_OK; }
    ~TInflater() {
        if (FOk)
            inflateEnd(&FStream);
    }
    TInflater(const TInflater &) = delete;
    TInflater &operator=(const TInflater &) = delete;

    bool Ok() const { return FOk; }
    z_stream &Stream() { return FStream; }

private:
    z_stream FStream{};
    bool FOk = false;
};

} // namespace

std::optional<std::string> UnpackSkin(std::string_view packed) {
    if (packed.empty())
        return std::nullopt;
    TInflater inflater;
    if (!inflater.Ok())
        return std::nullopt;
    z_stream &stream = inflater.Stream();
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size()); // at most MaxPackedSkinBytes from the file

    // The output grows by what was actually inflated, never by what a header promises, and stops
    // one chunk past the limit.
    std::string text;
    std::array<char, 65536> chunk{};
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            return std::nullopt; // damaged data, bad CRC or length, or input cut short (Z_BUF_ERROR)
        const std::size_t produced = chunk.size() - stream.avail_out;
        if (text.size() + produced > MaxSkinBytes)
            return std::nullopt;
        text.append(chunk.data(), produced);
        if (status == Z_STREAM_END) {
            if (stream.avail_in == 0)
                break;
            // Another member follows; anything that is not one fails in the next inflate.
            if (inflateReset(&stream) != Z_OK)
                return std::nullopt;
        } else if (stream.avail_in == 0 && stream.avail_out != 0) {
            return std::nullopt; // the last member ends without its trailer
        }
    }
    if (text.empty())
        return std::nullopt;
    return text;
}

std::optional<std::string> ReadSkinFile(const std::string &path) {
    try {
        return UnpackSkin(ReadFileBytes(path, MaxPackedSkinBytes));
    } catch (const EFileError &) {
        return std::nullopt;
    }
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Reads a style sheet as Qt's scanner would, as far as structure goes: comments, strings that end
// at their quote or (broken) at a line end, parentheses, braces. Positions are offsets.
class TSheetScanner final {
public:
    explicit TSheetScanner(std::string_view text) : FText(text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n')
                FLineEnds.push_back(i);
    }

    std::string_view Text() const { return FText; }
    std::size_t LineOf(std::size_t at) const {
        return 1 + static_cast<std::size_t>(std::lower_bound(FLineEnds.begin(), FLineEnds.end(), at) -
                                            FLineEnds.begin());
    }

    // The offset after a comment starting at at (the text's end when it is not closed).
    std::size_t SkipComment(std::size_t at) const {
        const std::size_t end = FText.find("*/", at + 2);
        return end == std::string_view::npos ? FText.size() : end + 2;
    }
    bool CommentAt(std::size_t at) const { return FText.compare(at, 2, "/*") == 0; }

    // The offset after a string starting at at; broken when a line end or the text's end comes
    // before its closing quote.
    std::size_t SkipString(std::size_t at, bool &broken) const {
        const char quote = FText[at];
        for (std::size_t i = at + 1; i < FText.size(); ++i) {
            if (FText[i] == quote)
                return i + 1;
            if (FText[i] == '\n' || FText[i] == '\r' || FText[i] == '\f') {
                broken = true;
                return i;
            }
        }
        broken = true;
        return FText.size();
    }

    // The first of stops at parenthesis depth 0 from at up to limit (default: the text's end),
    // outside comments and strings; limit when there is none. Notes broken strings and unbalanced
    // parentheses.
    struct TFound {
        std::size_t at;
        bool brokenString = false;
        bool unbalanced = false;
    };
    TFound Find(std::size_t at, std::string_view stops, std::size_t limit = std::string_view::npos) const {
        limit = std::min(limit, FText.size());
        TFound found{limit};
        int depth = 0;
        std::size_t i = at;
        while (i < limit) {
            const char c = FText[i];
            if (CommentAt(i)) {
                i = SkipComment(i);
                continue;
            }
            if (c == '"' || c == '\'') {
                i = SkipString(i, found.brokenString);
                continue;
            }
            if (depth == 0 && stops.find(c) != std::string_view::npos) {
                found.at = i;
                return found;
            }
            if (c == '(')
                ++depth;
            else if (c == ')' && --depth < 0)
                found.unbalanced = true;
            ++i;
        }
        found.unbalanced = found.unbalanced || depth != 0;
        return found;
    }

    // The offset just after the '}' closing the block whose '{' stands at open; npos when it is not
    // closed. Notes a block inside the block.
    std::size_t BlockEnd(std::size_t open, bool &nested) const {
        int depth = 0;
        std::size_t i = open;
        bool broken = false;
        while (i < FText.size()) {
            const char c = FText[i];
            if (CommentAt(i)) {
                i = SkipComment(i);
                continue;
            }
            if (c == '"' || c == '\'') {
                i = SkipString(i, broken);
                continue;
            }
            if (c == '{' && ++depth > 1)
                nested = true;
            if (c == '}' && --depth == 0)
                return i + 1;
            ++i;
        }
        return std::string_view::npos;
    }

    // The text with its comments left out.
    std::string WithoutComments(std::size_t from, std::size_t to) const {
        std::string kept;
        for (std::size_t i = from; i < to;) {
            if (CommentAt(i)) {
                i = std::min(SkipComment(i), to);
                kept += ' ';
                continue;
            }
            kept += FText[i++];
        }
        return kept;
    }

private:
    std::string_view FText;
    std::vector<std::size_t> FLineEnds;
};

// A picture property set to none names no file: it takes a picture away (an arrow, a border).
bool RemovesAPicture(std::string_view property, std::string_view value) {
    const std::string name = AsciiLower(property);
    std::string_view word = value;
    while (!word.empty() && IsBlank(word.front()))
        word.remove_prefix(1);
    while (!word.empty() && IsBlank(word.back()))
        word.remove_suffix(1);
    return (name == "image" || name == "border-image" || name == "background-image") &&
           AsciiLower(word) == "none";
}

bool IsAllowedValue(std::string_view property, std::string_view value) {
    const std::string lower = AsciiLower(value);
    if (TrimBlanks(lower).empty() || lower.find("url(") != std::string::npos)
        return false;
    // Strings only where a font family is named.
    const bool quotes = lower.find_first_of("\"'") != std::string::npos;
    return !quotes || property == "font" || property == "font-family";
}

class TSkinFilter final {
public:
    TSkinFilter(std::string_view text, std::vector<TSkinDrop> *dropped) : FScan(text), FDropped(dropped) {}

    std::string Run() {
        const std::string_view text = FScan.Text();
        std::size_t i = 0;
        while (i < text.size()) {
            if (IsBlank(text[i])) {
                FOut += text[i++];
            } else if (FScan.CommentAt(i)) {
                const std::size_t end = FScan.SkipComment(i);
                FOut.append(text.substr(i, end - i));
                i = end;
            } else if (text[i] == '@') {
                i = SkipAtRule(i);
            } else {
                i = Rule(i);
            }
        }
        return std::move(FOut);
    }

private:
    void Drop(std::size_t at, std::string what) {
        if (FDropped && FDropped->size() < MaxSkinDrops)
            FDropped->push_back({FScan.LineOf(at), std::move(what)});
    }

    std::size_t SkipAtRule(std::size_t at) {
        const std::string_view text = FScan.Text();
        std::size_t nameEnd = at + 1;
        while (nameEnd < text.size() && IsNameChar(text[nameEnd]))
            ++nameEnd;
        Drop(at, std::string(text.substr(at, nameEnd - at)));
        const TSheetScanner::TFound end = FScan.Find(at, ";{");
        if (end.at == text.size())
            return text.size();
        if (text[end.at] == ';')
            return end.at + 1;
        bool nested = false;
        const std::size_t blockEnd = FScan.BlockEnd(end.at, nested);
        return blockEnd == std::string_view::npos ? text.size() : blockEnd;
    }

    // A selector and its block: kept with its allowed declarations, or left out whole when it
    // cannot be read without doubt.
    std::size_t Rule(std::size_t at) {
        const std::string_view text = FScan.Text();
        const TSheetScanner::TFound open = FScan.Find(at, "{};");
        if (open.at == text.size() || text[open.at] != '{' || open.brokenString) {
            Drop(at, "a rule");
            return open.at == text.size() ? text.size() : open.at + 1;
        }
        bool nested = false;
        const std::size_t end = FScan.BlockEnd(open.at, nested);
        if (end == std::string_view::npos || nested) {
            Drop(at, "a rule");
            return end == std::string_view::npos ? text.size() : end;
        }
        FOut.append(text.substr(at, open.at + 1 - at));
        Declarations(open.at + 1, end - 1);
        FOut += '}';
        return end;
    }

    // The declarations between from and to (the closing brace), each kept or left out.
    void Declarations(std::size_t from, std::size_t to) {
        const std::string_view text = FScan.Text();
        std::size_t i = from;
        while (i < to) {
            const TSheetScanner::TFound semicolon = FScan.Find(i, ";", to);
            const std::size_t pieceEnd = semicolon.at;
            const std::size_t next = pieceEnd < to ? pieceEnd + 1 : to;
            const std::string piece = FScan.WithoutComments(i, pieceEnd);
            if (piece.find_first_not_of(" \t\r\n\f") == std::string::npos) {
                FOut.append(text.substr(i, next - i)); // blanks and comments
            } else if (Allowed(piece) && !semicolon.brokenString && !semicolon.unbalanced) {
                FOut.append(text.substr(i, next - i));
            } else {
                const std::size_t start = text.find_first_not_of(" \t\r\n\f", i);
                Drop(start, NameOf(piece));
                // The line break in front of a dropped declaration stays, so lines keep their numbers.
                for (std::size_t k = i; k < next; ++k)
                    if (text[k] == '\n')
                        FOut += '\n';
            }
            i = next;
        }
    }

    static std::string NameOf(std::string_view piece) {
        const std::string_view trimmed =
            piece.substr(std::min(piece.find_first_not_of(" \t\r\n\f"), piece.size()));
        std::size_t end = 0;
        while (end < trimmed.size() && IsNameChar(trimmed[end]))
            ++end;
        return end ? std::string(trimmed.substr(0, end)) : "a declaration";
    }

    static bool Allowed(std::string_view piece) {
        const std::size_t colon = piece.find(':');
        if (colon == std::string_view::npos)
            return false;
        std::string_view name = piece.substr(0, colon);
        while (!name.empty() && IsBlank(name.front()))
            name.remove_prefix(1);
        while (!name.empty() && IsBlank(name.back()))
            name.remove_suffix(1);
        if (name.empty() || !std::all_of(name.begin(), name.end(), IsNameChar))
            return false;
        const std::string_view value = piece.substr(colon + 1);
        if (RemovesAPicture(name, value))
            return true;
        return IsAllowedSkinProperty(name) && IsAllowedValue(AsciiLower(name), value);
    }

    TSheetScanner FScan;
    std::vector<TSkinDrop> *FDropped;
    std::string FOut;
};

} // namespace

bool IsAllowedSkinProperty(std::string_view name) {
    static constexpr std::string_view Exact[] = {
        // colours
        "color", "background", "background-color", "alternate-background-color", "selection-color",
        "selection-background-color", "gridline-color",
        // fonts
        "font", "font-family", "font-size", "font-style", "font-weight",
        // sizes and spacing
        "spacing", "width", "height", "min-width", "min-height", "max-width", "max-height", "icon-size",
        // lists: whether the selection colour covers the row's decoration too
        "show-decoration-selected",
        // sub-controls and text
        "subcontrol-origin", "subcontrol-position", "position", "top", "left", "right", "bottom",
        "text-align"};
    const std::string lower = AsciiLower(name);
    if (std::find(std::begin(Exact), std::end(Exact), lower) != std::end(Exact))
        return true;
    const auto family = [&lower](std::string_view stem) {
        return lower == stem || (lower.size() > stem.size() && lower.compare(0, stem.size(), stem) == 0 &&
                                 lower[stem.size()] == '-');
    };
    // border-image draws a picture: the one border property that names a file.
    return (family("border") && lower != "border-image") || family("outline") || family("margin") ||
           family("padding");
}

std::string SkinWithAllowedDeclarations(std::string_view escaped, std::vector<TSkinDrop> *dropped) {
    // Qt reads escapes inside names and values ("u\\rl(" and "\\75rl(" are both url): with every
    // backslash gone, what is written is what Qt reads.
    std::string unescaped(escaped);
    std::erase(unescaped, '\\');
    return TSkinFilter(unescaped, dropped).Run();
}
