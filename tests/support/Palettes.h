/*
 * Both palettes come from Fusion's standard palette. darkPalette starts from lightPalette and
 * overwrites roles, so any role or group it leaves alone keeps Fusion's light colour.
 */
#pragma once

#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace quorvel::test {

// The palettes the windows are tried in: Fusion's own light one, and a dark one with the colours
// Qt's GTK theme gives for Adwaita-dark.
inline QPalette lightPalette()
{
    // The style is needed only to read its palette; the unique_ptr deletes it when the function
    // returns.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

inline QPalette darkPalette()
{
    QPalette p = lightPalette();
    // Sets one colour in the Active and Inactive groups together; the Disabled group is set only
    // by the explicit calls at the end.
    const auto all = [&p](QPalette::ColorRole role, const QColor &colour) {
        for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
            p.setColor(group, role, colour);
    };
    all(QPalette::Window, QColor(0x35, 0x35, 0x35));
    all(QPalette::WindowText, QColor(0xee, 0xee, 0xec));
    all(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
    all(QPalette::AlternateBase, QColor(0x32, 0x32, 0x32));
    all(QPalette::Text, QColor(0xee, 0xee, 0xec));
    all(QPalette::Button, QColor(0x35, 0x35, 0x35));
    all(QPalette::ButtonText, QColor(0xee, 0xee, 0xec));
    all(QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
    all(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    all(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    all(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    all(QPalette::Mid, QColor(0x24, 0x24, 0x24));
    all(QPalette::Dark, QColor(0x1b, 0x1b, 0x1b));
    all(QPalette::Shadow, QColor(0x0a, 0x0a, 0x0a));
    all(QPalette::ToolTipBase, QColor(0x24, 0x24, 0x24));
    all(QPalette::ToolTipText, QColor(0xee, 0xee, 0xec));
    all(QPalette::PlaceholderText, QColor(0x91, 0x91, 0x91));
    all(QPalette::Link, QColor(0x78, 0xae, 0xed));
    // Disabled backgrounds keep their active colours, while the disabled text roles take the same
    // grey as PlaceholderText (0x91). A disabled control therefore looks dimmed only through its
    // text.
    p.setColor(QPalette::Disabled, QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x91, 0x91, 0x91));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x91, 0x91, 0x91));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x91, 0x91, 0x91));
    return p;
}

} // namespace quorvel::test
