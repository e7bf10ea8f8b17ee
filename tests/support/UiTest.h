#pragma once

#include <QObject>

#include <memory>

// The window tests form one program: each file registers its test class under the file's own
// name (main_window_test.cpp as "main_window_test"), and the program runs the class its first
// argument names. One program links once instead of once per window.
using UiTestFactory = std::unique_ptr<QObject> (*)();
bool RegisterUiTest(const char* file, UiTestFactory make);

#define ORVANE_UI_TEST(Class)                                                     \
    static const bool orvaneUiTestRegistered = RegisterUiTest(                    \
        __FILE__, []() -> std::unique_ptr<QObject> { return std::make_unique<Class>(); })
