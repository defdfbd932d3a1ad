#include "SavePictureDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <utility>

namespace {

SavePictureDialog::Chooser &chooser()
{
    static SavePictureDialog::Chooser c;
    return c;
}

QString runFileDialog(QWidget *parent, const SavePictureDialog::Request &request)
{
    QFileDialog dialog(parent, QStringLiteral("Save Picture"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt reads the patterns from the last parentheses; the description keeps
    // its own and the details are not shown.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(request.filter + QStringLiteral(" (*.jpg *.jpeg)"));
    dialog.setDefaultSuffix(request.defaultExtension);
    dialog.setDirectory(request.folder);
    dialog.selectFile(request.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString SavePictureDialog::choose(QWidget *parent, const QString &proposedName)
{
    Request request;
    request.proposedName = proposedName;
    request.folder = QDir::current().filePath(QString::fromLatin1(InitialFolder));
    request.filter = QString::fromLatin1(Filter);
    request.defaultExtension = QString::fromLatin1(DefaultExtension);
    const QString chosen = chooser() ? chooser()(parent, request) : runFileDialog(parent, request);
    if (chosen.isEmpty())
        return {};
    return withDefaultExtension(chosen);
}

SavePictureDialog::Chooser SavePictureDialog::setChooser(Chooser c)
{
    return std::exchange(chooser(), std::move(c));
}

QString SavePictureDialog::withDefaultExtension(const QString &path)
{
    if (QFileInfo(path).fileName().contains(u'.'))
        return path;
    return path + u'.' + QLatin1String(DefaultExtension);
}
