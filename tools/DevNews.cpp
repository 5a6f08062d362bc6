/*
 * Serves the devserver's news items from one store. LoadFolder reads each <id>.html of a folder
 * through ReadItemFile, and Add keeps the items in descending id order. DevNewsReply answers a
 * POSTed form from that store: it first checks that the script and fields form the program's
 * request, then the account values, then builds a list, a newest-item or a details reply. Titles
 * and dates go into replies as they are, so loading refuses any that hold the grammar's
 * separators; the details HTML goes out through DollarEscape instead.
 */
#include "tools/DevNews.h"

#include "utils/TextLines.h"
#include "utils/TextUtils.h"

#include <algorithm>
#include <filesystem>

namespace {

// Ends each record of a reply; '^' separates the fields inside one.
constexpr char RecordSeparator = '\xAF';
constexpr std::string_view Success = "OK";
// Nine digits keep every id at or below 999999999, so the running sum in ParseId stays within even
// a 32-bit long.
constexpr std::size_t MaxIdDigits = 9;

// A decimal id without sign or leading zero, at most MaxIdDigits long; 0 when text is not one.
long ParseId(std::string_view text) {
    // A leading zero is refused so that each id has one file name: "07.html" gives 0 and is warned
    // about instead of being read as id 7.
    if (text.empty() || text.size() > MaxIdDigits || text.front() == '0')
        return 0;
    long id = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        id = id * 10 + (c - '0');
    }
    return id;
}

// A title or date goes into a record as it is, so it must not carry the grammar's own bytes.
bool FitsInRecord(std::string_view text) {
    // A '^' would split a field in two and 0xAF would end the record early, shifting every later
    // field of a list reply; bytes below 32 are refused as well.
    return std::none_of(text.begin(), text.end(), [](char c) {
        return c == '^' || c == RecordSeparator || static_cast<unsigned char>(c) < 32;
    });
}

// "Key: value" with the key matched without regard to case; empty when the line is another one.
bool ReadHeaderLine(std::string_view line, std::string_view key, std::string &value) {
    // The colon must follow the key at once: "title: x" and "TITLE:x" match, "Title : x" does not.
    // The value is the rest after TrimBlanks and may be empty.
    if (line.size() < key.size() + 1 || !StartsWithNoCase(line, key) || line[key.size()] != ':')
        return false;
    value = std::string(TrimBlanks(line.substr(key.size() + 1)));
    return true;
}

// Fills the item's title, date and html, leaving id to the caller, and answers an empty string on
// success or the reason the file is refused. For "Title: A\nDate: B\n\n<p>" the line ends are 8
// and 16, body starts at 17, the blank line moves it to 18, and html is "<p>".
std::string ReadItemFile(const std::filesystem::path &file, TDevNewsItem &item) {
    const std::string bytes = ReadFileBytes(file.string(), TDevNewsStore::MaxItemBytes);
    const std::size_t firstEnd = bytes.find('\n');
    // Without a first line break there is no second one either, so npos carries through to the
    // check below.
    const std::size_t secondEnd = firstEnd == std::string::npos ? firstEnd : bytes.find('\n', firstEnd + 1);
    if (secondEnd == std::string::npos)
        return "needs a Title: line, a Date: line and a blank line before the HTML";
    auto line = [&](std::size_t from, std::size_t to) {
        std::string_view text(bytes.data() + from, to - from);
        // Lines may end in CRLF; the CR is cut so it does not end up in the title or date.
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        return text;
    };
    // Only the title must be non-empty; an empty date passes.
    if (!ReadHeaderLine(line(0, firstEnd), "Title", item.title) || item.title.empty())
        return "the first line must be \"Title: ...\"";
    if (!ReadHeaderLine(line(firstEnd + 1, secondEnd), "Date", item.date))
        return "the second line must be \"Date: ...\"";
    if (!FitsInRecord(item.title) || !FitsInRecord(item.date))
        return "title and date must not hold \"^\", the byte 0xAF or control characters";
    std::size_t body = secondEnd + 1;
    // The blank separator line is optional; a body's own leading blank lines are kept after it.
    if (bytes.compare(body, 2, "\r\n") == 0)
        body += 2;
    else if (bytes.compare(body, 1, "\n") == 0)
        body += 1;
    item.html = bytes.substr(body);
    return {};
}

using TFields = std::vector<std::pair<std::string, std::string>>;

// The program's six fields, by name and position; the fourth depends on the script.
bool IsProgramForm(const TFields &fields, std::string_view fourth) {
    // Names are compared exactly, case included, and by position; the empty fourth slot is filled
    // from the argument.
    static constexpr std::string_view Names[] = {"memusername", "prodcode", "prodtype", "",
                                                 "newstarget",  "something"};
    if (fields.size() != std::size(Names))
        return false;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].first != (i == 3 ? fourth : Names[i]))
            return false;
    // The program's one news target.
    return fields[4].second == "UA";
}

// One record per item, newest first, each closed by the separator. Items 7 "A" "d1" and 3 "B" "d2"
// give "7^A^d1", separator, "3^B^d2", separator, "OK"; an empty store gives just "OK".
std::string ListReply(const TDevNewsStore &store) {
    std::string reply;
    for (const TDevNewsItem &item : store.Items())
        reply += std::to_string(item.id) + "^" + item.title + "^" + item.date + RecordSeparator;
    return reply + std::string(Success);
}

// Only the newest item, without its date: "7^A", the separator, then "OK".
std::string LastReply(const TDevNewsStore &store) {
    if (store.Items().empty())
        return std::string(Success);
    const TDevNewsItem &newest = store.Items().front();
    return std::to_string(newest.id) + "^" + newest.title + RecordSeparator + std::string(Success);
}

} // namespace

// Entries come in the directory's own order, so which files fill the MaxItems places, and which
// get the "passed over" warning, follows that order and not the ids; Add sorts the kept ones. The
// checks run in the order extension, name, file kind, count, then the read.
TDevNewsStore TDevNewsStore::LoadFolder(const std::string &folder, std::vector<std::string> &warnings) {
    TDevNewsStore store;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        warnings.push_back(folder + ": " + error.message() + "; the news service has no items");
        return store;
    }
    for (const auto &entry : entries) {
        const std::filesystem::path &path = entry.path();
        // Files with other extensions are skipped without a warning.
        if (path.extension() != ".html")
            continue;
        const std::string name = path.filename().string();
        TDevNewsItem item;
        item.id = ParseId(path.stem().string());
        // A stem such as "news" or "012" parses to 0 and is refused here.
        if (item.id == 0) {
            warnings.push_back(name + ": the name must be a news id (1 to 999999999) followed by .html");
            continue;
        }
        // Symbolic links could lead out of the news folder.
        if (!entry.is_regular_file(error) || entry.is_symlink(error)) {
            warnings.push_back(name + ": not a plain file");
            continue;
        }
        // Counts only items already kept, so every valid file after the limit is warned about and
        // not read.
        if (store.FItems.size() == MaxItems) {
            warnings.push_back(name + ": more than " + std::to_string(MaxItems) + " items; passed over");
            continue;
        }
        try {
            const std::string problem = ReadItemFile(path, item);
            if (!problem.empty()) {
                warnings.push_back(name + ": " + problem);
                continue;
            }
        } catch (const EFileError &fileError) {
            // An EFileError thrown while reading becomes this file's warning instead of stopping
            // the whole load.
            warnings.push_back(name + ": " + fileError.what());
            continue;
        }
        store.Add(std::move(item));
    }
    return store;
}

// Keeps FItems in descending id order by inserting before the first item with a smaller id. Adding
// 7 to [9, 5, 2] gives [9, 7, 5, 2]; an equal id goes after those already there, so Find returns
// the earlier one.
void TDevNewsStore::Add(TDevNewsItem item) {
    const auto at =
        std::find_if(FItems.begin(), FItems.end(), [&](const TDevNewsItem &i) { return i.id < item.id; });
    FItems.insert(at, std::move(item));
}

const TDevNewsItem *TDevNewsStore::Find(long id) const {
    const auto found =
        std::find_if(FItems.begin(), FItems.end(), [&](const TDevNewsItem &i) { return i.id == id; });
    return found == FItems.end() ? nullptr : &*found;
}

std::string DevNewsReply(const TDevNewsStore &store, const TDevNewsAccount &account, std::string_view script,
                         const TFields &fields) {
    // Only the two scripts are served; the fourth field must be "newsid" for details and
    // "conttype" for the list.
    const bool details = script == NewsDetailsScript;
    if ((!details && script != NewsListScript) || !IsProgramForm(fields, details ? "newsid" : "conttype"))
        return "CONNECTIONFAIL";
    const std::string &request = fields[3].second;
    // A list request's conttype must be "all" or "lastcode"; a details request's newsid is checked
    // only after the account.
    if (!details && request != "all" && request != "lastcode")
        return "CONNECTIONFAIL";
    if (fields[0].second != account.publisherId)
        return "INVALIDUSER";
    if (fields[1].second != account.productCode || fields[2].second != account.tierCode)
        return "INVALIDPRODUCT";
    if (!details)
        return request == "all" ? ListReply(store) : LastReply(store);
    // ParseId gives 0 for a malformed newsid, and LoadFolder never keeps an id of 0, so such a
    // request ends in INVALIDNEWS.
    const TDevNewsItem *item = store.Find(ParseId(request));
    if (!item)
        return "INVALIDNEWS";
    // The HTML may hold '^', 0xAF and line breaks, so it is escaped here where titles are refused
    // at load.
    return DollarEscape(item->html) + RecordSeparator + std::string(Success);
}

// '&' becomes "$26". Each byte is taken as unsigned, so one at or above 0x80 gets two hex digits
// like any other.
std::string DollarEscape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() * 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == ' ' || c == '.' || c == ',';
        if (plain) {
            escaped += c;
        } else {
            escaped += '$';
            AppendHexByte(escaped, byte, THexLetters::Upper);
        }
    }
    return escaped;
}
