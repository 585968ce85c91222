#pragma once

#include <QIcon>
#include <QWidget>

// A view that shows one image, either stretched to fill it on both axes or
// scaled to fit with its proportions kept and centred.
class KoImageView : public QWidget
{
    Q_OBJECT

public:
    enum class Scaling { AxesIndependently, ProportionallyUpOrDown };

    explicit KoImageView(QWidget *parent = nullptr);

    QIcon image() const { return m_image; }
    void setImage(const QIcon &image);
    Scaling imageScaling() const { return m_scaling; }
    void setImageScaling(Scaling scaling);

    // Paints an image into a rectangle in the given scaling.
    static void paintImage(QPainter *painter, const QIcon &image, const QRect &rect, Scaling scaling,
                           QIcon::Mode mode = QIcon::Normal);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_image;
    Scaling m_scaling = Scaling::ProportionallyUpOrDown;
};
