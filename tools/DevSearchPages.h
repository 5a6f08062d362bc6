#pragma once

#include <optional>
#include <string>
#include <string_view>

// The devserver's search engine: result pages in the markup the program scans, made up from the
// keyword alone, so every run and every test sees the same pages.

// What a result-page request asks for, read back the way the program writes it.
struct TDevSearchRequest {
    std::string keyword;   // without its quotes
    std::string footprint; // without its quotes; empty when the program sent none
    long long start = 0;
};

// Pages with results; the page at start 100 x (DevResultPageCount - 1) has no next-page link.
inline constexpr int DevResultPageCount = 5;
// Different sites over all pages together (repeats and skipped results aside).
inline constexpr int DevDistinctSiteCount = 33;

// Reads a target "/search?q=%22K%22+%22F%22&num=N&start=S". The program encodes only spaces ("+")
// and double quotes ("%22"), so only those are decoded; a raw "&" inside the keyword stays part
// of it. Empty when the target does not have that shape.
std::optional<TDevSearchRequest> ParseDevSearchTarget(std::string_view target);

// The result page for the request. Links starting with imagePrefix stand for image-search
// results, which the program skips; an empty prefix leaves them out.
std::string DevResultPage(const TDevSearchRequest &request, std::string_view imagePrefix);

// The page of a search that found nothing: no result and no next-page link.
std::string DevNoResultsPage(const TDevSearchRequest &request);

// Text for HTML: & < > " and ' as entities, control bytes dropped.
std::string HtmlEscape(std::string_view text);
