#pragma once

#include <QImage>
#include <QWidget>

// The page picture of the courseware area, stretched to fill the view on both
// axes. The picture is scaled once per image or size, never per paint.
class CoursewarePageImageView : public QWidget
{
    Q_OBJECT

public:
    explicit CoursewarePageImageView(QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    // The picture as painted, at the view's size.
    QImage scaledImage() const { return m_scaled; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rescale();

    QImage m_image;
    QImage m_scaled;
};
