#pragma once

#include <QKeySequence>
#include <QString>
#include <QStringList>

class QLineEdit;
class QWidget;

namespace quorvel {

// The desktop's standard keys for closing a window.
namespace WindowKeys {

// Escape that no control of window took for itself, and the desktop's Close key (Ctrl+W), close
// the window as its title bar's close button does (closeEvent included).
void closeWithKeys(QWidget *window);

// Escape in field empties it when it holds text (its textChanged follows); in an empty field it
// goes on to the window, which closes.
void clearOnEscape(QLineEdit *field);

// Ctrl+F (the desktop's Find key) anywhere in window goes to field, its text selected.
void findGoesTo(QWidget *window, QLineEdit *field);

// The texts of a menu made at run time, each with a mnemonic of its own: the first letter of a
// word that no earlier text took, else any such letter; an "&" of the text itself stays one.
QStringList withMnemonics(const QStringList &texts);

// text without its mnemonic marks, for the places that show a menu's text outside a menu
// (window titles, dialog titles): "&&" stays one "&".
QString withoutMnemonic(const QString &text);

} // namespace WindowKeys
} // namespace quorvel
