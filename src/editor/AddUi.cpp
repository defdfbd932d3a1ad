#include "AddUi.h"

#include "CamletForm.h"
#include "ColorSwatch.h"
#include "CountryList.h"
#include "FormWidgets.h"
#include "PictureArea.h"
#include "PreviewFit.h"
#include "WindowFont.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <iterator>
#include <utility>

namespace {

using FormWidgets::placed;

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &bounds)
{
    return FormWidgets::label(text, parent, name, bounds);
}

QLineEdit *edit(QWidget *parent, const char *name, const QRect &bounds)
{
    return placed(new QLineEdit(parent), name, bounds);
}

QComboBox *list(QWidget *parent, const char *name, const QStringList &entries, const QRect &bounds)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(false);
    c->addItems(entries);
    c->setCurrentIndex(-1);
    c->setMaxVisibleItems(16);
    c->setGeometry(bounds);
    return c;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &text, const QRect &bounds)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setGeometry(bounds);
    return c;
}

QGroupBox *group(QWidget *parent, const char *name, const QString &title, const QRect &bounds)
{
    return placed(new QGroupBox(title, parent), name, bounds);
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &bounds)
{
    return placed(new QPushButton(text, parent), name, bounds);
}

} // namespace

void AddUi::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("frAdd"));
    dialog->setFixedSize(520, 431);
    // Group captions sit on the frame line, so that the groups' content fits
    // the heights the layout gives them. A style sheet decides the fonts of
    // the widgets it styles, so the small dialog font is given here too.
    WindowFont::apply(dialog);
    dialog->setStyleSheet(QStringLiteral("QWidget { font-size: %1px; }"
                                         "QLabel#lStatus { font-weight: bold; }"
                                         "QGroupBox { border: 1px solid palette(mid); margin-top: 7px; }"
                                         "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0px; }")
                              .arg(WindowFont::PixelSize));

    gbPreview = group(dialog, "gbPreview", QStringLiteral(" Preview "), QRect(269, 0, 250, 202));
    ShowPreview = new PictureArea(gbPreview);
    ShowPreview->setObjectName(QStringLiteral("ShowPreview"));
    ShowPreview->setGeometry(PreviewFit::HomeLeft, PreviewFit::HomeTop, PreviewFit::BoxWidth, PreviewFit::BoxHeight);
    lStatus = label(gbPreview, "lStatus", QStringLiteral("Status:"), QRect(5, 183, 46, 14));
    PreStatus = label(gbPreview, "PreStatus", QString(), QRect(53, 183, 192, 14));

    // The login of the address under it: a camera's user name and password
    // need not be written into the address.
    gbGeneral = group(dialog, "gbGeneral", QStringLiteral(" General "), QRect(0, 0, 264, 157));
    lPictureURL = label(gbGeneral, "lPictureURL", QStringLiteral("Picture URL:"), QRect(6, 20, 76, 14));
    PictureURL = edit(gbGeneral, "PictureURL", QRect(84, 17, 172, 21));
    lUser = label(gbGeneral, "lUser", QStringLiteral("User name:"), QRect(6, 44, 76, 14));
    User = edit(gbGeneral, "User", QRect(84, 41, 172, 21));
    lPassword = label(gbGeneral, "lPassword", QStringLiteral("Password:"), QRect(6, 68, 76, 14));
    Password = edit(gbGeneral, "Password", QRect(84, 65, 172, 21));
    Password->setEchoMode(QLineEdit::Password);
    lPasswordNote = label(gbGeneral, "lPasswordNote", QStringLiteral("Stored in the catalogue: no keyring is running"),
                          QRect(6, 89, 256, 14));
    lUpdate = label(gbGeneral, "lUpdate", QStringLiteral("Update (sec):"), QRect(6, 118, 76, 14));
    Update = edit(gbGeneral, "Update", QRect(84, 115, 75, 21));
    chbPreview = check(gbGeneral, "chbPreview", QStringLiteral("Show preview"), QRect(6, 136, 120, 17));

    // The description's label stands above the memo: beside it, the label and
    // the memo's fixed width would not fit into the group together.
    gbInformation = group(dialog, "gbInformation", QStringLiteral(" Camlet Information "), QRect(0, 160, 264, 229));
    constexpr int labelLeft = 6, labelWidth = 58, fieldLeft = 64, fieldWidth = 192;
    lName = label(gbInformation, "lName", QStringLiteral("Name:"), QRect(labelLeft, 19, labelWidth, 14));
    Name = edit(gbInformation, "Name", QRect(fieldLeft, 16, fieldWidth, 21));
    lCategory = label(gbInformation, "lCategory", QStringLiteral("Category:"), QRect(labelLeft, 41, labelWidth, 14));
    Category = list(gbInformation, "Category", CamletForm::categories(), QRect(fieldLeft, 38, fieldWidth, 21));
    lCountry = label(gbInformation, "lCountry", QStringLiteral("Country:"), QRect(labelLeft, 63, labelWidth, 14));
    Country = list(gbInformation, "Country", CountryList::countries(), QRect(fieldLeft, 60, fieldWidth, 21));
    lContinent = label(gbInformation, "lContinent", QStringLiteral("Continent:"), QRect(labelLeft, 85, labelWidth, 14));
    Continent = list(gbInformation, "Continent", CountryList::continents(), QRect(fieldLeft, 82, fieldWidth, 21));
    lType = label(gbInformation, "lType", QStringLiteral("Type:"), QRect(labelLeft, 107, labelWidth, 14));
    CamletType = edit(gbInformation, "CamletType", QRect(fieldLeft, 104, fieldWidth, 21));
    lDescription = label(gbInformation, "lDescription", QStringLiteral("Description:"), QRect(labelLeft, 127, 120, 14));
    Description = new QPlainTextEdit(gbInformation);
    Description->setObjectName(QStringLiteral("Description"));
    Description->setTabChangesFocus(true);
    Description->setGeometry(fieldLeft, 142, 192, 68);
    chbFavorites =
        check(gbInformation, "chbFavorites", QStringLiteral("Copy to Favorites"), QRect(fieldLeft, 211, 150, 16));

    gbHighlighting = group(dialog, "gbHighlighting", QStringLiteral(" Highlighting "), QRect(0, 391, 264, 41));
    chbBold = check(gbHighlighting, "chbBold", QStringLiteral("Bold"), QRect(6, 19, 52, 17));
    chbItalic = check(gbHighlighting, "chbItalic", QStringLiteral("Italic"), QRect(62, 19, 56, 17));
    chbUnderline = check(gbHighlighting, "chbUnderline", QStringLiteral("Underline"), QRect(122, 19, 78, 17));
    lColor = label(gbHighlighting, "lColor", QStringLiteral("Color"), QRect(202, 20, 28, 14));
    sColor = new ColorSwatch(gbHighlighting);
    sColor->setObjectName(QStringLiteral("sColor"));
    sColor->setGeometry(232, 14, 26, 23);

    gbContact = group(dialog, "gbContact", QStringLiteral(" Contact Information "), QRect(269, 204, 250, 117));
    constexpr int contactLabelWidth = 108, contactLeft = 116, contactWidth = 128;
    lOwnerName = label(gbContact, "lOwnerName", QStringLiteral("Owner Name:"), QRect(6, 20, contactLabelWidth, 14));
    OwnerName = edit(gbContact, "OwnerName", QRect(contactLeft, 17, contactWidth, 21));
    lHomepage = label(gbContact, "lHomepage", QStringLiteral("Camlet Homepage:"), QRect(6, 44, contactLabelWidth, 14));
    Homepage = edit(gbContact, "Homepage", QRect(contactLeft, 41, contactWidth, 21));
    lEmail = label(gbContact, "lEmail", QStringLiteral("Email Address:"), QRect(6, 68, contactLabelWidth, 14));
    Email = edit(gbContact, "Email", QRect(contactLeft, 65, contactWidth, 21));
    lICQ = label(gbContact, "lICQ", QStringLiteral("ICQ:"), QRect(6, 92, contactLabelWidth, 14));
    ICQ = edit(gbContact, "ICQ", QRect(contactLeft, 89, contactWidth, 21));

    bOK_Add = button(dialog, "bOK_Add", QStringLiteral("OK"), QRect(275, 332, 75, 25));
    bOK_Add->setDefault(true);
    bCancel_Add = button(dialog, "bCancel_Add", QStringLiteral("Cancel"), QRect(355, 332, 75, 25));
    bHelp_Add = button(dialog, "bHelp_Add", QStringLiteral("&Help"), QRect(435, 332, 75, 25));

    ColorDialog1 = new QColorDialog(dialog);
    ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);

    // Each field is named by its own label, for screen readers too, not by
    // its group's caption.
    const std::pair<QLabel *, QWidget *> buddies[] = {
        {lPictureURL, PictureURL},   {lUser, User},           {lPassword, Password},
        {lUpdate, Update},           {lName, Name},           {lCategory, Category},
        {lCountry, Country},         {lContinent, Continent}, {lType, CamletType},
        {lDescription, Description}, {lColor, sColor},        {lOwnerName, OwnerName},
        {lHomepage, Homepage},       {lEmail, Email},         {lICQ, ICQ}};
    for (const auto &[caption, field] : buddies)
        caption->setBuddy(field);

    // Group by group, each group's controls in order; the picture box takes
    // no focus.
    QWidget *const order[] = {PictureURL, User,      Password,     Update,      chbPreview,  Name,
                              Category,   Country,   Continent,    CamletType,  Description, chbFavorites,
                              chbBold,    chbItalic, chbUnderline, sColor,      OwnerName,   Homepage,
                              Email,      ICQ,       bOK_Add,      bCancel_Add, bHelp_Add};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}
