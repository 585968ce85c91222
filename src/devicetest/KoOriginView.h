/*
 * The device test's start page, holding a title label, a content label and a start button. Each
 * accessor returns null until its field has been set.
 */
#pragma once

#include "ui/KoFlippedView.h"

class KoBaseButton;
class KoLabel;

// The device test's start page: what to prepare, and "开始检测".
class KoOriginView : public KoFlippedView
{
    Q_OBJECT

public:
    using KoFlippedView::KoFlippedView;

    KoLabel *labelTitle() const { return m_labelTitle; }
    KoLabel *labelContent() const { return m_labelContent; }
    KoBaseButton *buttonStartTest() const { return m_buttonStartTest; }

protected:
    void setUpSubViews() override;

private:
    KoLabel *m_labelTitle = nullptr;
    KoLabel *m_labelContent = nullptr;
    KoBaseButton *m_buttonStartTest = nullptr;
};
