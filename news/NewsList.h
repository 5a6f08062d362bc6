#pragma once

#include <string>
#include <vector>

// News records, each "id^title^date", in the order the service sends them. Created with the main
// window, filled by the news list request, read by the News window.
using TNewsList = std::vector<std::string>;
