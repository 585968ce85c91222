// The face-effects kit against synthetic frames, injected face boxes and one
// real photograph.
#include "kits/faceeffects/FURenderer.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Data file handed to setup wherever the shipped face detector is needed; the same path is used
// again to show that a second setup call has no effect.
const QString kDataPath = QStringLiteral(":/faceunity/v3.bundle");

// Takes the object by value, so the two insertions change only this copy. The format marker and
// version 1 are what createItemFromPackage checks: MalformedItemsGiveNoHandle shows that a missing
// format, version 2 or the data-file format each give handle 0.
QByteArray package(QJsonObject object)
{
    object.insert(QStringLiteral("format"), QStringLiteral("vantiko-face-item"));
    object.insert(QStringLiteral("version"), 1);
    return QJsonDocument(object).toJson();
}

// With no arguments this gives a beauty item with an empty parameter object, which
// HandlesAreNewEachTimeAndStaleOnesAreIgnored accepts as a valid item.
QByteArray beautyPackage(const QJsonObject &parameters = {})
{
    return package({{"type", "beauty"}, {"parameters", parameters}});
}

// Every beauty effect at rest.
const QJsonObject kRestingBeauty{{"filter_name", "origin"}, {"filter_level", 0}, {"blur_level", 0},
                                 {"color_level", 0},        {"red_level", 0},    {"eye_enlarging", 0},
                                 {"cheek_thinning", 0},     {"face_shape_level", 0}};

QByteArray stickerPackage(const QString &anchor = QStringLiteral("centre"), double dx = 0)
{
    return package({{"type", "sticker"},
                    {"image", ":/faceunity/stickers/heart_v2.png"},
                    {"anchor", anchor},
                    {"scale", 0.5},
                    {"offset", QJsonArray{dx, 0}}});
}

// A frame with a smooth, non-symmetric pattern, so any warp shows.
cv::Mat patternFrame(int width = 320, int height = 240)
{
    // Four bytes per pixel, rows by columns, so the default frame is 240 rows of 320 pixels.
    cv::Mat frame(height, width, CV_8UC4);
    // Each colour channel changes with x and y at a different rate, so any shift of pixels changes
    // their values. Alpha stays 255, which the colour-grading test checks is never altered.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            frame.at<cv::Vec4b>(y, x) = {uchar(x * 7 % 256), uchar(y * 5 % 256), uchar((x * y) % 256), 255};
    }
    // The matrix is freshly allocated and continuous, so its step is exactly 4 × width bytes.
    return frame;
}

// Passes the matrix step as the stride in bytes. For a default frame that is 1280, the smallest
// stride the argument check accepts. The vector is taken by value so that data() points at this
// call's own copy of the handles.
bool render(FURenderer &kit, cv::Mat &frame, std::vector<int> items, bool flipx = false, int frameId = 0)
{
    return kit.renderPixelBuffer(frame.data, frame.cols, frame.rows, int(frame.step), frameId, items.data(),
                                 int(items.size()), flipx);
}

bool same(const cv::Mat &a, const cv::Mat &b)
{
    // The size check comes first because cv::norm needs matching sizes. An infinity norm of 0
    // means that no channel of any pixel differs.
    return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// A detector that always sees one face, given in frame pixels of a 320 × 240
// frame (the tracker's detection picture is 160 × 120).
FUFaceTracker::Detector faceAt(cv::Rect frameBox)
{
    // Ignores the picture it is given and halves each coordinate into the detection picture. For
    // example {100, 60, 120, 140} becomes {50, 30, 60, 70}.
    return [frameBox](const cv::Mat &) {
        return std::vector<cv::Rect>{{frameBox.x / 2, frameBox.y / 2, frameBox.width / 2, frameBox.height / 2}};
    };
}

} // namespace

TEST(FURenderer, RefusesBadArgumentsAndLeavesTheBufferUntouched)
{
    FURenderer kit;
    // Blur and colour need no face, so if the argument check let any call through, this item would
    // alter the frame.
    const int beauty = kit.createItemFromPackage(beautyPackage({{"blur_level", 6}, {"color_level", 1}}));
    ASSERT_GT(beauty, 0);
    struct Case
    {
        const char *name;
        bool nullBuffer;
        int width, height, stride;
    };
    // A stride of 1279 is one byte short of 4 × 320. Every other case breaks one argument while
    // the rest stay valid, so each failure is caused by that single argument.
    const Case cases[] = {
        {"null buffer", true, 320, 240, 1280}, {"zero width", false, 0, 240, 1280},
        {"negative height", false, 320, -1, 1280}, {"stride below 4 x width", false, 320, 240, 1279},
        {"negative stride", false, 320, 240, -1280},
    };
    for (const Case &c : cases) {
        cv::Mat frame = patternFrame();
        const cv::Mat before = frame.clone();
        EXPECT_FALSE(kit.renderPixelBuffer(c.nullBuffer ? nullptr : frame.data, c.width, c.height, c.stride, 0,
                                           &beauty, 1, false))
            << c.name;
        // systemError reports the reason for the most recent failure.
        EXPECT_EQ(kit.systemError(), FURenderer::InvalidArgument) << c.name;
        // Compared with a clone taken before the call, so this proves that nothing was written
        // before the refusal.
        EXPECT_TRUE(same(frame, before)) << c.name;
    }
}

TEST(FURenderer, HandlesAreNewEachTimeAndStaleOnesAreIgnored)
{
    FURenderer kit;
    const int first = kit.createItemFromPackage(beautyPackage());
    const int second = kit.createItemFromPackage(beautyPackage());
    EXPECT_GT(first, 0);
    // Handles start above 0 and increase with each item made.
    EXPECT_GT(second, first);
    kit.destroyItem(first);
    // Destroying the same handle twice, handle 0, or a handle never issued is quietly ignored.
    kit.destroyItem(first); // twice: nothing happens
    kit.destroyItem(0);
    kit.destroyItem(9999);
    const int third = kit.createItemFromPackage(beautyPackage());
    // The destroyed first handle is not reused; the new handle is larger than any issued before.
    EXPECT_GT(third, second);
    // Only the second and third items remain.
    EXPECT_EQ(kit.itemCount(), 2);

    EXPECT_TRUE(kit.itemSetParam(second, "blur_level", 3));
    EXPECT_TRUE(kit.itemSetParam(second, "filter_name", "tokyo"));
    // itemSetParam returns false for an unknown key and for a value of the wrong type, such as
    // text for a numeric level.
    EXPECT_FALSE(kit.itemSetParam(second, "tooth_whiten", 0)); // unknown: ignored
    EXPECT_FALSE(kit.itemSetParam(second, "blur_level", "strong"));
    EXPECT_FALSE(kit.itemSetParam(first, "blur_level", 3)); // destroyed

    // A destroyed or unknown handle in the render list is skipped.
    cv::Mat frame = patternFrame();
    const cv::Mat before = frame.clone();
    // Rendering still succeeds when every handle in the list is 0, destroyed or unknown. The frame
    // is unchanged because no live item was drawn.
    EXPECT_TRUE(render(kit, frame, {0, first, 12345}));
    EXPECT_TRUE(same(frame, before));

    kit.destroyAllItems();
    EXPECT_EQ(kit.itemCount(), 0);
    // After destroyAllItems, handles issued earlier are treated as unknown.
    EXPECT_FALSE(kit.itemSetParam(second, "blur_level", 3));
}

TEST(FURenderer, MalformedItemsGiveNoHandle)
{
    QTemporaryDir dir;
    const QString oversize = dir.filePath("big.bundle");
    {
        QFile file(oversize);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes = beautyPackage();
        // 64 KiB of trailing spaces keeps the JSON valid, so only the size limit can refuse this
        // file.
        bytes.append(QByteArray(64 * 1024, ' ')); // valid JSON, but too large
        file.write(bytes);
    }
    FURenderer kit;
    EXPECT_EQ(kit.itemWithContentsOfFile(dir.filePath("missing.bundle")), 0);
    EXPECT_EQ(kit.itemWithContentsOfFile(oversize), 0);
    // An empty path is refused in the same way as a missing file.
    EXPECT_EQ(kit.itemWithContentsOfFile(QString()), 0);

    const std::pair<const char *, QByteArray> packages[] = {
        {"empty", QByteArray()},
        {"not JSON", "beauty"},
        {"not an object", "[1, 2]"},
        {"not UTF-8", QByteArray("{\"format\": \"vantiko-face-item\", \"version\": 1, \"type\": \"be\xff\"}")},
        {"no format", R"({"version": 1, "type": "beauty"})"},
        {"other version", R"({"format": "vantiko-face-item", "version": 2, "type": "beauty"})"},
        {"data file as item", R"({"format": "vantiko-face-data", "version": 1, "type": "beauty"})"},
        {"unknown type", package({{"type", "mask"}})},
        {"sticker without picture", package({{"type", "sticker"}, {"image", "nowhere.png"}})},
        {"sticker with unknown anchor",
         package({{"type", "sticker"}, {"image", ":/faceunity/stickers/heart_v2.png"}, {"anchor", "ear"}})},
        {"sticker with zero scale",
         package({{"type", "sticker"}, {"image", ":/faceunity/stickers/heart_v2.png"}, {"scale", 0}})},
    };
    for (const auto &[name, bytes] : packages)
        EXPECT_EQ(kit.createItemFromPackage(bytes), 0) << name;
    EXPECT_EQ(kit.itemCount(), 0);
    // Each refusal sets InvalidItem, and none of them adds an item.
    EXPECT_EQ(kit.systemError(), FURenderer::InvalidItem);
}

TEST(FURenderer, ShippedItemsAndDataLoad)
{
    FURenderer kit;
    // Only the shipped data brings a working detector; the other tests inject their own instead.
    EXPECT_TRUE(kit.setup(kDataPath));
    EXPECT_TRUE(kit.canDetectFaces());
    const char *names[] = {"face_beautification", "heart_v2", "EatRabbi", "fengya_ztt_fu", "touhua_ztt_fu",
                           "fu_zh_duzui", "fu_ztt_live520", "fu_lm_koreaheart", "fu_zh_hezxiong",
                           "ssd_thread_thumb", "ssd_thread_cute", "ssd_thread_six"};
    for (const char *name : names)
        EXPECT_GT(kit.itemWithContentsOfFile(QStringLiteral(":/faceunity/%1.bundle").arg(name)), 0) << name;
}

TEST(FURenderer, SetupIsDoneOnceAndWorksWithoutACascade)
{
    QTemporaryDir dir;
    const QString dataPath = dir.filePath("v3.bundle");
    {
        QFile file(dataPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A data file that names a cascade which does not exist and lists no folders. Setup still
        // succeeds, but without a detector.
        file.write(R"({"format": "vantiko-face-data", "version": 1, "cascade": "none.xml", "folders": []})");
    }
    FURenderer kit;
    EXPECT_TRUE(kit.setup(dataPath));
    EXPECT_FALSE(kit.canDetectFaces());
    // The first successful setup fixes the state. Repeating it with the real data returns true but
    // still gives no detector.
    EXPECT_TRUE(kit.setup(kDataPath)); // a second set-up changes nothing
    EXPECT_FALSE(kit.canDetectFaces());

    // Colour effects are drawn all the same; a sticker has no face to sit on.
    const int beauty = kit.createItemFromPackage(beautyPackage({{"color_level", 1}}));
    const int sticker = kit.createItemFromPackage(stickerPackage());
    cv::Mat frame = patternFrame();
    const cv::Mat before = frame.clone();
    // colour_level needs no face, so the frame changes even though the sticker has nowhere to sit.
    EXPECT_TRUE(render(kit, frame, {beauty, sticker}));
    EXPECT_FALSE(same(frame, before));

    FURenderer broken;
    EXPECT_FALSE(broken.setup(dir.filePath("missing.bundle")));
    // A data file that cannot be read makes setup fail and sets InvalidData.
    EXPECT_EQ(broken.systemError(), FURenderer::InvalidData);
}

TEST(FURenderer, BeautyAtRestIsTheIdentity)
{
    FURenderer kit;
    // A face is supplied so that any face warp would have somewhere to act.
    kit.setFaceDetector(faceAt({100, 60, 120, 140}));
    const int beauty = kit.createItemFromPackage(beautyPackage(kRestingBeauty));
    cv::Mat frame = patternFrame();
    const cv::Mat before = frame.clone();
    // Four frames, mirrored, with different frame ids; with every level at zero, not one pixel may
    // change.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(render(kit, frame, {beauty}, true, i));
    EXPECT_TRUE(same(frame, before));
}

TEST(FURenderer, ColourGradingChangesColoursAndFilterLevelZeroKeepsThem)
{
    FURenderer kit;
    cv::Mat frame = patternFrame();
    const cv::Mat before = frame.clone();
    QJsonObject parameters = kRestingBeauty;
    parameters.insert("filter_name", "warm");
    // A named filter at level 0 must leave the frame exactly as it was.
    parameters.insert("filter_level", 0);
    const int levelZero = kit.createItemFromPackage(beautyPackage(parameters));
    ASSERT_TRUE(render(kit, frame, {levelZero}));
    EXPECT_TRUE(same(frame, before));

    for (const char *name : {"delta", "electric", "slowlived", "tokyo", "warm", "ziran", "danya", "fennen",
                             "qingxin", "hongrun"}) {
        parameters.insert("filter_name", name);
        parameters.insert("filter_level", 1);
        // A new item is made for each filter. Earlier ones are not destroyed, but only the current
        // one is in the render list.
        const int graded = kit.createItemFromPackage(beautyPackage(parameters));
        // Each filter works on a fresh copy of the original, so changes are never stacked.
        cv::Mat copy = before.clone();
        ASSERT_TRUE(render(kit, copy, {graded}));
        EXPECT_FALSE(same(copy, before)) << name;
        // Alpha is never graded.
        cv::Mat alpha;
        cv::extractChannel(copy, alpha, 3);
        // patternFrame sets alpha to 255 everywhere, so any value other than 255 means the alpha
        // channel was graded.
        EXPECT_EQ(cv::countNonZero(alpha != 255), 0) << name;
    }
}

TEST(FURenderer, SmoothingCalmsNoisySkinAndLeavesOtherColours)
{
    // Left half skin-coloured, right half blue, both with the same noise.
    cv::Mat frame(240, 320, CV_8UC4);
    // A fixed seed makes the noise, and therefore the measured deviation, the same on every run.
    cv::RNG rng(7);
    for (int y = 0; y < frame.rows; ++y) {
        for (int x = 0; x < frame.cols; ++x) {
            // The upper bound is exclusive, so n lies in −18..18. The same n is added to all three
            // channels.
            const int n = rng.uniform(-18, 19);
            // Values are in BGR order, matching the BGRA to grey conversion below: (140, 172, 224)
            // is a skin tone and (200, 60, 40) is blue.
            const cv::Vec3i base = x < 160 ? cv::Vec3i(140, 172, 224) : cv::Vec3i(200, 60, 40);
            frame.at<cv::Vec4b>(y, x) = {cv::saturate_cast<uchar>(base[0] + n), cv::saturate_cast<uchar>(base[1] + n),
                                         cv::saturate_cast<uchar>(base[2] + n), 255};
        }
    }
    // Each region keeps 20 pixels from the frame edges and from the colour boundary at x 160, so
    // pixels where a blur could mix the two colours are not measured.
    const cv::Rect skin(20, 20, 120, 200), blue(180, 20, 120, 200);
    const cv::Mat before = frame.clone();

    FURenderer kit;
    QJsonObject parameters = kRestingBeauty;
    parameters.insert("blur_level", 6);
    // skin_detect limits the smoothing to skin-coloured pixels. No detector is set, so the
    // smoothing is done without a face.
    parameters.insert("skin_detect", 1);
    const int beauty = kit.createItemFromPackage(beautyPackage(parameters));
    ASSERT_TRUE(render(kit, frame, {beauty}));

    const auto deviation = [](const cv::Mat &m) {
        cv::Mat grey;
        cv::cvtColor(m, grey, cv::COLOR_BGRA2GRAY);
        cv::Scalar mean, stddev;
        cv::meanStdDev(grey, mean, stddev);
        return stddev[0];
    };
    // The noise in the skin region must fall to less than half of what it was.
    EXPECT_LT(deviation(frame(skin)), 0.5 * deviation(before(skin)));
    // The blue region must be left bit-for-bit unchanged.
    EXPECT_TRUE(same(frame(blue), before(blue)));
}

TEST(FURenderer, FaceWarpsStayInsideTheFaceBox)
{
    const cv::Rect face(100, 60, 120, 140);
    FURenderer kit;
    kit.setFaceDetector(faceAt(face));
    QJsonObject parameters = kRestingBeauty;
    parameters.insert("eye_enlarging", 1);
    parameters.insert("cheek_thinning", 1);
    const int beauty = kit.createItemFromPackage(beautyPackage(parameters));

    cv::Mat frame = patternFrame();
    const cv::Mat before = frame.clone();
    ASSERT_TRUE(render(kit, frame, {beauty}));

    cv::Mat changed;
    // The comparison gives 255 in each channel that changed. The grey conversion merges them, so a
    // change in any single channel still leaves a non-zero value.
    cv::cvtColor(frame != before, changed, cv::COLOR_BGRA2GRAY);
    const cv::Rect changedBox = cv::boundingRect(changed);
    EXPECT_FALSE(changedBox.empty());
    // The changed area intersected with the face equals the changed area only when every changed
    // pixel lies inside the face box.
    EXPECT_EQ(changedBox & face, changedBox) << "changed " << changedBox << " outside " << face;
    // Both eyes and the cheeks moved.
    EXPECT_GT(cv::countNonZero(changed(cv::Rect(face.x, face.y + 30, face.width / 2, 40))), 0);
    EXPECT_GT(cv::countNonZero(changed(cv::Rect(face.x + face.width / 2, face.y + 30, face.width / 2, 40))), 0);
    // The band 100 to 130 pixels down is where cheek thinning must show.
    EXPECT_GT(cv::countNonZero(changed(cv::Rect(face.x, face.y + 100, face.width, 30))), 0);
}

TEST(FURenderer, StickersOnlyWithAFaceAndMirroredByFlip)
{
    FURenderer kit;
    bool faceShown = false;
    const cv::Rect face(100, 60, 120, 140);
    // faceShown is captured by reference, so the test can make the face appear between frames.
    kit.setFaceDetector([&](const cv::Mat &) {
        return faceShown ? std::vector<cv::Rect>{{face.x / 2, face.y / 2, face.width / 2, face.height / 2}}
                         : std::vector<cv::Rect>{};
    });
    // The sticker is anchored at the eyes and shifted right by half a face width.
    const int sticker = kit.createItemFromPackage(stickerPackage("eyes", 0.5));

    cv::Mat frame = patternFrame();
    const cv::Mat before = frame.clone();
    ASSERT_TRUE(render(kit, frame, {sticker}));
    EXPECT_TRUE(same(frame, before));
    EXPECT_EQ(kit.trackedFaceCount(), 0);

    faceShown = true;
    // Without this, the next frame might not be one on which detection runs.
    kit.onCameraChange(); // detect again on the next frame
    for (bool flip : {false, true}) {
        cv::Mat drawn = before.clone();
        ASSERT_TRUE(render(kit, drawn, {sticker}, flip));
        EXPECT_EQ(kit.trackedFaceCount(), 1);
        cv::Mat changed;
        cv::cvtColor(drawn != before, changed, cv::COLOR_BGRA2GRAY);
        const cv::Rect box = cv::boundingRect(changed);
        // Offset half a face to the right, or to the left when mirrored.
        const int centre = box.x + box.width / 2;
        if (flip)
            EXPECT_NEAR(centre, face.x, 4);
        else
            EXPECT_NEAR(centre, face.x + face.width, 4);
    }
}

TEST(FURenderer, DetectsEveryThirdFrameAndKeepsFacesAWhile)
{
    FURenderer kit;
    int calls = 0;
    bool faceShown = true;
    kit.setFaceDetector([&](const cv::Mat &grey) {
        // The detector is given a grey picture at half the 320 × 240 frame size.
        EXPECT_EQ(grey.size(), cv::Size(160, 120));
        ++calls;
        // In frame pixels this is the box {100, 60, 120, 140}.
        return faceShown ? std::vector<cv::Rect>{{50, 30, 60, 70}} : std::vector<cv::Rect>{};
    });
    const int sticker = kit.createItemFromPackage(stickerPackage());
    cv::Mat frame = patternFrame();
    // Nine frames with three detector calls means detection on frames 0, 3 and 6.
    for (int i = 0; i < 9; ++i)
        render(kit, frame, {sticker});
    EXPECT_EQ(calls, 3);

    faceShown = false;
    int framesWithFace = 0;
    for (int i = 0; i < 20; ++i) {
        render(kit, frame, {sticker});
        framesWithFace += kit.trackedFaceCount();
    }
    // Last seen two frames before the face left; kept ten frames after that.
    EXPECT_EQ(framesWithFace, 8);
    EXPECT_EQ(kit.trackedFaceCount(), 0);
}

TEST(FURenderer, MaxFacesKeepsTheLargest)
{
    FURenderer kit;
    kit.setFaceDetector([](const cv::Mat &) {
        // Five boxes with widths 20, 40, 30, 10 and 12; the largest is the 40-pixel box at (30,
        // 0).
        return std::vector<cv::Rect>{{0, 0, 20, 20}, {30, 0, 40, 40}, {80, 0, 30, 30}, {0, 60, 10, 10}, {20, 60, 12, 12}};
    });
    const int sticker = kit.createItemFromPackage(stickerPackage());
    cv::Mat frame = patternFrame();
    for (int maxFaces : {1, 4, 9}) {
        kit.setMaxFaces(maxFaces);
        // Forces fresh detection so that each new limit takes effect on the next frame.
        kit.onCameraChange();
        render(kit, frame, {sticker});
        // The expected count never drops below 1 or exceeds 4, so asking for 9 still gives 4
        // faces.
        EXPECT_EQ(kit.trackedFaceCount(), std::clamp(maxFaces, 1, 4));
        float rect[4];
        ASSERT_TRUE(kit.faceRect(0, rect));
        // faceRect fills left, top, right and bottom. Face 0 is the largest box, 40 detection
        // pixels wide, which is 80 in frame pixels.
        EXPECT_FLOAT_EQ(rect[2] - rect[0], 80); // the 40-pixel box, in frame pixels
    }
}

TEST(FURenderer, FindsTheAstronautsFace)
{
    QImage photo(QStringLiteral(VANTIKO_SOURCE_DIR "/tests/faceeffects/astronaut-320x240.png"));
    ASSERT_FALSE(photo.isNull());
    // ARGB32 uses four bytes per pixel, so bytesPerLine meets the 4 × width stride check.
    photo = photo.convertToFormat(QImage::Format_ARGB32);
    FURenderer kit;
    // No detector is injected, so this relies on the shipped cascade that setup loads.
    ASSERT_TRUE(kit.setup(kDataPath));
    const int sticker = kit.itemWithContentsOfFile(":/faceunity/EatRabbi.bundle");
    ASSERT_TRUE(kit.renderPixelBuffer(photo.bits(), photo.width(), photo.height(), int(photo.bytesPerLine()), 0,
                                      &sticker, 1, false));
    ASSERT_EQ(kit.trackedFaceCount(), 1);
    float rect[4];
    ASSERT_TRUE(kit.faceRect(0, rect));
    // The face (brows to chin) lies around x 85..180, y 60..150 in this crop.
    const float cx = (rect[0] + rect[2]) / 2, cy = (rect[1] + rect[3]) / 2;
    EXPECT_NEAR(cx, 130, 15);
    EXPECT_NEAR(cy, 105, 15);
    EXPECT_GT(rect[2] - rect[0], 70);

    // Later detections look around the face found and keep finding it.
    const QImage untouched = QImage(QStringLiteral(VANTIKO_SOURCE_DIR "/tests/faceeffects/astronaut-320x240.png"))
                                 .convertToFormat(QImage::Format_ARGB32);
    for (int frameId = 1; frameId < 40; ++frameId) {
        // The sticker draws on the photo, so each frame starts from a clean copy; otherwise
        // detection would run on stickered pixels.
        photo = untouched.copy();
        ASSERT_TRUE(kit.renderPixelBuffer(photo.bits(), photo.width(), photo.height(), int(photo.bytesPerLine()),
                                          frameId, &sticker, 1, false));
        ASSERT_EQ(kit.trackedFaceCount(), 1) << "frame " << frameId;
        float again[4];
        ASSERT_TRUE(kit.faceRect(0, again));
        // The left edge may drift by at most 8 pixels from the first detection.
        EXPECT_NEAR(again[0], rect[0], 8) << "frame " << frameId;
    }
}

// Items are made and destroyed on two threads while a third renders them; run
// under ThreadSanitizer and AddressSanitizer this shows neither a race nor a
// use of a destroyed item.
TEST(FURenderer, RendersWhileOtherThreadsCreateAndDestroyItems)
{
    FURenderer kit;
    kit.setFaceDetector(faceAt({100, 60, 120, 140}));
    // Four slots: thread a owns slots 0 and 1, thread b owns slots 2 and 3. They start at 0, which
    // rendering skips.
    std::atomic<int> handles[4] = {};
    std::atomic<bool> done = false;
    const QByteArray beauty = beautyPackage({{"blur_level", 2}, {"eye_enlarging", 1}, {"color_level", 0.5}});
    const QByteArray sticker = stickerPackage("top");

    const auto churn = [&](int first) {
        for (int round = 0; round < 60; ++round) {
            for (int slot = first; slot < first + 2; ++slot) {
                // Odd slots get a sticker and even slots a beauty item.
                const int made = kit.createItemFromPackage(slot % 2 ? sticker : beauty);
                kit.itemSetParam(made, "blur_level", round % 7);
                // exchange publishes the new handle to the renderer and returns the old one for
                // destruction. On the first round the old handle is 0, which destroyItem ignores.
                kit.destroyItem(handles[slot].exchange(made));
            }
            // Every twentieth round wipes all items, including the other thread's. The slots then
            // hold stale handles, which later destroyItem and render calls must ignore.
            if (round % 20 == 19)
                kit.destroyAllItems();
        }
    };
    std::thread renderer([&] {
        // A smaller frame keeps each render short, so more renders overlap with the churn.
        cv::Mat frame = patternFrame(160, 120);
        int frameId = 0;
        while (!done) {
            std::vector<int> list;
            // A snapshot of the handles; any of them may be destroyed before render uses it.
            for (const auto &handle : handles)
                list.push_back(handle.load());
            // Alternates mirroring and gives each frame a new id, so detection cadence and
            // flipping are both exercised.
            render(kit, frame, list, frameId % 2 == 0, frameId++);
        }
    });
    std::thread a(churn, 0), b(churn, 2);
    a.join();
    b.join();
    // The renderer keeps running until both churn threads have finished.
    done = true;
    renderer.join();
    // Clears whatever the last rounds left behind.
    kit.destroyAllItems();
    EXPECT_EQ(kit.itemCount(), 0);
}
