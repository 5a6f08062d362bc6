/*
 * Turns a search's candidates into numbered result rows. LimitReached reads the item limit from
 * the view on every call; a limit of zero or less means none. AddResult refuses a row once that
 * limit is met or when a domain repeats. ClearResults empties the rows and both status texts but
 * keeps the seen domains.
 */
#include "search/ResultsTable.h"

#include "search/ResultExtraction.h"
#include "search/SearchQuery.h"
#include "search/SearchView.h"
#include "utils/TextUtils.h"

bool TResultsTable::LimitReached(const ISearchView &view) const {
    const int limit = ItemLimitForIndex(view.ItemsIndex());
    return limit > 0 && view.ResultRowCount() >= limit;
}

bool TResultsTable::AddResult(ISearchView &view, const std::string &link, const std::string &title) {
    if (LimitReached(view))
        return false;
    std::string domain = ExtractDomain(link);
    // Domains are compared lower-cased, so "Example.COM" after "example.com" makes insert report
    // false and no row is added.
    if (!FSeenDomains.insert(AsciiLower(domain)).second)
        return false;

    // Pos counts the rows present now, so rows after a "Clear results" start again at 1.
    const int rowCount = view.ResultRowCount() + 1;
    view.AppendResultRow({std::to_string(rowCount), title, std::move(domain), view.Keyword()});
    view.SetSecondStatusText(std::to_string(view.ResultRowCount()) + " items");
    view.ProcessMessages();
    return true;
}

void ClearResults(ISearchView &view) {
    view.ClearResultRows();
    view.SetMainStatusText("");
    view.SetSecondStatusText("");
}
