#pragma once

#include "foundation/MemorySecretStore.h"
#include "home/KoCoursewareUploader.h"
#include "session/UserManager.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

// A main view of 1069 × 615 whose lower 540 points are the page, and an
// uploader that records its toasts and page refreshes.
class UploaderFixture : public ::testing::Test
{
protected:
    static constexpr QRectF kPageArea{0, 75, 1069, 540};

    void SetUp() override
    {
        UserManager::resetForTesting(std::make_unique<MemorySecretStore>());
        UserManager::sharedManager().setToken(QStringLiteral("tok-1"));
        root.resize(1069, 615);
        page = new QWidget(&root);
        page->setGeometry(kPageArea.toRect());
        root.show();
        KoCoursewareUploader::Host host;
        host.rootView = &root;
        host.pageArea = [] { return kPageArea; };
        host.showToast = [this](const QString &text) { toasts.append(text); };
        host.refreshCourseware = [this] { ++refreshes; };
        uploader = std::make_unique<KoCoursewareUploader>(host);
    }

    void TearDown() override { uploader.reset(); }

    // A file of the given size in the test's folder.
    QString makeFile(const QString &name, qint64 size = 16)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.resize(size);
        return path;
    }

    QWidget root;
    QWidget *page = nullptr;
    QStringList toasts;
    int refreshes = 0;
    QTemporaryDir dir;
    std::unique_ptr<KoCoursewareUploader> uploader;
};
