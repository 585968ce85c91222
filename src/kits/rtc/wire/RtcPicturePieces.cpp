/*
 * Splits a picture into headered pieces and joins them again on the receiving side. The assembler
 * keeps one picture in progress and accepts only a piece that starts exactly where the collected
 * bytes end.
 */
#include "kits/rtc/wire/RtcPicturePieces.h"

#include <QtEndian>

QByteArray RtcPicturePieces::piece(const QByteArray &picture, quint16 number, qsizetype offset, qsizetype maxBytes)
{
    QByteArray piece(kHeaderSize, Qt::Uninitialized);
    qToBigEndian<quint16>(number, piece.data());
    // Offset and total size are written as 32-bit values, making the header 2 + 4 + 4 = 10 bytes.
    qToBigEndian<quint32>(quint32(offset), piece.data() + 2);
    qToBigEndian<quint32>(quint32(picture.size()), piece.data() + 6);
    piece.append(picture.mid(offset, maxBytes));
    return piece;
}

std::optional<QByteArray> RtcPictureAssembler::add(const QByteArray &piece)
{
    // A piece must carry at least one picture byte beyond its header.
    if (piece.size() <= RtcPicturePieces::kHeaderSize)
        return std::nullopt;
    const auto number = qFromBigEndian<quint16>(piece.constData());
    const qsizetype offset = qFromBigEndian<quint32>(piece.constData() + 2);
    const qsizetype size = qFromBigEndian<quint32>(piece.constData() + 6);
    const qsizetype length = piece.size() - RtcPicturePieces::kHeaderSize;
    // An offset of 0 starts a new picture and abandons any unfinished one.
    if (offset == 0) {
        m_number = number;
        m_size = size;
        m_bytes.clear();
    }
    // Any mismatch resets the state, so later pieces are refused until a new piece at offset 0
    // arrives. For example, a piece at 2000 after 1000 bytes collected fails the offset check.
    if (number != m_number || size != m_size || offset != m_bytes.size() || size > kMaxPictureBytes
        || offset + length > size) {
        m_size = 0;
        m_bytes.clear();
        return std::nullopt;
    }
    m_bytes.append(piece.constData() + RtcPicturePieces::kHeaderSize, length);
    if (m_bytes.size() < m_size)
        return std::nullopt;
    // Clearing m_size and moving the bytes out leaves the assembler empty for the next picture.
    m_size = 0;
    return std::exchange(m_bytes, QByteArray());
}
