#pragma once

#include <QString>

#include <functional>

class QWidget;

// The desktop's dialog that asks for a file to read or to write (the File
// menu's Import and the export dialog's Browse). Tests put a chooser of their
// own in its place and name the file as a user would have picked it.
class FileChooser final
{
public:
    enum class Mode {
        Open, // an existing file to read
        Save, // a file to write, asking before one is replaced
    };
    struct Request
    {
        Mode mode;
        QString caption;
        QString start; // the folder or file name the dialog starts with
        QString filters;
        QString selectedFilter; // preselected; empty for the first
    };
    struct Choice
    {
        QString path; // empty when the user cancelled
        QString filter;
    };
    using Chooser = std::function<Choice(QWidget *parent, const Request &request)>;

    static Choice choose(QWidget *parent, const Request &request);

    // nullptr restores the real dialog; returns the chooser it replaces, so a
    // test can put it back.
    static Chooser setChooser(Chooser chooser);
};
