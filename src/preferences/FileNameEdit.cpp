#include "FileNameEdit.h"

#include <QFileDialog>
#include <QFileInfo>

FileNameEdit::FileNameEdit(QWidget *parent) : BrowseEdit(parent) {}

QString FileNameEdit::choose()
{
    QFileDialog dialog(this, QStringLiteral("Open"));
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(m_defaultSuffix);
    if (!m_filter.isEmpty())
        dialog.setNameFilter(m_filter);
    dialog.setSizeGripEnabled(true);
    const QFileInfo current(text());
    if (!text().isEmpty() && current.absoluteDir().exists()) {
        dialog.setDirectory(current.absolutePath());
        if (current.isFile())
            dialog.selectFile(current.fileName());
    } else if (!m_initialFolder.isEmpty()) {
        dialog.setDirectory(m_initialFolder);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}
