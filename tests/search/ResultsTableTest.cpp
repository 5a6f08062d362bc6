/*
 * Tests TResultsTable, which adds result rows to a search view. It keeps only one row per domain,
 * comparing domains without regard to letter case. Each added row gets the next position, the
 * view's current keyword and a "N items" status, and messages are pumped after each added row. The
 * item limit comes from the view's items choice at the moment of each call. ClearResults empties
 * the view while the table still remembers the domains it has seen.
 */
#include "search/ResultsTable.h"

#include "FakeSearchView.h"

#include <gtest/gtest.h>

namespace {

// The domain is cut from the link, so a later path on the same host, or the same host in different
// letter case, is refused. The row keeps the spelling of the first link.
TEST(ResultsTableTest, OneRowPerDomainAnyCase) {
    TFakeSearchView view;
    view.keyword = "car parts";
    TResultsTable table;
    EXPECT_TRUE(table.AddResult(view, "http://Host.example/a", "A"));
    EXPECT_FALSE(table.AddResult(view, "http://Host.example/b/c", "B"));
    EXPECT_FALSE(table.AddResult(view, "http://host.example/x", "X"));
    EXPECT_TRUE(table.AddResult(view, "http://other.example", "O"));
    ASSERT_EQ(view.rows.size(), 2u);
    EXPECT_EQ(view.rows[0].pos, "1");
    EXPECT_EQ(view.rows[0].title, "A");
    EXPECT_EQ(view.rows[0].domain, "http://Host.example");
    EXPECT_EQ(view.rows[0].keyword, "car parts");
    EXPECT_EQ(view.rows[1].pos, "2");
    EXPECT_EQ(view.secondStatus, "2 items");
    EXPECT_EQ(view.processMessagesCalls, 2); // after each added row only
}

TEST(ResultsTableTest, LimitRefusesNewDomains) {
    TFakeSearchView view;
    // Items choice 1 limits the table to 100 rows, as the next lines show.
    view.itemsIndex = 1;
    TResultsTable table;
    for (int n = 0; n < 100; ++n)
        ASSERT_TRUE(table.AddResult(view, "http://s" + std::to_string(n) + ".example", "t"));
    EXPECT_TRUE(table.LimitReached(view));
    EXPECT_FALSE(table.AddResult(view, "http://new.example", "t"));
    EXPECT_EQ(view.rows.size(), 100u);
    EXPECT_EQ(view.secondStatus, "100 items");
}

// Choice 0 sets no limit, and choice 2 allows more than 150 rows.
TEST(ResultsTableTest, LimitFollowsTheItemsChoiceAsItIsNow) {
    TFakeSearchView view;
    TResultsTable table;
    for (int n = 0; n < 150; ++n)
        ASSERT_TRUE(table.AddResult(view, "http://s" + std::to_string(n) + ".example", "t"));
    EXPECT_FALSE(table.LimitReached(view)); // "All Items"
    view.itemsIndex = 1;                    // narrowed below the rows already in
    // Narrowing the choice below the rows already in the table stops new domains at once, but
    // removes no rows.
    EXPECT_TRUE(table.LimitReached(view));
    EXPECT_FALSE(table.AddResult(view, "http://narrowed.example", "t"));
    view.itemsIndex = 2; // widened again
    EXPECT_FALSE(table.LimitReached(view));
    EXPECT_TRUE(table.AddResult(view, "http://widened.example", "t"));
    EXPECT_EQ(view.rows.size(), 151u);
}

TEST(ResultsTableTest, ClearKeepsSeenDomainsAndRestartsNumbering) {
    TFakeSearchView view;
    view.mainStatus = "Download completed!";
    TResultsTable table;
    table.AddResult(view, "http://a.example", "A");
    table.AddResult(view, "http://b.example", "B");
    // ClearResults acts only on the view, and the table that keeps the seen domains stays as it
    // is.
    ClearResults(view);
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(view.mainStatus, "");
    EXPECT_EQ(view.secondStatus, "");
    // A domain seen before the clear is still refused, in any letter case.
    EXPECT_FALSE(table.AddResult(view, "http://A.example/x", "A again"));
    EXPECT_TRUE(table.AddResult(view, "http://c.example", "C"));
    ASSERT_EQ(view.rows.size(), 1u);
    // The position starts again at 1 after the clear, even though the table object is the same.
    EXPECT_EQ(view.rows[0].pos, "1");
    EXPECT_EQ(view.secondStatus, "1 items");
}

TEST(ResultsTableTest, KeywordReadWhenTheRowIsAdded) {
    TFakeSearchView view;
    TResultsTable table;
    view.keyword = "first";
    table.AddResult(view, "http://a.example", "A");
    // The keyword is copied when the row is added, with its spaces exactly as typed.
    view.keyword = " edited ";
    table.AddResult(view, "http://b.example", "B");
    EXPECT_EQ(view.rows[1].keyword, " edited ");
}

} // namespace
