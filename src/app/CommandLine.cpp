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
    const QCommandLineOption exportOption(
        QStringLiteral("export"),
        QStringLiteral("Writes the catalogue's camlets to <file> and exits: a camlet list (.txt), CSV (.csv) or "
                       "picture addresses (.urls), by the file's extension."),
        QStringLiteral("file"));
    const QCommandLineOption categoryOption(QStringLiteral("category"),
                                            QStringLiteral("With --export: only the camlets of category <name>, "
                                                           "as the main window lists it (World ... Favorites)."),
                                            QStringLiteral("name"));
    const QCommandLineOption importOption(
        QStringLiteral("import"),
        QStringLiteral("Adds the camlets of <file> (.txt, .csv or .urls) to the catalogue and exits. Camlets "
                       "whose picture address is already there are skipped; refused rows are listed on "
                       "standard error. Exit status 1 when any row was refused."),
        QStringLiteral("file"));
    parser.addOption(exportOption);
    parser.addOption(categoryOption);
    parser.addOption(importOption);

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
    const auto refuse = [&](const QString &why) {
        m_action = Action::Refuse;
        m_text = QStringLiteral("%1: %2; see %1 --help\n").arg(program, why);
    };
    if (parser.isSet(exportOption) || parser.isSet(importOption) || parser.isSet(categoryOption)) {
        if (!parser.positionalArguments().isEmpty()) {
            refuse(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
            return;
        }
        if (parser.isSet(exportOption) && parser.isSet(importOption)) {
            refuse(QStringLiteral("--export and --import cannot be given together"));
            return;
        }
        if (parser.isSet(categoryOption) && !parser.isSet(exportOption)) {
            refuse(QStringLiteral("--category belongs to --export"));
            return;
        }
        if (parser.values(exportOption).size() > 1 || parser.values(importOption).size() > 1 ||
            parser.values(categoryOption).size() > 1) {
            refuse(QStringLiteral("one file and one category at most"));
            return;
        }
        m_action = parser.isSet(exportOption) ? Action::Export : Action::Import;
        m_file = parser.value(parser.isSet(exportOption) ? exportOption : importOption);
        if (parser.isSet(categoryOption))
            m_category = parser.value(categoryOption);
        if (m_file.isEmpty()) {
            refuse(QStringLiteral("no file named"));
            return;
        }
        return;
    }
    if (!parser.positionalArguments().isEmpty()) {
        m_action = Action::Refuse;
        m_text = QStringLiteral("%1: unexpected argument '%2'; see %1 --help\n")
                     .arg(program, parser.positionalArguments().first());
        return;
    }
}
