#include "FolderNameEdit.h"

#include <QFileDialog>
#include <QFileInfo>

FolderNameEdit::FolderNameEdit(QWidget *parent) : BrowseEdit(parent) {}

QString FolderNameEdit::choose()
{
    QFileDialog dialog(this, QStringLiteral("Select directory"));
    dialog.setObjectName(QStringLiteral("FolderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setSizeGripEnabled(true);
    if (!text().isEmpty() && QFileInfo(text()).isDir())
        dialog.setDirectory(text());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}
