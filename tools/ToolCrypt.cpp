// encrypt / decrypt: how a reseller brands a copy (settings text -> dbsettings.dat) and reads one
// back. Output goes to a temporary file beside the target and is renamed into place only on
// success, so a failure never leaves a partial or empty file behind.
#include "branding/AesLib.h"
#include "tools/PendingOutput.h"
#include "tools/ToolCommand.h"
#include "utils/BuiltInContainer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Prints the command's error on stderr and returns exit status 1, so each failing branch can
// return its result directly.
int Fail(const char *command, const std::string &message) {
    std::fprintf(stderr, "vellmark-tool %s: %s\n", command, message.c_str());
    return 1;
}

int RunEncrypt(const std::vector<std::string> &arguments) {
    if (arguments.size() != 2)
        return Fail("encrypt", "usage: encrypt PLAIN CONTAINER");
    std::ifstream in(arguments[0], std::ios::binary);
    if (!in.is_open())
        return Fail("encrypt", "cannot open " + arguments[0]);
    // Made only after the input opened, so a missing input leaves no temporary behind; on any
    // early return the destructor removes the temporary and an existing container stays as it was.
    TPendingOutput out(arguments[1]);
    if (!out.IsOpen())
        return Fail("encrypt", "cannot create a file beside " + arguments[1]);
    // Both commands use the same built-in password and chunk size, so a container written by
    // encrypt is read back by decrypt.
    TEncryption cipher(BuiltInPassword, ContainerChunkSize);
    if (!cipher.EncryptStream(in, out.Stream()))
        return Fail("encrypt", "reading " + arguments[0] + " or writing " + arguments[1] + " failed");
    // Commit closes the stream first, so a write error that shows only on close still fails here
    // and the target keeps its old contents.
    if (!out.Commit())
        return Fail("encrypt", "cannot write " + arguments[1]);
    return 0;
}

int RunDecrypt(const std::vector<std::string> &arguments) {
    if (arguments.size() != 2)
        return Fail("decrypt", "usage: decrypt CONTAINER PLAIN");
    std::ifstream in(arguments[0], std::ios::binary);
    if (!in.is_open())
        return Fail("decrypt", "cannot open " + arguments[0]);
    std::error_code error;
    // Sized before the output is made, so a file that cannot be sized fails without creating a
    // temporary beside the target.
    const auto size = std::filesystem::file_size(arguments[0], error);
    if (error)
        return Fail("decrypt", "cannot read " + arguments[0]);
    TPendingOutput out(arguments[1]);
    if (!out.IsOpen())
        return Fail("decrypt", "cannot create a file beside " + arguments[1]);
    TEncryption cipher(BuiltInPassword, ContainerChunkSize);
    if (!cipher.DecryptStream(in, out.Stream(), static_cast<std::int64_t>(size))) {
        // Status tells which check failed, so a wrong password or header, a damaged authentication
        // code and a short file each get their own message apart from plain read or write errors.
        switch (cipher.Status()) {
        case TCryptStatus::BadHeader:
            return Fail("decrypt", "wrong password or damaged header in " + arguments[0]);
        case TCryptStatus::BadCode:
            return Fail("decrypt", "authentication code mismatch: " + arguments[0] + " is damaged");
        case TCryptStatus::Truncated:
            return Fail("decrypt", arguments[0] + " is truncated or too short to be a container");
        default:
            return Fail("decrypt", "reading " + arguments[0] + " or writing " + arguments[1] + " failed");
        }
    }
    if (!out.Commit())
        return Fail("decrypt", "cannot write " + arguments[1]);
    return 0;
}

// Each registration runs during static initialisation and adds its command to the registry that
// main searches by name.
const TToolCommandRegistration encryptCommand({"encrypt", "PLAIN CONTAINER",
                                               "encrypt a settings text into a container (dbsettings.dat)",
                                               RunEncrypt});
const TToolCommandRegistration
    decryptCommand({"decrypt", "CONTAINER PLAIN",
                    "decrypt a settings container and check its authentication code", RunDecrypt});

} // namespace
