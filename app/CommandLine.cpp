/*
 * Turns the program's arguments into an Outcome before the program starts. parse builds a
 * QCommandLineParser with help, version, "--dial-selection", four window options and an optional
 * address, then picks one action. handle prints that action's text and tells the caller whether to
 * keep starting. Help and error texts pass through helpText, so the usage line names the program
 * as "quorvel" and not by the path it was started with.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace quorvel {

namespace {

// Qt names the program in the usage line by the path it was started with, or by a placeholder
// before the application object exists; the help always names it as users type it.
QString helpText(const QCommandLineParser &parser)
{
    QString text = parser.helpText();
    // Before the application object exists, Qt's help names the program by this placeholder, so
    // the placeholder is what gets looked for.
    const QString program = QCoreApplication::instance() && !QCoreApplication::arguments().isEmpty()
        ? QCoreApplication::arguments().constFirst()
        : QStringLiteral("<executable_name>");
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    const qsizetype at = text.indexOf(program);
    // Only a match on the first line, the usage line, is replaced: "Usage: /usr/bin/quorvel
    // [options]" becomes "Usage: quorvel [options]", while the same text elsewhere in the help
    // stays as it is.
    if (at >= 0 && (lineEnd < 0 || at < lineEnd))
        text.replace(at, program.size(), QStringLiteral("quorvel"));
    return text;
}

} // namespace

CommandLine::Outcome CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Quorvel, a desktop companion for a FRITZ!Box: call monitor, caller list and dialing."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption dialSelection(QStringLiteral("dial-selection"),
        QStringLiteral("Dial the selected text (or the clipboard's); a running Quorvel takes it over."));
    parser.addOption(dialSelection);
    // Every window option's description ends with the same sentence, so the four options are built
    // from this table.
    const struct
    {
        const char *name;
        const char *description;
    } windows[] = {
        { "new-call", "Open the dial window." },
        { "caller-list", "Open the caller list." },
        { "memos", "Open the memos." },
        { "preferences", "Open the preferences." },
    };
    QList<QCommandLineOption> windowOptions;
    for (const auto &window : windows) {
        windowOptions.append(QCommandLineOption(QString::fromLatin1(window.name),
            QString::fromLatin1(window.description) + QStringLiteral(" A running Quorvel opens it.")));
        parser.addOption(windowOptions.constLast());
    }
    parser.addPositionalArgument(QStringLiteral("address"),
        QStringLiteral("A \"callto:\" or \"dial:\" address to dial; a running Quorvel takes it over."),
        QStringLiteral("[address]"));

    Outcome outcome;
    // parse, unlike process, neither prints nor exits, so help, version and errors come back as
    // text, and handle decides where that text goes.
    const bool parsed = parser.parse(arguments);
    if (!parsed) {
        outcome.action = Action::Unknown;
        // An unknown option gives the error, a blank line and the whole help, with exit code 1;
        // help and version keep exit code 0.
        outcome.text = parser.errorText() + QLatin1String("\n\n") + helpText(parser);
        outcome.exitCode = 1;
    } else if (parser.isSet(help)) {
        outcome.action = Action::Help;
        outcome.text = helpText(parser);
    } else if (parser.isSet(version)) {
        outcome.action = Action::Version;
        outcome.text = QCoreApplication::applicationName() + QLatin1Char(' ')
            + QCoreApplication::applicationVersion() + QLatin1Char('\n');
    } else {
        outcome.dialSelection = parser.isSet(dialSelection);
        // The loop follows the table's order, and each set option overwrites the one before it, so
        // "--memos --caller-list" gives "memos", whatever order the user typed.
        for (const QCommandLineOption &option : std::as_const(windowOptions)) {
            if (parser.isSet(option))
                outcome.window = option.names().constFirst();
        }
    }
    return outcome;
}

bool CommandLine::handle(const Outcome &outcome)
{
    if (outcome.action == Action::Run)
        return false;
    // Only an unknown option's text goes to stderr; the flush puts the text out before the caller
    // exits.
    FILE *stream = outcome.action == Action::Unknown ? stderr : stdout;
    std::fputs(outcome.text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
    return true;
}

} // namespace quorvel
