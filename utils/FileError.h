#pragma once

#include <stdexcept>

// A file that cannot be opened, created, read, written or replaced, or that is larger than its
// reader allows: raised by the line readers, the settings container, the page file and the CSV.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
