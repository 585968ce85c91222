#pragma once

#include "ui/KoProgressHUD.h"

#include <QStringList>
#include <QWidget>

// The texts of the toasts shown over a view, oldest first (spinners have none).
inline QStringList toastTexts(const QWidget *view)
{
    QStringList texts;
    for (KoProgressHUD *hud : view->findChildren<KoProgressHUD *>()) {
        if (hud->mode() == KoProgressHUD::Mode::Text && !hud->labelText().isEmpty())
            texts.append(hud->labelText());
    }
    return texts;
}
