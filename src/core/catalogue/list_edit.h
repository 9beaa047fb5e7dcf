#pragma once

#include <QtGlobal>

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
};
