#pragma once

#include <QObject>
#include <QString>

class CatalogTable;
class QMimeData;
class QWidget;

// The File menu's Import and Export and a camlet list dropped on the main
// window: the file chooser, the import preview and the export dialog over
// the main window, on the catalogue table of the run.
class ExchangeCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExchangeCommands)

public:
    // window: the main window, parent of this and of the dialogs.
    ExchangeCommands(CatalogTable *table, QWidget *window);

    // The file the user chooses to import; empty when they cancel.
    QString chooseImportFile();
    // The import preview of the file, when it can be read; a notice says
    // what was imported.
    void importFile(const QString &path);
    // The export dialog, starting on category (empty: the whole catalogue);
    // a notice says what was written.
    void exportCamlets(const QString &category);

    // A drag the window accepts: one local file in a camlet list format.
    static bool isCamletList(const QMimeData *data);
    // The local file of a drop of one, else empty.
    static QString droppedFile(const QMimeData *data);

private:
    CatalogTable *m_table;
    QWidget *m_window;
};
