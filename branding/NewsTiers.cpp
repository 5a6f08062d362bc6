/*
 * Maps a BranderType to its row of a fixed tier table, where Free borrows the Master publisher id
 * and news base URL but has an empty code, so it requests no news.
 */
#include "branding/NewsTiers.h"

#include "branding/BrandingValues.h"

namespace {

// Free shows the News button on the Master pair but requests no news.
const TNewsTierRow TierTable[] = {
    {"Master", "BM", "Master", &TBrandingValues::MasterPublID, &TBrandingValues::MasterNewsBaseURL},
    {"Platinum", "BP", "Platinum", &TBrandingValues::PlatinumPublID, &TBrandingValues::PlatinumNewsBaseURL},
    {"Gold", "BG", "Gold", &TBrandingValues::GoldPublID, &TBrandingValues::GoldNewsBaseURL},
    {"Free", "", "Master", &TBrandingValues::MasterPublID, &TBrandingValues::MasterNewsBaseURL},
};

} // namespace

const TNewsTierRow *FindNewsTierRow(std::string_view branderType) {
    // A linear scan with exact, case-sensitive comparison; the four names are distinct, so at most
    // one row matches.
    for (const TNewsTierRow &row : TierTable)
        if (branderType == row.BranderType)
            return &row;
    // Reached for any value outside the table; no row has an empty BranderType, so "" also ends
    // here.
    return nullptr;
}
