#pragma once

#include "HelpFolder.h"

#include <QTextBrowser>

// The page area of the help window. A page loads its pictures and style
// sheets through here as well as the page itself, so this is where what a
// page names is held to the help folder: anything else loads as no bytes
// (a picture shows as missing) instead of the file it names.
class HelpPageBrowser final : public QTextBrowser
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpPageBrowser)

public:
    explicit HelpPageBrowser(QWidget *parent = nullptr);

    void setFolder(const QString &folder) { m_folder = HelpFolder(folder); }
    const HelpFolder &folder() const { return m_folder; }

    QVariant loadResource(int type, const QUrl &name) override;

protected:
    void doSetSource(const QUrl &name, QTextDocument::ResourceType type) override;

private:
    HelpFolder m_folder;
    // The page being shown or loaded, against which the names it gives are
    // resolved; source() still names the previous page while a new one loads.
    QUrl m_page;
};
