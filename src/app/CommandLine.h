#pragma once

#include <QString>
#include <QStringList>

// What the program's command line asks for. Everything except a plain start
// runs without a display, before any window or the settings are touched, so
// it also works over ssh, in scripts and in a package's tests.
class CommandLine final
{
public:
    enum class Action {
        Start,       // open the main window (or raise the running copy)
        ShowHelp,    // print text() on standard output, exit 0
        ShowVersion, // print text() on standard output, exit 0
        Refuse,      // print text() on standard error, exit 2
        Export,      // write camlets to file(), of category() when given
        Import,      // read camlets from file() into the catalogue
    };

    // arguments as the program received them, the program's name first.
    explicit CommandLine(const QStringList &arguments);

    Action action() const { return m_action; }
    // The lines to print for the action, ending with a line break; empty for Start.
    QString text() const { return m_text; }
    // The file of an export or import.
    QString file() const { return m_file; }
    // The category an export is limited to; null for the whole catalogue.
    QString category() const { return m_category; }

    // The exit status of a run that ends without a window.
    static constexpr int UsageError = 2;

private:
    Action m_action = Action::Start;
    QString m_text;
    QString m_file;
    QString m_category;
};
