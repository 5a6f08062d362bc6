/*
 * Explains, as readable lines, where the program's reading of the joined settings text departs
 * from what the text holds. BrandingWarnings reads the text again with a trace, collects every
 * opening marker actually present, and runs its checks in a fixed order: the NUL byte, tags
 * skipped by the reading order, unknown or unreachable names, an emptied AffiliateURL, banner and
 * link entries, the last news id line, then the News button. All checks write to one TWarnings,
 * which turns offsets into line numbers and caps the warnings about tag names. The result lists
 * warnings in check order, with the count of capped ones last.
 */
#include "branding/BrandingWarnings.h"

#include "branding/BrandingSettings.h"
#include "branding/LastNewsId.h"
#include "branding/NewsTiers.h"
#include "branding/Promotions.h"
#include "utils/FilePaths.h"
#include "utils/LineEscape.h"
#include "utils/TextUtils.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_map>

namespace {

// The longest marker name that is scanned for or echoed back in a warning.
constexpr std::size_t MaxNameLength = 64;
constexpr std::size_t MaxTagWarnings = 20; // about unknown or unreachable numbered tags
// Quoted text is cut to this many raw bytes before escaping, then marked with three dots.
constexpr std::size_t MaxQuoted = 120;

// Indices 0, 1 and 2 here match TNumberedName::list and the per-list arrays in CheckMarkerNames.
const char *const ListPrefixes[] = {"Welcome", "Banner", "Link"};

// An opening marker as it stands in the text.
struct TMarker {
    std::string name; // as written
    std::size_t at = 0;
};

std::string Quote(std::string_view text) {
    std::string quoted = EscapeForLine(text.substr(0, MaxQuoted));
    if (text.size() > MaxQuoted)
        quoted += "...";
    return "\"" + quoted + "\"";
}

std::string Tag(std::string_view name) {
    return "<%%" + EscapeForLine(name.substr(0, MaxNameLength)) + "%%>";
}

class TWarnings final {
public:
    // Line starts are offset 0 plus the byte after every newline; a lone carriage return does not
    // start a line here.
    explicit TWarnings(std::string_view text) {
        FLineStarts.push_back(0);
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n')
                FLineStarts.push_back(i + 1);
    }

    std::size_t LineOf(std::size_t offset) const {
        return static_cast<std::size_t>(std::upper_bound(FLineStarts.begin(), FLineStarts.end(), offset) -
                                        FLineStarts.begin());
    }
    std::string At(std::size_t offset) const { return "line " + std::to_string(LineOf(offset)) + ": "; }

    void Add(std::string warning) { FList.push_back(std::move(warning)); }
    // Warnings a hostile text could repeat without end are counted and cut off.
    void AddTagWarning(std::string warning) {
        if (++FTagWarnings <= MaxTagWarnings)
            FList.push_back(std::move(warning));
    }

    // Moves the list out, so it is called once, at the end; with 25 tag warnings, 20 are kept and
    // the note about 5 more comes last.
    std::vector<std::string> Take() {
        if (FTagWarnings > MaxTagWarnings)
            FList.push_back(std::to_string(FTagWarnings - MaxTagWarnings) +
                            " more warnings about tags left out");
        return std::move(FList);
    }

private:
    std::vector<std::size_t> FLineStarts;
    std::vector<std::string> FList;
    // Counts every tag warning offered, whether it was kept or dropped.
    std::size_t FTagWarnings = 0;
};

// Every opening marker "<%%" name "%%>" of the text: the first occurrence of each name (ASCII
// case folded), in the order they first appear.
struct TMarkers {
    std::vector<TMarker> list;
    std::unordered_map<std::string, std::size_t> byUpperName; // index into list
};

// Each scan stops at the next '<', so every byte is looked at a bounded number of times.
TMarkers OpeningMarkers(std::string_view text) {
    TMarkers markers;
    std::size_t at = 0;
    while ((at = text.find("<%%", at)) != std::string_view::npos) {
        const std::size_t nameStart = at + 3;
        std::size_t end = nameStart;
        // The name ends at "%%>", or it is rejected on '<', '>', a line break, the end of the
        // text, or more than 64 bytes.
        while (end < text.size() && end - nameStart <= MaxNameLength && text.compare(end, 3, "%%>") != 0 &&
               text[end] != '<' && text[end] != '>' && text[end] != '\r' && text[end] != '\n')
            ++end;
        // A name starting with '/' is a closing marker and is skipped.
        if (end > nameStart && end - nameStart <= MaxNameLength && text.compare(end, 3, "%%>") == 0 &&
            text[nameStart] != '/') {
            const std::string_view name = text.substr(nameStart, end - nameStart);
            // try_emplace keeps only the first spelling and offset of each folded name; later
            // duplicates are ignored.
            if (markers.byUpperName.try_emplace(AsciiUpper(name), markers.list.size()).second)
                markers.list.push_back(TMarker{std::string(name), at});
        }
        // Resumes just after "<%%" rather than after the name, so a '<' that cut off a rejected
        // name can start the next marker.
        at = nameStart;
    }
    return markers;
}

// The list a numbered name belongs to and its number as written, when it is one.
struct TNumberedName {
    int list = -1;
    std::string_view digits;
};

// Needs the prefix plus at least one more character, all of them digits: BANNER07 gives list 1
// with digits 07, while WELCOME and WELCOMEX give none.
TNumberedName SplitNumbered(std::string_view upperName) {
    for (int list = 0; list < 3; ++list) {
        const std::string prefix = AsciiUpper(ListPrefixes[list]);
        if (upperName.size() <= prefix.size() || upperName.substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view digits = upperName.substr(prefix.size());
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return {list, digits};
    }
    return {};
}

// 1 to 16 written without leading zeros; 0 for anything else.
int ListNumber(std::string_view digits) {
    // Examples: 07 and 0 give 0 for the leading zero, 17 gives 0 for being above 16, and 100 gives
    // 0 for having three digits; 12 gives 12.
    if (digits.empty() || digits.size() > 2 || digits[0] == '0')
        return 0;
    const int n = digits.size() == 1 ? digits[0] - '0' : (digits[0] - '0') * 10 + (digits[1] - '0');
    return n <= MaxListEntries ? n : 0;
}

// Replays the trace in order: a tag opened without a close warns at its opening marker, and a tag
// not found at all warns only when an opening marker with its name does stand in the text.
void CheckReading(const std::vector<TTagRead> &trace, const TMarkers &markers, TWarnings &warnings) {
    for (std::size_t i = 0; i < trace.size(); ++i) {
        const TTagRead &read = trace[i];
        if (read.OpenFound && !read.CloseFound) {
            warnings.Add(warnings.At(read.OpenAt) + Tag(read.Name) + " has no closing marker " +
                         Tag("/" + read.Name) + " after it: its value is empty, and the tags after it are " +
                         "searched from just behind it");
            continue;
        }
        if (read.OpenFound)
            continue;
        const auto found = markers.byUpperName.find(AsciiUpper(read.Name));
        if (found == markers.byUpperName.end())
            continue;
        // Every occurrence stands before where the search began: some earlier read moved past it.
        const TMarker &marker = markers.list[found->second];
        const std::size_t at = marker.at;
        // The culprit is the first earlier read whose next search began past the marker, that is,
        // the read that carried the buffer over it.
        const auto culprit = std::find_if(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(i),
                                          [&](const TTagRead &earlier) { return earlier.To > at; });
        std::string warning =
            warnings.At(at) + Tag(marker.name) + " is never read: tags are read in a fixed order";
        // It is named only when it found its own opening marker, since only then does it have an
        // OpenAt to point to.
        if (culprit != trace.begin() + static_cast<std::ptrdiff_t>(i) && culprit->OpenFound)
            warning += ", and it stands before or inside " + Tag(culprit->Name) + " (line " +
                       std::to_string(warnings.LineOf(culprit->OpenAt)) + "), which is read earlier";
        warnings.Add(std::move(warning));
    }
}

// Warns about markers no reading asks for: names outside the 17 single tags and LastNewsId,
// numbers a list cannot hold, and numbers past where a list stopped.
void CheckMarkerNames(const TBrandingSettings &settings, const TMarkers &markers, TWarnings &warnings) {
    const std::size_t counts[3] = {settings.WelcomeList.size(), settings.BannerList.size(),
                                   settings.LinkList.size()};
    std::optional<TMarker> firstCut[3];
    int firstCutNumber[3] = {0, 0, 0};
    std::vector<std::string> known;
    for (const std::string &name : SettingsTagNames())
        known.push_back(AsciiUpper(name));
    known.push_back("LASTNEWSID"); // read and written on its own, outside the reading order

    for (const TMarker &marker : markers.list) {
        const std::string upper = AsciiUpper(marker.name);
        if (std::find(known.begin(), known.end(), upper) != known.end())
            continue;
        const TNumberedName numbered = SplitNumbered(upper);
        if (numbered.list < 0) {
            warnings.AddTagWarning(warnings.At(marker.at) + Tag(marker.name) +
                                   " is not a tag this program reads");
            continue;
        }
        const int n = ListNumber(numbered.digits);
        if (n == 0) {
            // Digits not starting with '0' can only fail by being above 16; a leading '0' covers
            // both 0 and forms like 07.
            const bool tooHigh = numbered.digits[0] != '0';
            warnings.AddTagWarning(warnings.At(marker.at) + Tag(marker.name) + " is never read: " +
                                   (tooHigh ? "a list holds at most 16 entries"
                                            : "numbers are written without leading zeros, from 1"));
            continue;
        }
        const auto list = static_cast<std::size_t>(numbered.list);
        // The number that ended the list has its own warning when it was there but not read.
        const bool afterTheEnd = static_cast<std::size_t>(n) > counts[list] + 1;
        // Only the smallest such number per list is kept, which gives one warning per list.
        if (afterTheEnd && (firstCutNumber[list] == 0 || n < firstCutNumber[list])) {
            firstCutNumber[list] = n;
            firstCut[list] = marker;
        }
    }
    for (std::size_t list = 0; list < 3; ++list) {
        if (!firstCut[list])
            continue;
        const std::string ends = std::string(ListPrefixes[list]) + std::to_string(counts[list] + 1);
        warnings.Add(warnings.At(firstCut[list]->at) + Tag(firstCut[list]->name) + " is never read: the " +
                     ListPrefixes[list] + " list ends at " + ends +
                     ", which is missing, empty or not reached, so later numbers are not read");
    }
}

// Checks each banner and link entry as read; every entry is non-empty, since ReadList stops at the
// first empty value, so entry[0] exists.
void CheckEntries(const TBrandingSettings &settings, const TWarningContext &context, TWarnings &warnings) {
    for (std::size_t i = 0; i < settings.BannerList.size(); ++i) {
        const std::string &entry = settings.BannerList[i];
        const std::string name = "Banner" + std::to_string(i + 1);
        if (entry.find('^') == std::string::npos)
            warnings.Add(name + " has no \"^\": its click address is empty");
        // Without '^', find returns npos and the whole entry becomes the image name.
        const std::string imageName = entry.substr(0, entry.find('^'));
        if (imageName.empty()) {
            warnings.Add(name + " has an empty image name: the banner band is hidden when it is drawn");
            continue;
        }
        const TPictureFormat format = PictureFormatFor(FileNamePart(imageName));
        if (format == TPictureFormat::None)
            warnings.Add(name + "'s image name " + Quote(imageName) +
                         " has an extension the banner band cannot show (.bmp, .jpg, .jpeg, .ico or .gif; "
                         "metafiles are not supported): the band is hidden when it is drawn");
        // The file looked for is named by the banner's number, not by its image name, and is
        // joined onto SettingsDir.
        const std::string file = BannerFileName(static_cast<int>(i + 1));
        if (!IsRegularFile(context.SettingsDir + file)) {
            warnings.Add(name + "'s banner file " + file +
                         " is missing beside the settings file: the band is hidden when it is drawn");
            continue;
        }
        // Decoding is tried only for a known format, and only when a BannerProblem callback is
        // supplied.
        if (format == TPictureFormat::None || !context.BannerProblem)
            continue;
        if (const std::optional<std::string> problem =
                context.BannerProblem(context.SettingsDir + file, format))
            warnings.Add(name + "'s banner file " + file + " cannot be shown as " +
                         Quote(FileNamePart(imageName)) + ": " + *problem +
                         ": the band is hidden when it is drawn");
    }
    for (std::size_t i = 0; i < settings.LinkList.size(); ++i) {
        const std::string &entry = settings.LinkList[i];
        const std::string name = "Link" + std::to_string(i + 1);
        if (entry.find('^') == std::string::npos)
            warnings.Add(name + " has no \"^\": its address is empty");
        if (entry[0] == '^')
            warnings.Add(name + " has an empty caption: the link band is hidden when it is drawn first");
    }
}

// Fires only when AffiliateURL was read whole yet holds an empty value afterwards, and its raw
// text was not empty.
void CheckAffiliateURL(std::string_view text, const std::vector<TTagRead> &trace,
                       const TBrandingValues &values, TWarnings &warnings) {
    const auto read = std::find_if(trace.begin(), trace.end(),
                                   [](const TTagRead &tag) { return tag.Name == "AffiliateURL"; });
    if (read == trace.end() || !read->CloseFound || !values.AffiliateURL.empty())
        return;
    // The raw value runs from just after the opening marker to To; for example, 60,000 bytes
    // holding 100 placeholders with a 1,000-byte id would grow to 60,000 - 1,500 + 100,000 =
    // 158,500 bytes, past 64 KiB.
    const std::size_t valueStart = read->OpenAt + std::string_view("<%%AffiliateURL%%>").size();
    if (read->To <= valueStart)
        return;
    // A value the program read but left empty: only a replacement that grows it does that.
    const std::string_view url = text.substr(valueStart, read->To - valueStart);
    warnings.Add(warnings.At(read->OpenAt) + "AffiliateURL would grow from " + std::to_string(url.size()) +
                 " to " + std::to_string(AffiliateURLSizeFor(url, values.AffiliateID)) + " bytes, past " +
                 std::to_string(MaxAffiliateURLBytes >> 10) + " KiB, when AffiliateID fills its " +
                 std::to_string(AffiliatePlaceholderCount(url)) + " " + AffiliateIdPlaceholder +
                 " placeholders: the program leaves it empty");
}

// One folded copy per call: linear, and used at most twice per text.
std::size_t FindNoCase(std::string_view text, std::string_view marker) {
    // The offset found in the folded copy is used in the original text, which holds as long as
    // folding keeps each byte in its place.
    return AsciiUpper(text).find(AsciiUpper(marker));
}

void CheckNul(const std::optional<TNulByte> &nul, TWarnings &warnings) {
    if (!nul)
        return;
    // A Line of 0 prints the byte offset alone.
    const std::string offset = "byte offset " + std::to_string(nul->Offset);
    warnings.Add((nul->Line ? "line " + std::to_string(nul->Line) + " (" + offset + ")" : offset) +
                 ": a NUL byte: the program stops reading there, so nothing after it is read, and it never "
                 "stores the last read news id in this file");
}

// The write-back finds the first line holding the opening marker in exactly this case and
// replaces that whole line with the tag alone.
void CheckLastNewsId(std::string_view text, TWarnings &warnings) {
    const std::string_view open = LastNewsIdOpen;
    // The exact-case match comes first; a marker found only in another case gets a warning
    // instead.
    const std::size_t at = text.find(open);
    if (at == std::string_view::npos) {
        const std::size_t anyCase = FindNoCase(text, open);
        if (anyCase != std::string_view::npos)
            warnings.Add(warnings.At(anyCase) + Tag(text.substr(anyCase + 3, open.size() - 6)) +
                         " is read, but the last read news id is stored only on a line holding " +
                         LastNewsIdOpen + " in this case: the program would add such a line, and what it " +
                         "stores would never be read back");
        return;
    }
    // Lines here are split at carriage return plus newline pairs only: the line starts after the
    // last such pair at or before the marker, or else at 0.
    const std::size_t lineStart =
        text.rfind("\r\n", at) == std::string_view::npos ? 0 : text.rfind("\r\n", at) + 2;
    // npos means the marker is on the last line, which then runs to the end of the text.
    const std::size_t lineEnd = std::min(text.find("\r\n", at), text.size());
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    const std::string_view value = line.substr(at - lineStart + open.size());
    const std::size_t close = FindNoCase(value, LastNewsIdClose);
    // The tag counts as alone when only blanks stand before it and a closing marker, in any case,
    // is followed by only blanks.
    const bool alone = TrimBlanks(line.substr(0, at - lineStart)).empty() &&
                       close != std::string_view::npos &&
                       TrimBlanks(value.substr(close + std::string_view(LastNewsIdClose).size())).empty();
    if (!alone)
        warnings.Add(
            warnings.At(at) + LastNewsIdOpen + " shares its line with other text " + Quote(line) +
            ": storing the last read news id replaces that whole line, so the rest of it is lost; give "
            "the tag a line of its own");
}

// Says why the News button is hidden: an empty tier, an unknown tier, or a known tier missing
// either half of its pair.
void CheckNewsButton(const TBrandingValues &values, TWarnings &warnings) {
    if (NewsButtonVisibleFor(values))
        return;
    const std::string &tier = values.BranderType;
    if (tier.empty()) {
        warnings.Add("BranderType is empty: the News button is hidden");
        return;
    }
    const TNewsTierRow *row = FindNewsTierRow(tier);
    if (!row) {
        warnings.Add("BranderType " + Quote(tier) +
                     " is not Master, Platinum, Gold or Free (exact case): the News button is hidden");
        return;
    }
    const std::string pair(row->PairName);
    warnings.Add("BranderType " + tier + " needs both " + pair + "PublID and " + pair +
                 "NewsBaseURL: the News button is hidden");
}

} // namespace

std::optional<TNulByte> FindNulByte(std::string_view rawText) {
    const std::size_t nul = rawText.find('\0');
    if (nul == std::string_view::npos)
        return std::nullopt;
    TNulByte found;
    found.Offset = nul;
    found.Line = 1;
    for (std::size_t i = 0; i < nul; ++i)
        if (rawText[i] == '\n' || (rawText[i] == '\r' && (i + 1 >= nul || rawText[i + 1] != '\n')))
            ++found.Line;
    return found;
}

std::vector<std::string> BrandingWarnings(std::string_view joinedText, const TWarningContext &context) {
    TWarnings warnings(joinedText);
    CheckNul(context.Nul, warnings);
    std::vector<TTagRead> trace;
    // Reads the text again exactly as the program does, this time with the trace, so every warning
    // describes the real outcome.
    const TBrandingSettings settings = ReadBrandingSettings(joinedText, trace);
    const auto markers = OpeningMarkers(joinedText);
    CheckReading(trace, markers, warnings);
    CheckMarkerNames(settings, markers, warnings);
    CheckAffiliateURL(joinedText, trace, settings.Values, warnings);
    CheckEntries(settings, context, warnings);
    CheckLastNewsId(joinedText, warnings);
    CheckNewsButton(settings.Values, warnings);
    return warnings.Take();
}

// Only SettingsDir is set; Nul and BannerProblem keep their defaults.
std::vector<std::string> BrandingWarnings(std::string_view joinedText, const std::string &settingsDir) {
    TWarningContext context;
    context.SettingsDir = settingsDir;
    return BrandingWarnings(joinedText, context);
}
