#pragma once

#include <string>

// Small path helpers shared by the settings, the promotions and the tools.

// The directory part of path, with its trailing '/'; empty when path holds no '/'.
std::string DirectoryOf(const std::string &path);
// True when path names a regular file (a link to one counts, as the program opens it by name).
bool IsRegularFile(const std::string &path);
