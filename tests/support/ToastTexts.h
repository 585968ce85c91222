#pragma once

#include "ui/KoProgressHUD.h"

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <algorithm>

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

// Notes every toast shown over a view (without one: anywhere) while it lives,
// so a test sees a toast that came and went while it was busy elsewhere (a
// toast stays about a second). Its texts() are those of toastTexts() over
// that time.
class ToastWatch : public QObject
{
public:
    explicit ToastWatch(const QWidget *view = nullptr) : m_view(view) { qApp->installEventFilter(this); }

    // The texts of the toasts seen, oldest first.
    QStringList texts() const
    {
        QStringList texts;
        for (const auto &[hud, text] : m_seen)
            texts.append(text);
        return texts;
    }

protected:
    // Any event of a toast (its polish, paint, fade and hide) is a chance to
    // read the text it shows.
    bool eventFilter(QObject *watched, QEvent *) override
    {
        auto *hud = qobject_cast<KoProgressHUD *>(watched);
        if (!hud || hud->mode() != KoProgressHUD::Mode::Text || hud->labelText().isEmpty())
            return false;
        if (m_view && !m_view->isAncestorOf(hud))
            return false;
        const auto seen = std::find_if(m_seen.begin(), m_seen.end(), [hud](const auto &entry) { return entry.first == hud; });
        if (seen == m_seen.end())
            m_seen.append({hud, hud->labelText()});
        return false;
    }

private:
    QPointer<const QWidget> m_view;
    QList<std::pair<QPointer<KoProgressHUD>, QString>> m_seen; // a toast gone no longer matches
};
