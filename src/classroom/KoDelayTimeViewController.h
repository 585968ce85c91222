#pragma once

#include "ui/KoBaseViewController.h"

#include <QList>

#include <functional>

class KoBaseButton;

// A small dialog to extend the lesson by 5, 10 or 15 minutes: a header
// "延时下课", the three choices (5 chosen at first) and "确认", which reports
// the chosen minutes and closes the dialog.
class KoDelayTimeViewController : public KoBaseViewController
{
    Q_OBJECT

public:
    explicit KoDelayTimeViewController(QObject *parent = nullptr);

    qint64 delayTime() const { return m_delayTime; }
    void setConfirmDelayTime(std::function<void(qint64 minutes)> block) { m_confirmDelayTime = std::move(block); }

    // A choice: its tag becomes the delay.
    void ratioAction(KoBaseButton *button);
    // Reports the delay (when there is a callback and a delay), then closes.
    void confirmDelayTime(KoBaseButton *button = nullptr);

    QList<KoBaseButton *> choiceButtons() const { return m_choices; }
    KoBaseButton *confirmButton() const { return m_confirm; }
    QWidget *headerView() const { return m_header; }

protected:
    void viewDidLoad() override;
    // No title and a fixed size.
    void setUpWindow() override;

private:
    qint64 m_delayTime = 0;
    std::function<void(qint64)> m_confirmDelayTime;
    QList<KoBaseButton *> m_choices;
    KoBaseButton *m_confirm = nullptr;
    QWidget *m_header = nullptr;
};
