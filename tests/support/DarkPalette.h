/*
 * Builds the fixed palette that tests use to render widgets under a dark theme; roles it does not
 * set keep the values a default-constructed QPalette starts with.
 */
#pragma once

#include <QColor>
#include <QPalette>

// A dark theme's palette: light text on dark windows and fields.
inline QPalette DarkPalette() {
    // The text roles share one light grey, 220, against window and field backgrounds of 45 and 30.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(220, 220, 220));
    dark.setColor(QPalette::Mid, QColor(90, 90, 90));
    dark.setColor(QPalette::Highlight, QColor(38, 79, 120));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(60, 60, 60));
    dark.setColor(QPalette::ToolTipText, QColor(220, 220, 220));
    return dark;
}
