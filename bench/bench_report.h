// What every benchmark prints: medians of its rounds and one GOAL line per measure, which
// scripts/run-benchmarks collects (any "over" fails make bench).
#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <cstdio>

inline double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0
        : v.size() % 2 ? v.at(v.size() / 2)
                       : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

inline void goal(const char *name, double measured, double limit)
{
    std::printf(
        "GOAL %s measured=%.2f limit=%.2f %s\n", name, measured, limit, measured <= limit ? "ok" : "over");
    std::fflush(stdout);
}

inline void goal(const QString &name, double measured, double limit)
{
    goal(qPrintable(name), measured, limit);
}
