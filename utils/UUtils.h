#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TWorkBuffer;
class IBrowserCommandSource;
class IProgramStarter;
enum class TCryptStatus;

// Returns the text between the first opening marker and the first closing marker after it, and
// consumes the buffer up to that closing marker, which stays at the front so it can open the next
// extraction. Markers match with the ASCII letters folded; the result is taken unfolded. Empty
// when either marker is missing; a missing opening marker leaves the buffer unchanged.
std::string ExtractBetween(std::string_view openMarker, std::string_view closeMarker, int offset,
                           TWorkBuffer &buffer);

// Replaces list with the fields of text cut at separator. Empty fields between separators and a
// leading one remain; a trailing empty field is dropped.
void SplitBySeparator(char separator, std::string_view text, std::vector<std::string> &list);

// Decodes "$hh" escapes (one or two hex digits). Any malformed escape makes the whole result empty.
std::string DecodeHexEscapes(std::string_view text);

// The program file to start, from the default browser's registered command: the command up to
// its ".exe", lower-cased and unquoted; for a command without ".exe" (every Linux command), its
// first word with quotes honoured, as written.
std::string BrowserProgramFromCommand(std::string_view command);

// utf8 with every byte outside ASCII written as "%" and two upper-case hex digits; ASCII, and
// escapes already there, stay as they are.
std::string PercentEncodeNonAscii(std::string_view utf8);
// An address of the program's own text (Windows-1252) as the desktop and a browser take it,
// whatever their locale: UTF-8, percent-encoded outside ASCII. Every address handed to the
// browser or to the desktop's "open" action goes through here.
std::string DesktopAddress(std::string_view address);
// Whether target starts with a URL scheme ("http:", "mailto:", "x-y+z.1:"): a letter, then
// letters, digits, "+", "-" or ".", then ":". One letter before the colon is a drive ("C:\").
bool HasUrlScheme(std::string_view target);
// A target of the program's own text as the desktop's "open" action takes it: an address (one
// with a URL scheme) as DesktopAddress, anything else, a file path say, as plain UTF-8, since the
// desktop would look for "%C3%A9" in a file's name literally.
std::string DesktopTarget(std::string_view target);

// Starts the default web browser found through browsers with DesktopAddress(address) as its only
// argument (no argument at all for an empty address), through starter. With no browser
// registered, the first of FallbackBrowserOpeners that starts gets it; false when none does.
// Whether the registered browser's start worked is not reported.
bool OpenUrlInBrowser(const std::string &address, IBrowserCommandSource &browsers, IProgramStarter &starter);

// The settings container on file level, with the built-in password. The input is opened before
// the output is created, so a missing input leaves no output file. They throw EFileError when a
// file cannot be opened or created; the result is the container operation's outcome, which the
// settings loader ignores.
bool DecryptToFile(const std::string &containerPath, const std::string &plainPath);
bool EncryptToFile(const std::string &plainPath, const std::string &containerPath);
// DecryptToFile, telling why it failed (see branding/AesLib.h): a verifier mismatch wrote nothing,
// a failed authentication code wrote the whole decrypted text.
TCryptStatus DecryptToFileStatus(const std::string &containerPath, const std::string &plainPath);

// The same container operations in memory, so the settings' plain text never lies on disk.
// Decrypting a failed verifier leaves plain empty; a failed authentication code leaves the whole
// decrypted text. Encrypting answers nothing when the cipher fails.
TCryptStatus DecryptContainerBytes(std::string_view container, std::string &plain);
std::optional<std::string> EncryptContainerBytes(std::string_view plain);
