// The publisher's update tools: update-key new makes the key pair updates are signed with,
// make-update packs and signs a build's program files.
#include "tools/ToolCommand.h"
#include "update/UpdateInfo.h"
#include "updater/BuildIdentity.h"
#include "updater/PackageArchive.h"
#include "updater/ProgramFolder.h"
#include "updater/UpdateCrypto.h"
#include "updater/UpdateError.h"
#include "updater/UpdateOffer.h"
#include "utils/FileDescriptor.h"
#include "utils/TextLines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Private keys are small; anything larger is not one.
constexpr std::size_t MaxKeyFileBytes = 64 * 1024;

int Fail(const char *command, const std::string &message) {
    std::fprintf(stderr, "vellmark-tool %s: %s\n", command, message.c_str());
    return 1;
}

// Never over an existing file: a key pair replaced by mistake cannot be had back, and every copy
// in the field would refuse the updates signed with the new one.
bool WriteNewFile(const std::string &path, const std::string &bytes, mode_t mode, std::string &error) {
    // O_EXCL with O_CREAT fails when anything, a symbolic link included, already stands at path.
    // The final mode is also subject to the umask.
    const TFileDescriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.Get() < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // A short write or failed fsync unlinks the partial file, so a rerun with the same path is not
    // stopped by O_EXCL.
    if (write(fd.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        fsync(fd.Get()) != 0) {
        error = path + ": " + std::strerror(errno);
        unlink(path.c_str());
        return false;
    }
    return true;
}

// Why the build at path cannot be offered as version under publicKey, or empty when it can. A copy
// updated to a build without the key refuses every later update, and one at another version than
// offered is offered the same update again and again.
std::string WrongBuild(const std::string &path, const std::string &version, const std::string &publicKey) {
    // Checks run in order: an unreadable build, no identity, the wrong version, no key, then
    // another key. The first failure found is the one reported.
    std::optional<TBuildIdentity> identity;
    try {
        identity = ReadBuildIdentity(path);
    } catch (const EUpdateRefused &refusal) {
        return path + ": " + refusal.what();
    }
    if (!identity)
        return path + " carries no build identity: it is not a build of this program";
    // For example, a build of 2.0 offered as 2.1 gets the -DVELLMARK_APP_VERSION=2.1 hint.
    if (identity->Version != version)
        return path + " is a build of version " + identity->Version + ", not " + version +
               ": build it with -DVELLMARK_APP_VERSION=" + version;
    if (identity->PublicKey.empty())
        return path +
               " was built without an update key and would refuse every later update: build it with "
               "-DVELLMARK_UPDATE_PUBLIC_KEY=" +
               publicKey;
    if (identity->PublicKey != publicKey)
        return path + " trusts the update key " + identity->PublicKey + ", not " + publicKey +
               ", the one --key signs with: it would refuse every later update";
    return {};
}

int RunUpdateKey(const std::vector<std::string> &arguments) {
    if (arguments.size() != 3 || arguments[0] != "new") {
        std::fprintf(stderr, "usage: vellmark-tool update-key new PRIVATE PUBLIC\n");
        return 2;
    }
    // A fresh pair is made on every run; nothing is read from disk.
    const TEd25519KeyPair pair = NewEd25519KeyPair();
    const std::string publicText = EncodeBase64(pair.PublicKey);
    std::string error;
    if (!WriteNewFile(arguments[1], pair.PrivateKeyPem, 0600, error))
        return Fail("update-key", "cannot write the private key " + error);
    // When the public key cannot be written, the private key just written is removed. No half pair
    // remains, and a rerun with the same paths is not stopped by O_EXCL.
    if (!WriteNewFile(arguments[2], publicText + "\n", 0644, error)) {
        unlink(arguments[1].c_str());
        return Fail("update-key", "cannot write the public key " + error);
    }
    // Prints the Base64 public key to stdout, the same text written to PUBLIC.
    std::printf("%s\n", publicText.c_str());
    return 0;
}

int RunMakeUpdate(const std::vector<std::string> &arguments) {
    constexpr const char *Command = "make-update";
    std::string keyPath;
    std::string version;
    std::vector<std::string> folders;
    // --key and --version take the next argument; a later one overrides an earlier. Everything
    // else, a trailing flag with no value included, counts as a folder, so a missing value fails
    // the two-folder check.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--key" && i + 1 < arguments.size())
            keyPath = arguments[++i];
        else if (arguments[i] == "--version" && i + 1 < arguments.size())
            version = arguments[++i];
        else
            folders.push_back(arguments[i]);
    }
    if (keyPath.empty() || version.empty() || folders.size() != 2) {
        std::fprintf(stderr,
                     "usage: vellmark-tool make-update --key PRIVATE --version V PROGRAMDIR OUTDIR\n");
        return 2;
    }
    // "2.1" passes the character test while "v2" or "2.1-rc" do not. ParseDecimalDouble must then
    // also accept the text.
    if (version.find_first_not_of("0123456789.") != std::string::npos || !ParseDecimalDouble(version))
        return Fail(Command,
                    "the version must be a decimal number with a point, such as 2.1, not '" + version + "'");
    const std::string privateKey = ReadFileBytes(keyPath, MaxKeyFileBytes);
    // The public key is derived from the private one, so the build checks compare against the key
    // the signature will verify with.
    const std::string publicKey = EncodeBase64(Ed25519PublicKeyOf(privateKey));

    // The program's files of a build: the program and its updater, as every copy has them.
    const fs::path programDir = folders[0];
    std::vector<std::string> files;
    for (const char *name : {ProgramFileName, "Updater.exe"}) {
        std::error_code error;
        // symlink_status does not follow links, so a symbolic link counts as missing. A status
        // error also yields a non-regular result.
        if (!fs::is_regular_file(fs::symlink_status(programDir / name, error)))
            return Fail(Command, (programDir / name).string() + " is missing (or not a plain file)");
        files.push_back((programDir / name).string());
    }
    // Both files are checked before anything is created in OUTDIR.
    for (const std::string &file : files)
        if (const std::string wrong = WrongBuild(file, version, publicKey); !wrong.empty())
            return Fail(Command, wrong);

    const fs::path outDir = folders[1];
    std::error_code error;
    fs::create_directories(outDir, error);
    if (error)
        return Fail(Command, "cannot create " + outDir.string() + ": " + error.message());
    TUpdateInfo info;
    info.Name = UpdateProductName;
    info.Version = version;
    info.Package = std::string(ProgramFileName) + "-" + version + ".tar.gz";
    const fs::path package = outDir / info.Package;
    // The package is written under a .part name and renamed, so only a completed package appears
    // under its final name.
    const fs::path partial = outDir / (info.Package + ".part");
    WritePackage(partial.string(), files);
    fs::rename(partial, package);

    // Hashes the renamed package as written. The size is summed from the bytes read, and a read
    // error ends the loop like end of file.
    const TFileDescriptor fd(open(package.c_str(), O_RDONLY | O_CLOEXEC));
    TSha256 sha;
    std::uint64_t size = 0;
    std::vector<char> block(1 << 16);
    for (ssize_t read; (read = ::read(fd.Get(), block.data(), block.size())) > 0;
         size += static_cast<std::uint64_t>(read))
        sha.Add(block.data(), static_cast<std::size_t>(read));
    info.Size = std::to_string(size);
    info.SHA256 = HexLower(sha.Finish());
    // IsSizeText is the check that refuses sizes above the limit the message names.
    if (!IsSizeText(info.Size))
        return Fail(Command, "the package is larger than an update may be (512 MiB)");
    // Signed only after Size and SHA256 are filled in, since UpdateStatement is built from info.
    info.Signature = EncodeBase64(SignEd25519(privateKey, UpdateStatement(info)));

    // CRLF lines in this order: Name, Version, Package, Size, SHA256, Signature.
    const std::string text = "[APPLICATION]\r\nName=" + info.Name + "\r\nVersion=" + info.Version +
                             "\r\nPackage=" + info.Package + "\r\nSize=" + info.Size +
                             "\r\nSHA256=" + info.SHA256 + "\r\nSignature=" + info.Signature + "\r\n";
    // What the updater will read back, checked before anything is offered.
    try {
        // The exact text about to be written is parsed and verified with the derived key, and the
        // package is read again from its start.
        VerifyUpdateOffer(ParseUpdateInfo(text), publicKey);
        lseek(fd.Get(), 0, SEEK_SET);
        CheckPackageFile(fd.Get());
    } catch (const EUpdateRefused &refusal) {
        return Fail(Command, std::string("the update would be refused: ") + refusal.what());
    }
    // The info file is written only after every check. On a refusal the package already renamed
    // stays in OUTDIR without it.
    WriteFileBytes((outDir / UpdateInfoFileName).string(), text);
    std::printf("%s\n%s\nsigned for the public key %s\n", package.string().c_str(),
                (outDir / UpdateInfoFileName).string().c_str(), publicKey.c_str());
    return 0;
}

const TToolCommandRegistration updateKeyCommand(
    {"update-key", "new PRIVATE PUBLIC",
     "make the Ed25519 key pair updates are signed with: PRIVATE gets the PKCS#8 PEM private key (mode "
     "0600), PUBLIC the Base64 of the raw public key, the value of VELLMARK_UPDATE_PUBLIC_KEY; existing "
     "files are never replaced",
     &RunUpdateKey});

const TToolCommandRegistration makeUpdateCommand(
    {"make-update", "--key PRIVATE --version V PROGRAMDIR OUTDIR",
     "pack PROGRAMDIR's vellmark and Updater.exe (a build's app/ folder) into OUTDIR/vellmark-V.tar.gz and "
     "write OUTDIR/mainappupdate.inf with its name, size, SHA-256 and the signature made with PRIVATE; "
     "refused unless both were built as version V with PRIVATE's public key",
     &RunMakeUpdate});

} // namespace
