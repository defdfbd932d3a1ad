#include "ModalFollower.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

ModalFollower::ModalFollower(QWidget *window) : QObject(window), m_window(window) {}

void ModalFollower::lendToActiveModal(QWidget *window)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && (modal == window || window->isAncestorOf(modal)))
        modal = nullptr;
    if (window->parentWidget() == modal)
        return;
    auto *follower = window->findChild<ModalFollower *>(QString(), Qt::FindDirectChildrenOnly);
    if (!follower)
        follower = new ModalFollower(window);
    follower->moveTo(modal);
}

void ModalFollower::moveTo(QWidget *owner)
{
    if (QWidget *previous = m_window->parentWidget())
        previous->removeEventFilter(this);
    // A new parent hides the window and forgets where it stood.
    const bool shown = m_window->isVisible();
    const bool placed = shown || m_window->testAttribute(Qt::WA_Moved);
    const QPoint at = m_window->pos();
    const QSize size = m_window->size();
    m_window->setParent(owner, m_window->windowFlags() | Qt::Window);
    if (placed)
        m_window->move(at);
    m_window->resize(size);
    if (owner)
        owner->installEventFilter(this);
    if (shown)
        m_window->show();
}

bool ModalFollower::eventFilter(QObject *watched, QEvent *event)
{
    // Handed back while the dialog is still there: a dialog that is deleted
    // once it has closed would take its windows with it. A dialog that the
    // user minimises keeps them.
    if (watched == m_window->parentWidget() && event->type() == QEvent::Hide && !event->spontaneous())
        moveTo(nullptr);
    return QObject::eventFilter(watched, event);
}
