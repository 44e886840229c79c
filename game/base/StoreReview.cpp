/*
 * Logs review and product page requests in memory, in one process-wide record that every method
 * goes through. The list getters return copies, so a list taken earlier is not changed by later
 * calls.
 */
#include "game/base/StoreReview.h"

namespace {

struct Record {
    int requests = 0;
    std::vector<std::string> pages;
    std::vector<std::string> productPages;
};

Record& record() {
    static Record shared;
    return shared;
}

} // namespace

void StoreReview::requestReview() {
    ++record().requests;
}

int StoreReview::reviewRequestCount() {
    return record().requests;
}

void StoreReview::openReviewPage(const std::string& storeId) {
    record().pages.push_back(storeId);
}

std::vector<std::string> StoreReview::openedReviewPages() {
    return record().pages;
}

void StoreReview::showProductPage(const std::string& storeItemId, const std::string& url) {
    record().productPages.push_back("product " + storeItemId + " " + url);
}

void StoreReview::productPageFinished() {
    record().productPages.push_back("finished");
}

std::vector<std::string> StoreReview::productPageEntries() {
    return record().productPages;
}

void StoreReview::clear() {
    // Replacing the whole record resets the counter and both lists together, and would also reset
    // a field added later.
    record() = Record();
}
