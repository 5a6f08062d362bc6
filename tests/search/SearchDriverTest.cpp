// The loop's control flow against a scripted page fetcher; the real fetcher and a loopback engine
// are exercised in SearchLoopbackTest.cpp.
#include "search/SearchDriver.h"

#include "FakeClock.h"
#include "FakeSearchView.h"
#include "ResultPages.h"
#include "search/PageFetcher.h"
#include "utils/FileError.h"
#include "utils/Random.h"
#include "utils/WorkBuffer.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

namespace {

// Each request takes the next scripted answer: a page text, or nothing for a failure (reported
// with the fetcher's error text, as the real one does).
class TScriptedFetcher final : public IPageFetcher {
public:
    explicit TScriptedFetcher(ISearchView &view) : FView(view) {}

    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> urls;
    std::function<void()> onDownload;
    bool throwFileError = false;
    int disconnects = 0;

    bool DownloadPage(const std::string &url, TWorkBuffer &page) override {
        if (FView.StopFlag())
            return false;
        if (throwFileError)
            throw EFileError("Cannot create file");
        urls.push_back(url);
        if (onDownload)
            onDownload();
        std::optional<std::string> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (!answer) {
            FView.SetMainStatusText(FView.StopFlag() ? DownloadAbortedText : ConnectionErrorText);
            return false;
        }
        page.Assign(*answer);
        FView.SetMainStatusText(DownloadCompletedText);
        return true;
    }
    void Disconnect() override { ++disconnects; }

private:
    ISearchView &FView;
};

class SearchDriverTest : public testing::Test {
protected:
    TFakeSearchView view;
    TFakeClock clock;
    TRandomGenerator random{clock};
    TScriptedFetcher fetcher{view};
    TSearchDriver driver{view, fetcher, random, clock, "engine.test", "http://images.engine"};
};

TEST_F(SearchDriverTest, WaitsAreDrawnFromTheReseededGeneratorWithoutPumping) {
    // Rows and downloads pump here, so a pump during a wait would show: a wait lasts from its
    // sleep until the next download begins, and every pump notes whether it came in that stretch.
    fetcher.answers = {ResultPages::Page(0, 3, true), ResultPages::Page(3, 3, false)};
    bool waiting = false;
    int pumps = 0;
    int pumpsWhileWaiting = 0;
    std::function<void()> observe = [&] {
        ++pumps;
        if (waiting)
            ++pumpsWhileWaiting;
        view.onProcessMessages = observe;
    };
    view.onProcessMessages = observe;
    clock.onSleep = [&] { waiting = true; };
    fetcher.onDownload = [&] {
        waiting = false;
        view.ProcessMessages(); // as the real fetcher does while the client blocks
    };
    random.SetSeed(42);
    driver.SearchClick();

    TRandomGenerator replay(clock);
    replay.Randomize();
    const std::uint32_t firstWait = replay.RandomIndex(5000);
    ASSERT_EQ(clock.sleeps.size(), 2u); // one sleep per page, not a pumping loop of short ones
    EXPECT_EQ(clock.sleeps[0], firstWait);
    EXPECT_LT(clock.sleeps[1], 5000u);
    EXPECT_EQ(pumps, 2 + 6); // the two downloads and the six rows: the pump is seen
    EXPECT_EQ(pumpsWhileWaiting, 0);
    EXPECT_EQ(view.mainStatus, ProcessCompletedText);
}

TEST_F(SearchDriverTest, FailedPagesEndTheSearchOnlyInARow) {
    // fail, ok, fail, fail, ok, fail, fail, fail: the search runs to the eighth request.
    const std::string next = ResultPages::Page(0, 0, true);
    fetcher.answers = {std::nullopt, next,         std::nullopt, std::nullopt, next,
                       std::nullopt, std::nullopt, std::nullopt, next};
    driver.SearchClick();
    EXPECT_EQ(fetcher.urls.size(), 1u); // the first failure leaves an empty page buffer: no next page
    EXPECT_EQ(view.mainStatus, ConnectionErrorText);

    fetcher.urls.clear();
    driver.SearchClick();
    ASSERT_EQ(fetcher.urls.size(), 7u);
    EXPECT_TRUE(fetcher.urls.back().ends_with("&start=600"));
    EXPECT_EQ(view.mainStatus, ConnectionErrorText);
    EXPECT_EQ(view.runningLog, (std::vector<bool>{true, false, true, false}));
}

TEST_F(SearchDriverTest, FileErrorEndsTheSearchWithItsOwnText) {
    fetcher.throwFileError = true;
    driver.SearchClick();
    EXPECT_EQ(view.mainStatus, "Search ended: Cannot create file");
    EXPECT_FALSE(driver.Running());
}

TEST_F(SearchDriverTest, StopDuringRowsFinishesThePage) {
    fetcher.answers = {ResultPages::Page(0, 5, true), ResultPages::Page(5, 5, true)};
    view.onProcessMessages = [&] { driver.StopClick(); };
    driver.SearchClick();
    EXPECT_EQ(view.rows.size(), 5u);
    EXPECT_EQ(fetcher.urls.size(), 1u);
    EXPECT_EQ(view.mainStatus, ProcessAbortedText);
    EXPECT_EQ(fetcher.disconnects, 2);
    EXPECT_TRUE(view.stopFlag);
}

TEST_F(SearchDriverTest, SearchDeepChangedDuringASearchSetsTheLimitKeywordAndFootprintStay) {
    // 60 new results a page, always with a next page; cbxItems changes once rowsAtChange rows are in.
    struct TCase {
        int rowsAtChange;
        int newItemsIndex;
        std::size_t rows;
        std::size_t pages;
    };
    const TCase cases[] = {
        {130, 1, 130, 3}, // narrowed below the rows in: the rest of the page is refused, no next page
        {70, 2, 200, 4},  // narrowed above them: the search runs on until 200 rows, then stops
        {150, 0, 300, 5}, // still "All Items": the pages run out
    };
    for (const TCase &c : cases) {
        TScriptedFetcher pagedFetcher(view);
        for (int page = 0; page < 5; ++page)
            pagedFetcher.answers.push_back(ResultPages::Page(60 * page, 60, page < 4));
        TSearchDriver paged(view, pagedFetcher, random, clock, "engine.test", "http://images.engine");
        view.itemsIndex = 0;
        view.keyword = "car parts";
        view.typeIndex = 0;
        std::function<void()> changeAt = [&] {
            if (view.rows.size() != static_cast<std::size_t>(c.rowsAtChange)) {
                view.onProcessMessages = changeAt;
                return;
            }
            view.itemsIndex = c.newItemsIndex;
            view.keyword = "other";
            view.typeIndex = 1;
        };
        view.onProcessMessages = changeAt;
        paged.SearchClick();
        EXPECT_EQ(view.rows.size(), c.rows) << c.rowsAtChange;
        ASSERT_EQ(pagedFetcher.urls.size(), c.pages) << c.rowsAtChange;
        for (std::size_t page = 0; page < c.pages; ++page)
            EXPECT_EQ(pagedFetcher.urls[page],
                      "http://engine.test/search?q=%22car+parts%22+%22[IMG]+code+is+on%22&num=100&start=" +
                          std::to_string(100 * page));
        EXPECT_EQ(view.mainStatus, ProcessCompletedText);
    }
}

TEST_F(SearchDriverTest, SecondSearchRefusedWhileRunning) {
    fetcher.answers = {ResultPages::Page(0, 3, true), ResultPages::Page(3, 3, false)};
    bool runningSeen = false;
    fetcher.onDownload = [&] {
        if (fetcher.urls.size() == 2) {
            view.keyword = "other";
            runningSeen = driver.Running();
            driver.SearchClick();
        }
    };
    driver.SearchClick();
    EXPECT_TRUE(runningSeen);
    EXPECT_EQ(fetcher.urls.size(), 2u);
    EXPECT_EQ(view.rows.size(), 6u);
    EXPECT_EQ(view.mainStatus, ProcessCompletedText);
    EXPECT_EQ(view.runningLog, (std::vector<bool>{true, false}));
}

} // namespace
