/*
 * Holds the expected layout of the tray's pop-up menu and compares a live QMenu with it in order,
 * failing the current Qt Test function at the first mismatch.
 */
#pragma once

#include <QAction>
#include <QMenu>
#include <QtTest>

// Checks that a menu is the tray's pop-up menu, item by item: texts, command numbers and
// separators in their places.
inline void CheckTrayMenu(const QMenu* menu) {
    // QVERIFY returns from this void function on failure, so a null menu never reaches the loop
    // below.
    QVERIFY(menu != nullptr);
    struct Item {
        const char* text;  // nullptr: separator
        int command;
    };
    const Item expected[] = {
        {"A&bout Orvane...", 57664},
        {nullptr, 0},
        {"&Maximize", 32771},
        {"M&inimize", 32774},
        {"Close All &Notices", 32830},
        {nullptr, 0},
        {"&Application Log...", 32806},
        {"&Report Log...", 32807},
        {nullptr, 0},
        {"&Find Computers...", 32803},
        {nullptr, 0},
        {"&Settings...", 32781},
        {nullptr, 0},
        {"E&xit", 57665},
    };
    const QList<QAction*> actions = menu->actions();
    // Sizes must match first: the loop indexes expected by the action's position, so a longer menu
    // would read past the array.
    QCOMPARE(actions.size(), int(std::size(expected)));
    for (int i = 0; i < actions.size(); ++i) {
        const QAction* action = actions[i];
        if (!expected[i].text) {
            // The item number in the message tells which position failed.
            QVERIFY2(action->isSeparator(), qPrintable(QStringLiteral("item %1").arg(i)));
            continue;
        }
        QVERIFY2(!action->isSeparator(), qPrintable(QStringLiteral("item %1").arg(i)));
        QCOMPARE(action->text(), QString::fromUtf8(expected[i].text));
        // The command number travels in the action's data, and toInt gives 0 when none is set, a
        // value no text entry expects.
        QCOMPARE(action->data().toInt(), expected[i].command);
    }
}
