#pragma once

#include <QString>

class QCoreApplication;
class QTranslator;

namespace quorvel {

// Qt's own texts (file and colour dialogs, standard buttons, key names) in the user's language,
// beside Quorvel's string tables: Qt's translation catalogue for that language, from where Qt's
// translations are installed.
namespace QtTranslations {

// Installs the catalogue of the language into the application; the translator is owned by the
// application. Returns it, or nullptr when no catalogue for the language is installed (the
// texts stay English then) or the language is English.
QTranslator *install(QCoreApplication &application, const QString &language);

} // namespace QtTranslations
} // namespace quorvel
