#pragma once

#include "courses/KoCoursewareInfo.h"
#include "whiteboard/KQBaseShape.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One board's state: its size in board units, the plain whiteboard's size, the
// scale at which it is shown, its shapes and, for a courseware board, the
// courseware whose selected page holds the shapes. It builds the room-state
// ("14") and page-flip ("10") commands for it.
//
// Main thread only: the commands read the pen and the lesson clock, so they are
// built there, or from a board copied there. Sizes that come from outside (the
// teacher's commands, courseware pages) are kept finite and within 0..16384.
class KQBlankBoardStatus
{
public:
    using ShapeList = QList<std::shared_ptr<KQBaseShape>>;
    // The primary screen's full geometry; none when there is no screen.
    using ScreenGeometry = std::function<std::optional<QRectF>()>;

    static constexpr double kLargestBoardSize = 16384;

    // A plain board as large as the whiteboard: the main screen less 380 by 60.
    KQBlankBoardStatus();
    KQBlankBoardStatus(const KQBlankBoardStatus &) = delete;
    KQBlankBoardStatus &operator=(const KQBlankBoardStatus &) = delete;

    // Where new boards learn the screen's size; an empty provider restores the
    // primary screen.
    static void setScreenGeometryProvider(ScreenGeometry provider);

    // A board for the courseware: its first page's size, shrunk to the
    // whiteboard's width when wider.
    static std::shared_ptr<KQBlankBoardStatus> blankBoardWithCoursewareInfo(KoCoursewareInfoPtr info);
    // Nothing calls it: a board of no size.
    static std::shared_ptr<KQBlankBoardStatus> audinceblankBoard();

    // Nothing calls it: stored board size 0.
    void clearBoardSzie();

    // The room-state command, envelope included.
    QString currentBlankBoardInfoJson() const;
    // The page-flip command, envelope included; empty for a plain board.
    QString flipCoursePageInfoJson() const;
    // The two commands' parameter texts.
    QString blankBoardDetailInfo() const;
    QString pageDetailInfoJson() const;
    // "drawData": the stored forms of the student's own shapes as a JSON list;
    // "" when the board has no shapes at all.
    QString shapeStrings() const;

    // Shapes: a courseware board's live in its selected page.
    ShapeList shapeModels() const;
    void setShapeModels(const ShapeList &shapes);

    QString boardId() const { return m_boardId; }
    void setBoardId(const QString &id) { m_boardId = id; }

    // The shown board's size; at least 0.1 wide and 0.0001 high when read.
    double boardWidth() const;
    double boardHeight() const;
    void setBoardWidth(double width);
    void setBoardHeight(double height);
    // The whiteboard's size; setting it sets the board's too.
    double whiteBoardWidth() const { return m_whiteBoardWidth; }
    double whiteBoardHeight() const { return m_whiteBoardHeight; }
    void setWhiteBoardWidth(double width);
    void setWhiteBoardHeight(double height);
    // The stored sizes as whole numbers ("%.f"), not the floored readings.
    QString boardWidthStr() const;
    QString boardHeightStr() const;
    QString whiteBoardWidthStr() const;
    QString whiteBoardHeightStr() const;

    double bbScaleFactor() const { return m_bbScaleFactor; }
    void setBbScaleFactor(double factor) { m_bbScaleFactor = factor; }

    KoCoursewareInfoPtr coursewareInfo() const { return m_coursewareInfo; }
    void setCoursewareInfo(KoCoursewareInfoPtr info) { m_coursewareInfo = std::move(info); }
    QString coursewareUuid() const;
    KoCoursewarePageInfoPtr selectedPageInfo() const;
    qint64 selectedPageNum() const;
    QList<KoCoursewarePageInfoPtr> coursewarePages() const;

    // What received commands name (the courseware area keeps them here).
    QList<KoCoursewarePageInfoPtr> coursewareList() const { return m_coursewareList; }
    void setCoursewareList(const QList<KoCoursewarePageInfoPtr> &pages) { m_coursewareList = pages; }
    QString currentDocID() const { return m_currentDocID; }
    void setCurrentDocID(const QString &id) { m_currentDocID = id; }
    KoCoursewarePageInfoPtr coursewarePageInfo() const { return m_coursewarePageInfo; }
    void setCoursewarePageInfo(KoCoursewarePageInfoPtr page) { m_coursewarePageInfo = std::move(page); }

    // Never set, reads empty. Setting it on a courseware board makes it the
    // selected page's thumbnail; a plain board drops it.
    QImage blankBoardSnapshot() const { return m_blankBoardSnapshot; }
    void setBlankBoardSnapshot(const QImage &image);

    // Unused fields.
    QString shapsInfoJson() const { return m_shapsInfoJson; }
    void setShapsInfoJson(const QString &json) { m_shapsInfoJson = json; }
    QString imageName() const { return m_imageName; }
    void setImageName(const QString &name) { m_imageName = name; }
    QPointF offset() const { return m_offset; }
    void setOffset(const QPointF &offset) { m_offset = offset; }

    // A size from outside as kept: finite and within 0..16384.
    static double boundedSize(double size);

private:
    bool isCoursewareBoard() const { return m_coursewareInfo != nullptr; }

    ShapeList m_shapeModels;
    QString m_boardId;
    double m_boardWidth = 0;
    double m_boardHeight = 0;
    double m_whiteBoardWidth = 0;
    double m_whiteBoardHeight = 0;
    double m_bbScaleFactor = 1;
    KoCoursewareInfoPtr m_coursewareInfo;
    QList<KoCoursewarePageInfoPtr> m_coursewareList;
    QString m_currentDocID;
    KoCoursewarePageInfoPtr m_coursewarePageInfo;
    QImage m_blankBoardSnapshot;
    QString m_shapsInfoJson;
    QString m_imageName;
    QPointF m_offset;
};
