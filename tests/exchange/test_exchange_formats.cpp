#include "CamletCsvFormat.h"
#include "CamletExchange.h"
#include "CamletRecord.h"
#include "CamletSourceFile.h"
#include "CamletTextFormat.h"
#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "SqliteDatabase.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>

#include <sys/stat.h>

using Format = CamletExchange::Format;

namespace {

QVariantList camlet(const QString &name, const QString &url, const QString &description = {},
                    const QString &category = QStringLiteral("World"), bool favorites = false, qint64 color = 0)
{
    return {name,
            url,
            description,
            qint64(30),
            category,
            QStringLiteral("Europe"),
            QStringLiteral("Street"),
            favorites,
            QStringLiteral("http://home/"),
            QStringLiteral("a@b.c"),
            qint64(12345),
            QStringLiteral("France"),
            QStringLiteral("Owner"),
            true,
            false,
            true,
            color};
}

// Values compared as the catalogue stores them: colours by their 32 bits.
QVariantList normalised(QVariantList values)
{
    values[CamletRecord::Color] = qint64(quint32(values[CamletRecord::Color].toLongLong()));
    for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i) {
        if (CamletRecord::Fields[i].type == CamletRecord::FieldType::Boolean)
            values[i] = values[i].toBool();
        else if (CamletRecord::Fields[i].type == CamletRecord::FieldType::Integer)
            values[i] = values[i].toLongLong();
        else
            values[i] = values[i].toString();
    }
    return values;
}

QByteArray written(Format format, const std::vector<QVariantList> &rows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.") + CamletExchange::extension(format));
    const Outcome<int> outcome = CamletExchange::writeFile(path, format, [&](const auto &write) {
        for (const QVariantList &row : rows)
            write(row);
    });
    EXPECT_TRUE(outcome.ok()) << qPrintable(outcome.error());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

ExchangeRead readBytes(QByteArray bytes, Format format)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return CamletExchange::read(buffer, format);
}

std::vector<QVariantList> suppliedRows()
{
    const CamletSourceFile source = CamletSourceFile::read(QStringLiteral(GLIM_CATALOG_SOURCE));
    EXPECT_TRUE(source.isValid());
    std::vector<QVariantList> rows;
    for (const auto &row : source.rows())
        rows.push_back(row.values);
    return rows;
}

// A device of a given size that makes its bytes as they are read, so a test
// can offer a gigabyte without having one.
class EndlessLine final : public QIODevice
{
public:
    explicit EndlessLine(qint64 size) : m_size(size) { open(QIODevice::ReadOnly); }
    qint64 bytesRead() const { return m_read; }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_read >= m_size; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, m_size - m_read);
        std::memset(data, 'x', size_t(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_size;
    qint64 m_read = 0;
};

} // namespace

TEST(ExchangeFormats, suppliedCatalogueRoundTripsThroughEveryFormat)
{
    const std::vector<QVariantList> rows = suppliedRows();
    ASSERT_GE(rows.size(), 5u);
    for (const Format format : {Format::Text, Format::Csv}) {
        const ExchangeRead back = readBytes(written(format, rows), format);
        ASSERT_FALSE(back.failed) << qPrintable(back.failure.message);
        ASSERT_EQ(back.rows.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_TRUE(back.rows[i].problems.empty());
            EXPECT_EQ(normalised(back.rows[i].values), normalised(rows[i])) << "row " << i;
        }
    }
    const ExchangeRead addresses = readBytes(written(Format::Addresses, rows), Format::Addresses);
    ASSERT_EQ(addresses.rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(addresses.rows[i].values[CamletRecord::PictureURL], rows[i][CamletRecord::PictureURL]);
}

TEST(ExchangeFormats, awkwardRowsComeBackUnchangedFromTextAndCsv)
{
    const std::vector<QVariantList> rows = {
        camlet(QStringLiteral("Two\nlines"), QStringLiteral("http://a/1.jpg"), QStringLiteral("one\r\ntwo\nthree\\")),
        camlet(QStringLiteral("\"Quoted\", with comma"), QStringLiteral("http://a/2.jpg?x=\"1\"&y=2"),
               QStringLiteral("a \"quote\" and 'apostrophe'")),
        camlet(QStringLiteral("Zürich – 東京 ☀"), QStringLiteral("http://a/3.jpg"),
               QStringLiteral("Ünïcödé\u00A0nbsp")),
        camlet(QStringLiteral("=SUM(A1:A2)"), QStringLiteral("http://a/4.jpg"), QStringLiteral("+cmd|' /C calc'!A0"),
               QStringLiteral("User cams")),
        camlet(QStringLiteral("-minus"), QStringLiteral("@at"), QStringLiteral("'=already guarded"),
               QStringLiteral("Space"), true, 0x80000008LL),
        camlet(QStringLiteral("''@two apostrophes"), QStringLiteral("http://a/6.jpg"), QStringLiteral("'plain"),
               QStringLiteral("Favorites"), true, -2147483640LL),
        camlet(QStringLiteral("  spaces at both ends  "), QStringLiteral("http://a/7.jpg"), QStringLiteral(" "),
               QStringLiteral("World"), false, 0x00FF00FF),
        camlet(QStringLiteral("Back\\slash \\n not a break"), QStringLiteral("http://a/8.jpg"), QString(),
               QStringLiteral("World"), false, 0xFFFFFFFFLL),
        camlet(QStringLiteral("Name: with colon # hash"), QStringLiteral("http://a/9.jpg"), QStringLiteral("\\s")),
    };
    for (const Format format : {Format::Text, Format::Csv}) {
        const QByteArray bytes = written(format, rows);
        const ExchangeRead back = readBytes(bytes, format);
        ASSERT_FALSE(back.failed) << qPrintable(back.failure.message);
        ASSERT_EQ(back.rows.size(), rows.size()) << bytes.constData();
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(normalised(back.rows[i].values), normalised(rows[i]))
                << "format " << int(format) << " row " << i << "\n"
                << bytes.constData();
    }
    // In the CSV file a spreadsheet sees the formulas as texts.
    const QByteArray csv = written(Format::Csv, rows);
    EXPECT_TRUE(csv.contains("\"'=SUM(A1:A2)\"")) << csv.constData();
    EXPECT_TRUE(csv.contains("\"'+cmd|' /C calc'!A0\""));
    EXPECT_TRUE(csv.contains("\"'-minus\""));
    EXPECT_TRUE(csv.contains("\"'@at\""));
    EXPECT_TRUE(csv.contains("\"'''@two apostrophes\""));
    EXPECT_TRUE(csv.contains("\"'plain\""));
}

TEST(ExchangeFormats, csvColumnsInAnyOrderAndSomeMissing)
{
    const ExchangeRead read = readBytes("Update,pictureurl,Name,Colour,Bold\r\n"
                                        "0x10,\"http://a/1.jpg\",First,ignored,true\r\n"
                                        ",http://a/2.jpg,\"Second, \"\"quoted\"\"\",x,0\r\n"
                                        "\r\n"
                                        "12a,http://a/3.jpg,Third,x,False\r\n"
                                        "1,http://a/4.jpg\r\n",
                                        Format::Csv);
    ASSERT_FALSE(read.failed) << qPrintable(read.failure.message);
    ASSERT_EQ(read.rows.size(), 4u);
    // "Colour" is no field name: reported and left out.
    ASSERT_EQ(read.notes.size(), 1u);
    EXPECT_TRUE(read.notes[0].message.contains(QLatin1String("'Colour'")));
    EXPECT_EQ(read.rows[0].values[CamletRecord::PictureURL].toString(), QStringLiteral("http://a/1.jpg"));
    EXPECT_EQ(read.rows[0].values[CamletRecord::Update].toLongLong(), 16);
    EXPECT_EQ(read.rows[0].values[CamletRecord::Name].toString(), QStringLiteral("First"));
    EXPECT_TRUE(read.rows[0].values[CamletRecord::Bold].toBool());
    EXPECT_FALSE(read.rows[0].values[CamletRecord::Color].isValid());
    EXPECT_FALSE(read.rows[0].values[CamletRecord::Category].isValid());
    EXPECT_EQ(read.rows[1].values[CamletRecord::Name].toString(), QStringLiteral("Second, \"quoted\""));
    EXPECT_EQ(read.rows[1].line, 3);
    EXPECT_EQ(read.rows[2].line, 5);
    ASSERT_EQ(read.rows[2].problems.size(), 1u);
    EXPECT_TRUE(read.rows[2].problems[0].message.contains(QLatin1String("bad number '12a' for Update")));
    ASSERT_EQ(read.rows[3].problems.size(), 1u);
    EXPECT_TRUE(read.rows[3].problems[0].message.contains(QLatin1String("2 cells")));
}

struct BadFile
{
    const char *what;
    Format format;
    QByteArray bytes;
    int line;
    const char *message;
};

class ExchangeBadFiles : public ::testing::TestWithParam<BadFile>
{
};

TEST_P(ExchangeBadFiles, areRefusedWholeWithTheLine)
{
    const BadFile &bad = GetParam();
    const ExchangeRead read = readBytes(bad.bytes, bad.format);
    ASSERT_TRUE(read.failed) << bad.what;
    EXPECT_TRUE(read.rows.empty()) << bad.what;
    EXPECT_EQ(read.failure.line, bad.line) << bad.what;
    EXPECT_TRUE(read.failure.message.contains(QLatin1String(bad.message)))
        << bad.what << ": " << qPrintable(read.failure.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExchangeBadFiles,
    ::testing::Values(
        BadFile{"csv unbalanced quote", Format::Csv,
                "Name,PictureURL\r\nA,http://a/1\r\n\"B,http://a/2\r\nC,http://a/3\r\n", 3, "never closed"},
        BadFile{"csv quote inside a bare cell", Format::Csv, "Name,PictureURL\r\nA,http://a/1\r\nB\"x,y\r\n", 3,
                "line 3"},
        BadFile{"csv truncated inside a quoted cell", Format::Csv, "Name,PictureURL\r\nA,\"http://a/1", 2,
                "never closed"},
        BadFile{"csv without address column", Format::Csv, "Name,Update\r\nA,1\r\n", 1, "no PictureURL column"},
        BadFile{"csv empty", Format::Csv, "", 0, "empty"},
        BadFile{"binary text list", Format::Text,
                QByteArray("Name: A\n\x7f"
                           "ELF\x02\x01\x00\x00\x89PNG",
                           17),
                2, "binary"},
        BadFile{"binary csv", Format::Csv, QByteArray("PictureURL\n\x00\x01\x02", 14), 2, "binary"},
        BadFile{"binary address list", Format::Addresses, QByteArray("http://a/1\n\x1f\x8b\x08\x00", 15), 2, "binary"}),
    [](const ::testing::TestParamInfo<BadFile> &testParam) {
        std::string name = testParam.param.what;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(ExchangeFormats, aGigabyteLineIsRefusedWithItsNumberWithoutReadingItAll)
{
    for (const Format format : {Format::Text, Format::Csv, Format::Addresses}) {
        // A header line, then one line of a gigabyte with no end.
        QByteArray head = format == Format::Csv ? "PictureURL\n" : "# list\n";
        QBuffer first(&head);
        first.open(QIODevice::ReadOnly);
        EndlessLine endless(qint64(1) << 30);
        struct Both final : QIODevice
        {
            Both(QIODevice &a, QIODevice &b) : m_a(a), m_b(b) { open(QIODevice::ReadOnly); }
            bool isSequential() const override { return true; }
            bool atEnd() const override { return m_a.atEnd() && m_b.atEnd(); }
            qint64 readData(char *data, qint64 max) override
            {
                return m_a.atEnd() ? m_b.read(data, max) : m_a.read(data, max);
            }
            qint64 writeData(const char *, qint64) override { return -1; }
            QIODevice &m_a, &m_b;
        } both(first, endless);
        const ExchangeRead read = CamletExchange::read(both, format);
        ASSERT_TRUE(read.failed);
        EXPECT_EQ(read.failure.line, 2);
        EXPECT_TRUE(read.failure.message.contains(QLatin1String("line 2 is longer than")))
            << qPrintable(read.failure.message);
        EXPECT_LT(endless.bytesRead(), qint64(8) << 20) << "read on past the bound";
    }
}

TEST(ExchangeFormats, invalidUtf8IsReplacedAndSaidSo)
{
    const QByteArray bad("caf\xE9 \xFF\xFE");
    const ExchangeRead text = readBytes("Name: " + bad + "\nPictureURL: http://a/1\n", Format::Text);
    const ExchangeRead csv = readBytes("Name,PictureURL\n\"" + bad + "\",http://a/1\n", Format::Csv);
    const ExchangeRead urls = readBytes("http://a/" + bad + "\n", Format::Addresses);
    for (const ExchangeRead *read : {&text, &csv, &urls}) {
        ASSERT_FALSE(read->failed);
        ASSERT_EQ(read->rows.size(), 1u);
        ASSERT_EQ(read->rows[0].notes.size(), 1u);
        EXPECT_TRUE(read->rows[0].notes[0].message.contains(QLatin1String("not UTF-8")));
        EXPECT_TRUE(read->rows[0].problems.empty());
    }
    EXPECT_EQ(text.rows[0].values[CamletRecord::Name].toString(), QStringLiteral("caf\uFFFD \uFFFD\uFFFD"));
    EXPECT_EQ(csv.rows[0].values[CamletRecord::Name].toString(), QStringLiteral("caf\uFFFD \uFFFD\uFFFD"));
}

TEST(ExchangeFormats, aTruncatedTextListGivesTheRowsItHoldsWithTheirTypesChecked)
{
    const ExchangeRead read =
        readBytes("Name: A\nPictureURL: http://a/1\n\nName: B\nPictureURL: http://a/2\nUpd", Format::Text);
    ASSERT_FALSE(read.failed);
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_TRUE(read.rows[0].problems.empty());
    ASSERT_EQ(read.rows[1].problems.size(), 1u);
    EXPECT_EQ(read.rows[1].problems[0].line, 6);
}

TEST(ExchangeFormats, aFailedExportLeavesTheOldFileAndNoHalfFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content\n");
    }
    const Outcome<int> outcome = CamletExchange::writeFile(path, Format::Csv, [](const auto &write) {
        for (int i = 0; i < 50000; ++i)
            write(camlet(QStringLiteral("n%1").arg(i), QStringLiteral("http://a/%1").arg(i)));
        throw std::runtime_error("the catalogue went away");
    });
    EXPECT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error().contains(QLatin1String("went away")));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old content\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(ExchangeFormats, theFormatFollowsTheExtension)
{
    EXPECT_EQ(CamletExchange::formatOf(QStringLiteral("a/b.TXT")), Format::Text);
    EXPECT_EQ(CamletExchange::formatOf(QStringLiteral("b.csv")), Format::Csv);
    EXPECT_EQ(CamletExchange::formatOf(QStringLiteral("b.urls")), Format::Addresses);
    EXPECT_EQ(CamletExchange::formatOf(QStringLiteral("b.xml")), std::nullopt);
    const ExchangeRead read = CamletExchange::readFile(QStringLiteral("/nonexistent/list.xml"));
    EXPECT_TRUE(read.failed);
    EXPECT_TRUE(read.failure.message.contains(QLatin1String(".txt, .csv or .urls")));
}

TEST(ExchangeFormats, exportReadsTheScopeFromTheCatalogueAndImportStoresAllOrNone)
{
    QTemporaryDir dir;
    CatalogSchema::create(dir.path(), QStringLiteral("Glimdeck"));
    CatalogTable table;
    table.open(dir.path(), QStringLiteral("Glimdeck"));
    table.insertRows({camlet(QStringLiteral("A"), QStringLiteral("http://a/1"), {}, QStringLiteral("World")),
                      camlet(QStringLiteral("B"), QStringLiteral("http://a/2"), {}, QStringLiteral("Space"))});
    table.setFilter(QStringLiteral("Category"), QStringLiteral("Space"));
    table.setFiltered(true);
    std::vector<QVariantList> view;
    table.readRows(CatalogTable::RowScope::View, [&](const QVariantList &row) { view.push_back(row); });
    ASSERT_EQ(view.size(), 1u);
    EXPECT_EQ(normalised(view[0]),
              normalised(camlet(QStringLiteral("B"), QStringLiteral("http://a/2"), {}, QStringLiteral("Space"))));
    EXPECT_EQ(table.pictureUrls(), (QSet<QString>{QStringLiteral("http://a/1"), QStringLiteral("http://a/2")}));

    // A row the database refuses half-way stores none of those before it.
    {
        SqliteDatabase db(CatalogSchema::tableFile(dir.path(), QStringLiteral("Glimdeck")),
                          SqliteDatabase::Mode::ReadWriteExisting);
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON Glimdeck WHEN NEW.Name = 'D' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    EXPECT_ANY_THROW(table.insertRows({camlet(QStringLiteral("C"), QStringLiteral("http://a/3")),
                                       camlet(QStringLiteral("D"), QStringLiteral("http://a/4"))}));
    EXPECT_EQ(table.pictureUrls().size(), 2);
    // A bad value is found before anything is written.
    QVariantList bad = camlet(QStringLiteral("E"), QStringLiteral("http://a/5"));
    bad[CamletRecord::Update] = QStringLiteral("soon");
    EXPECT_ANY_THROW(table.insertRows({bad}));
    EXPECT_EQ(table.pictureUrls().size(), 2);
    table.setFiltered(false);
    EXPECT_EQ(table.recordCount(), 2);
}

TEST(ExchangeFormats, textListKeepsEveryCharacterOfAwkwardTextsByteForByte)
{
    // White space of every kind at either end, which the reader trims unless
    // it is written escaped, and the escapes' own characters inside.
    const QStringList texts = {
        QStringLiteral("\ttab first"),
        QStringLiteral("tab last\t"),
        QStringLiteral("\u00A0no-break space\u00A0"),
        QStringLiteral("\fform feed\v"),
        QStringLiteral("\u3000ideographic\u2028"),
        QStringLiteral("\u2003\u205F"),
        QStringLiteral(" \t \u00A0 "),
        QStringLiteral("inside\tand\u00A0kept"),
        QStringLiteral("\\u0041 and \\s and \\t written by hand"),
        QStringLiteral("\r\n ends \r\n"),
        QStringLiteral("\u0085next line\u1680"),
    };
    std::vector<QVariantList> rows;
    for (qsizetype i = 0; i < texts.size(); ++i)
        rows.push_back(
            camlet(texts[i], QStringLiteral("http://a/%1.jpg").arg(i), texts[texts.size() - 1 - i], texts[i]));
    const QByteArray bytes = written(Format::Text, rows);
    const ExchangeRead back = readBytes(bytes, Format::Text);
    ASSERT_FALSE(back.failed) << qPrintable(back.failure.message);
    ASSERT_EQ(back.rows.size(), rows.size()) << bytes.constData();
    std::vector<QVariantList> again;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(back.rows[i].problems.empty()) << i;
        EXPECT_EQ(normalised(back.rows[i].values), normalised(rows[i])) << "row " << i << "\n" << bytes.constData();
        again.push_back(back.rows[i].values);
    }
    EXPECT_EQ(written(Format::Text, again), bytes);
}

TEST(ExchangeFormats, textListEscapesOfCharactersAreCheckedLikeTheOthers)
{
    const struct
    {
        const char *value;
        const char *problem; // empty: read as the text below
        QString text;
    } cases[] = {
        {"\\u00A0x\\u00a0", "", QStringLiteral("\u00A0x\u00A0")},
        {"\\t\\u2028", "", QStringLiteral("\t\u2028")},
        {"\\u12", "four hex digits", {}},
        {"\\u0000", "four hex digits", {}},
        {"\\uD800", "four hex digits", {}},
        {"\\u00zz", "four hex digits", {}},
        {"\\u+0A0", "four hex digits", {}},
        {"\\u0x0A", "four hex digits", {}},
    };
    for (const auto &c : cases) {
        const ExchangeRead read =
            readBytes(QByteArray("PictureURL: http://a/1\nName: ") + c.value + "\n", Format::Text);
        ASSERT_FALSE(read.failed) << c.value;
        ASSERT_EQ(read.rows.size(), 1u) << c.value;
        if (*c.problem) {
            ASSERT_EQ(read.rows[0].problems.size(), 1u) << c.value;
            EXPECT_EQ(read.rows[0].problems[0].line, 2) << c.value;
            EXPECT_TRUE(read.rows[0].problems[0].message.contains(QLatin1String(c.problem)))
                << c.value << ": " << qPrintable(read.rows[0].problems[0].message);
        } else {
            EXPECT_TRUE(read.rows[0].problems.empty()) << c.value;
            EXPECT_EQ(read.rows[0].values[CamletRecord::Name].toString(), c.text) << c.value;
        }
    }
}

TEST(ExchangeFormats, aNulInATextIsRefusedAtExportWithTheCamletsNameInEveryFormat)
{
    for (const Format format : {Format::Text, Format::Csv, Format::Addresses}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.") + CamletExchange::extension(format));
        const Outcome<int> outcome = CamletExchange::writeFile(path, format, [](const auto &write) {
            write(camlet(QStringLiteral("Fine"), QStringLiteral("http://a/1.jpg")));
            write(camlet(QStringLiteral("Harbour"), QStringLiteral("http://a/2.jpg"),
                         QStringLiteral("in") + QChar(0) + QStringLiteral("side")));
        });
        ASSERT_FALSE(outcome.ok()) << int(format);
        EXPECT_TRUE(outcome.error().contains(QLatin1String("'Harbour'"))) << qPrintable(outcome.error());
        EXPECT_TRUE(outcome.error().contains(QLatin1String("NUL character in Description")))
            << qPrintable(outcome.error());
        EXPECT_FALSE(QFile::exists(path)) << "a half file was left";
    }
}

TEST(ExchangeFormats, csvSeparatorIsTakenFromTheHeaderRow)
{
    const struct
    {
        const char *what;
        QByteArray bytes;
    } files[] = {
        {"comma", "Name,PictureURL,Update\r\n\"A; b\",http://a/1,5\r\n"},
        {"semicolon (a German spreadsheet, with its BOM)",
         "\xEF\xBB\xBFName;PictureURL;Update\r\n\"A; b\";http://a/1;5\r\n"},
        {"semicolon with quoted names", "\"Name\";\"PictureURL\";\"Update\"\r\n\"A; b\";\"http://a/1\";\"5\"\r\n"},
        {"tab", "Name\tPictureURL\tUpdate\nA; b\thttp://a/1\t5\n"},
        {"semicolon and commas inside", "Name;PictureURL;Update\r\n\"A; b\";http://a/1?x=1,2;5\r\n"},
    };
    for (const auto &file : files) {
        const ExchangeRead read = readBytes(file.bytes, Format::Csv);
        ASSERT_FALSE(read.failed) << file.what << ": " << qPrintable(read.failure.message);
        ASSERT_EQ(read.rows.size(), 1u) << file.what;
        EXPECT_TRUE(read.rows[0].problems.empty()) << file.what;
        EXPECT_TRUE(read.notes.empty()) << file.what;
        EXPECT_EQ(read.rows[0].values[CamletRecord::Name].toString(), QStringLiteral("A; b")) << file.what;
        EXPECT_TRUE(read.rows[0].values[CamletRecord::PictureURL].toString().startsWith(QLatin1String("http://a/1")))
            << file.what;
        EXPECT_EQ(read.rows[0].values[CamletRecord::Update].toLongLong(), 5) << file.what;
    }
}

TEST(ExchangeFormats, csvThatCannotBeReadNamesTheSeparatorAndTheFirstFailingLine)
{
    const struct
    {
        QByteArray bytes;
        int line;
        const char *words;
    } files[] = {
        {"Name;PictureURL\r\nA;http://a/1\r\nB\"x;y\r\nC;\"open\r\n", 3,
         "line 3: a quote out of place or not closed "
         "(read with a semicolon between cells)"},
        {"Name\tPictureURL\nA\t\"http://a/1\n", 2, "never closed (read with a tab between cells)"},
        {"Name|PictureURL\nA|http://a/1\n", 1,
         "line 1: the first row names no PictureURL column; a CSV list starts with a row of field names (read with a "
         "comma between cells)"},
    };
    for (const auto &file : files) {
        const ExchangeRead read = readBytes(file.bytes, Format::Csv);
        ASSERT_TRUE(read.failed) << file.bytes.constData();
        EXPECT_EQ(read.failure.line, file.line) << file.bytes.constData();
        EXPECT_TRUE(read.failure.message.contains(QLatin1String(file.words))) << qPrintable(read.failure.message);
        EXPECT_FALSE(read.failure.message.contains(QLatin1String("strict"))) << "libcsv's words leaked through";
    }
    // A row with too few cells is refused alone, with the separator named.
    const ExchangeRead short_ = readBytes("Name;PictureURL;Update\r\nA;http://a/1\r\n", Format::Csv);
    ASSERT_FALSE(short_.failed);
    ASSERT_EQ(short_.rows.size(), 1u);
    ASSERT_EQ(short_.rows[0].problems.size(), 1u);
    EXPECT_TRUE(short_.rows[0].problems[0].message.contains(QLatin1String("read with a semicolon")))
        << qPrintable(short_.rows[0].problems[0].message);
}

TEST(ExchangeFormats, csvRowsOfEmptyCellsAreSkipped)
{
    const ExchangeRead read =
        readBytes("Name,PictureURL,Update\r\n,,\r\nA,http://a/1,5\r\n\" \",,\r\n,,\r\n", Format::Csv);
    ASSERT_FALSE(read.failed) << qPrintable(read.failure.message);
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0].line, 3);
    EXPECT_TRUE(read.rows[0].problems.empty());
}

TEST(ExchangeFormats, aFileThatIsNoOrdinaryFileIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("list.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = dir.filePath(QStringLiteral("zero.txt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    // No writer ever opens the pipe: an open that waited for one would hang
    // here, and a read of the device would never end.
    for (const QString &path : {fifo, device}) {
        const ExchangeRead read = CamletExchange::readFile(path);
        ASSERT_TRUE(read.failed) << qPrintable(path);
        EXPECT_TRUE(read.failure.message.contains(QLatin1String("not an ordinary file")))
            << qPrintable(read.failure.message);
    }
}
