#pragma once

#include <fstream>
#include <string>

// An output file that appears under its name only when it is complete: the bytes go to a fresh
// hidden file beside the target, which Commit() renames over it. Dropped without Commit(), the
// temporary file goes and an existing target stays as it was.
class TPendingOutput final {
public:
    explicit TPendingOutput(const std::string &target);
    ~TPendingOutput();
    TPendingOutput(const TPendingOutput &) = delete;
    TPendingOutput &operator=(const TPendingOutput &) = delete;

    // False when no temporary file could be made beside the target.
    bool IsOpen() const { return FStream.is_open(); }
    std::ofstream &Stream() { return FStream; }

    // Closes the stream and renames the file into place; false when writing or renaming failed.
    bool Commit();

private:
    std::string FTarget;
    std::string FTemp;
    std::ofstream FStream;
};
