#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace quorvel {

// The file choosers of the sheets, each showing only what it may choose.
namespace SheetDialogs {

std::optional<QString> chooseCallListToOpen(QWidget *parent);
// A CSV file to write, the chooser opened with the suggested name (in the home folder).
std::optional<QString> chooseCallListToSave(QWidget *parent, const QString &suggestedName = QString());
std::optional<QString> chooseFolder(QWidget *parent);
std::optional<QString> chooseScript(QWidget *parent);

// Tells why something the user asked for did not happen, over the window without holding it
// up; the message is shown as plain text. The box is named for tests to find it.
void showFailure(QWidget *window, const QString &title, const QString &message, const QString &name);

} // namespace SheetDialogs

} // namespace quorvel
