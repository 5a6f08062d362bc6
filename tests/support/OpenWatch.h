/*
 * Collects, through a non-blocking inotify watch on one directory, the names of entries opened
 * there; each Opened() call drains every pending event into a set that keeps growing across calls.
 */
#pragma once

#include <climits>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Names of the files in a directory that anything opened since the watch began.
class TOpenWatch final {
public:
    explicit TOpenWatch(const std::string &dir) : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(inotify_add_watch(FFd, dir.c_str(), IN_OPEN), 0);
    }
    ~TOpenWatch() { close(FFd); }
    TOpenWatch(const TOpenWatch &) = delete;
    TOpenWatch &operator=(const TOpenWatch &) = delete;

    std::set<std::string> Opened() {
        alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
        for (ssize_t got; (got = read(FFd, buffer, sizeof buffer)) > 0;)
            for (char *at = buffer; at < buffer + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                // An event with no name concerns the watched directory itself and is recorded as
                // the empty string.
                FOpened.insert(event->len ? event->name : "");
                at += sizeof(inotify_event) + event->len;
            }
        return FOpened;
    }

private:
    int FFd;
    std::set<std::string> FOpened;
};
