#include "kits/rtc/wire/RtcPicturePieces.h"

#include <QtEndian>

QList<QByteArray> RtcPicturePieces::cut(const QByteArray &picture, quint16 number, int pieceBytes)
{
    const qsizetype size = std::max<qsizetype>(
        {1, pieceBytes, (picture.size() + kMaxPieces - 1) / kMaxPieces});
    const int count = int(std::max<qsizetype>(1, (picture.size() + size - 1) / size));
    QList<QByteArray> pieces;
    pieces.reserve(count);
    for (int index = 0; index < count; ++index) {
        QByteArray piece(kHeaderSize, Qt::Uninitialized);
        qToBigEndian<quint16>(number, piece.data());
        qToBigEndian<quint16>(quint16(index), piece.data() + 2);
        qToBigEndian<quint16>(quint16(count), piece.data() + 4);
        piece.append(picture.mid(index * size, size));
        pieces.append(piece);
    }
    return pieces;
}

std::optional<QByteArray> RtcPictureAssembler::add(const QByteArray &piece)
{
    if (piece.size() < RtcPicturePieces::kHeaderSize)
        return std::nullopt;
    const auto number = qFromBigEndian<quint16>(piece.constData());
    const int index = qFromBigEndian<quint16>(piece.constData() + 2);
    const int count = qFromBigEndian<quint16>(piece.constData() + 4);
    if (index == 0) {
        reset();
        m_number = number;
        m_count = count;
    } else if (number != m_number || index != m_next || count != m_count) {
        reset();
        return std::nullopt;
    }
    if (index >= count || m_bytes.size() + piece.size() - RtcPicturePieces::kHeaderSize > kMaxPictureBytes) {
        reset();
        return std::nullopt;
    }
    m_bytes.append(piece.constData() + RtcPicturePieces::kHeaderSize, piece.size() - RtcPicturePieces::kHeaderSize);
    m_next = index + 1;
    if (m_next < m_count)
        return std::nullopt;
    QByteArray picture = std::exchange(m_bytes, QByteArray());
    reset();
    return picture;
}

void RtcPictureAssembler::reset()
{
    m_count = 0;
    m_next = 0;
    m_bytes.clear();
}
