/*
 * Runs one registered UI test class chosen by name. RegisterUiTest stores a factory under the stem
 * of a source path, so "tests/ui/window_menus_test.cpp" becomes "window_menus_test"; main looks up
 * the first argument, builds a QApplication and hands the remaining arguments to QTest::qExec. A
 * missing, option-like or unknown name prints the usage with every registered name and returns 2.
 */
#include <QApplication>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/UiTest.h"

namespace {

// A function-local static, so registrations from other files' static initialisers find the map
// built whatever the order of files.
std::map<std::string, UiTestFactory>& Registry() {
    static std::map<std::string, UiTestFactory> tests;
    return tests;
}

std::string Stem(const char* path) {
    std::string name = path;
    if (auto slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (auto dot = name.find('.'); dot != std::string::npos) name.erase(dot);
    return name;
}

int Usage(const char* program) {
    std::fprintf(stderr, "Usage: %s TEST [Qt Test options]\nTests:\n", program);
    for (const auto& [name, make] : Registry()) std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
}

}  // namespace

bool RegisterUiTest(const char* file, UiTestFactory make) {
    // emplace keeps the first factory for a stem and returns false for a duplicate.
    return Registry().emplace(Stem(file), make).second;
}

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') return Usage(argv[0]);
    auto test = Registry().find(argv[1]);
    if (test == Registry().end()) {
        std::fprintf(stderr, "%s: no test named '%s'\n", argv[0], argv[1]);
        return Usage(argv[0]);
    }
    // Qt Test sees the program name and the options after the test's name.
    std::vector<char*> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    // As QTEST_MAIN sets a widgets test up.
    QApplication app(count, args.data());
    app.setAttribute(Qt::AA_Use96Dpi, true);
    std::unique_ptr<QObject> object = test->second();
    return QTest::qExec(object.get(), count, args.data());
}
