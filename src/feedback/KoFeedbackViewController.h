#pragma once

#include "feedback/LimitedPlainTextEdit.h"
#include "ui/KoBaseViewController.h"

#include <QColor>
#include <QPointer>

class KoLabel;
class KoMYButton;
class QLabel;

// The Feedback window: a text of at most 140 UTF-16 units with a counter, and
// a submit button that posts it and closes the window 0.75 s later, whether
// or not the service has answered.
class KoFeedbackViewController : public KoBaseViewController
{
    Q_OBJECT

public:
    static constexpr QSize kViewSize{600, 400};
    static constexpr int kMaxLength = 140;
    static constexpr int kDismissDelayMs = 750;
    // The counters' row at the text view's bottom: 5 + 20 + 5.
    static constexpr int kCounterRowHeight = 30;
    static const QString kFeedbackApi;
    static const QColor kIdleBackground;
    static const QColor kActiveBackground;

    explicit KoFeedbackViewController(QObject *parent = nullptr);

    // Made on first use; the view owns them.
    QWidget *textViewBack();
    LimitedPlainTextEdit *textView();
    QLabel *labelPlaceHolder();
    QLabel *labelCount();
    QLabel *labelCountMax();
    KoMYButton *commitButton();

    // Applies the counting rules to the text as it now stands.
    void textDidChange();
    void commitFeedback();

    // Test seams: the version sent (the application's by default) and the
    // wait before the window closes.
    void setAppVersion(const QString &version) { m_appVersion = version; }
    void setDismissDelayMs(int ms) { m_dismissDelayMs = ms; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void setUpWindow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The counters (red when the text was just cut), the button and the
    // placeholder for the text as it now stands.
    void showCount(bool cut);
    void layoutCounters();
    void setCounterColor(const QColor &color);

    QPointer<QWidget> m_textViewBack;
    QPointer<LimitedPlainTextEdit> m_textView;
    QPointer<QLabel> m_labelPlaceHolder;
    QPointer<QLabel> m_labelCount;
    QPointer<QLabel> m_labelCountMax;
    QPointer<KoMYButton> m_commitButton;
    QString m_appVersion;
    int m_dismissDelayMs = kDismissDelayMs;
    bool m_cutting = false;
    bool m_submitted = false;
};
