// What the help window may read: pages and pictures of its own folder, never
// a file elsewhere, a device, a pipe or something huge, whatever a page names.
#include "HelpFolder.h"
#include "HelpPageBrowser.h"
#include "TestApplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A help folder beside a secret, with everything a hostile page could name.
class HelpFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // Help2 sits beside Help and its path begins with the help folder's path as text, so it
        // tells a real containment check from a plain string-prefix test.
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Help/sub")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Help2")));
        help = root.filePath(QStringLiteral("Help"));
        write(QStringLiteral("Help/index.html"), "<html><body>Home</body></html>");
        write(QStringLiteral("Help/sub/page.html"), "<html><body>Sub</body></html>");
        write(QStringLiteral("secret.txt"), "outside secret");
        write(QStringLiteral("Help2/page.html"), "<html><body>Beside</body></html>");
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(root.filePath(QStringLiteral("Help/inside.png"))));
        picture.fill(Qt::blue);
        ASSERT_TRUE(picture.save(root.filePath(QStringLiteral("outside.png"))));
        // Three links lead out: an absolute one to the secret, a relative one that resolves from
        // Help to the blue outside.png, and one to a device. One stays inside. Reading must go by
        // where each link really ends up.
        ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("secret.txt")), path("link-out.html")));
        ASSERT_TRUE(QFile::link(QStringLiteral("../outside.png"), path("link-out.png")));
        ASSERT_TRUE(QFile::link(QStringLiteral("index.html"), path("link-in.html")));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("zero.png")));
        // A FIFO with no writer: opening it for reading waits for a writer, which the timing check
        // in the test would catch.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.html")).constData(), 0600), 0);
        write(QStringLiteral("Help/huge.png"), "");
        // One byte past the bound, and otherwise an ordinary file inside the folder, so only the
        // size check can refuse it.
        ASSERT_TRUE(QFile::resize(path("huge.png"), HelpFolder::MaxFileBytes + 1));
    }

    // Joins a name onto the help folder path; url turns the result into the file URL that read
    // expects.
    QString path(const char *name) const { return help + u'/' + QString::fromLatin1(name); }
    QUrl url(const char *name) const { return QUrl::fromLocalFile(path(name)); }

    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir root;
    QString help;
};

TEST_F(HelpFolderTest, onlyOrdinaryFilesInsideTheFolderWithinTheBoundAreRead)
{
    const struct
    {
        QUrl url;
        const char *refusal; // empty: read
    } cases[] = {
        {url("index.html"), ""},
        {url("sub/page.html"), ""},
        {url("link-in.html"), ""},
        {url("inside.png"), ""},
        {url("../secret.txt"), "outside the help folder"},
        {url("sub/../../secret.txt"), "outside the help folder"},
        {QUrl::fromLocalFile(root.filePath(QStringLiteral("Help2/page.html"))), "outside the help folder"},
        {url("link-out.html"), "outside the help folder"},
        {url("link-out.png"), "outside the help folder"},
        {QUrl(QStringLiteral("file:///etc/hostname")), "outside the help folder"},
        {QUrl(QStringLiteral("file:///dev/zero")), "outside the help folder"},
        {url("zero.png"), "outside the help folder"},
        {url("pipe.html"), "not a file"},
        {url("sub"), "not a file"},
        {url("huge.png"), "larger than 8 MB"},
        {url("missing.html"), "Cannot find"},
        {QUrl(QStringLiteral("http://example.invalid/x.png")), "cannot show"},
    };
    const HelpFolder folder(help);
    // An empty refusal means the read must succeed; otherwise the error text must contain the
    // refusal, e.g. huge.png must report larger than 8 MB.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        QElapsedTimer clock;
        clock.start();
        const Outcome<QByteArray> bytes = folder.read(c.url);
        // Every case is timed, so a read that lingered on the pipe or streamed the device would
        // show up as a failure.
        EXPECT_LT(clock.elapsed(), 3000) << "nothing waits for a pipe or reads a device";
        if (*c.refusal) {
            EXPECT_FALSE(bytes.ok());
            EXPECT_TRUE(bytes.error().contains(QLatin1String(c.refusal))) << bytes.error().toStdString();
        } else {
            EXPECT_TRUE(bytes.ok()) << bytes.error().toStdString();
            // Every readable file here has content, so a passing read must also return bytes.
            EXPECT_FALSE(bytes.ok() && bytes.value().isEmpty());
        }
    }
}

TEST_F(HelpFolderTest, aFolderReachedThroughALinkStillHoldsItsPages)
{
    const QString linked = root.filePath(QStringLiteral("HelpLink"));
    // The folder is named through the link. Pages are found both by the link path and by the real
    // path behind it, while .. from the link still lands outside.
    ASSERT_TRUE(QFile::link(help, linked));
    const HelpFolder folder(linked);
    EXPECT_TRUE(folder.read(QUrl::fromLocalFile(linked + QStringLiteral("/index.html"))).ok());
    EXPECT_TRUE(folder.read(url("index.html")).ok());
    EXPECT_FALSE(folder.read(QUrl::fromLocalFile(linked + QStringLiteral("/../secret.txt"))).ok());
}

TEST_F(HelpFolderTest, aMissingFolderHoldsNothing)
{
    const HelpFolder folder(root.filePath(QStringLiteral("NoHelp")));
    EXPECT_FALSE(folder.read(QUrl::fromLocalFile(root.filePath(QStringLiteral("NoHelp/index.html")))).ok());
    // A default-constructed folder refuses even a page that exists.
    EXPECT_FALSE(HelpFolder().read(url("index.html")).ok());
}

// A page that names them all loads at once and shows only what is its own.
TEST_F(HelpFolderTest, aPageLoadsOnlyThePicturesOfItsFolder)
{
    ensureTestApplication();
    // The page names the inside picture, the device, the links, the pipe and the oversized file.
    // It also names the blue outside picture by relative path, by file URL and by bare absolute
    // path.
    write(QStringLiteral("Help/hostile.html"),
          "<html><body>Hostile<img src=\"inside.png\"><img src=\"file:///dev/zero\"><img src=\"zero.png\">"
          "<img src=\"../outside.png\"><img src=\"link-out.png\"><img src=\"pipe.html\"><img src=\"huge.png\">"
          "<img src=\"" +
              QUrl::fromLocalFile(root.filePath(QStringLiteral("outside.png"))).toEncoded() + "\"><img src=\"" +
              QFile::encodeName(root.filePath(QStringLiteral("outside.png"))) + "\"></body></html>");
    HelpPageBrowser browser;
    browser.setFolder(help);
    QElapsedTimer clock;
    clock.start();
    // setSource must finish quickly even though the page names the pipe and the device.
    browser.setSource(url("hostile.html"));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(browser.toPlainText().left(7), QStringLiteral("Hostile"));

    // What the page shows: the folder's red picture, and no blue one from outside.
    browser.resize(600, 300);
    browser.show();
    const QImage shot = browser.viewport()->grab().toImage();
    // Counts the pixels that match a colour, with alpha masked off; the red 4x4 picture drawn once
    // at its own size gives exactly 16.
    const auto count = [&](QRgb colour) {
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += (shot.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    };
    EXPECT_EQ(count(qRgb(255, 0, 0)), 16) << "the folder's own picture";
    EXPECT_EQ(count(qRgb(0, 0, 255)), 0) << "a picture from outside the folder is shown";
    // Nor does the document read a refused page by itself.
    QTextDocument *page = browser.document();
    // resource asks the document directly, and for a browser's document Qt hands that to the
    // browser's loader. A refused page must yield no bytes, and a page inside must yield its exact
    // bytes.
    EXPECT_TRUE(
        page->resource(QTextDocument::HtmlResource, QUrl(QStringLiteral("../secret.txt"))).toByteArray().isEmpty());
    EXPECT_EQ(page->resource(QTextDocument::HtmlResource, QUrl(QStringLiteral("sub/page.html"))).toByteArray(),
              QByteArray("<html><body>Sub</body></html>"));
}

} // namespace
