#pragma once

#include "update/UpdateInfo.h"
#include "updater/ProgramFolder.h"
#include "updater/UpdateCrypto.h"
#include "updater/UpdateOffer.h"

#include <archive.h>
#include <archive_entry.h>
#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace updatertest {

namespace fs = std::filesystem;

// One entry of a test package, of any kind a tar archive can hold.
struct TEntry {
    std::string Name;
    std::string Content; // a file's bytes, a link's target
    unsigned Mode = 0644;
    mode_t Type = AE_IFREG; // AE_IFREG, AE_IFDIR, AE_IFLNK, AE_IFIFO, AE_IFCHR
    bool HardLink = false;  // a hard link to Content
    std::int64_t Size = -1; // a file's declared size; -1: Content's
};

// A package made by libarchive in memory: gzip-compressed pax unless plainTar.
inline std::string MakePackage(const std::vector<TEntry> &entries, bool plainTar = false) {
    archive *writer = archive_write_new();
    if (!plainTar) {
        archive_write_add_filter_gzip(writer);
        archive_write_set_filter_option(writer, "gzip", "compression-level", "1");
    }
    archive_write_set_format_pax_restricted(writer);
    std::string bytes(64u << 20, '\0');
    std::size_t used = 0;
    archive_write_set_bytes_in_last_block(writer, 1);
    EXPECT_EQ(archive_write_open_memory(writer, bytes.data(), bytes.size(), &used), ARCHIVE_OK);
    for (const TEntry &e : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.Name.c_str());
        archive_entry_set_perm(entry, e.Mode);
        if (e.HardLink) {
            // A regular file that is a link to another: the form tar gives a second name of a file.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.Content.c_str());
            archive_entry_set_size(entry, 0);
        } else {
            archive_entry_set_filetype(entry, e.Type);
            if (e.Type == AE_IFLNK)
                archive_entry_set_symlink(entry, e.Content.c_str());
            const bool data = e.Type == AE_IFREG;
            archive_entry_set_size(
                entry, data ? (e.Size >= 0 ? e.Size : static_cast<std::int64_t>(e.Content.size())) : 0);
        }
        EXPECT_EQ(archive_write_header(writer, entry), ARCHIVE_OK) << e.Name;
        if (e.Type == AE_IFREG && !e.HardLink) {
            if (e.Size > 0) {
                // A large file of zeros, written in blocks (it compresses to almost nothing).
                const std::string zeros(1 << 20, '\0');
                for (std::int64_t left = e.Size; left > 0; left -= static_cast<std::int64_t>(zeros.size()))
                    archive_write_data(writer, zeros.data(),
                                       std::min<std::size_t>(zeros.size(), static_cast<std::size_t>(left)));
            } else if (!e.Content.empty()) {
                archive_write_data(writer, e.Content.data(), e.Content.size());
            }
        }
        archive_entry_free(entry);
    }
    EXPECT_EQ(archive_write_close(writer), ARCHIVE_OK);
    archive_write_free(writer);
    bytes.resize(used);
    return bytes;
}

inline TEntry File(std::string name, std::string content, unsigned mode = 0644) {
    return {std::move(name), std::move(content), mode};
}
inline TEntry Folder(std::string name, unsigned mode = 0755) {
    return {std::move(name), {}, mode, AE_IFDIR};
}

// The files of the new version.
inline std::vector<TEntry> GoodEntries() {
    return {File("vellmark", "#!/bin/sh\n# vellmark 2.1\n", 0755),
            File("Updater.exe", "#!/bin/sh\n# updater 2.1\n", 0755), Folder("lib"),
            File("lib/data.txt", "new data\n", 0644), File("README.txt", "new readme\n", 0444)};
}

inline std::string Sha256Hex(const std::string &bytes) {
    TSha256 sha;
    sha.Add(bytes.data(), bytes.size());
    return HexLower(sha.Finish());
}

// The information file's keys for a package, signed with privateKeyPem (none when empty).
inline TUpdateInfo SignedInfo(const std::string &privateKeyPem, const std::string &package,
                              const std::string &version = "2.1") {
    TUpdateInfo info;
    info.Name = UpdateProductName;
    info.Version = version;
    info.Package = "vellmark-" + version + ".tar.gz";
    info.Size = std::to_string(package.size());
    info.SHA256 = Sha256Hex(package);
    if (!privateKeyPem.empty())
        info.Signature = EncodeBase64(SignEd25519(privateKeyPem, UpdateStatement(info)));
    return info;
}

inline std::string InfoText(const TUpdateInfo &info) {
    return "[APPLICATION]\r\nName=" + info.Name + "\r\nVersion=" + info.Version +
           "\r\nPackage=" + info.Package + "\r\nSize=" + info.Size + "\r\nSHA256=" + info.SHA256 +
           "\r\nSignature=" + info.Signature + "\r\n";
}

// The publisher's update folder on 127.0.0.1: the information file and one package, each with a
// body the test sets. Bounded in requests; stops with its owner.
class TUpdateServer final {
public:
    static constexpr int MaxRequests = 40;
    TUpdateServer() {
        FServer.Get("/liveupdate/vellmark/(.*)",
                    [this](const httplib::Request &request, httplib::Response &response) {
                        std::lock_guard lock(FMutex);
                        if (++FRequests > MaxRequests) {
                            response.status = 503;
                            return;
                        }
                        const auto file = FFiles.find(request.matches[1].str());
                        if (file == FFiles.end()) {
                            response.status = 404;
                            return;
                        }
                        response.set_content(file->second, "application/octet-stream");
                    });
        FPort = FServer.bind_to_any_port("127.0.0.1");
        FThread = std::thread([this] { FServer.listen_after_bind(); });
        for (int i = 0; i < 500 && !FServer.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~TUpdateServer() {
        FServer.stop();
        FThread.join();
    }
    TUpdateServer(const TUpdateServer &) = delete;
    TUpdateServer &operator=(const TUpdateServer &) = delete;

    std::string BaseUrl() const {
        return "http://127.0.0.1:" + std::to_string(FPort) + "/liveupdate/vellmark/";
    }
    void Set(const std::string &name, std::string body) {
        std::lock_guard lock(FMutex);
        FFiles[name] = std::move(body);
    }
    void Remove(const std::string &name) {
        std::lock_guard lock(FMutex);
        FFiles.erase(name);
    }
    int Requests() const {
        std::lock_guard lock(FMutex);
        return FRequests;
    }

private:
    httplib::Server FServer;
    int FPort = 0;
    std::thread FThread;
    mutable std::mutex FMutex;
    std::map<std::string, std::string> FFiles;
    int FRequests = 0;
};

// Everything below root as it stands: each path's kind, permission bits and bytes (a link's
// target), so two snapshots differ when anything was added, removed, changed or re-permitted.
inline std::map<std::string, std::string> Snapshot(const fs::path &root) {
    std::map<std::string, std::string> state;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        struct stat status {};
        lstat(it->path().c_str(), &status);
        std::string value = std::to_string(status.st_mode) + ":";
        if (S_ISREG(status.st_mode)) {
            std::ifstream in(it->path(), std::ios::binary);
            value += std::string(std::istreambuf_iterator<char>(in), {});
        } else if (S_ISLNK(status.st_mode)) {
            value += fs::read_symlink(it->path()).string();
        }
        state[it->path().lexically_relative(root).string()] = value;
    }
    return state;
}

// A branded copy as a user has it: the program, the brand, and files of the user's own.
inline void LayOutCopy(const fs::path &dir) {
    fs::create_directories(dir / "notes");
    auto write = [&](const std::string &name, const std::string &bytes, fs::perms mode) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        fs::permissions(dir / name, mode);
    };
    using p = fs::perms;
    write("vellmark", "#!/bin/sh\n# vellmark 2.0\n", p::owner_all | p::group_read | p::group_exec);
    write("Updater.exe", "#!/bin/sh\n# updater 2.0\n", p::owner_all | p::group_read | p::group_exec);
    write("dbsettings.dat", std::string("\x01\x02settings\0", 11), p::owner_read | p::owner_write);
    write("mainskin.dat", "skin", p::owner_read | p::owner_write | p::group_read);
    write("main.ico", "icon", p::owner_read);
    write("banner1.dat", "banner one", p::owner_read | p::owner_write);
    write("banner12.dat", "banner twelve", p::owner_read | p::owner_write);
    write("forums.csv", "\"1\",\"a\"\r\n", p::owner_read | p::owner_write | p::group_read);
    write("notes/todo.txt", "mine\n", p::owner_read | p::owner_write);
    fs::create_symlink("forums.csv", dir / "latest.csv");
    fs::permissions(dir / "notes", p::owner_all);
}

} // namespace updatertest
