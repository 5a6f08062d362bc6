#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class THttpClient;
struct TBrandingValues;

// A news id as a signed 32-bit number: an optional "+" or "-" and decimal digits, nothing else
// (no blanks, no hex). Anything else, or a value out of range, counts as 0.
std::int32_t NewsIdValue(std::string_view text);

// The balloon's text for a new message, its title cut to MaxNewsTitleShown bytes.
std::string NewsHintText(std::string_view title);

// The poll's single question to the news service, silent whatever happens: the balloon text when
// the newest message's id is above the last read one, else nothing. readLastNewsId is asked only
// after a successful reply. Nothing for a tier that makes no request.
std::optional<std::string> PollNewestMessage(THttpClient &client, const TBrandingValues &values,
                                             const std::function<std::string()> &readLastNewsId);
