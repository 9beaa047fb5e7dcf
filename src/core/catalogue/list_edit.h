#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

// What one write did to a loaded list, when its writer knows it exactly (a heart). The first `head` rows
// and the last `tail` rows are rows the list had before, in the same order (the last ones moved by the
// size difference); of those, only the rows at `touched` (positions after the write) may hold other
// values. A list index that held the list as it was just before reads those rows alone instead of all
// of them: with 200,000 channels, reading every row after every heart was most of its cost.
struct ListEdit
{
    quint64 revision = 0; // the list's revision the write made
    qsizetype sizeBefore = 0;
    qsizetype head = 0;
    qsizetype tail = 0;
    std::vector<qsizetype> touched;

    // Whether this is the write that took a list from what a follower holds (`heldSize` rows at
    // `heldRevision`) to `size` rows at `revision`, so that the follower may read only what it touched.
    [[nodiscard]] bool follows(
        quint64 heldRevision, qsizetype heldSize, quint64 newRevision, qsizetype size) const
    {
        return revision == newRevision && heldRevision + 1 == newRevision && heldSize > 0
            && sizeBefore == heldSize && head >= 0 && tail >= 0 && head + tail <= std::min(heldSize, size);
    }
};
