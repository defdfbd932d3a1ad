#pragma once

#include <QString>

#include <functional>

class QWidget;

// The viewer's save dialog for Save Picture: one JPEG filter, "jpg" added to a
// name typed without an extension, a question before an existing file is
// replaced, starting in the folder "WebCams Images" under the current folder.
// Tests put a chooser of their own in place of the dialog.
class SavePictureDialog final
{
public:
    static constexpr char Filter[] = "JPEG Image File (*.jpg,*.jpeg)";
    static constexpr char DefaultExtension[] = "jpg";
    static constexpr char InitialFolder[] = "WebCams Images";

    struct Request
    {
        QString proposedName; // put into the file-name field
        QString folder;       // where the dialog starts
        QString filter;       // the filter's description
        QString defaultExtension;
    };
    // Returns the chosen path, or an empty text when the user cancels.
    using Chooser = std::function<QString(QWidget *parent, const Request &request)>;

    // Shows the dialog with `proposedName` and returns the path to write:
    // empty when cancelled, otherwise with ".jpg" added to a name without
    // an extension.
    static QString choose(QWidget *parent, const QString &proposedName);

    // nullptr restores the real dialog; returns the chooser it replaces, so a
    // test can put it back.
    static Chooser setChooser(Chooser chooser);

    // The default extension added to a file name that has none.
    static QString withDefaultExtension(const QString &path);
};
