#pragma once

#include <string>
#include <string_view>

struct TBrandingValues;

// The tier table: what each BranderType (exact case) means for the news service and the News
// button. The button, the news requests and the reseller's checks all read it from here.
struct TNewsTierRow {
    std::string_view BranderType;
    std::string_view Code;     // prodtype of the tier's news requests; empty: the tier makes none
    std::string_view PairName; // whose publisher id and news base URL the tier uses
    std::string TBrandingValues::*PublisherId;
    std::string TBrandingValues::*NewsBaseUrl;
};

// The row of branderType; null for a value outside the table, an empty one included.
const TNewsTierRow *FindNewsTierRow(std::string_view branderType);
