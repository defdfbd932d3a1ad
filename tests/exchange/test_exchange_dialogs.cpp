#include "CamletExchange.h"
#include "CamletForm.h"
#include "DisplayText.h"
#include "ErrorBox.h"
#include "FileChooser.h"
#include "ImportPreviewModel.h"
#include "MainWindowTest.h"
#include "NoticeBox.h"
#include "ScopedSeam.h"
#include "SqliteDatabase.h"
#include "TfrExport.h"
#include "TfrImport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

class ExchangeDialogs : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        writeCatalog({{QStringLiteral("Tower"), QStringLiteral("World")},
                      {QStringLiteral("Comet"), QStringLiteral("Space")},
                      {QStringLiteral("Moon"), QStringLiteral("Space")}});
        returningUser(QStringLiteral("Space"));
        start();
    }

    // Runs act on the modal dialog of type T once it is up.
    template <class T> void onDialog(std::function<void(T &)> act)
    {
        seen = false;
        poll = [this, act] {
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(10, window.get(), poll);
                return;
            }
            seen = true;
            act(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        };
        QTimer::singleShot(0, window.get(), poll);
    }
    bool waitForDialog()
    {
        return QTest::qWaitFor([&] { return seen && !QApplication::activeModalWidget(); }, 10000);
    }

    bool seen = false;
    std::function<void()> poll;
    QStringList errors;
    ScopedSeam<ErrorBox::Handler> errorBox{&ErrorBox::setHandler, [this](const QString &text) { errors << text; }};
    QStringList notices; // "caption: text"
    ScopedSeam<NoticeBox::Handler> noticeBox{
        &NoticeBox::setHandler,
        [this](const QString &caption, const QString &text) { notices << caption + QStringLiteral(": ") + text; }};
};

TEST_F(ExchangeDialogs, aDroppedListIsPreviewedAndOnlyTheCheckedRowsAreStored)
{
    const QString path = dir.filePath(QStringLiteral("shared.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Name,PictureURL,Category,Update\r\n"
                   "\"<b>Harbour</b>\",http://cams.example/harbour.jpg,Space,30\r\n"
                   "Old comet,http://127.0.0.1/Comet.jpg,Space,30\r\n"
                   "Broken,http://cams.example/broken.jpg,Space,soon\r\n"
                   "Nebula,http://cams.example/nebula.jpg,Space,0x10\r\n");
    }
    QStringList names, remarks;
    std::vector<bool> checkable;
    onDialog<TfrImport>([&](TfrImport &preview) {
        auto *rows = preview.findChild<QTableView *>(QStringLiteral("Rows"));
        auto *model = qobject_cast<ImportPreviewModel *>(rows->model());
        ASSERT_NE(model, nullptr);
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex name = model->index(i, ImportPreviewModel::NameColumn);
            names << name.data().toString() + u'|' +
                         (name.data(Qt::CheckStateRole).isValid()
                              ? QString::number(name.data(Qt::CheckStateRole).toInt())
                              : QStringLiteral("-"));
            remarks << model->index(i, ImportPreviewModel::RemarkColumn).data().toString();
            checkable.push_back(model->flags(name) & Qt::ItemIsUserCheckable);
        }
        // The user leaves out the nebula and imports.
        model->setData(model->index(3, ImportPreviewModel::NameColumn), Qt::Unchecked, Qt::CheckStateRole);
        // A refused row cannot be checked by any means.
        EXPECT_FALSE(model->setData(model->index(2, ImportPreviewModel::NameColumn), Qt::Checked, Qt::CheckStateRole));
        EXPECT_EQ(preview.findChild<QLabel *>(QStringLiteral("lSummary"))->text(),
                  QStringLiteral("4 rows: 1 to import, 1 already there, 1 refused"));
        QTest::mouseClick(preview.findChild<QPushButton *>(QStringLiteral("bImport")), Qt::LeftButton);
    });
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(window->acceptDrops());
    // Straight to the window, as the drag's end delivers it.
    static_cast<QObject *>(window.get())->event(&drop);
    ASSERT_TRUE(waitForDialog()) << qPrintable(errors.join(u'\n'));
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));

    EXPECT_EQ(names, (QStringList{QStringLiteral("<b>Harbour</b>|2"), QStringLiteral("Old comet|0"),
                                  QStringLiteral("Broken|-"), QStringLiteral("Nebula|2")}));
    EXPECT_EQ(checkable, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(remarks[1], QStringLiteral("already there"));
    EXPECT_TRUE(remarks[2].contains(QLatin1String("line 4: bad number 'soon' for Update"))) << qPrintable(remarks[2]);
    // The list on show has the new camlet at once; nothing else was stored.
    EXPECT_TRUE(listed().contains(QStringLiteral("<b>Harbour</b>"))) << qPrintable(listed().join(u','));
    EXPECT_EQ(catalogFile().rowCount(dataFolder()), 4);
    EXPECT_FALSE(catalogFile().contains(QStringLiteral("Nebula")));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Import Camlets: 1 camlet imported from ") + path});
}

TEST_F(ExchangeDialogs, importFromTheFileMenuPreviewsTheChosenFile)
{
    const QString path = dir.filePath(QStringLiteral("picked.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Name: Lighthouse\nPictureURL: http://cams.example/lighthouse.jpg\nCategory: World\n\n");
    }
    std::vector<FileChooser::Request> asked;
    ScopedSeam chooser(&FileChooser::setChooser, [&](QWidget *, const FileChooser::Request &request) {
        asked.push_back(request);
        return FileChooser::Choice{path, {}};
    });
    QString summary;
    onDialog<TfrImport>([&](TfrImport &preview) {
        summary = preview.findChild<QLabel *>(QStringLiteral("lSummary"))->text();
        QTest::mouseClick(preview.findChild<QPushButton *>(QStringLiteral("bImport")), Qt::LeftButton);
    });
    triggerAction("ImportCamlets");
    ASSERT_TRUE(waitForDialog()) << qPrintable(errors.join(u'\n'));
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].mode, FileChooser::Mode::Open);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Import Camlets"));
    // Both file dialogs start in the user's documents, not the program's folder.
    EXPECT_FALSE(asked[0].start.isEmpty());
    EXPECT_EQ(asked[0].start, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    for (const char *pattern : {"*.txt", "*.csv", "*.urls"})
        EXPECT_TRUE(asked[0].filters.contains(QLatin1String(pattern))) << pattern;
    EXPECT_EQ(summary, QStringLiteral("1 rows: 1 to import, 0 already there, 0 refused")) << qPrintable(summary);
    EXPECT_TRUE(catalogFile().contains(QStringLiteral("Lighthouse")));
}

TEST_F(ExchangeDialogs, importIsLeftWhenTheFileDialogIsCancelled)
{
    int asked = 0;
    ScopedSeam chooser(&FileChooser::setChooser, [&](QWidget *, const FileChooser::Request &) {
        ++asked;
        return FileChooser::Choice{};
    });
    // The preview is modal: had it opened, the command would not have
    // returned before it closed.
    triggerAction("ImportCamlets");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(catalogFile().rowCount(dataFolder()), 3);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
}

TEST_F(ExchangeDialogs, exportBrowseTakesTheChosenFileAndItsType)
{
    const QString picked = dir.filePath(QStringLiteral("picked"));
    std::vector<FileChooser::Request> asked;
    ScopedSeam chooser(&FileChooser::setChooser, [&](QWidget *, const FileChooser::Request &request) {
        asked.push_back(request);
        return FileChooser::Choice{picked, QStringLiteral("CSV (*.csv)")};
    });
    QString shownName, shownType;
    onDialog<TfrExport>([&](TfrExport &dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("bBrowse")), Qt::LeftButton);
        shownName = dialog.findChild<QLineEdit *>(QStringLiteral("FileName"))->text();
        shownType = dialog.findChild<QComboBox *>(QStringLiteral("FileType"))->currentText();
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("bOK")), Qt::LeftButton);
    });
    triggerAction("ExportCamlets");
    ASSERT_TRUE(waitForDialog());
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].mode, FileChooser::Mode::Save);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Export Camlets"));
    EXPECT_EQ(asked[0].start, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // The dialog starts on the type the export dialog shows.
    EXPECT_EQ(asked[0].selectedFilter, QStringLiteral("Camlet list (*.txt)"));
    EXPECT_EQ(shownName, picked);
    EXPECT_EQ(shownType, QStringLiteral("CSV (*.csv)"));
    // The chosen type gives the name its extension and the file its format.
    const ExchangeRead space = CamletExchange::readFile(picked + QStringLiteral(".csv"));
    ASSERT_FALSE(space.failed) << qPrintable(space.failure.message);
    ASSERT_EQ(space.rows.size(), 2u);
    EXPECT_EQ(space.rows[0].values[CamletRecord::Name].toString(), QStringLiteral("Comet"));
    EXPECT_EQ(notices,
              QStringList{QStringLiteral("Export Camlets: 2 camlets written to ") + picked + QStringLiteral(".csv")});
}

// Whatever a file holds, the preview shows it as the list shows names: no
// control characters, no reordering by bidi overrides, tags as letters.
TEST_F(ExchangeDialogs, thePreviewShowsTheFilesTextsAsDisplayTextRendersThem)
{
    const QString path = dir.filePath(QStringLiteral("cams\u202Evsc.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "Name,PictureURL,Category,Update\r\n"
            "\"Ha\xE2\x80\xAErbour\x07 <b>cam</b>\r\nnight\",http://cams.example/\xE2\x80\xAEgpj.jpg,Space,30\r\n"
            "\"\x1B[31mRed\",http://cams.example/red.jpg,Space,\"so\x08on\xE2\x80\xAE\"\r\n");
    }
    CatalogTable catalog;
    catalog.open(dataFolder(), QStringLiteral("Glimdeck"));
    TfrImport preview(&catalog, CamletForm::toRow(CamletFormValues{}), window.get());
    ASSERT_TRUE(preview.loadFile(path)) << qPrintable(errors.join(u'\n'));
    auto *model = preview.findChild<QTableView *>(QStringLiteral("Rows"))->model();
    ASSERT_EQ(model->rowCount(), 2);
    const auto cell = [&](int row, int column) { return model->index(row, column).data().toString(); };
    EXPECT_EQ(cell(0, ImportPreviewModel::NameColumn), QStringLiteral("Harbour <b>cam</b> night"));
    EXPECT_EQ(cell(0, ImportPreviewModel::AddressColumn), QStringLiteral("http://cams.example/gpj.jpg"));
    EXPECT_EQ(cell(1, ImportPreviewModel::NameColumn), QStringLiteral("[31mRed"));
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QString shown = cell(row, column);
            EXPECT_EQ(shown, DisplayText::forDisplay(shown)) << row << "," << column;
            for (const QChar c : shown)
                EXPECT_TRUE(c.isPrint()) << row << "," << column << ": U+" << std::hex << int(c.unicode());
        }
    }
    EXPECT_TRUE(cell(1, ImportPreviewModel::RemarkColumn).contains(QStringLiteral("soon")))
        << qPrintable(cell(1, ImportPreviewModel::RemarkColumn));
    const QString heading = preview.findChild<QLabel *>(QStringLiteral("lFile"))->text();
    EXPECT_EQ(heading.section(u'\n', 0, 0), dir.filePath(QStringLiteral("camsvsc.csv")));
}

TEST_F(ExchangeDialogs, exportWritesTheCategoryOnShowOrTheWholeCatalogue)
{
    const QString onShow = dir.filePath(QStringLiteral("space"));
    const QString all = dir.filePath(QStringLiteral("all.urls"));
    for (const auto &[path, scope] : {std::pair{onShow, "ScopeCategory"}, std::pair{all, "ScopeAll"}}) {
        const QString file = path;
        const char *radio = scope;
        onDialog<TfrExport>([&](TfrExport &dialog) {
            dialog.findChild<QLineEdit *>(QStringLiteral("FileName"))->setText(file);
            dialog.findChild<QRadioButton *>(QLatin1String(radio))->setChecked(true);
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("bOK")), Qt::LeftButton);
        });
        triggerAction("ExportCamlets");
        ASSERT_TRUE(waitForDialog());
    }
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    // A name without a known extension gets the chosen type's: the readable list.
    const ExchangeRead space = CamletExchange::readFile(onShow + QStringLiteral(".txt"));
    ASSERT_FALSE(space.failed) << qPrintable(space.failure.message);
    ASSERT_EQ(space.rows.size(), 2u);
    EXPECT_EQ(space.rows[0].values[CamletRecord::Name].toString(), QStringLiteral("Comet"));
    EXPECT_EQ(space.rows[1].values[CamletRecord::Name].toString(), QStringLiteral("Moon"));
    QFile addresses(all);
    ASSERT_TRUE(addresses.open(QIODevice::ReadOnly));
    EXPECT_EQ(addresses.readAll(), QByteArray("http://127.0.0.1/Tower.jpg\nhttp://127.0.0.1/Comet.jpg\n"
                                              "http://127.0.0.1/Moon.jpg\n"));
}

// A camlet with a login goes out with its user name only, and the user is
// told how many passwords were left out.
TEST_F(ExchangeDialogs, exportLeavesLoginPasswordsOutAndSaysHowMany)
{
    {
        SqliteDatabase db(dataFolder() + QStringLiteral("/Glimdeck.sqlite"), SqliteDatabase::Mode::ReadWriteExisting);
        db.exec("UPDATE \"Glimdeck\" SET \"PictureURL\" = 'http://camuser:s3cret@127.0.0.1/Tower.jpg'"
                " WHERE \"Name\" = 'Tower'");
    }
    const QString file = dir.filePath(QStringLiteral("all.urls"));
    onDialog<TfrExport>([&](TfrExport &dialog) {
        dialog.findChild<QLineEdit *>(QStringLiteral("FileName"))->setText(file);
        dialog.findChild<QRadioButton *>(QStringLiteral("ScopeAll"))->setChecked(true);
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("bOK")), Qt::LeftButton);
    });
    triggerAction("ExportCamlets");
    ASSERT_TRUE(waitForDialog());
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    // One notice says what was written and how many passwords were left out.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Export Camlets: 3 camlets written to ") + file + u'\n'))
        << qPrintable(notices[0]);
    EXPECT_TRUE(notices[0].contains(QLatin1String("\nPasswords left out: 1 "))) << qPrintable(notices[0]);
    QFile addresses(file);
    ASSERT_TRUE(addresses.open(QIODevice::ReadOnly));
    EXPECT_EQ(addresses.readAll(), QByteArray("http://camuser@127.0.0.1/Tower.jpg\nhttp://127.0.0.1/Comet.jpg\n"
                                              "http://127.0.0.1/Moon.jpg\n"));
}

TEST_F(ExchangeDialogs, theFileMenuOffersImportAndExportBeforeExit)
{
    QStringList items;
    for (QAction *item : window->findChild<QMenu *>(QStringLiteral("File1"))->actions())
        items << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("&Preferences"), QStringLiteral("-"), QStringLiteral("&Import Camlets..."),
                           QStringLiteral("&Export Camlets..."), QStringLiteral("-"), QStringLiteral("E&xit")}));
}

} // namespace
