#include "FileChooser.h"

#include <QFileDialog>

#include <utility>

namespace {
FileChooser::Chooser &chooser()
{
    static FileChooser::Chooser c;
    return c;
}
} // namespace

FileChooser::Choice FileChooser::choose(QWidget *parent, const Request &request)
{
    if (chooser())
        return chooser()(parent, request);
    Choice choice{{}, request.selectedFilter};
    choice.path =
        request.mode == Mode::Open
            ? QFileDialog::getOpenFileName(parent, request.caption, request.start, request.filters, &choice.filter)
            : QFileDialog::getSaveFileName(parent, request.caption, request.start, request.filters, &choice.filter);
    return choice;
}

FileChooser::Chooser FileChooser::setChooser(Chooser c)
{
    return std::exchange(chooser(), std::move(c));
}
