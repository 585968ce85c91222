#pragma once

#include "ui/KoFlippedView.h"

#include <QList>

class KoBaseButton;

// A 275 × 40 row of the three lesson extensions (5, 10 and 15 minutes). The
// 5-minute choice is shown selected, but the delay stays 0 until a choice is
// pressed.
class KoDelayTimeView : public KoFlippedView
{
    Q_OBJECT

public:
    using KoFlippedView::KoFlippedView;

    qint64 delayTime() const { return m_delayTime; }
    // A choice: its tag becomes the delay.
    void ratioAction(KoBaseButton *button);
    QList<KoBaseButton *> choiceButtons() const { return m_choices; }

protected:
    void setUpSubViews() override;

private:
    qint64 m_delayTime = 0;
    QList<KoBaseButton *> m_choices;
};
