#include "branding/LastNewsId.h"

#include "branding/SettingsFile.h"
#include "utils/TextLines.h"
#include "utils/UUtils.h"
#include "utils/WorkBuffer.h"

std::string ReadLastNewsId(const std::string &appDir) {
    const auto settings = ReadSettingsText(appDir);
    return settings ? LastNewsIdFromText(settings->Text) : std::string();
}

std::string LastNewsIdFromText(std::string_view joinedText) {
    TWorkBuffer buffer{std::string(joinedText)};
    return ExtractBetween(LastNewsIdOpen, LastNewsIdClose, 0, buffer);
}

bool WriteLastNewsId(const std::string &appDir, const std::string &id) {
    return StoreLastNewsId(appDir + SettingsFileName, id) == TLastNewsWrite::Written;
}

TLastNewsWrite StoreLastNewsId(const std::string &containerPath, const std::string &id) {
    // The id comes from the news service; a line break in it would smuggle tags into the file.
    if (id.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return TLastNewsWrite::BadId;
    const auto settings = ReadSettingsContainer(containerPath);
    if (!settings)
        return TLastNewsWrite::NoSettingsFile;
    // Sealing an empty or damaged text under a fresh code would lose the brand for good.
    if (settings->Outcome != TContainerOutcome::Ok)
        return TLastNewsWrite::NotRead;
    WriteSettingsContainer(containerPath, WithLastNewsId(SplitLines(settings->Text), id));
    return TLastNewsWrite::Written;
}

std::vector<std::string> WithLastNewsId(std::vector<std::string> lines, const std::string &id) {
    std::string line = std::string(LastNewsIdOpen) + id + LastNewsIdClose;
    for (std::string &existing : lines) {
        if (existing.find(LastNewsIdOpen) != std::string::npos) {
            existing = std::move(line);
            return lines;
        }
    }
    lines.push_back(std::move(line));
    return lines;
}
