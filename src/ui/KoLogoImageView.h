#pragma once

#include "ui/KoImageView.h"

// The logo: the background image "stulogoBG" stretched over the whole view
// and the mark "stulogo" (109 × 34) centred on it.
class KoLogoImageView : public KoImageView
{
    Q_OBJECT

public:
    static constexpr int kLogoWidth = 109;
    static constexpr int kLogoHeight = 34;

    explicit KoLogoImageView(QWidget *parent = nullptr);

    KoImageView *logoView() const { return m_logoView; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    KoImageView *m_logoView;
};
