#pragma once

#include <QApplication>
#include <QWidget>

namespace quorvel::test {

// The first top-level window of the given class, or null when the program has made none.
template<typename Window>
Window *topLevelWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<Window *>(widget))
            return window;
    }
    return nullptr;
}

} // namespace quorvel::test
