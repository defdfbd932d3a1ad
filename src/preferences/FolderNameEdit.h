#pragma once

#include "BrowseEdit.h"

// The name of a folder, typed or picked in a folder chooser.
class FolderNameEdit final : public BrowseEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderNameEdit)

public:
    explicit FolderNameEdit(QWidget *parent = nullptr);

protected:
    QString choose() override;
};
