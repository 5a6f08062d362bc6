/*
 * Builds the CSV text of search results in memory, then writes it to a new temporary file beside
 * the target. That file is synced, closed and renamed over the target. TTempFile's destructor
 * removes the temporary file on every path that does not reach a successful rename.
 * SaveResultsToCsv turns any std::exception from this into one warning dialog.
 */
#include "search/CsvExport.h"

#include "platform/MessageBox.h"
#include "search/SearchView.h"
#include "utils/FileError.h"
#include "utils/TextUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A spreadsheet evaluates a cell that starts with one of these as a formula (a title from a web
// page could read "=HYPERLINK(...)"): such a cell gets a leading apostrophe and is shown as text.
bool StartsLikeAFormula(std::string_view text) {
    // Only the first byte counts: "=1+1" is written as "'=1+1", and "-5" as "'-5".
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// Appends one quoted field, so a"b becomes "a""b". A comma precedes every field but the first, so
// each row needs a cleared line.
void AppendField(std::string &line, std::string_view text, bool fromWebPage = false) {
    if (!line.empty())
        line += ',';
    line += '"';
    if (fromWebPage && StartsLikeAFormula(text))
        line += '\'';
    // Doubling inner quotes keeps every reader on the same four cells.
    line += ReplaceAll(text, "\"", "\"\"");
    line += '"';
}

// Closes the descriptor and removes the temporary file unless the save went through.
class TTempFile final {
public:
    explicit TTempFile(const std::string &target) {
        // O_EXCL never opens an existing file: a taken name moves on to the next number, up to 100
        // tries, while any other error stops at once with errno kept for the message.
        for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
            FPath = target + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
            FFd = open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (FFd < 0 && errno != EEXIST)
                break;
        }
        if (FFd < 0)
            throw EFileError("Cannot create file \"" + FPath + "\": " + std::strerror(errno));
    }
    ~TTempFile() {
        if (FFd >= 0)
            close(FFd);
        if (!FKept)
            std::remove(FPath.c_str());
    }
    TTempFile(const TTempFile &) = delete;
    TTempFile &operator=(const TTempFile &) = delete;

    void Write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = write(FFd, bytes.data(), bytes.size());
            // Short writes continue from where they stopped; an interrupted call is retried, and a
            // zero-byte write counts as failure.
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw EFileError("Cannot write file \"" + FPath + "\": " + std::strerror(errno));
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    void RenameTo(const std::string &target) {
        // The data is synced before the rename so the new name never points at unwritten bytes.
        // FFd is reset first so the destructor does not close it again, and a throw leaves FKept
        // false so the temporary file is removed.
        const bool synced = fsync(FFd) == 0;
        const bool closed = close(FFd) == 0;
        FFd = -1;
        if (!synced || !closed)
            throw EFileError("Cannot write file \"" + FPath + "\": " + std::strerror(errno));
        if (std::rename(FPath.c_str(), target.c_str()) != 0)
            throw EFileError("Cannot replace file \"" + target + "\": " + std::strerror(errno));
        FKept = true;
    }

private:
    std::string FPath;
    int FFd = -1;
    bool FKept = false;
};

} // namespace

std::string EnsureCsvExtension(std::string_view fileName) {
    std::string name(fileName);
    // "list.CSV" stays as it is, "list" and "list.csv.txt" get ".csv", and any name under four
    // bytes always does.
    if (name.size() < 4 || !EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".csv"))
        name += ".csv";
    return name;
}

std::string ResultsCsvText(const std::vector<TResultRow> &rows) {
    std::string text;
    std::string line;
    // Header captions are fixed text and never get the apostrophe.
    for (const char *caption : {"Pos", "Title", "URL Domain", "Keyword used"})
        AppendField(line, caption);
    text += line + "\r\n";
    for (const TResultRow &row : rows) {
        line.clear();
        AppendField(line, row.pos);
        AppendField(line, row.title, true);
        AppendField(line, row.domain, true);
        AppendField(line, row.keyword); // typed by the user, who may mean "-word" as it stands
        text += line;
        text += "\r\n";
    }
    return text;
}

void WriteResultsCsv(const std::string &fileName, const std::vector<TResultRow> &rows) {
    // The text is built before the temporary file exists.
    const std::string text = ResultsCsvText(rows);
    TTempFile file(fileName);
    file.Write(text);
    file.RenameTo(fileName);
}

std::string SaveResultsFailedText(std::string_view fileName) {
    return "The results could not be saved to \"" + std::string(fileName) + "\".";
}

bool SaveResultsToCsv(const std::string &path, std::string_view shownName,
                      const std::vector<TResultRow> &rows, IMessageBox &messageBox) {
    try {
        WriteResultsCsv(path, rows);
        return true;
    } catch (const std::exception &) {
        messageBox.Show(TMsgKind::Warning, SaveResultsFailedText(shownName), TMsgButtons::Ok);
        return false;
    }
}
