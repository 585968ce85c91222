#pragma once

#include <QByteArray>

#include <optional>

// A picture larger than one piece travels as VideoPiece messages, so that
// sound can be written between them. Each piece's payload is the picture's
// number (2 bytes, one up per picture, wrapping), where the piece starts in
// the picture and the picture's size (4 bytes each), all big-endian, then
// the picture's bytes from there on. Pieces may differ in size.
namespace RtcPicturePieces {

constexpr int kHeaderSize = 10;

// The payload of the piece of at most maxBytes that starts at offset.
QByteArray piece(const QByteArray &picture, quint16 number, qsizetype offset, qsizetype maxBytes);

} // namespace RtcPicturePieces

// Puts one sender's pictures back together. Pieces come in order; a piece out
// of order, or from another picture, discards the picture begun.
class RtcPictureAssembler
{
public:
    // The largest picture: two fit in a writer's queue (RtcSendQueue).
    static constexpr qsizetype kMaxPictureBytes = 512 * 1024;

    // The whole picture once its last piece has come; nothing before, or for
    // a piece that does not fit.
    std::optional<QByteArray> add(const QByteArray &piece);

private:
    quint16 m_number = 0;
    qsizetype m_size = 0;
    QByteArray m_bytes;
};
