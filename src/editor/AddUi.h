#pragma once

class ColorSwatch;
class PictureArea;
class QCheckBox;
class QColorDialog;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The camlet editor's widgets, by the names its handlers and its tests use,
// made and placed by setupUi() as a form designer's code would.
struct AddUi
{
    QGroupBox *gbPreview;
    PictureArea *ShowPreview;
    QLabel *lStatus, *PreStatus;

    QGroupBox *gbGeneral;
    QLabel *lPictureURL, *lUser, *lPassword, *lPasswordNote, *lUpdate;
    QLineEdit *PictureURL, *User, *Password, *Update;
    QCheckBox *chbPreview;

    QGroupBox *gbInformation;
    QLabel *lName, *lCategory, *lCountry, *lContinent, *lType, *lDescription;
    QLineEdit *Name;
    QComboBox *Category, *Country, *Continent;
    QLineEdit *CamletType;
    QPlainTextEdit *Description;
    QCheckBox *chbFavorites;

    QGroupBox *gbHighlighting;
    QCheckBox *chbBold, *chbItalic, *chbUnderline;
    QLabel *lColor;
    ColorSwatch *sColor;

    QGroupBox *gbContact;
    QLabel *lOwnerName, *lHomepage, *lEmail, *lICQ;
    QLineEdit *OwnerName, *Homepage, *Email, *ICQ;

    QPushButton *bOK_Add, *bCancel_Add, *bHelp_Add;
    QColorDialog *ColorDialog1;

    void setupUi(QDialog *dialog);
};
