/*
 * Runs the --check-updates command. It loads the saved settings, takes the web configuration, and
 * returns 1 with a reason when that fails, has no server or the server is unreachable. Only then
 * does it ask once for the latest version, mapping the answer to 0 for up to date, 10 for an
 * offered version and 1 otherwise.
 */
#include "online/CheckUpdatesCommand.h"

#include <cstdio>

#include "config/CommandLineMistake.h"
#include "config/ProductInfo.h"
#include "config/Settings.h"
#include "online/UpdateCheck.h"

const char* CheckUpdatesUsage() {
    return "usage: orvane --check-updates\n"
           "Asks the update server once for the latest version and prints it. Exit status:\n"
           "0 up to date, 10 another version is offered, 1 the check failed (reason printed).\n";
}

int RunCheckUpdates(const std::vector<std::string>& args) {
    if (args.size() > 1) {
        return CommandLineMistake("--check-updates takes no value, not '" + args[1] + "'");
    }
    AppSettings().Load();
    std::string error;
    const WebConfig config = CurrentWebConfig(&error);
    if (!error.empty()) {
        std::fprintf(stderr, "orvane: %s\n", error.c_str());
        return 1;
    }
    if (!config.HasServer()) {
        std::fprintf(stderr, "orvane: %s\n", kNoWebServerText);
        return 1;
    }
    if (!IsWebServerReachable(config)) {
        std::fprintf(stderr, "orvane: %s\n", kNotConnectedText);
        return 1;
    }
    const UpdateCheckResult result = CheckForUpdates(config);
    switch (result.answer) {
        case UpdateAnswer::UpToDate:
            std::printf("%s %s is up to date.\n", kProductName, kProgramVersion);
            return 0;
        case UpdateAnswer::Offered:
            std::printf("Version %s is available for download.\n", result.latest.c_str());
            return 10;
        // Both cases reach the shared failure message below with the result's error text.
        case UpdateAnswer::NoVersion:
        case UpdateAnswer::Failed:
            break;
    }
    std::fprintf(stderr, "orvane: the update check at %s failed: %s\n", config.base.c_str(),
                 result.error.c_str());
    return 1;
}
