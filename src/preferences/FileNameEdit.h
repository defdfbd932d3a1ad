#pragma once

#include "BrowseEdit.h"

// The name of a file to open, typed or picked in a file-open dialog that
// offers one kind of file.
class FileNameEdit final : public BrowseEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileNameEdit)

public:
    explicit FileNameEdit(QWidget *parent = nullptr);

    // "wav": added when the user types a name without an extension.
    void setDefaultSuffix(const QString &suffix) { m_defaultSuffix = suffix; }
    // "Wav Files (*.wav)"
    void setFilter(const QString &filter) { m_filter = filter; }
    // Where the dialog starts while the edit names no existing folder.
    void setInitialFolder(const QString &folder) { m_initialFolder = folder; }

protected:
    QString choose() override;

private:
    QString m_defaultSuffix;
    QString m_filter;
    QString m_initialFolder;
};
