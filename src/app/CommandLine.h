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
        Check,       // check the camlets of checkCategory() (or all), print a line each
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
    // For Export: the login passwords are written too.
    bool withPasswords() const { return m_withPasswords; }

    // For Check: the category as its button names it; empty for the whole
    // catalogue. And the limits the check keeps.
    QString checkCategory() const { return m_checkCategory; }
    int perHost() const { return m_perHost; }
    int parallel() const { return m_parallel; }

    // The exit status of a run that ends without a window.
    static constexpr int UsageError = 2;

private:
    Action m_action = Action::Start;
    QString m_text;
    QString m_file;
    QString m_category;
    bool m_withPasswords = false;
    QString m_checkCategory;
    int m_perHost = 2;
    int m_parallel = 16;
};
