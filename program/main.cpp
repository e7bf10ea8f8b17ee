/*
 * Chooses what the program runs from its arguments. --help or --version anywhere wins first. A
 * first argument naming a command-line tool runs that tool. Anything else starts the desktop
 * program, or the headless runner when --headless is given or the build has no user interface.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/Headless.h"
#include "app/HeadlessOptions.h"
#include "app/LogQueryCommand.h"
#include "config/CommandLineMistake.h"
#include "config/ProductInfo.h"
#include "config/Settings.h"
#include "config/ShellIntegration.h"
#include "nettools/FindComputersCommand.h"
#include "nettools/TraceRouteCommand.h"
#include "online/CheckUpdatesCommand.h"
#include "platform/FileLimit.h"
#ifdef ORVANE_HAVE_UI
#include "ui/app/DesktopApp.h"
#endif

namespace {

const char* DesktopUsage() {
    return "usage: orvane [FILE.orv | /i]\n"
           "Starts the desktop program: with FILE.orv it opens that session; with /i it opens\n"
           "the last session with every host connected and starts in the tray. While it runs,\n"
           "a second start hands its argument to it and ends.\n";
}

// The desktop program takes one session file or /i; anything else is a mistake worth naming.
// Empty when the arguments are fine.
std::string DesktopArgumentMistake(const std::vector<std::string>& args) {
    // "a.orv b.orv" gives "one session at a time, not 'b.orv'"; only the second argument is named.
    if (args.size() > 1) return "one session at a time, not '" + args[1] + "'";
    // "/i" and a lone "-" pass; "-x" is reported as an unknown option.
    if (!args.empty() && args.front().size() > 1 && args.front()[0] == '-') {
        return "unknown option '" + args.front() + "'";
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    RaiseOpenFileLimit();
    // argc can be 0, and then a null program name is passed on.
    AppSettings().SetProgramPath(ProgramPathFromArgv0(argc > 0 ? argv[0] : nullptr));
    std::vector<std::string> args(argv + 1, argv + argc);
    // Arguments are checked in order, so the first of --help or --version decides: "--version
    // --help" prints only the version.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(DesktopUsage(), stdout);
            std::fputs(HeadlessUsage(), stdout);
            std::fputs(LogQueryUsage(), stdout);
            std::fputs(TraceRouteUsage(), stdout);
            std::fputs(CheckUpdatesUsage(), stdout);
            std::fputs(FindComputersUsage(), stdout);
            std::fputs("       orvane --help | --version\n", stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", kProductName, kProgramVersion);
            return 0;
        }
    }
    // Tools are recognised only as the first argument; --data-sources only when it is the only
    // argument.
    if (!args.empty() && args.front() == "--log-query") return RunLogQuery(args);
    if (args.size() == 1 && args.front() == "--data-sources") return RunListDataSources();
    if (!args.empty() && args.front() == "--trace-route") return RunTraceRoute(args);
    if (!args.empty() && args.front() == "--check-updates") return RunCheckUpdates(args);
    if (!args.empty() && args.front() == "--find-computers") return RunFindComputers(args);
    bool headless = false;
    // --headless counts in any position.
    for (const std::string& arg : args) headless = headless || arg == "--headless";
#ifdef ORVANE_HAVE_UI
    // Without ORVANE_HAVE_UI, every invocation that reaches this point runs headless, even with
    // desktop arguments.
    if (!headless) {
        const std::string mistake = DesktopArgumentMistake(args);
        // RunDesktop gets the raw argc and argv, not the parsed args.
        return mistake.empty() ? RunDesktop(argc, argv) : CommandLineMistake(mistake);
    }
#endif
    return RunHeadless(args);
}
