#pragma once

#include "ui/KoFlippedView.h"

#include <QStringList>

class KoBaseButton;
class KoImageView;
class KoLabel;
class QLabel;

// The view that covers a step page when the student answers that a device
// does not work: a warning, a title naming the part, three hints and the
// buttons "重新检测" and "下一页". It swallows every click outside its buttons.
class KoTestErrorView : public KoFlippedView
{
    Q_OBJECT

public:
    using KoFlippedView::KoFlippedView;

    // A view in the frame; the type is not used.
    static KoTestErrorView *initWithTestType(int type, const QRectF &frame, QWidget *parent = nullptr);

    // Fills the texts for the step (0 speaker, 1 microphone, 2 camera) and
    // shows the view; any other index is ignored.
    void refreshLabel(int index);

    KoImageView *errorIcon() const { return m_errorIcon; }
    QLabel *labelTitle() const { return m_labelTitle; }
    QLabel *label1() const { return m_label1; }
    KoLabel *label2() const { return m_label2; }
    KoLabel *label3() const { return m_label3; }
    KoBaseButton *buttonReTest() const { return m_buttonReTest; }
    KoBaseButton *buttonNext() const { return m_buttonNext; }

    static const QStringList &arrayTitle();
    static const QStringList &arrayContent();

protected:
    void setUpSubViews() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    KoImageView *m_errorIcon = nullptr;
    QLabel *m_labelTitle = nullptr;
    QLabel *m_label1 = nullptr;
    KoLabel *m_label2 = nullptr;
    KoLabel *m_label3 = nullptr;
    KoBaseButton *m_buttonReTest = nullptr;
    KoBaseButton *m_buttonNext = nullptr;
};
