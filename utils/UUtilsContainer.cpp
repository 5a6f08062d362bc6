// The settings container on file level: the only entry points the rest of the program uses.
#include "branding/AesLib.h"
#include "utils/BuiltInContainer.h"
#include "utils/FileError.h"
#include "utils/UUtils.h"

#include <fstream>
#include <sstream>

namespace {

std::ifstream OpenInput(const std::string &path) {
    // Binary mode keeps the container's bytes free of any newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        throw EFileError("cannot open " + path);
    return in;
}

std::ofstream CreateOutput(const std::string &path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        throw EFileError("cannot create " + path);
    return out;
}

} // namespace

bool DecryptToFile(const std::string &containerPath, const std::string &plainPath) {
    return DecryptToFileStatus(containerPath, plainPath) == TCryptStatus::Ok;
}

TCryptStatus DecryptToFileStatus(const std::string &containerPath, const std::string &plainPath) {
    std::ifstream in = OpenInput(containerPath);
    // The size is measured by seeking to the end and back. It is checked before the output is
    // created, so an unreadable input throws without leaving a plain file behind.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || !in)
        throw EFileError("cannot read " + containerPath);
    std::ofstream out = CreateOutput(plainPath);
    TEncryption cipher(BuiltInPassword, ContainerChunkSize);
    const bool ok = cipher.DecryptStream(in, out, static_cast<std::int64_t>(size));
    // Closing flushes the output, so a write that fails only on flush shows up here. IoError then
    // takes precedence over whatever the cipher reported.
    out.close();
    if (out.fail())
        return TCryptStatus::IoError;
    return ok ? TCryptStatus::Ok : cipher.Status();
}

bool EncryptToFile(const std::string &plainPath, const std::string &containerPath) {
    // The input is opened first, so a missing plain file throws before the container is created or
    // truncated.
    std::ifstream in = OpenInput(plainPath);
    std::ofstream out = CreateOutput(containerPath);
    TEncryption cipher(BuiltInPassword, ContainerChunkSize);
    const bool ok = cipher.EncryptStream(in, out);
    out.close();
    return ok && !out.fail();
}

TCryptStatus DecryptContainerBytes(std::string_view container, std::string &plain) {
    std::istringstream in{std::string(container)};
    std::ostringstream out;
    TEncryption cipher(BuiltInPassword, ContainerChunkSize);
    const bool ok = cipher.DecryptStream(in, out, static_cast<std::int64_t>(container.size()));
    // plain is assigned whether or not decryption succeeded, so it holds whatever the cipher wrote
    // before it stopped.
    plain = std::move(out).str();
    return ok ? TCryptStatus::Ok : cipher.Status();
}

std::optional<std::string> EncryptContainerBytes(std::string_view plain) {
    std::istringstream in{std::string(plain)};
    std::ostringstream out;
    TEncryption cipher(BuiltInPassword, ContainerChunkSize);
    // Whatever was written before the failure is discarded along with out.
    if (!cipher.EncryptStream(in, out))
        return std::nullopt;
    return std::move(out).str();
}
