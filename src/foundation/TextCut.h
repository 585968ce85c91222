#pragma once

#include <QString>

namespace TextCut {

// Where a text cut at `at` ends so that no surrogate pair is split: `at`, or
// one unit earlier when the units on both sides of it are the two halves of a
// pair (half a character is none).
inline qsizetype pairSafeEnd(const QString &text, qsizetype at)
{
    if (at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate())
        return at - 1;
    return at;
}

} // namespace TextCut
