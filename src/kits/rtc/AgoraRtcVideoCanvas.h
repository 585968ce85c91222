#pragma once

#include <QPointer>
#include <QWidget>

// Rendering modes of a canvas: hidden (1) fills the view and crops what
// overflows; fit (2) shows the whole frame with bars.
enum AgoraVideoRenderMode {
    AgoraVideoRenderModeHidden = 1,
    AgoraVideoRenderModeFit = 2,
};

// Binds one video stream (a user id; 0 for the local camera) to the view the
// engine draws it in. The view is held weakly: a view deleted by its owner
// simply stops being drawn into.
class AgoraRtcVideoCanvas
{
public:
    quint64 uid() const { return m_uid; }
    void setUid(quint64 uid) { m_uid = uid; }
    QWidget *view() const { return m_view; }
    void setView(QWidget *view) { m_view = view; }
    int renderMode() const { return m_renderMode; }
    void setRenderMode(int renderMode) { m_renderMode = renderMode; }

private:
    quint64 m_uid = 0;
    QPointer<QWidget> m_view;
    int m_renderMode = AgoraVideoRenderModeHidden;
};
