#include "CommandLine.h"
#include "AboutData.h"

#include <QCommandLineParser>
#include <QFileInfo>

CommandLine::CommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Watches public webcams and keeps a catalogue of them.\n"
                                                    "Without options, opens the main window."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Commands that work on the catalogue without a window are added here,
    // each answered below before the Start case, so they need no display.

    const QString program =
        arguments.isEmpty() ? QStringLiteral("glimmerscope") : QFileInfo(arguments.first()).fileName();
    if (!parser.parse(arguments)) {
        m_action = Action::Refuse;
        QString why = parser.errorText();
        if (why.endsWith(u'.'))
            why.chop(1);
        m_text = QStringLiteral("%1: %2; see %1 --help\n").arg(program, why);
        return;
    }
    // --help-all comes with the help option; the Qt options it would add
    // belong to the window's start, which these answers never reach.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        m_action = Action::ShowHelp;
        m_text = parser.helpText();
        return;
    }
    if (parser.isSet(version)) {
        m_action = Action::ShowVersion;
        m_text =
            QStringLiteral("%1 %2\n").arg(QString::fromLatin1(AboutData::ProductName), QStringLiteral(GLIM_VERSION));
        return;
    }
    if (!parser.positionalArguments().isEmpty()) {
        m_action = Action::Refuse;
        m_text = QStringLiteral("%1: unexpected argument '%2'; see %1 --help\n")
                     .arg(program, parser.positionalArguments().first());
        return;
    }
}
