#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/ListenAddress.h"
#include "rules/Rule.h"

// What `orvane --headless ...` asks for.
struct HeadlessOptions {
    std::vector<std::string> hosts;  // the local machine when neither hosts nor a session
    std::string sessionFile;         // a session to open; "/i" for the last one
    bool once = false;
    bool quiet = false;  // no table of values; notices and failures only
    bool average = false;
    bool instances = false;
    int processes = 0;
    int column = 1;  // index into kProcessColumns; CPU
    std::string userName;
    bool acceptNewHostKeys = false;
    std::vector<std::pair<CRule, int>> rules;  // with the instance each watches
    bool audio = false;
    std::string email;       // recipient list; empty: no e-mail
    int historySeconds = 0;  // 0: no summary at the end
    // Where to serve /metrics; none: not served.
    std::optional<ListenAddress> metricsAddress;
};

// The options of the headless mode, read from its command line (the "--headless" itself
// included). Pure: it opens no file and asks nobody, so the run that follows does all of that.
// On a mistake it returns nothing and error says what is wrong in one line naming the value.
std::optional<HeadlessOptions> ParseHeadlessOptions(const std::vector<std::string>& args,
                                                    std::string& error);

// The usage text of the headless mode.
const char* HeadlessUsage();
