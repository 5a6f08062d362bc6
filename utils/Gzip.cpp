/*
 * Compresses the whole text in one deflate call at the highest level, into a buffer sized by
 * deflateBound so that Z_FINISH can finish without more output room.
 */
#include "utils/Gzip.h"

#include <zlib.h>

std::optional<std::string> GzipCompress(std::string_view text) {
    z_stream stream{};
    // windowBits 15 + 16: the gzip wrapper instead of zlib's.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    std::string packed(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef *>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    const int result = deflate(&stream, Z_FINISH);
    // Trim to what deflate wrote before deflateEnd frees the stream; a result other than
    // Z_STREAM_END still gives empty.
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return packed;
}
