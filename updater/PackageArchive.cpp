/*
 * Reads and writes the updater's packages, gzip-compressed tar archives, with libarchive. Walk
 * checks each entry in turn (kind, name, brand files, entry count and unpacked size) and hands
 * only plain files and folders with normalized relative paths to an IPackageVisitor: Directory for
 * a folder, and BeginFile, FileData and EndFile for a file. WalkPackageFile and WalkPackageBytes
 * feed Walk from a descriptor or from memory, and CheckPackageFile runs it with a counting
 * visitor. WritePackage builds a package from a list of files, and any problem in a package read
 * is raised through Refuse.
 */
#include "updater/PackageArchive.h"

#include "updater/ProgramFolder.h"
#include "updater/UpdateError.h"
#include "utils/FileDescriptor.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deleters so each libarchive handle is freed on every path, including a throw from a visitor.
struct TArchiveReadFree {
    void operator()(archive *reader) const { archive_read_free(reader); }
};
struct TArchiveWriteFree {
    void operator()(archive *writer) const { archive_write_free(writer); }
};
struct TEntryFree {
    void operator()(archive_entry *entry) const { archive_entry_free(entry); }
};
using TReader = std::unique_ptr<archive, TArchiveReadFree>;

constexpr std::size_t ReadBlockBytes = 64 * 1024;

// Names are quoted in messages; a name of control bytes must not reach the window as such.
std::string Printable(std::string_view name) {
    std::string text;
    for (const char c : name.substr(0, 200))
        text += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return text;
}

TReader OpenReader() {
    TReader reader(archive_read_new());
    if (!reader)
        throw std::runtime_error("out of memory");
    // Only gzip decompression and the tar format are enabled, so other archive kinds fail when the
    // first header is read.
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    return reader;
}

void Walk(archive *reader, IPackageVisitor &visitor, const TMessagePump &pump) {
    // entries counts every header, folders and the root entry included; unpacked sums file bytes
    // over the whole package, not per file.
    std::size_t entries = 0;
    std::uint64_t unpacked = 0;
    std::unique_ptr<char[]> block(new char[ReadBlockBytes]);
    for (;;) {
        archive_entry *entry = nullptr;
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF)
            break;
        // Values below ARCHIVE_WARN are failures; a warning lets the entry through.
        if (status < ARCHIVE_WARN)
            Refuse("The update package is damaged: " + Printable(archive_error_string(reader)
                                                                     ? archive_error_string(reader)
                                                                     : "unreadable archive"));
        // Only gzip is offered to libarchive, but it reads an uncompressed tar without a filter.
        if (archive_filter_code(reader, 0) != ARCHIVE_FILTER_GZIP)
            Refuse("The update package is not gzip-compressed.");
        if (++entries > MaxPackageEntries)
            Refuse("The update package holds more than 10,000 entries.");
        const char *rawName = archive_entry_pathname(entry);
        const std::string_view name = rawName ? rawName : "";
        const mode_t type = archive_entry_filetype(entry);
        // Hard links and symbolic links are refused whatever file type the header claims.
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) ||
            (type != AE_IFREG && type != AE_IFDIR))
            Refuse("The update package holds a link, device or other special file (" + Printable(name) +
                   "); only files and folders may be installed.");
        TPackageEntry checked;
        if (!NormalizeEntryPath(name, checked.Path))
            Refuse("The update package names a file outside the program folder (" + Printable(name) + ").");
        checked.Directory = type == AE_IFDIR;
        // Keeps only the rwx bits, so setuid, setgid and sticky bits in a package never reach the
        // install.
        checked.Mode = static_cast<unsigned>(archive_entry_perm(entry)) & 0777u;
        // Brand names are checked only as the first path component: "main.ico" and "main.ico/x"
        // are refused, "docs/main.ico" is not; for a one-part path find gives npos and root is the
        // whole path.
        const std::string root = checked.Path.substr(0, checked.Path.find('/'));
        if (IsBrandFileName(root))
            Refuse("The update package would replace the brand's file " + Printable(root) + ".");
        // An entry such as "./" normalizes to an empty path; it is skipped as a folder but refused
        // as a file.
        if (checked.Path.empty()) {
            if (!checked.Directory)
                Refuse("The update package holds a file without a name.");
            continue; // the archive's own root folder
        }
        if (checked.Directory) {
            visitor.Directory(checked);
            continue;
        }
        visitor.BeginFile(checked);
        for (;;) {
            const la_ssize_t read = archive_read_data(reader, block.get(), ReadBlockBytes);
            if (read < 0)
                Refuse("The update package is damaged: " + Printable(archive_error_string(reader)
                                                                         ? archive_error_string(reader)
                                                                         : "unreadable data"));
            if (read == 0)
                break;
            unpacked += static_cast<std::uint64_t>(read);
            // Checked before FileData, so the bytes that cross the limit are never handed on.
            if (unpacked > MaxUnpackedBytes)
                Refuse("The update package unpacks to more than 1 GiB.");
            visitor.FileData(block.get(), static_cast<std::size_t>(read));
            if (pump)
                pump();
        }
        visitor.EndFile();
    }
    // Zero when the archive held no header at all.
    if (entries == 0)
        Refuse("The update package is empty or not a tar archive.");
}

} // namespace

// Besides the three fixed names, "banner" followed by at least one digit and ".dat" matches:
// "banner3.dat" and "banner12.dat" do, "banner.dat" and "bannerx.dat" do not.
bool IsBrandFileName(std::string_view name) {
    if (name == "dbsettings.dat" || name == "mainskin.dat" || name == "main.ico")
        return true;
    constexpr std::string_view Prefix = "banner";
    constexpr std::string_view Suffix = ".dat";
    if (name.size() <= Prefix.size() + Suffix.size() || !name.starts_with(Prefix) || !name.ends_with(Suffix))
        return false;
    const std::string_view digits = name.substr(Prefix.size(), name.size() - Prefix.size() - Suffix.size());
    return digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// Drops empty and "." parts: "./a//b/" gives "a/b" and "." gives "". An empty name succeeds with
// an empty path; a leading '/' or any ".." part fails, even "a/../b", which stays inside.
bool NormalizeEntryPath(std::string_view name, std::string &path) {
    path.clear();
    if (name.empty() || name.front() == '/')
        return name.empty();
    while (!name.empty()) {
        const std::size_t slash = name.find('/');
        const std::string_view part = name.substr(0, slash);
        name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return false;
        if (!path.empty())
            path += '/';
        path += part;
    }
    return true;
}

void WalkPackageFile(int fd, IPackageVisitor &visitor, const TMessagePump &pump) {
    TReader reader = OpenReader();
    if (archive_read_open_fd(reader.get(), fd, ReadBlockBytes) != ARCHIVE_OK)
        Refuse("The update package cannot be read as an archive.");
    Walk(reader.get(), visitor, pump);
}

// Walks the whole package with a visitor that writes nothing, so every check of Walk runs; the
// program must be a top-level file because its full normalized path is compared. Folders are not
// counted in the result.
std::size_t CheckPackageFile(int fd) {
    class TFileCount final : public IPackageVisitor {
    public:
        void Directory(const TPackageEntry &) override {}
        void BeginFile(const TPackageEntry &entry) override {
            ++Files;
            HoldsProgram = HoldsProgram || entry.Path == ProgramFileName;
        }
        void FileData(const char *, std::size_t) override {}
        void EndFile() override {}
        std::size_t Files = 0;
        bool HoldsProgram = false;
    } count;
    WalkPackageFile(fd, count);
    if (!count.HoldsProgram)
        Refuse(std::string("The update package does not hold the program (") + ProgramFileName + ").");
    return count.Files;
}

void WalkPackageBytes(std::string_view bytes, IPackageVisitor &visitor) {
    TReader reader = OpenReader();
    if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        Refuse("The update package cannot be read as an archive.");
    // No pump, since the bytes are already in memory.
    Walk(reader.get(), visitor, {});
}

// Each file is stored under its last path component, so every entry lands at the archive's root;
// only plain files are accepted, and O_NOFOLLOW refuses a link.
void WritePackage(const std::string &outPath, const std::vector<std::string> &files) {
    const std::unique_ptr<archive, TArchiveWriteFree> writer(archive_write_new());
    if (!writer)
        throw std::runtime_error("out of memory");
    auto check = [&](int status) {
        if (status < ARCHIVE_WARN)
            throw std::runtime_error(archive_error_string(writer.get()) ? archive_error_string(writer.get())
                                                                        : "cannot write the package");
    };
    check(archive_write_add_filter_gzip(writer.get()));
    // ustar for every entry it can hold, pax headers only where it cannot.
    check(archive_write_set_format_pax_restricted(writer.get()));
    check(archive_write_open_filename(writer.get(), outPath.c_str()));
    std::unique_ptr<char[]> block(new char[ReadBlockBytes]);
    for (const std::string &file : files) {
        const TFileDescriptor fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        struct stat status {};
        if (fd.Get() < 0 || fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode))
            throw std::runtime_error(file + " is not a readable plain file");
        const std::unique_ptr<archive_entry, TEntryFree> entry(archive_entry_new());
        const std::string name = file.substr(file.find_last_of('/') + 1);
        archive_entry_set_pathname(entry.get(), name.c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), status.st_mode & 0777);
        archive_entry_set_size(entry.get(), status.st_size);
        // Only whole seconds of the modification time are stored, and the owner and group names
        // are fixed rather than taken from the file.
        archive_entry_set_mtime(entry.get(), status.st_mtim.tv_sec, 0);
        archive_entry_set_uname(entry.get(), "root");
        archive_entry_set_gname(entry.get(), "root");
        check(archive_write_header(writer.get(), entry.get()));
        // Reads exactly the size the header declared; a read giving 0 before that, as from a file
        // that shrank, throws rather than leave the entry short.
        std::int64_t left = status.st_size;
        while (left > 0) {
            const ssize_t read = ::read(fd.Get(), block.get(), ReadBlockBytes);
            if (read <= 0)
                throw std::runtime_error("cannot read " + file);
            // A short write counts as a failure, and check(ARCHIVE_FATAL) throws with libarchive's
            // message for it.
            if (archive_write_data(writer.get(), block.get(), static_cast<std::size_t>(read)) != read)
                check(ARCHIVE_FATAL);
            left -= read;
        }
    }
    // Closing finishes the gzip stream and the file, and its failure still throws.
    check(archive_write_close(writer.get()));
}
