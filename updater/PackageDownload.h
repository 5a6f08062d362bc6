#pragma once

#include <cstdint>
#include <functional>
#include <string>

class THttpClient;
struct TUpdateOffer;

// Fetches baseUrl + "mainappupdate.inf" into memory (at most MaxUpdateInfoBytes). Throws
// EUpdateRefused when it cannot be had.
std::string FetchUpdateInformation(THttpClient &client, const std::string &baseUrl);

// Downloads the offer's package from baseUrl into fd, counting and hashing the bytes as they come:
// the byte past the signed size ends the transfer at once. Then checks the length and the SHA-256.
// progress is told each byte count; when it answers false the download stops and the answer is
// false. Throws EUpdateRefused for a download that failed or is not the signed package; the client
// is disconnected either way.
bool DownloadPackage(THttpClient &client, const std::string &baseUrl, const TUpdateOffer &offer, int fd,
                     const std::function<bool(std::uint64_t bytes)> &progress);
