#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// What the face-effects kit offers its host: a one-time set-up with the data
// file, items made from item files or their bytes (int handles, 0 for none),
// named parameters on an item, and an in-place render of a list of items into
// a BGRA frame. The classroom's beauty filter drives it through this
// interface, so its tests can put a recording kit in its place.
class FURendering
{
public:
    virtual ~FURendering() = default;

    // Reads the kit's data file once; later calls change nothing. False when
    // the data could not be read (the kit then draws colour effects only).
    virtual bool setup(const QString &dataPath) = 0;

    // A new item from an item file or from its bytes: a handle above 0, never
    // handed out twice; 0 when the file is missing, too large or malformed.
    virtual int itemWithContentsOfFile(const QString &path) = 0;
    virtual int createItemFromPackage(const QByteArray &package) = 0;

    // Sets a number or text parameter of an item; false for an unknown
    // parameter or item (nothing changes then).
    virtual bool itemSetParam(int item, const QString &name, const QVariant &value) = 0;

    // Destroying 0, an unknown or an already destroyed handle does nothing.
    virtual void destroyItem(int item) = 0;
    virtual void destroyAllItems() = 0;

    // How many faces are tracked at most: 1 to 4 (other values are clamped).
    virtual void setMaxFaces(int maxFaces) = 0;
    // Expression calibration; this kit has no expression tracking, so it is
    // only remembered.
    virtual void setExpressionCalibration(bool enabled) = 0;

    // Draws the items, in list order, into the BGRA frame in place. Handles 0,
    // unknown or destroyed are skipped. A null buffer, a width or height of 0
    // or less, or a row stride below 4 × width is refused: false, the buffer
    // untouched. flipx mirrors the stickers, never the frame.
    virtual bool renderPixelBuffer(uchar *bgra, int width, int height, int stride, int frameId,
                                   const int *items, int itemCount, bool flipx) = 0;

    // Faces found by the latest render: their count and the box of one as
    // x0, y0, x1, y1 in frame pixels (false when there is no such face).
    virtual int trackedFaceCount() const = 0;
    virtual bool faceRect(int face, float rect[4]) const = 0;
    // Forgets the tracked faces (another camera delivers from now on).
    virtual void onCameraChange() = 0;
    // The last error (0 for none) and its text.
    virtual int systemError() const = 0;
    virtual QString systemErrorString(int error) const = 0;
};
