#include "CommandLine.h"
#include "AboutData.h"

#include "Categories.h"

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
    const QCommandLineOption passwordsOption(
        QStringLiteral("with-passwords"),
        QStringLiteral("With --export: the camlets' login passwords too, in plain text (without it a camlet with a "
                       "login is written with its user name only)."));
    parser.addOption(exportOption);
    parser.addOption(categoryOption);
    parser.addOption(passwordsOption);
    parser.addOption(importOption);
    const QCommandLineOption check(
        QStringLiteral("check"),
        QStringLiteral(
            "Checks which camlets still deliver a picture: those of CATEGORY (World, Animals, People, Space, "
            "Weather, \"User Cams\", Favorites) or, without one, the whole catalogue. Prints a line per "
            "camlet (status, milliseconds, name, picture address, detail, separated by tabs) and a "
            "summary on standard error; exits with 0 when every camlet is ok, 1 when any is not. Keeps "
            "the results in the catalogue."));
    const QCommandLineOption perHost(QStringLiteral("per-host"),
                                     QStringLiteral("With --check: at most N requests at a time to one host (2)."),
                                     QStringLiteral("N"));
    const QCommandLineOption parallel(QStringLiteral("parallel"),
                                      QStringLiteral("With --check: at most N requests at a time in all (16)."),
                                      QStringLiteral("N"));
    parser.addOption(check);
    parser.addOption(perHost);
    parser.addOption(parallel);
    parser.addPositionalArgument(QStringLiteral("CATEGORY"), QStringLiteral("With --check: the category to check."),
                                 QStringLiteral("[CATEGORY]"));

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
    const bool fileCommand = parser.isSet(exportOption) || parser.isSet(importOption) || parser.isSet(categoryOption) ||
                             parser.isSet(passwordsOption);
    if (parser.isSet(check) && fileCommand) {
        refuse(QStringLiteral("--check cannot be given with --export or --import"));
        return;
    }
    if (parser.isSet(check)) {
        const QStringList categories = parser.positionalArguments();
        if (categories.size() > 1) {
            refuse(QStringLiteral("--check takes one category, not %1").arg(categories.size()));
            return;
        }
        if (!categories.isEmpty()) {
            const Categories::Category *found = Categories::byCaption(categories.first());
            if (!found) {
                refuse(QStringLiteral("no category '%1' (the categories are %2)")
                           .arg(categories.first(), Categories::captions().join(QStringLiteral(", "))));
                return;
            }
            m_checkCategory = QLatin1String(found->caption);
        }
        for (const auto &[option, target] : {std::pair{&perHost, &m_perHost}, std::pair{&parallel, &m_parallel}}) {
            if (!parser.isSet(*option))
                continue;
            bool ok = false;
            const int n = parser.value(*option).toInt(&ok);
            if (!ok || n < 1 || n > 1000) {
                refuse(QStringLiteral("--%1 needs a number from 1 to 1000, not '%2'")
                           .arg(option->names().constFirst(), parser.value(*option)));
                return;
            }
            *target = n;
        }
        m_action = Action::Check;
        return;
    }
    if (parser.isSet(perHost) || parser.isSet(parallel)) {
        refuse(QStringLiteral("--per-host and --parallel go with --check"));
        return;
    }
    if (fileCommand) {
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
        if (parser.isSet(passwordsOption) && !parser.isSet(exportOption)) {
            refuse(QStringLiteral("--with-passwords belongs to --export"));
            return;
        }
        m_withPasswords = parser.isSet(passwordsOption);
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
