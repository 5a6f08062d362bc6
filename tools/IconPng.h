#pragma once

#include <optional>
#include <string>

// A brand's main.ico as the PNG pictures a desktop's icon theme takes.

// False in a vellmark-tool built without Qt, which has no picture decoders.
bool IconConversionAvailable();
// Writes the icon as a size x size PNG from the pictures the window takes of it (DecodeIconPictures:
// the same entries, bounds and decoder): the smallest at least that large, else the largest,
// scaled smoothly. Nothing on success, else why it could not.
std::optional<std::string> WriteIconPng(const std::string &icoPath, int size, const std::string &pngPath);
