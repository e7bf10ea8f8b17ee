#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/Headless.h"
#include "app/LogQueryCommand.h"
#include "config/ProductInfo.h"
#include "config/Settings.h"
#include "config/ShellIntegration.h"
#include "platform/FileLimit.h"
#ifdef ORVANE_HAVE_UI
#include "ui/app/DesktopApp.h"
#endif

int main(int argc, char** argv) {
    RaiseOpenFileLimit();
    AppSettings().SetProgramPath(ProgramPathFromArgv0(argc > 0 ? argv[0] : nullptr));
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(HeadlessUsage(), stdout);
            std::fputs(LogQueryUsage(), stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", kProductName, kProgramVersion);
            return 0;
        }
    }
    if (!args.empty() && args.front() == "--log-query") return RunLogQuery(args);
    if (args.size() == 1 && args.front() == "--data-sources") return RunListDataSources();
    bool headless = false;
    for (const std::string& arg : args) headless = headless || arg == "--headless";
#ifdef ORVANE_HAVE_UI
    if (!headless) return RunDesktop(argc, argv);
#endif
    return RunHeadless(args);
}
