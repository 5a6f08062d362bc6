#include "branding/LastNewsId.h"

#include "branding/SettingsFile.h"
#include "utils/TextLines.h"
#include "utils/UUtils.h"
#include "utils/WorkBuffer.h"

std::string LastNewsIdFromText(std::string_view joinedText) {
    TWorkBuffer buffer{std::string(joinedText)};
    return ExtractBetween(LastNewsIdOpen, LastNewsIdClose, 0, buffer);
}

bool IsStorableNewsId(std::string_view id) {
    // A news id is a decimal integer; the poll reads nothing else. Anything more could close the
    // tag early and add tags of its own to the brand.
    if (id.empty())
        return true;
    const std::string_view digits = (id.front() == '+' || id.front() == '-') ? id.substr(1) : id;
    return !digits.empty() && digits.size() <= MaxNewsIdDigits &&
           digits.find_first_not_of("0123456789") == std::string_view::npos;
}

TLastNewsWrite LinesWithLastNewsId(const TSettingsText &settings, const std::string &id,
                                   std::vector<std::string> &lines) {
    // The id comes from the news service.
    if (!IsStorableNewsId(id))
        return TLastNewsWrite::BadId;
    // Sealing an empty or damaged text under a fresh code would lose the brand for good.
    if (settings.Outcome != TContainerOutcome::Ok)
        return TLastNewsWrite::NotRead;
    // The text was read up to its NUL; writing that back would drop every value after it.
    if (settings.NulOffset)
        return TLastNewsWrite::HoldsNul;
    lines = WithLastNewsId(SplitLines(settings.Text), id);
    // Every line ends in CR LF once written: a text of bare LFs grows. One the reader would refuse
    // must not replace the one it reads today.
    std::size_t written = 0;
    for (const std::string &line : lines)
        written += line.size() + 2;
    if (written > MaxSettingsBytes)
        return TLastNewsWrite::TooLarge;
    return TLastNewsWrite::Written;
}

TLastNewsWrite StoreLastNewsId(const std::string &containerPath, const std::string &id) {
    if (!IsStorableNewsId(id))
        return TLastNewsWrite::BadId;
    const auto settings = ReadSettingsContainer(containerPath);
    if (!settings)
        return TLastNewsWrite::NoSettingsFile;
    std::vector<std::string> lines;
    const TLastNewsWrite outcome = LinesWithLastNewsId(*settings, id, lines);
    if (outcome == TLastNewsWrite::Written)
        WriteSettingsContainer(containerPath, lines);
    return outcome;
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
