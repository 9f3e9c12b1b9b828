#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

namespace quorvel::QtTranslations {

Q_LOGGING_CATEGORY(lcQtTranslations, "quorvel.app.translations")

QTranslator *install(QCoreApplication &application, const QString &language)
{
    if (language.isEmpty() || language == QLatin1String("en"))
        return nullptr;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(&application);
    // "qtbase" alone: the catalogues of the other Qt modules we use hold no text a user sees.
    if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qCInfo(lcQtTranslations) << "no Qt translation for" << language << "in" << folder;
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace quorvel::QtTranslations
