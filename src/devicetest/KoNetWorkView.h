#pragma once

#include "devicetest/KoBaseTestView.h"

class KoBaseButton;
class KoImageView;
class KoLabel;
class QLabel;
class QMovie;

// The network step's page: an animation while the probe runs, then its
// verdict with an ok or warning icon and a button to go on.
class KoNetWorkView : public KoBaseTestView
{
    Q_OBJECT

public:
    using KoBaseTestView::KoBaseTestView;

    KoLabel *labelType() const { return m_labelType; }
    QLabel *imageGif() const { return m_imageGif; }
    QMovie *movie() const { return m_movie; }
    KoImageView *errorIcon() const { return m_errorIcon; }
    KoLabel *labelTitle() const { return m_labelTitle; }
    KoBaseButton *buttonNext() const { return m_buttonNext; }
    bool isErrorShown() const { return m_isError; }

    // The probe runs: the animation shows, the verdict hides.
    void showTesting();
    // The verdict replaces the animation.
    void refreshResult(const QString &text, bool isError);

protected:
    void setUpSubViews() override;

private:
    KoLabel *m_labelType = nullptr;
    QLabel *m_imageGif = nullptr;
    QMovie *m_movie = nullptr;
    KoImageView *m_errorIcon = nullptr;
    KoLabel *m_labelTitle = nullptr;
    KoBaseButton *m_buttonNext = nullptr;
    bool m_isError = false;
};
