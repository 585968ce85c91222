#pragma once

#include "ApiRoutes.h"
#include "ControlRoutes.h"
#include "CoursePage.h"
#include "FileHost.h"
#include "PushServer.h"
#include "ServiceState.h"
#include "WebSocketRoutes.h"
#include "media/MediaControl.h"
#include "media/MediaRelayThread.h"
#include "signaling/ScriptedTeacher.h"
#include "signaling/SignalingService.h"

#include <QHttpServer>
#include <QObject>
#include <QTemporaryDir>
#include <memory>

// The whole local service: HTTP (API, file host, page, control) on one port
// and the push socket on another.
class DevService : public QObject
{
    Q_OBJECT

public:
    explicit DevService(const DevServiceOptions &options, QObject *parent = nullptr);

    // Prepares the data folder and listens on both ports.
    bool start(QString *errorText);
    quint16 httpPort() const { return m_httpPort; }
    quint16 pushPort() const { return m_push.port(); }
    quint16 signalingPort() const { return m_signaling.port(); }
    // The relay's own port, or 0 when it answers on the HTTP port only.
    quint16 mediaPort() const { return m_mediaPort; }
    QString readyLine() const;

private:
    ServiceState m_state;
    std::unique_ptr<QTemporaryDir> m_temporaryData;
    QHttpServer m_http;
    PushServer m_push;
    ApiRoutes m_api;
    FileHost m_files;
    CoursePage m_page;
    ControlRoutes m_control;
    SignalingService m_signaling;
    ScriptedTeacher m_teacher;
    WebSocketRoutes m_webSockets;
    MediaRelayThread m_media;
    MediaControl m_mediaControl;
    quint16 m_httpPort = 0;
    quint16 m_mediaPort = 0;
};
