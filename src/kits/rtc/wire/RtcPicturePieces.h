#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// A picture larger than one piece travels as VideoPiece messages, so that
// sound can be written between them. Each piece's payload is the picture's
// number (2 bytes, big-endian, one up per picture, wrapping), the piece's
// index and the number of pieces (2 bytes each), then the picture's bytes.
namespace RtcPicturePieces {

constexpr int kHeaderSize = 6;
constexpr int kMaxPieces = 0xffff;

// The piece payloads of a picture cut into parts of at most pieceBytes
// (larger when the picture needs more than kMaxPieces of them).
QList<QByteArray> cut(const QByteArray &picture, quint16 number, int pieceBytes);

} // namespace RtcPicturePieces

// Puts one sender's pictures back together. Pieces come in order; a piece out
// of order, or from another picture, discards the picture begun.
class RtcPictureAssembler
{
public:
    static constexpr qsizetype kMaxPictureBytes = 4 * 1024 * 1024;

    // The whole picture once its last piece has come; nothing before, or for
    // a piece that does not fit.
    std::optional<QByteArray> add(const QByteArray &piece);

private:
    void reset();

    quint16 m_number = 0;
    int m_count = 0;
    int m_next = 0;
    QByteArray m_bytes;
};
