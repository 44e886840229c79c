// Writes the seed inputs of the parents' area fuzzer into a folder: the share
// descriptions the settings write for each network, messages of the page of
// the other apps, and typed addresses, each behind its mode byte.

#include "fuzz/SeedFolder.h"
#include "game/base/ServerSettings.h"
#include "game/screens/CrossPromotionLayer.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    ServerSettings* settings = ServerSettings::getInstance();
    const std::vector<std::string> shares = {settings->getFacebookShareJson(), settings->getTwitterShareJson(),
                                             R"({"title":"T & U","via":null,"body":7})", "{\"url\":[1]}", "{"};
    const std::vector<std::string> messages = {
        "crosspromotion:goBack",  "crosspromotion:goBack|",
        "crosspromotion:go%42ack", "crosspromotion:Fancy%20App|4242|https://store.invalid/app/4242|x|y",
        "crosspromotion:|1|http://store.invalid/1|x|y", "crosspromotion:a|b|c|d", "crosspromotion:%2",
        zorvanta::crosspromotion::CrossPromotionLayer::hideScript("a\"b")};
    const std::vector<std::string> addresses = {"Parent.Name+Kids@Example.CO.uk", "name@host", "a..b@c.de",
                                                std::string(300, 'a') + "@b.co", "x@y.travel"};
    int n = 0;
    const auto write = [&](char mode, const std::string& text) {
        std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(n++), std::ios::binary);
        out << mode << text;
    };
    for (const std::string& s : shares) write('\0', s);
    // Share descriptions nested past the engine's limit.
    for (const auto& deep : seeds::pastLimitSeeds("share", "", R"({"title": )", "[", "", "]", "}"))
        write('\0', deep.second);
    for (const std::string& s : messages) write('\1', s);
    for (const std::string& s : addresses) write('\2', s);
    return 0;
}
