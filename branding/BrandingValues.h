#pragma once

#include <string>

// The branding values, each named after the settings tag that fills it. Empty until the settings
// load fills them; the rest of the program only reads them.
struct TBrandingValues {
    std::string ApplicationName;
    std::string BranderCode;
    std::string BranderType;  // "Master", "Platinum", "Gold" or "Free", exact case
    std::string AffiliateURL; // with every "%%AFFILIATEID%%" already replaced
    std::string AffiliateTYPE;
    std::string AffiliateID;
    std::string MasterNewsBaseURL;
    std::string PlatinumNewsBaseURL;
    std::string GoldNewsBaseURL;
    std::string MasterPublID;
    std::string PlatinumPublID;
    std::string GoldPublID;
    std::string AppHelpURL;
    std::string CopyrightYears;
    std::string CopyrightCompany;
    std::string AboutText;
};

// The process-wide values, set once while the main window is created.
TBrandingValues &Branding();
