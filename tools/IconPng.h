#pragma once

#include <optional>
#include <string>

// A brand's main.ico as the PNG pictures a desktop's icon theme takes.

// False in a vellmark-tool built without Qt, which has no picture decoders.
bool IconConversionAvailable();
// Writes the icon as a size x size PNG: the smallest entry at least that large, else the largest,
// scaled smoothly. Nothing on success, else why it could not. The icon file is bounded like a
// banner (16 MiB, 16 megapixels an entry) and only the entry used is decoded.
std::optional<std::string> WriteIconPng(const std::string &icoPath, int size, const std::string &pngPath);
