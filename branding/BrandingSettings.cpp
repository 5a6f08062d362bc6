/*
 * Turns the joined settings text into TBrandingSettings by reading a fixed table of single tags
 * and then three numbered lists from one consuming buffer, so each search starts where the
 * previous one stopped. The same table drives SettingsTagNames and SettingsTagValues, which keeps
 * names, values and reading order aligned. An optional trace records the offsets of each
 * extraction for the warnings code. The affiliate address expansion, the caption and the News
 * button rule are derived after reading, and each is also exported on its own.
 */
#include "branding/BrandingSettings.h"

#include "branding/NewsTiers.h"
#include "utils/AppInfo.h"
#include "utils/TextUtils.h"
#include "utils/UUtils.h"
#include "utils/WorkBuffer.h"

#include <array>
#include <cstring>

namespace {

// One single tag: its marker name and the TBrandingValues member it fills, applied through a
// member pointer.
struct TSingleTag {
    const char *name;
    std::string TBrandingValues::*field; // null: MakeMoneyButton, which is no branding value
};

// Order matters: the buffer is consumed front to back, so a tag written in the text before a tag
// that precedes it here is never found.
constexpr std::array<TSingleTag, 17> SingleTags = {{
    {"ApplicationName", &TBrandingValues::ApplicationName},
    {"BranderCode", &TBrandingValues::BranderCode},
    {"BranderType", &TBrandingValues::BranderType},
    {"AffiliateURL", &TBrandingValues::AffiliateURL},
    {"AffiliateTYPE", &TBrandingValues::AffiliateTYPE},
    {"AffiliateID", &TBrandingValues::AffiliateID},
    {"MasterNewsBaseURL", &TBrandingValues::MasterNewsBaseURL},
    {"PlatinumNewsBaseURL", &TBrandingValues::PlatinumNewsBaseURL},
    {"GoldNewsBaseURL", &TBrandingValues::GoldNewsBaseURL},
    {"MasterPublID", &TBrandingValues::MasterPublID},
    {"PlatinumPublID", &TBrandingValues::PlatinumPublID},
    {"GoldPublID", &TBrandingValues::GoldPublID},
    {"MakeMoneyButton", nullptr},
    {"AppHelpURL", &TBrandingValues::AppHelpURL},
    {"CopyrightYears", &TBrandingValues::CopyrightYears},
    {"CopyrightCompany", &TBrandingValues::CopyrightCompany},
    {"AboutText", &TBrandingValues::AboutText},
}};

class TTagReader final {
public:
    // FTotal keeps the original length, so offsets in the full text are derived as FTotal minus
    // what remains in the buffer.
    TTagReader(std::string_view text, std::vector<TTagRead> *trace)
        : FBuffer(std::string(text)), FTotal(text.size()), FTrace(trace) {}

    std::string Read(const std::string &name) {
        const std::string open = "<%%" + name + "%%>";
        const std::string close = "<%%/" + name + "%%>";
        const std::size_t before = FBuffer.Size();
        std::string value = ExtractBetween(open, close, 0, FBuffer);
        if (FTrace) {
            TTagRead read;
            read.Name = name;
            // Example: a 100-byte text with 60 bytes left gives From 40; if 30 bytes remain
            // afterwards, To is 70.
            read.From = FTotal - before;
            read.To = FTotal - FBuffer.Size();
            // A found opening marker is always consumed; an empty value found whole leaves its
            // closing marker at the front, which a missing one never can.
            read.OpenFound = FBuffer.Size() != before;
            read.CloseFound = !value.empty() || (read.OpenFound && StartsWithNoCase(FBuffer.View(), close));
            if (read.OpenFound)
                read.OpenAt = read.To - open.size() - (read.CloseFound ? value.size() : 0);
            FTrace->push_back(std::move(read));
        }
        return value;
    }

    // A missing tag and an empty one both end the list, but the attempt that ends it is still
    // traced.
    void ReadList(const char *prefix, std::vector<std::string> &list) {
        list.clear();
        for (int n = 1; n <= MaxListEntries; ++n) {
            std::string value = Read(prefix + std::to_string(n));
            if (value.empty())
                return;
            list.push_back(std::move(value));
        }
    }

private:
    TWorkBuffer FBuffer;
    std::size_t FTotal;
    std::vector<TTagRead> *FTrace;
};

TBrandingSettings Read(std::string_view joinedText, std::vector<TTagRead> *trace) {
    TBrandingSettings settings;
    TTagReader reader(joinedText, trace);
    for (const TSingleTag &tag : SingleTags) {
        std::string value = reader.Read(tag.name);
        if (tag.field)
            settings.Values.*tag.field = std::move(value);
        else
            settings.MakeMoneyButton = std::move(value);
    }
    TBrandingValues &values = settings.Values;
    // Replaced only after every single tag is read, because AffiliateID comes after AffiliateURL
    // in the table.
    values.AffiliateURL = AffiliateURLFor(values.AffiliateURL, values.AffiliateID);
    reader.ReadList("Welcome", settings.WelcomeList);
    reader.ReadList("Banner", settings.BannerList);
    reader.ReadList("Link", settings.LinkList);

    settings.Caption = CaptionFor(values.ApplicationName);
    settings.NewsButtonVisible = NewsButtonVisibleFor(values);
    settings.MakeMoneyCaption =
        settings.MakeMoneyButton.empty() ? std::string(DefaultMakeMoneyCaption) : settings.MakeMoneyButton;
    return settings;
}

} // namespace

// Built once, on the first call, from the table; the returned reference stays valid for the rest
// of the program.
const std::vector<std::string> &SettingsTagNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const TSingleTag &tag : SingleTags)
            list.emplace_back(tag.name);
        return list;
    }();
    return names;
}

std::vector<std::string> SettingsTagValues(const TBrandingSettings &settings) {
    std::vector<std::string> values;
    values.reserve(SingleTags.size());
    for (const TSingleTag &tag : SingleTags)
        values.push_back(tag.field ? settings.Values.*tag.field : settings.MakeMoneyButton);
    return values;
}

// The search resumes past the whole placeholder, so matches never overlap.
std::size_t AffiliatePlaceholderCount(std::string_view url) {
    const std::size_t placeholder = std::strlen(AffiliateIdPlaceholder);
    std::size_t count = 0;
    for (std::size_t at = url.find(AffiliateIdPlaceholder); at != std::string_view::npos;
         at = url.find(AffiliateIdPlaceholder, at + placeholder))
        ++count;
    return count;
}

std::size_t AffiliateURLSizeFor(std::string_view url, std::string_view affiliateId) {
    const std::size_t count = AffiliatePlaceholderCount(url);
    // This cannot underflow, since the removed placeholders lie inside url: a 100-byte url with
    // two 15-byte placeholders and a 10-byte id gives 100 - 30 + 20 = 90.
    return url.size() - count * std::strlen(AffiliateIdPlaceholder) + count * affiliateId.size();
}

std::string AffiliateURLFor(std::string_view url, std::string_view affiliateId) {
    // Placeholders times a long id could ask for gigabytes; an address is never that long. The
    // bound is against that growth only: a long address the replacement does not grow stays.
    const std::size_t size = AffiliateURLSizeFor(url, affiliateId);
    // Example: a url that grows from 1 KiB to 70 KiB is emptied, while a 70 KiB url that does not
    // grow is kept.
    if (size > url.size() && size > MaxAffiliateURLBytes)
        return {};
    return ReplaceAll(url, AffiliateIdPlaceholder, affiliateId);
}

TBrandingSettings ReadBrandingSettings(std::string_view joinedText) {
    return Read(joinedText, nullptr);
}

TBrandingSettings ReadBrandingSettings(std::string_view joinedText, std::vector<TTagRead> &trace) {
    trace.clear();
    return Read(joinedText, &trace);
}

bool NewsButtonVisibleFor(const TBrandingValues &values) {
    const TNewsTierRow *row = FindNewsTierRow(values.BranderType);
    // The row's member pointers pick the tier's own id and address pair; an unknown tier has no
    // row.
    return row && !(values.*row->PublisherId).empty() && !(values.*row->NewsBaseUrl).empty();
}

std::string CaptionFor(std::string_view applicationName) {
    // A brand without a name would show only " v2.0"; the product's own name reads better.
    std::string caption(applicationName.empty() ? std::string_view(DefaultProductName) : applicationName);
    return caption + " v" + AppVersion;
}
