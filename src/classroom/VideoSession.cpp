/*
 * Creates a black hosting view for each stream and binds it to the canvas with the uid and the
 * hidden render mode. Muting toggles the view's visibility.
 */
#include "classroom/VideoSession.h"

#include "foundation/Threads.h"

VideoSession::VideoSession(quint64 uid)
    : m_hostingView(new QWidget)
{
    m_hostingView->setObjectName(QStringLiteral("videoSession%1").arg(uid));
    m_hostingView->setStyleSheet(QStringLiteral("background: black;"));
    m_canvas.setUid(uid);
    m_canvas.setView(m_hostingView);
    m_canvas.setRenderMode(AgoraVideoRenderModeHidden);
}

VideoSession::~VideoSession()
{
    delete m_hostingView;
}

void VideoSession::setVideoMute(bool muted)
{
    m_videoMuted = muted;
    // A muted stream's view is hidden, so the tile's no-signal image shows.
    QWidget *hosting = m_hostingView;
    if (hosting)
        Threads::runOnMain(hosting, [hosting, muted] { hosting->setVisible(!muted); });
}
