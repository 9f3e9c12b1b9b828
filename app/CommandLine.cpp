#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace quorvel {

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
    parser.addPositionalArgument(QStringLiteral("address"),
        QStringLiteral("A \"callto:\" or \"dial:\" address to dial; a running Quorvel takes it over."),
        QStringLiteral("[address]"));

    Outcome outcome;
    const bool parsed = parser.parse(arguments);
    if (!parsed) {
        outcome.action = Action::Unknown;
        outcome.text = parser.errorText() + QLatin1String("\n\n") + parser.helpText();
        outcome.exitCode = 1;
    } else if (parser.isSet(help)) {
        outcome.action = Action::Help;
        outcome.text = parser.helpText();
    } else if (parser.isSet(version)) {
        outcome.action = Action::Version;
        outcome.text = QCoreApplication::applicationName() + QLatin1Char(' ')
            + QCoreApplication::applicationVersion() + QLatin1Char('\n');
    } else {
        outcome.dialSelection = parser.isSet(dialSelection);
    }
    return outcome;
}

bool CommandLine::handle(const Outcome &outcome)
{
    if (outcome.action == Action::Run)
        return false;
    FILE *stream = outcome.action == Action::Unknown ? stderr : stdout;
    std::fputs(outcome.text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
    return true;
}

} // namespace quorvel
