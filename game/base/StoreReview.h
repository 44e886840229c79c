#pragma once

#include <string>
#include <vector>

// The store's review services. No store exists on this platform: the layer
// shows nothing and records what the game asked for, so that tests (and
// nothing else) can see it. Main thread only.
class StoreReview {
public:
    // The in-app review request (the system decides whether a prompt shows).
    static void requestReview();
    // How many review requests were made since the last clear.
    static int reviewRequestCount();

    // The store's review page of the application with this store id.
    static void openReviewPage(const std::string& storeId);
    // The store ids whose review page was opened since the last clear, oldest first.
    static std::vector<std::string> openedReviewPages();

    // The store's product page of an item shown over the game (tablets),
    // with the item's web address, and its dismissal by the page's owner.
    // Each is kept as one entry: "product <item id> <url>" and "finished".
    static void showProductPage(const std::string& storeItemId, const std::string& url);
    static void productPageFinished();
    static std::vector<std::string> productPageEntries();

    static void clear();
};
