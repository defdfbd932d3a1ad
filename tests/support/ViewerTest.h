#pragma once

#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "Registry.h"
#include "SavePictureDialog.h"
#include "ScopedSeam.h"
#include "SettingsKeys.h"
#include "TestApplication.h"
#include "TestHttpServer.h"
#include "TfrView.h"

#include <QAction>
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QVariantList>

#include <functional>

#include <gtest/gtest.h>

// Viewers on a configuration of their own: a settings file and a catalogue in
// a temporary folder, and a loopback server that hands out the picture.
// Tests drive a viewer through its menu actions, found by name, and read what
// it shows and what it saves.
class ViewerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTestApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        settings = dir.filePath(QStringLiteral("settings.sqlite"));
        {
            Registry store(settings);
            Registry::Key r = store.openKey(QString::fromLatin1(SettingsKeys::Proxy), true);
            r.writeBool(QStringLiteral("UseProxy"), false);
            r = store.openKey(QString::fromLatin1(SettingsKeys::Multimedia), true);
            r.writeBool(QStringLiteral("Autosave"), false);
            r.writeString(QStringLiteral("Mask"), QStringLiteral("Cam Name__DD_MM_YYYY__HH_MM_SS"));
            r.writeBool(QStringLiteral("PlaySound"), false);
        }
        QDir().mkpath(dir.filePath(QStringLiteral("Data")));
        CatalogSchema::create(dir.filePath(QStringLiteral("Data")), QStringLiteral("Glimdeck"));
        table.open(dir.filePath(QStringLiteral("Data")), QStringLiteral("Glimdeck"));
        ASSERT_TRUE(server.listen());
    }
    void TearDown() override
    {
        for (const QPointer<TfrView> &viewer : std::as_const(openViewers))
            delete viewer.data();
    }

    // A JPEG picture of one colour.
    static QByteArray jpeg(int width, int height, const QColor &color = QColor(30, 120, 200))
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return bytes;
    }

    void multimedia(const std::function<void(Registry::Key &)> &write)
    {
        Registry store(settings);
        Registry::Key r = store.openKey(QString::fromLatin1(SettingsKeys::Multimedia), true);
        write(r);
    }

    // Adds a camlet with these field values (in the table's field order) and
    // opens a viewer on it with the caption its opener would give it.
    QPointer<TfrView> openViewer(const QVariantList &values, const QString &caption = QString())
    {
        table.insert();
        table.setFieldValues(values);
        table.post();
        auto *viewer = new TfrView(&table, settings);
        viewer->setWindowTitle(caption.isEmpty() ? viewer->camName() : caption);
        viewer->show();
        openViewers << viewer;
        return viewer;
    }

    static QAction *viewerAction(TfrView *viewer, const char *name)
    {
        auto *a = viewer->findChild<QAction *>(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // Runs a viewer's command as its menu item or key does; none of them
    // reaches a disabled command, so a test that tries one has gone wrong.
    static void triggerViewerAction(TfrView *viewer, const char *name)
    {
        QAction *a = viewerAction(viewer, name);
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name << " is disabled";
        a->trigger();
    }

    // What Save Picture writes: the picture on display, as it came.
    QByteArray savedPicture(TfrView *viewer)
    {
        const QString path = dir.filePath(QStringLiteral("saved-by-the-test.jpg"));
        QFile::remove(path);
        {
            ScopedSeam chooser(&SavePictureDialog::setChooser,
                               [path](QWidget *, const SavePictureDialog::Request &) { return path; });
            triggerViewerAction(viewer, "SavePicture");
        }
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<nothing saved>");
        file.remove();
        return bytes;
    }

    QTemporaryDir dir;
    QString settings;
    CatalogTable table;
    TestHttpServer server;
    QList<QPointer<TfrView>> openViewers;
};
