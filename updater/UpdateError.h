#pragma once

#include <stdexcept>
#include <string>

// An update the updater will not install, with the sentence the user is shown. Raised where the
// reason is found; nothing of the program folder has changed when it reaches the caller.
class EUpdateRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void Refuse(const std::string &reason) {
    throw EUpdateRefused(reason);
}
