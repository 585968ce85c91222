#pragma once

#include "DevServiceProcess.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Starts a fresh local service for each test, with its data folder inside a
// temporary folder of the test (so a test can put files next to it).
class ServiceFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_service = std::make_unique<DevServiceProcess>(
            QStringList{QStringLiteral("--data"), dataDir(), QStringLiteral("--app-version"), QStringLiteral("1.0.0")});
        QString errorText;
        ASSERT_TRUE(m_service->start(&errorText)) << errorText.toStdString();
    }

    QString dataDir() const { return m_root.filePath(QStringLiteral("data")); }
    QString rootDir() const { return m_root.path(); }
    DevServiceProcess &service() { return *m_service; }

private:
    QTemporaryDir m_root;
    std::unique_ptr<DevServiceProcess> m_service;
};
