#include "CamletRecord.h"
#include "CatalogFile.h"
#include "CatalogFixture.h"
#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "ColorSwatch.h"
#include "CountryList.h"
#include "ErrorBox.h"
#include "HelpSystem.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"
#include "TfrAdd.h"

#include "ScopedSeam.h"
#include "TestApplication.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <iostream>
#include <memory>

#include <gtest/gtest.h>

namespace {

const QString Glimdeck = QStringLiteral("Glimdeck");
const QString DuplicateMessage = QStringLiteral("Camlet with same URL already exists.\n\rTry type another URL.");

// Answers every message box that comes up while it lives, noting its text.
class MessageBoxes
{
public:
    MessageBoxes()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->accept();
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// Answers the colour chooser once: notes the colour it opened with and
// confirms the given one.
void chooseColorLater(const QColor &color, QColor *openedWith)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, color, openedWith] {
        if (auto *chooser = qobject_cast<QColorDialog *>(QApplication::activeModalWidget())) {
            *openedWith = chooser->currentColor();
            chooser->setCurrentColor(color);
            chooser->accept();
            timer->deleteLater();
        }
    });
    timer->start();
}

class AddDialog : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTestApplication(); }

    void SetUp() override
    {
        folder = dir.filePath(QStringLiteral("Data"));
        FixtureCamlet bear{QStringLiteral("Bear"), QStringLiteral("Animals")};
        FixtureCamlet harbour{QStringLiteral("Harbour"), QStringLiteral("World")};
        harbour.favorites = true;
        harbour.color = 0x00ff00;
        harbour.description = QStringLiteral("Quay\r\nBoats\r\n");
        makeCatalog(folder, {harbour, bear, {QStringLiteral("Square"), QStringLiteral("World")}});
    }
    void TearDown() override { dialog.reset(); }

    void openTable()
    {
        table.open(folder, Glimdeck);
        // The main window shows the World view.
        table.setFilter(QStringLiteral("Category"), QStringLiteral("World"));
        table.setFilterCaseInsensitive(true);
        table.setFiltered(true);
    }

    TfrAdd *open(TfrAdd::Mode mode)
    {
        dialog = std::make_unique<TfrAdd>(mode, &table, dir.filePath(QStringLiteral("settings.sqlite")));
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog.get();
    }
    // What the window manager does when a message box over the dialog closes.
    void reactivate()
    {
        QApplication::setActiveWindow(dialog.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        QTest::qWait(20);
    }
    TfrAdd *openAdd()
    {
        openTable();
        table.insert();
        return open(TfrAdd::Mode::Add);
    }
    TfrAdd *openEdit(const QString &name)
    {
        startEdit(name);
        return open(TfrAdd::Mode::Edit);
    }
    // The row put into edit state as the main window does, with no dialog yet.
    void startEdit(const QString &name)
    {
        openTable();
        table.setFiltered(false);
        EXPECT_TRUE(CatalogFile::selectListed(table, name));
        const qint64 id = table.currentId();
        table.setFiltered(true);
        if (!table.moveToId(id)) { // a row of another category: edit it unfiltered
            table.setFiltered(false);
            table.moveToId(id);
        }
        table.edit();
    }
    // Opens the editor on a row with fields too long to edit: the note about
    // them comes up over the dialog and is answered by boxes.
    void openEditWithNote(const QString &name, const MessageBoxes &boxes)
    {
        startEdit(name);
        dialog = std::make_unique<TfrAdd>(TfrAdd::Mode::Edit, &table, dir.filePath(QStringLiteral("settings.sqlite")));
        dialog->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, 5000));
        QApplication::setActiveWindow(dialog.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }

    template <typename T> T *child(const char *name) const
    {
        T *widget = dialog->findChild<T *>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit *edit(const char *name) const { return child<QLineEdit>(name); }
    QComboBox *list(const char *name) const { return child<QComboBox>(name); }
    QCheckBox *box(const char *name) const { return child<QCheckBox>(name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }

    void typeInto(const char *name, const QString &text)
    {
        QLineEdit *e = edit(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    void fillMinimum(const QString &name)
    {
        typeInto("Name", name);
        list("Category")->setCurrentIndex(0);
    }

    // A stored row, read past the main view's filter.
    QString stored(const QString &name, const QString &field) const
    {
        return table.lookup(QStringLiteral("Name"), name, field).toString();
    }
    int rowCount() const { return CatalogFile::rowCount(folder); }

    QTemporaryDir dir;
    QString folder;
    CatalogTable table;
    std::unique_ptr<TfrAdd> dialog;
    QStringList errors;
    QList<int> helpContexts;
    ScopedSeam<ErrorBox::Handler> errorBox{&ErrorBox::setHandler, [this](const QString &text) { errors << text; }};
    ScopedSeam<HelpSystem::Handler> helpViewer{&HelpSystem::setHandler,
                                               [this](const QString &, int context) { helpContexts << context; }};
};

// Without a keyring (none runs in this test) the password stays in the
// address, and the dialog says so; a login typed into the address moves into
// its fields, where the user sees it, when the dialog opens and at OK.
TEST_F(AddDialog, aLoginInTheAddressMovesIntoItsFieldsAndStaysInTheCatalogueWithoutAKeyring)
{
    openAdd();
    EXPECT_TRUE(child<QLabel>("lPasswordNote")->isVisible());
    EXPECT_EQ(child<QLabel>("lPasswordNote")->text(), QStringLiteral("Stored in the catalogue: no keyring is running"));
    EXPECT_EQ(edit("Password")->echoMode(), QLineEdit::Password);
    fillMinimum(QStringLiteral("Gatehouse"));
    edit("PictureURL")->setText(QStringLiteral("http://camuser:s3cret@10.0.0.9/snap.jpg"));
    bool shownAtOk = false;
    QObject::connect(dialog.get(), &QDialog::accepted, [&] {
        shownAtOk = edit("PictureURL")->text() == QStringLiteral("http://10.0.0.9/snap.jpg") &&
                    edit("User")->text() == QStringLiteral("camuser") &&
                    edit("Password")->text() == QStringLiteral("s3cret");
    });
    button("bOK_Add")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000));
    EXPECT_TRUE(shownAtOk);
    EXPECT_EQ(stored(QStringLiteral("Gatehouse"), QStringLiteral("PictureURL")),
              QStringLiteral("http://camuser:s3cret@10.0.0.9/snap.jpg"));

    openEdit(QStringLiteral("Gatehouse"));
    EXPECT_EQ(edit("PictureURL")->text(), QStringLiteral("http://10.0.0.9/snap.jpg"));
    EXPECT_EQ(edit("User")->text(), QStringLiteral("camuser"));
    EXPECT_EQ(edit("Password")->text(), QStringLiteral("s3cret"));
}

} // namespace

TEST_F(AddDialog, addModeOpensEmptyWithTheAddressPrefixAndOkDisabled)
{
    openAdd();
    EXPECT_EQ(edit("PictureURL")->text(), QStringLiteral("http://"));
    EXPECT_EQ(QApplication::focusWidget(), edit("PictureURL"));
    for (const char *name : {"Name", "Update", "CamletType", "OwnerName", "Homepage", "Email", "ICQ"})
        EXPECT_TRUE(edit(name)->text().isEmpty()) << name;
    for (const char *name : {"Category", "Country", "Continent"})
        EXPECT_EQ(list(name)->currentIndex(), -1) << name;
    EXPECT_EQ(child<ColorSwatch>("sColor")->colorValue(), 0u);
    EXPECT_FALSE(button("bOK_Add")->isEnabled());
    EXPECT_EQ(list("Country")->count(), 290);
    EXPECT_EQ(list("Country")->itemText(0), QString());
    EXPECT_EQ(list("Continent")->count(), 7);
    EXPECT_EQ(list("Category")->itemText(5), QStringLiteral("User Cams"));
}

TEST_F(AddDialog, okNeedsAddressNameAndCategory)
{
    openAdd();
    QPushButton *ok = button("bOK_Add");
    list("Category")->setCurrentIndex(2);
    EXPECT_FALSE(ok->isEnabled());
    typeInto("Name", QStringLiteral("Beach"));
    EXPECT_TRUE(ok->isEnabled()); // "http://" alone counts as filled
    edit("Name")->clear();
    EXPECT_FALSE(ok->isEnabled());
    typeInto("Name", QStringLiteral("Beach"));
    edit("PictureURL")->clear();
    EXPECT_FALSE(ok->isEnabled());
}

TEST_F(AddDialog, addStoresEveryFieldAndLeavesTheTableBrowsing)
{
    openAdd();
    const int before = rowCount();
    typeInto("PictureURL", QStringLiteral("http://cams.example/beach.jpg"));
    typeInto("Update", QStringLiteral("45"));
    typeInto("Name", QStringLiteral("Beach"));
    list("Category")->setCurrentIndex(5);
    list("Country")->setCurrentIndex(CountryList::countryIndex(QStringLiteral("Portugal")));
    list("Continent")->setCurrentIndex(CountryList::continentIndex(QStringLiteral("Europe")));
    typeInto("CamletType", QStringLiteral("Coast"));
    auto *memo = child<QPlainTextEdit>("Description");
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("Sand"));
    QTest::keyClick(memo, Qt::Key_Return); // a new line, not OK
    QTest::keyClicks(memo, QStringLiteral("Sea"));
    ASSERT_TRUE(dialog->isVisible());
    box("chbFavorites")->click();
    box("chbItalic")->click();
    typeInto("OwnerName", QStringLiteral("Rui"));
    typeInto("Homepage", QStringLiteral("http://beach.example"));
    typeInto("Email", QStringLiteral("rui@beach.example"));
    typeInto("ICQ", QStringLiteral("2147483648"));
    button("bOK_Add")->click();

    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);
    EXPECT_EQ(rowCount(), before + 1);
    const QString name = QStringLiteral("Beach");
    EXPECT_EQ(stored(name, QStringLiteral("PictureURL")), QStringLiteral("http://cams.example/beach.jpg"));
    EXPECT_EQ(stored(name, QStringLiteral("Update")), QStringLiteral("45"));
    EXPECT_EQ(stored(name, QStringLiteral("Category")), QStringLiteral("User Cams"));
    EXPECT_EQ(stored(name, QStringLiteral("Country")), QStringLiteral("Portugal"));
    EXPECT_EQ(stored(name, QStringLiteral("Continent")), QStringLiteral("Europe"));
    EXPECT_EQ(stored(name, QStringLiteral("Type")), QStringLiteral("Coast"));
    EXPECT_EQ(stored(name, QStringLiteral("Description")), QStringLiteral("Sand\r\nSea\r\n"));
    EXPECT_EQ(stored(name, QStringLiteral("Favorites")), QStringLiteral("True"));
    EXPECT_EQ(stored(name, QStringLiteral("Bold")), QStringLiteral("False"));
    EXPECT_EQ(stored(name, QStringLiteral("Italic")), QStringLiteral("True"));
    EXPECT_EQ(stored(name, QStringLiteral("OwnerName")), QStringLiteral("Rui"));
    EXPECT_EQ(stored(name, QStringLiteral("Homepage")), QStringLiteral("http://beach.example"));
    EXPECT_EQ(stored(name, QStringLiteral("Email")), QStringLiteral("rui@beach.example"));
    EXPECT_EQ(stored(name, QStringLiteral("Icq")), QStringLiteral("0")); // beyond 32 bits
    EXPECT_EQ(stored(name, QStringLiteral("Color")), QStringLiteral("-2147483640"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(AddDialog, editShowsTheRowAndWritesItBackUnchanged)
{
    openEdit(QStringLiteral("Harbour"));
    EXPECT_EQ(edit("Name")->text(), QStringLiteral("Harbour"));
    EXPECT_EQ(edit("Update")->text(), QStringLiteral("30"));
    EXPECT_EQ(edit("ICQ")->text(), QString()); // 0 shows as an empty box
    EXPECT_EQ(list("Category")->currentText(), QStringLiteral("World"));
    EXPECT_EQ(list("Country")->currentText(), QStringLiteral("France"));
    EXPECT_EQ(child<QPlainTextEdit>("Description")->toPlainText(), QStringLiteral("Quay\nBoats"));
    EXPECT_TRUE(box("chbFavorites")->isChecked());
    EXPECT_EQ(child<ColorSwatch>("sColor")->colorValue(), 0x00ff00u);
    EXPECT_TRUE(button("bOK_Add")->isEnabled());
    button("bOK_Add")->click();
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);
    const QString name = QStringLiteral("Harbour");
    EXPECT_EQ(stored(name, QStringLiteral("Description")), QStringLiteral("Quay\r\nBoats\r\n"));
    EXPECT_EQ(stored(name, QStringLiteral("Color")), QString::number(0x00ff00));
    EXPECT_EQ(stored(name, QStringLiteral("Icq")), QStringLiteral("0"));
    EXPECT_EQ(stored(name, QStringLiteral("Favorites")), QStringLiteral("True"));
}

TEST_F(AddDialog, editSelectsEntriesWithoutRegardToCaseAndKeepsUnknownCountries)
{
    openTable();
    table.setFiltered(false);
    ASSERT_TRUE(CatalogFile::selectListed(table, QStringLiteral("Square")));
    table.edit();
    table.setFieldValues({QVariant(), QVariant(), QVariant(), 0, QStringLiteral("User cams"), QVariant(), QVariant(),
                          QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("Atlantis")});
    table.post();
    table.edit();
    open(TfrAdd::Mode::Edit);
    EXPECT_EQ(list("Category")->currentText(), QStringLiteral("User Cams"));
    EXPECT_EQ(list("Country")->currentIndex(), -1);
    EXPECT_EQ(edit("Update")->text(), QString());
    button("bOK_Add")->click();
    const QString name = QStringLiteral("Square");
    EXPECT_EQ(stored(name, QStringLiteral("Category")), QStringLiteral("User Cams"));
    // Left alone, a country the list does not know is no reason to lose it.
    EXPECT_EQ(stored(name, QStringLiteral("Country")), QStringLiteral("Atlantis"));
    EXPECT_EQ(stored(name, QStringLiteral("Update")), QStringLiteral("0"));
}

// Every field of the row as SQLite holds it: its type and its bytes.
static QStringList rawRow(const QString &folder, qint64 id)
{
    SqliteDatabase db(CatalogSchema::tableFile(folder, Glimdeck), SqliteDatabase::Mode::ReadWriteExisting);
    QStringList columns;
    for (const CamletRecord::FieldInfo &field : CamletRecord::Fields)
        columns << QStringLiteral("typeof(\"%1\") || ':' || hex(\"%1\")").arg(QLatin1String(field.name));
    SqliteStatement select(db, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?1").arg(columns.join(u','), Glimdeck));
    select.bind(1, id);
    QStringList values;
    if (select.step()) {
        for (int i = 0; i < CamletRecord::FieldCount; ++i)
            values << select.text(i);
    }
    return values;
}

TEST_F(AddDialog, editOnAHostileRowOpensQuicklyAndOkWithNothingTouchedLeavesTheRowAsStored)
{
    const QString name = QStringLiteral("Square");
    const QString longName = name + QString(1 << 20, u'n');
    {
        SqliteDatabase db(CatalogSchema::tableFile(folder, Glimdeck), SqliteDatabase::Mode::ReadWriteExisting);
        db.exec("UPDATE Glimdeck SET Type = X'C3FF00' WHERE Name = 'Square'"); // a blob that is no UTF-8
    }
    {
        CatalogFile file(folder);
        file.setField(name, CamletRecord::Description, QString(1 << 20, u'd')); // one line of a megabyte
        file.setField(name, CamletRecord::Homepage, QStringLiteral("http://") + QString(40000, u'h'));
        file.setField(name, CamletRecord::Country, QStringLiteral("Atlantis"));
        file.setField(name, CamletRecord::Continent, QStringLiteral("Lemuria"));
        file.setField(name, CamletRecord::Update, QStringLiteral("soon"));
        for (CamletRecord::Field f :
             {CamletRecord::Email, CamletRecord::Icq, CamletRecord::OwnerName, CamletRecord::Color, CamletRecord::Bold})
            file.setField(name, f, QVariant());
        file.setField(name, CamletRecord::Name, longName);
    }
    const qint64 id = CatalogFile::ids(folder).at(2);
    const QStringList before = rawRow(folder, id);
    ASSERT_EQ(before.size(), CamletRecord::FieldCount);

    MessageBoxes boxes;
    QElapsedTimer opening;
    opening.start();
    openEditWithNote(longName, boxes);
    const qint64 openedIn = opening.elapsed();
    // It used to take minutes to lay out the description's one line.
    EXPECT_LT(openedIn, 3000);
    std::cout << "opening the editor on the row took " << openedIn << " ms\n";

    ASSERT_EQ(boxes.texts.size(), 1);
    for (const char *field : {"Name", "Description", "Camlet Homepage"})
        EXPECT_TRUE(boxes.texts.first().contains(QLatin1String(field))) << field;
    EXPECT_FALSE(boxes.texts.first().contains(QLatin1String("Picture URL")));
    EXPECT_TRUE(edit("Name")->isReadOnly());
    EXPECT_TRUE(edit("Homepage")->isReadOnly());
    EXPECT_TRUE(child<QPlainTextEdit>("Description")->isReadOnly());
    EXPECT_FALSE(edit("PictureURL")->isReadOnly());
    EXPECT_TRUE(edit("Name")->text().startsWith(name));
    EXPECT_EQ(edit("Update")->text(), QStringLiteral("soon"));

    ASSERT_TRUE(button("bOK_Add")->isEnabled());
    button("bOK_Add")->click();
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    const QStringList after = rawRow(folder, id);
    ASSERT_EQ(after.size(), CamletRecord::FieldCount);
    for (int i = 0; i < CamletRecord::FieldCount; ++i) {
        // Compared as the bytes are, but reported short.
        EXPECT_TRUE(after[i] == before[i]) << CamletRecord::Fields[i].name << ": " << after[i].left(80).toStdString()
                                           << " was " << before[i].left(80).toStdString();
    }
}

TEST_F(AddDialog, aChangedFieldIsWrittenAndTheRestOfAHostileRowStays)
{
    const QString name = QStringLiteral("Square");
    const QString longOwner = QString(50000, u'o');
    {
        CatalogFile file(folder);
        file.setField(name, CamletRecord::OwnerName, longOwner);
        file.setField(name, CamletRecord::Country, QStringLiteral("Atlantis"));
        file.setField(name, CamletRecord::Email, QVariant());
    }
    MessageBoxes boxes;
    openEditWithNote(name, boxes);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.first().contains(QLatin1String("Owner Name")));
    typeInto("CamletType", QStringLiteral("Harbour"));
    button("bOK_Add")->click();
    EXPECT_EQ(stored(name, QStringLiteral("Type")), QStringLiteral("Harbour"));
    EXPECT_EQ(stored(name, QStringLiteral("OwnerName")), longOwner);
    EXPECT_EQ(stored(name, QStringLiteral("Country")), QStringLiteral("Atlantis"));
    const QStringList raw = rawRow(folder, CatalogFile::ids(folder).at(2));
    ASSERT_EQ(raw.size(), CamletRecord::FieldCount);
    EXPECT_EQ(raw[CamletRecord::Email], QStringLiteral("null:"));
}

TEST_F(AddDialog, uncheckingCopyToFavoritesClearsTheFlag)
{
    openEdit(QStringLiteral("Harbour"));
    box("chbFavorites")->click();
    button("bOK_Add")->click();
    EXPECT_EQ(stored(QStringLiteral("Harbour"), QStringLiteral("Favorites")), QStringLiteral("False"));
    EXPECT_EQ(stored(QStringLiteral("Harbour"), QStringLiteral("Category")), QStringLiteral("World"));
}

TEST_F(AddDialog, numberBoxesTakeOnlyDigitsFromTheKeyboard)
{
    openAdd();
    for (const char *name : {"Update", "ICQ"}) {
        QLineEdit *e = edit(name);
        e->setFocus();
        QTest::keyClicks(e, QStringLiteral("1a2 -x3"));
        EXPECT_EQ(e->text(), QStringLiteral("123")) << name;
        QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_EQ(e->text(), QStringLiteral("12")) << name;
        QTest::sendKeyEvent(QTest::Click, e, Qt::Key_Agrave, QString(QChar(224)), Qt::NoModifier);
        EXPECT_EQ(e->text(), QStringLiteral("12") + QChar(224)) << name;
    }
    // The other fields take anything.
    typeInto("Name", QStringLiteral("1a2"));
    EXPECT_EQ(edit("Name")->text(), QStringLiteral("1a2"));
}

TEST_F(AddDialog, colourChooserStoresItsColourAndBlackAsTheWindowTextColour)
{
    openAdd();
    fillMinimum(QStringLiteral("Red"));
    auto *swatch = child<ColorSwatch>("sColor");
    QColor openedWith;
    chooseColorLater(QColor(255, 0, 0), &openedWith);
    QTest::mouseClick(swatch, Qt::RightButton); // any button opens it
    EXPECT_EQ(openedWith, QColor(Qt::black));
    EXPECT_EQ(swatch->colorValue(), 0x0000ffu); // red in the low byte
    // It opens with the colour last chosen, not the swatch's.
    chooseColorLater(QColor(0, 0, 0), &openedWith);
    QTest::mouseClick(swatch, Qt::LeftButton);
    EXPECT_EQ(openedWith, QColor(255, 0, 0));
    EXPECT_EQ(swatch->colorValue(), 0u);
    button("bOK_Add")->click();
    EXPECT_EQ(stored(QStringLiteral("Red"), QStringLiteral("Color")), QStringLiteral("-2147483640"));
}

TEST_F(AddDialog, theSwatchTakesTheFocusAndSpaceOpensTheChooser)
{
    openAdd();
    fillMinimum(QStringLiteral("Keys"));
    box("chbUnderline")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto *swatch = child<ColorSwatch>("sColor");
    ASSERT_EQ(QApplication::focusWidget(), swatch);
    QColor openedWith;
    chooseColorLater(QColor(0, 0, 255), &openedWith);
    QTest::keyClick(swatch, Qt::Key_Space);
    EXPECT_EQ(openedWith, QColor(Qt::black));
    EXPECT_EQ(swatch->colorValue(), 0xff0000u);
}

TEST_F(AddDialog, screenReadersNameEachFieldByItsOwnLabel)
{
    openAdd();
    const std::pair<const char *, const char *> fields[] = {
        {"PictureURL", "Picture URL:"},   {"User", "User name:"},      {"Password", "Password:"},
        {"Update", "Update (sec):"},      {"Name", "Name:"},           {"Category", "Category:"},
        {"Country", "Country:"},          {"Continent", "Continent:"}, {"CamletType", "Type:"},
        {"Description", "Description:"},  {"sColor", "Color"},         {"OwnerName", "Owner Name:"},
        {"Homepage", "Camlet Homepage:"}, {"Email", "Email Address:"}, {"ICQ", "ICQ:"},
    };
    for (const auto &[name, label] : fields) {
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(child<QWidget>(name));
        ASSERT_NE(field, nullptr) << name;
        // On Linux a list's name is its entry: its label comes first in its
        // label relation, before the group's caption.
        QStringList labels;
        for (const auto &[other, relation] : field->relations(QAccessible::Label))
            labels << other->text(QAccessible::Name);
        if (qobject_cast<QComboBox *>(child<QWidget>(name)))
            EXPECT_EQ(labels.value(0), QString::fromUtf8(label)) << name;
        else
            EXPECT_EQ(field->text(QAccessible::Name), QString::fromUtf8(label)) << name;
    }
}

TEST_F(AddDialog, aChosenColourIsStoredAsBlueGreenRed)
{
    openAdd();
    fillMinimum(QStringLiteral("Blue"));
    QColor openedWith;
    chooseColorLater(QColor(0x10, 0x20, 0x30), &openedWith);
    QTest::mouseClick(child<ColorSwatch>("sColor"), Qt::LeftButton);
    button("bOK_Add")->click();
    EXPECT_EQ(stored(QStringLiteral("Blue"), QStringLiteral("Color")), QString::number(0x302010));
}

// --- the duplicate picture address -----------------------------------------------

TEST_F(AddDialog, leavingTheAddressOfARowInAnotherCategoryWarnsAndKeepsThePendingRow)
{
    openAdd();
    const int viewCount = table.recordCount();
    const qint64 current = table.currentId();
    typeInto("PictureURL", QStringLiteral("http://127.0.0.1/Bear.jpg")); // an Animals row; the view shows World
    MessageBoxes boxes;
    QTest::keyClick(edit("PictureURL"), Qt::Key_Tab);
    EXPECT_EQ(boxes.texts, QStringList{DuplicateMessage});
    reactivate();
    EXPECT_EQ(QApplication::focusWidget(), edit("PictureURL"));
    EXPECT_EQ(table.state(), CatalogTable::State::Insert);
    EXPECT_EQ(table.recordCount(), viewCount);
    EXPECT_EQ(table.currentId(), current);
    EXPECT_LT(table.recordCount(), rowCount()) << "the view is still filtered";
    // The warning does not stop the user.
    fillMinimum(QStringLiteral("Second bear"));
    button("bOK_Add")->click();
    EXPECT_EQ(stored(QStringLiteral("Second bear"), QStringLiteral("PictureURL")),
              QStringLiteral("http://127.0.0.1/Bear.jpg"));
}

TEST_F(AddDialog, onlyTheWholeAddressCountsAsADuplicate)
{
    openAdd();
    typeInto("PictureURL", QStringLiteral("http://127.0.0.1/Bear.jp"));
    MessageBoxes boxes;
    QTest::keyClick(edit("PictureURL"), Qt::Key_Tab);
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), edit("User"));
}

TEST_F(AddDialog, editingKeepsItsOwnAddressWithoutAWarning)
{
    openEdit(QStringLiteral("Harbour"));
    MessageBoxes boxes;
    edit("PictureURL")->setFocus();
    QTest::keyClick(edit("PictureURL"), Qt::Key_Tab);
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(table.state(), CatalogTable::State::Edit);
}

TEST_F(AddDialog, editingToAnotherRowsAddressWarns)
{
    openEdit(QStringLiteral("Harbour"));
    typeInto("PictureURL", QStringLiteral("http://127.0.0.1/Bear.jpg"));
    MessageBoxes boxes;
    QTest::keyClick(edit("PictureURL"), Qt::Key_Tab);
    EXPECT_EQ(boxes.texts, QStringList{DuplicateMessage});
    EXPECT_EQ(table.state(), CatalogTable::State::Edit);
    // OK still writes into the row being edited.
    button("bOK_Add")->click();
    EXPECT_EQ(stored(QStringLiteral("Harbour"), QStringLiteral("PictureURL")),
              QStringLiteral("http://127.0.0.1/Bear.jpg"));
    EXPECT_EQ(table.lookup(QStringLiteral("PictureURL"), QStringLiteral("http://127.0.0.1/Harbour.jpg"),
                           QStringLiteral("ID")),
              QVariant());
}

TEST_F(AddDialog, leavingForCancelCancelsWithoutAWarning)
{
    openAdd();
    const int before = rowCount();
    typeInto("PictureURL", QStringLiteral("http://127.0.0.1/Bear.jpg"));
    MessageBoxes boxes;
    QTest::mouseClick(button("bCancel_Add"), Qt::LeftButton);
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);
    EXPECT_EQ(rowCount(), before);
}

TEST_F(AddDialog, leavingForHelpOpensTheTopicOnceWithoutAWarning)
{
    openAdd();
    typeInto("PictureURL", QStringLiteral("http://127.0.0.1/Bear.jpg"));
    MessageBoxes boxes;
    QTest::mouseClick(button("bHelp_Add"), Qt::LeftButton);
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(helpContexts, QList<int>{6});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(table.state(), CatalogTable::State::Insert);
}

TEST_F(AddDialog, enterInTheAddressStoresWithoutTheCheck)
{
    openAdd();
    fillMinimum(QStringLiteral("Twin"));
    typeInto("PictureURL", QStringLiteral("http://127.0.0.1/Bear.jpg"));
    MessageBoxes boxes;
    QTest::keyClick(edit("PictureURL"), Qt::Key_Return);
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(stored(QStringLiteral("Twin"), QStringLiteral("PictureURL")),
              QStringLiteral("http://127.0.0.1/Bear.jpg"));
}

TEST_F(AddDialog, clickingOkFromADuplicateAddressWarnsOnceThenStores)
{
    openAdd();
    fillMinimum(QStringLiteral("Twin"));
    typeInto("PictureURL", QStringLiteral("http://127.0.0.1/Bear.jpg"));
    MessageBoxes boxes;
    QTest::mouseClick(button("bOK_Add"), Qt::LeftButton);
    EXPECT_EQ(boxes.texts, QStringList{DuplicateMessage});
    EXPECT_TRUE(dialog->isVisible()); // the click that brought the warning stores nothing
    EXPECT_EQ(table.state(), CatalogTable::State::Insert);
    reactivate();
    EXPECT_EQ(QApplication::focusWidget(), edit("PictureURL"));
    QTest::mouseClick(button("bOK_Add"), Qt::LeftButton);
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(stored(QStringLiteral("Twin"), QStringLiteral("Category")), QStringLiteral("World"));
}

// --- closing ------------------------------------------------------------------

TEST_F(AddDialog, refusedPostShowsTheMessageAndKeepsTheDialogOpen)
{
    {
        SqliteDatabase db(CatalogSchema::tableFile(folder, Glimdeck), SqliteDatabase::Mode::ReadWriteExisting);
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON Glimdeck WHEN NEW.Name = 'Refused'"
                " BEGIN SELECT RAISE(ABORT, 'the disk said no'); END");
    }
    openAdd();
    const int before = rowCount();
    fillMinimum(QStringLiteral("Refused"));
    typeInto("Email", QStringLiteral("keep@me.example"));
    button("bOK_Add")->click();
    EXPECT_EQ(errors, QStringList{QStringLiteral("the disk said no")});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(table.state(), CatalogTable::State::Insert);
    EXPECT_EQ(edit("Email")->text(), QStringLiteral("keep@me.example"));
    EXPECT_EQ(edit("Name")->text(), QStringLiteral("Refused"));
    // The user mends it and tries again.
    typeInto("Name", QStringLiteral("Accepted"));
    button("bOK_Add")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);
    EXPECT_EQ(rowCount(), before + 1);
    EXPECT_EQ(stored(QStringLiteral("Accepted"), QStringLiteral("Email")), QStringLiteral("keep@me.example"));
}

TEST_F(AddDialog, refusedPostThenCancelLeavesNoRow)
{
    {
        SqliteDatabase db(CatalogSchema::tableFile(folder, Glimdeck), SqliteDatabase::Mode::ReadWriteExisting);
        db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON Glimdeck BEGIN SELECT RAISE(ABORT, 'read only'); END");
    }
    openEdit(QStringLiteral("Harbour"));
    typeInto("Name", QStringLiteral("Renamed"));
    button("bOK_Add")->click();
    EXPECT_EQ(errors, QStringList{QStringLiteral("read only")});
    EXPECT_TRUE(dialog->isVisible());
    button("bCancel_Add")->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);
    EXPECT_EQ(stored(QStringLiteral("Harbour"), QStringLiteral("Name")), QStringLiteral("Harbour"));
}

TEST_F(AddDialog, escapeAndTheCloseBoxCancel)
{
    openAdd();
    const int before = rowCount();
    fillMinimum(QStringLiteral("Gone"));
    QTest::keyClick(edit("Name"), Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);

    table.edit();
    open(TfrAdd::Mode::Edit);
    typeInto("Name", QStringLiteral("Also gone"));
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);
    EXPECT_EQ(rowCount(), before);
    EXPECT_EQ(table.lookup(QStringLiteral("Name"), QStringLiteral("Also gone"), QStringLiteral("ID")), QVariant());
}

TEST_F(AddDialog, modalRunEndsInBrowseState)
{
    openTable();
    table.insert();
    TfrAdd modal(TfrAdd::Mode::Add, &table, dir.filePath(QStringLiteral("settings.sqlite")));
    QTimer::singleShot(0, &modal, [&modal] {
        auto *name = modal.findChild<QLineEdit *>(QStringLiteral("Name"));
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Modal"));
        modal.findChild<QComboBox *>(QStringLiteral("Category"))->setCurrentIndex(1);
        QTest::keyClick(name, Qt::Key_Return);
    });
    EXPECT_EQ(modal.exec(), QDialog::Accepted);
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);
    EXPECT_EQ(stored(QStringLiteral("Modal"), QStringLiteral("Category")), QStringLiteral("Animals"));
}

TEST_F(AddDialog, theModeGivesTheCaptionAndTheHelpTopic)
{
    openAdd();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add Camlet"));
    button("bHelp_Add")->click();
    EXPECT_TRUE(dialog->isVisible());
    button("bCancel_Add")->click();
    table.edit();
    open(TfrAdd::Mode::Edit);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit Camlet"));
    button("bHelp_Add")->click();
    EXPECT_EQ(helpContexts, (QList<int>{6, 23}));
    // The caption is text; changing it changes no topic.
    dialog->setWindowTitle(QStringLiteral("Add Camlet"));
    button("bHelp_Add")->click();
    EXPECT_EQ(helpContexts, (QList<int>{6, 23, 23}));
    // F1 opens the same topic as Help.
    QTest::keyClick(edit("Name"), Qt::Key_F1);
    EXPECT_EQ(helpContexts, (QList<int>{6, 23, 23, 23}));
}

TEST_F(AddDialog, tabWalksTheGroupsInOrder)
{
    openAdd();
    const QStringList expected = {
        QStringLiteral("User"),        QStringLiteral("Password"),     QStringLiteral("Update"),
        QStringLiteral("chbPreview"),  QStringLiteral("Name"),         QStringLiteral("Category"),
        QStringLiteral("Country"),     QStringLiteral("Continent"),    QStringLiteral("CamletType"),
        QStringLiteral("Description"), QStringLiteral("chbFavorites"), QStringLiteral("chbBold"),
        QStringLiteral("chbItalic"),   QStringLiteral("chbUnderline"), QStringLiteral("sColor"),
        QStringLiteral("OwnerName"),   QStringLiteral("Homepage"),     QStringLiteral("Email"),
        QStringLiteral("ICQ"),         QStringLiteral("bOK_Add"),      QStringLiteral("bCancel_Add"),
        QStringLiteral("bHelp_Add"),   QStringLiteral("PictureURL"),
    };
    // Fill the three needed fields so that OK can take the focus.
    list("Category")->setCurrentIndex(0);
    edit("Name")->setText(QStringLiteral("n"));
    edit("PictureURL")->setFocus();
    QStringList walked;
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(walked, expected);
}

TEST_F(AddDialog, groupsAndControlsSitWhereTheLayoutPutsThem)
{
    openAdd();
    EXPECT_EQ(dialog->size(), QSize(520, 431));
    const struct
    {
        const char *name;
        QRect bounds;
        const char *title;
    } groups[] = {
        {"gbPreview", QRect(269, 0, 250, 202), " Preview "},
        {"gbGeneral", QRect(0, 0, 264, 157), " General "},
        {"gbInformation", QRect(0, 160, 264, 229), " Camlet Information "},
        {"gbHighlighting", QRect(0, 391, 264, 41), " Highlighting "},
        {"gbContact", QRect(269, 204, 250, 117), " Contact Information "},
    };
    for (const auto &g : groups) {
        auto *group = child<QGroupBox>(g.name);
        EXPECT_EQ(group->geometry(), g.bounds) << g.name;
        EXPECT_EQ(group->title(), QLatin1String(g.title)) << g.name;
    }
    EXPECT_EQ(child<QWidget>("ShowPreview")->geometry(), QRect(5, 15, 240, 164));
    EXPECT_EQ(child<QWidget>("Description")->size(), QSize(192, 68));
    EXPECT_EQ(child<QWidget>("sColor")->size(), QSize(26, 23));
    EXPECT_EQ(edit("Update")->width(), 75);
    // The login under the address it belongs to.
    EXPECT_EQ(edit("User")->geometry(), QRect(84, 41, 172, 21));
    EXPECT_EQ(edit("Password")->geometry(), QRect(84, 65, 172, 21));
    EXPECT_EQ(button("bOK_Add")->geometry(), QRect(275, 332, 75, 25));
    EXPECT_EQ(button("bCancel_Add")->geometry(), QRect(355, 332, 75, 25));
    EXPECT_EQ(button("bHelp_Add")->geometry(), QRect(435, 332, 75, 25));
}

TEST_F(AddDialog, everyLabelShowsItsWholeTextBesideItsControl)
{
    openAdd();
    // Within each group no label's text may run under another widget.
    for (QGroupBox *group : dialog->findChildren<QGroupBox *>()) {
        const QList<QWidget *> widgets = group->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *w : widgets) {
            QRect textBounds = w->geometry();
            if (auto *l = qobject_cast<QLabel *>(w))
                textBounds.setWidth(l->fontMetrics().horizontalAdvance(l->text()));
            else if (auto *c = qobject_cast<QCheckBox *>(w))
                textBounds.setWidth(c->sizeHint().width());
            else
                continue;
            EXPECT_LE(textBounds.right(), w->geometry().right() + 1) << w->objectName().toStdString();
            for (QWidget *other : widgets) {
                if (other != w && !other->geometry().isEmpty()) {
                    EXPECT_FALSE(textBounds.intersects(other->geometry()))
                        << w->objectName().toStdString() << " / " << other->objectName().toStdString();
                }
            }
        }
    }
}
