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

std::string WithoutFileReferences(std::string_view escaped) {
    // Qt reads escapes inside names ("u\\rl(" and "\\75rl(" are both url): with every backslash
    // gone, the only way left to write url is url.
    std::string unescaped(escaped);
    std::erase(unescaped, '\\');
    const std::string_view styleSheet = unescaped;
    std::string result;
    result.reserve(styleSheet.size());
    std::size_t from = 0;
    for (;;) {
        std::size_t at = from;
        while (at + 4 <= styleSheet.size() && !EqualsNoCase(styleSheet.substr(at, 4), "url("))
            ++at;
        if (at + 4 > styleSheet.size())
            break;
        const std::size_t close = styleSheet.find(')', at + 4);
        result.append(styleSheet.substr(from, at - from)).append("none");
        if (close == std::string_view::npos)
            return result; // an unclosed reference runs to the end: all of it goes
        from = close + 1;
    }
    result.append(styleSheet.substr(from));
    return result;
}
