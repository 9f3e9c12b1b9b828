#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace quorvel {

// The file choosers of the sheets, each showing only what it may choose.
namespace SheetDialogs {

std::optional<QString> chooseCallListToOpen(QWidget *parent);
std::optional<QString> chooseCallListToSave(QWidget *parent);
std::optional<QString> chooseFolder(QWidget *parent);
std::optional<QString> chooseScript(QWidget *parent);

} // namespace SheetDialogs

} // namespace quorvel
