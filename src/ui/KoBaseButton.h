#pragma once

#include "ui/AttributedString.h"
#include "ui/KoImageView.h"

#include <QAbstractButton>
#include <QIcon>

#include <optional>

// The borderless button of the interface. It paints its background colour
// (the view background colour, with optional rounded corners), its image and
// its title, and carries a tag and a selected flag that the owning view uses.
class KoBaseButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit KoBaseButton(QWidget *parent = nullptr);

    // A button (of the requested class) that shows nothing different while
    // pressed.
    template<class T = KoBaseButton>
    static T *noHighlightBtn(QWidget *parent = nullptr)
    {
        T *button = new T(parent);
        button->setHighlightsWhenPressed(false);
        return button;
    }

    // A button whose image fills it on both axes and which shows its
    // alternate image, instead of a darker look, while pressed.
    template<class T = KoBaseButton>
    static T *alternateImageButton(QWidget *parent = nullptr)
    {
        T *button = new T(parent);
        button->setImageScaling(KoImageView::Scaling::AxesIndependently);
        button->setShowsAlternateImageWhenPressed(true);
        return button;
    }

    // Connects clicks to the receiver's action, which gets the button.
    template<class Receiver>
    void addTarget(Receiver *target, void (Receiver::*action)(KoBaseButton *))
    {
        connect(this, &QAbstractButton::clicked, target, [this, target, action] { (target->*action)(this); });
    }

    bool selectState() const { return m_selectState; }
    // Stores the flag; this class paints nothing differently for it.
    virtual void setSelectState(bool selected);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    QIcon image() const { return m_image; }
    void setImage(const QIcon &image);
    QIcon alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const QIcon &image);
    KoImageView::Scaling imageScaling() const { return m_imageScaling; }
    void setImageScaling(KoImageView::Scaling scaling);

    // A title in its own font, colour and alignment; the plain title
    // (QAbstractButton::setText) is used when none is set.
    void setAttributedTitle(const AttributedString &title);
    std::optional<AttributedString> attributedTitle() const { return m_attributedTitle; }

    bool highlightsWhenPressed() const { return m_highlightsWhenPressed; }
    void setHighlightsWhenPressed(bool highlights);
    bool showsAlternateImageWhenPressed() const { return m_showsAlternateImage; }
    void setShowsAlternateImageWhenPressed(bool shows);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selectState = false;
    int m_tag = 0;
    qreal m_cornerRadius = 0;
    QIcon m_image;
    QIcon m_alternateImage;
    KoImageView::Scaling m_imageScaling = KoImageView::Scaling::ProportionallyUpOrDown;
    std::optional<AttributedString> m_attributedTitle;
    bool m_highlightsWhenPressed = true;
    bool m_showsAlternateImage = false;
};
