#include "ExchangeCommands.h"

#include "CamletExchange.h"
#include "CamletForm.h"
#include "ExchangeTexts.h"
#include "FileChooser.h"
#include "NoticeBox.h"
#include "TfrExport.h"
#include "TfrImport.h"

#include <QDir>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

ExchangeCommands::ExchangeCommands(CatalogTable *table, QWidget *window)
    : QObject(window), m_table(table), m_window(window)
{
}

QString ExchangeCommands::chooseImportFile()
{
    const FileChooser::Request request{
        FileChooser::Mode::Open,
        QStringLiteral("Import Camlets"),
        TfrExport::startFolder(),
        QStringLiteral(
            "Camlet lists (*.txt *.csv *.urls);;Camlet list (*.txt);;CSV (*.csv);;Picture addresses (*.urls)"),
        {}};
    return FileChooser::choose(m_window, request).path;
}

void ExchangeCommands::importFile(const QString &path)
{
    TfrImport preview(m_table, CamletForm::toRow(CamletFormValues{}), m_window);
    if (preview.loadFile(path) && preview.exec() == QDialog::Accepted)
        NoticeBox::show(m_window, ExchangeTexts::importTitle(),
                        ExchangeTexts::imported(preview.importedCount(), QDir::toNativeSeparators(path)));
}

void ExchangeCommands::exportCamlets(const QString &category)
{
    TfrExport dialog(m_table, category, m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString done = ExchangeTexts::exported(dialog.writtenCount(), QDir::toNativeSeparators(dialog.writtenPath()));
    if (dialog.passwordsLeftOut() > 0)
        done += u'\n' + ExchangeTexts::passwordsLeftOut(dialog.passwordsLeftOut());
    NoticeBox::show(m_window, ExchangeTexts::exportTitle(), done);
}

bool ExchangeCommands::isCamletList(const QMimeData *data)
{
    const QString path = droppedFile(data);
    return !path.isEmpty() && CamletExchange::formatOf(path);
}

QString ExchangeCommands::droppedFile(const QMimeData *data)
{
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    return urls.first().toLocalFile();
}
