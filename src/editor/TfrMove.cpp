#include "TfrMove.h"

#include "CatalogTable.h"
#include "ErrorBox.h"
#include "HelpSystem.h"
#include "MoveRules.h"
#include "WindowFont.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>

void MoveUi::setupWindow(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("frMove"));
    dialog->setWindowTitle(QStringLiteral("Move Camlet"));
    WindowFont::apply(dialog);
    dialog->setFixedSize(TfrMove::ClientWidth, TfrMove::ClientHeight);
}

void MoveUi::setupUi(QDialog *dialog)
{
    Label1 = new QLabel(QStringLiteral("Select another category:"), dialog);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->move(60, 5);
    Label1->adjustSize();

    Category = new QComboBox(dialog);
    Category->setObjectName(QStringLiteral("Category"));
    Category->setGeometry(63, 30, 145, 21);
    for (const char *entry : MoveRules::Entries)
        Category->addItem(QString::fromLatin1(entry));
    Label1->setBuddy(Category);

    QStyle *style = dialog->style();
    auto button = [&](const char *name, const QString &caption, QStyle::StandardPixmap icon, int x) {
        auto *b = new QPushButton(style->standardIcon(icon), caption, dialog);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 61, 75, 25);
        b->setAutoDefault(false);
        return b;
    };
    bOK = button("bOK", QStringLiteral("OK"), QStyle::SP_DialogOkButton, 24);
    bOK->setDefault(true);
    bCancel = button("bCancel", QStringLiteral("Cancel"), QStyle::SP_DialogCancelButton, 105);
    bHelp = button("bHelp", QStringLiteral("&Help"), QStyle::SP_DialogHelpButton, 186);

    QWidget::setTabOrder(Category, bOK);
    QWidget::setTabOrder(bOK, bCancel);
    QWidget::setTabOrder(bCancel, bHelp);
}

TfrMove::TfrMove(CatalogTable *table, CategorySelection selectCategory, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_table(table), m_selectCategory(std::move(selectCategory))
{
    // The window itself now, so that it can be placed before it is shown;
    // its widgets when it is first shown (one dialog serves the run, and
    // many runs never move a camlet).
    m_ui.setupWindow(this);
}

TfrMove::~TfrMove() = default;

void TfrMove::setVisible(bool visible)
{
    if (visible && !m_ui.Category)
        buildForm();
    QDialog::setVisible(visible);
}

void TfrMove::buildForm()
{
    m_ui.setupUi(this);
    connect(m_ui.bOK, &QPushButton::clicked, this, [this] { ErrorBox::guard([this] { bOKClick(); }); });
    connect(m_ui.bCancel, &QPushButton::clicked, this, [this] { ErrorBox::guard([this] { bCancelClick(); }); });
    connect(m_ui.bHelp, &QPushButton::clicked, this, &TfrMove::bHelpClick);
    // F1 opens the same topic as the Help button.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, &TfrMove::bHelpClick);
}

void TfrMove::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        ErrorBox::guard([this] { FormShow(); });
}

void TfrMove::FormShow()
{
    m_ui.Category->setCurrentIndex(-1);
    m_ui.Category->setCurrentIndex(MoveRules::entryForCategory(m_table->fieldAsString(QStringLiteral("Category"))));
    m_ui.Category->setFocus();
}

void TfrMove::bOKClick()
{
    // A refused store is reported and the dialog closes all the same; closing
    // then cancels the edit, and no other view is selected.
    ErrorBox::guard([this] {
        const QString category = MoveRules::categoryToStore(m_ui.Category->currentIndex(),
                                                            m_table->fieldAsString(QStringLiteral("Category")));
        m_table->setFieldValue(QStringLiteral("Category"), category);
        // The view after the post is held back with the switch that follows,
        // so the list reads only the view of the new category.
        m_table->disableControls();
        const auto resume = qScopeGuard([this] { m_table->enableControls(); });
        m_table->post();
        if (const auto selection = MoveRules::selectionFor(category))
            m_selectCategory(*selection);
    });
    accept();
}

void TfrMove::bCancelClick()
{
    m_table->cancel();
    reject();
}

void TfrMove::bHelpClick()
{
    HelpSystem::showContext(HelpContext);
}

void TfrMove::done(int result)
{
    ErrorBox::guard([this] { FormClose(); });
    QDialog::done(result);
}

void TfrMove::FormClose()
{
    if (m_table->isOpen() &&
        (m_table->state() == CatalogTable::State::Edit || m_table->state() == CatalogTable::State::Insert))
        m_table->cancel();
}
