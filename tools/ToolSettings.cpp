// show-settings / last-news-id: what a brand's settings file holds, read exactly as the program
// reads it, and the last read news id, read and stored as the program does.
#include "branding/BrandingSettings.h"
#include "branding/BrandingWarnings.h"
#include "branding/LastNewsId.h"
#include "branding/SettingsFile.h"
#include "tools/ToolBrandChecks.h"
#include "tools/ToolCommand.h"
#include "utils/FilePaths.h"
#include "utils/LineEscape.h"
#include "utils/TextLines.h"
#include "utils/UUtils.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Returns 1 so a command can hand it straight back as its exit status.
int Fail(const char *command, const std::string &message) {
    std::fprintf(stderr, "vellmark-tool %s: %s\n", command, message.c_str());
    return 1;
}

// Only prints; the command's exit status is unchanged.
void Warn(const char *command, const std::string &message) {
    std::fprintf(stderr, "vellmark-tool %s: warning: %s\n", command, message.c_str());
}

// True only when every byte is written and the flush succeeds, so a closed pipe or full disk is
// reported.
bool WriteOut(const std::string &out) {
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0;
}

// The container's text as the program reads it; empty (after saying why) when it cannot be shown.
std::optional<TSettingsText> ReadContainer(const char *command, const std::string &path) {
    auto settings = ReadSettingsContainer(path);
    if (!settings) {
        Fail(command, "no such file: " + path);
        return std::nullopt;
    }
    // Outcomes that ContainerDecrypted rejects end the command. Any other outcome but Ok still
    // yields text, with a warning.
    if (!ContainerDecrypted(settings->Outcome)) {
        Fail(command, path + ": " + DescribeOutcome(settings->Outcome));
        return std::nullopt;
    }
    if (settings->Outcome != TContainerOutcome::Ok)
        Warn(command, path + ": " + DescribeOutcome(settings->Outcome));
    return settings;
}

// Where the decrypted text holds its NUL byte, with the line it stands on.
std::optional<TNulByte> NulByteOf(const std::string &path, const TSettingsText &settings) {
    // No recorded offset means the text has no NUL byte.
    if (!settings.NulOffset)
        return std::nullopt;
    std::string plain;
    // When the bytes cannot be read again, plain stays empty and the fallback below is used.
    if (const auto container = ReadContainerBytes(path))
        DecryptContainerBytes(*container, plain);
    // The search over the freshly decrypted bytes is trusted only when it finds the same offset
    // the reader recorded. Otherwise the offset is kept alone, with 0 for the line.
    if (const auto nul = FindNulByte(plain); nul && nul->Offset == *settings.NulOffset)
        return nul;
    return TNulByte{*settings.NulOffset, 0};
}

void AddLine(std::string &out, const std::string &name, const std::string &value) {
    out += name;
    out += '=';
    out += EscapeForLine(value);
    out += '\n';
}

// Numbering starts at 1: prefix "Link" with {"a", "b"} gives Link1=a and Link2=b.
void AddList(std::string &out, const char *prefix, const std::vector<std::string> &list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        AddLine(out, prefix + std::to_string(i + 1), list[i]);
}

int RunShowSettings(const std::vector<std::string> &arguments) {
    // The accepted forms are "FILE" and "--plain FILE". A lone "--plain" is refused instead of
    // being read as a file name; in both accepted forms the path is the last argument.
    const bool plain = arguments.size() == 2 && arguments[0] == "--plain";
    const bool optionAlone = arguments.size() == 1 && arguments[0] == "--plain";
    if ((arguments.size() != 1 && !plain) || optionAlone)
        return Fail("show-settings", "usage: show-settings [--plain] FILE");
    const std::string &path = arguments.back();
    std::string text;
    std::optional<TNulByte> nul;
    if (plain) {
        // The plain text is read without decryption, and its reader reports the NUL byte itself.
        TPlainSettings read = ReadPlainSettings(path);
        text = std::move(read.Joined);
        nul = read.Nul;
    } else {
        auto read = ReadContainer("show-settings", path);
        if (!read)
            return 1;
        nul = NulByteOf(path, *read);
        text = std::move(read->Text);
    }

    const TBrandingSettings settings = ReadBrandingSettings(text);
    std::string out;
    const std::vector<std::string> values = SettingsTagValues(settings);
    // Pairs names and values by index, so SettingsTagValues must give no more entries than
    // SettingsTagNames, in the same order.
    for (std::size_t i = 0; i < values.size(); ++i)
        AddLine(out, SettingsTagNames()[i], values[i]);
    AddList(out, "Welcome", settings.WelcomeList);
    AddList(out, "Banner", settings.BannerList);
    AddList(out, "Link", settings.LinkList);
    AddLine(out, "caption", settings.Caption);
    out += settings.NewsButtonVisible ? "news-button=visible\n" : "news-button=hidden\n";
    AddLine(out, "make-money", settings.MakeMoneyCaption);

    // Warnings go to stderr before the output and never change the exit status, which stays 0 when
    // the write succeeds.
    for (const std::string &warning : BrandChecks(text, DirectoryOf(path), nul))
        Warn("show-settings", warning);
    if (!WriteOut(out))
        return Fail("show-settings", "cannot write the output");
    return 0;
}

int RunLastNewsId(const std::vector<std::string> &arguments) {
    // One argument prints the stored id. It reads through ReadContainer, so a container that
    // cannot be shown fails the same way as in show-settings.
    if (arguments.size() == 1) {
        const auto settings = ReadContainer("last-news-id", arguments[0]);
        if (!settings)
            return 1;
        if (!WriteOut(EscapeForLine(LastNewsIdFromText(settings->Text)) + "\n"))
            return Fail("last-news-id", "cannot write the output");
        return 0;
    }
    if (arguments.size() != 2)
        return Fail("last-news-id", "usage: last-news-id FILE [ID]");
    const std::string &path = arguments[0];
    // Two arguments store the id. Each failure outcome maps to its own message and exit status 1.
    switch (StoreLastNewsId(path, arguments[1])) {
    case TLastNewsWrite::Written:
        return 0;
    case TLastNewsWrite::NoSettingsFile:
        return Fail("last-news-id", "no such file: " + path);
    case TLastNewsWrite::NotRead:
        return Fail("last-news-id", path + " could not be read, so it was left unchanged");
    case TLastNewsWrite::HoldsNul:
        return Fail("last-news-id",
                    path + " holds a NUL byte, where reading stops: rewriting it would lose every "
                           "value after it, so it was left unchanged");
    case TLastNewsWrite::BadId:
        return Fail("last-news-id", "an id is a decimal integer (an optional sign and at most 20 digits); " +
                                        path + " is unchanged");
    case TLastNewsWrite::TooLarge:
        return Fail("last-news-id",
                    "the rewritten settings would be too large to read; " + path + " is unchanged");
    }
    // Reached only for a value outside the listed outcomes.
    return 1;
}

const TToolCommandRegistration showSettingsCommand(
    {"show-settings", "[--plain] FILE",
     "print the values a settings container (or, with --plain, a plain settings text) gives the program, "
     "one NAME=VALUE line each; warnings about the file go to stderr",
     RunShowSettings});
const TToolCommandRegistration lastNewsIdCommand(
    {"last-news-id", "FILE [ID]",
     "print the last read news id stored in a settings container, or store ID in it as the News window does",
     RunLastNewsId});

} // namespace
