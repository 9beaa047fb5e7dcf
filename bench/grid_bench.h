// The poster-grid screens' list measures, the same for movies and series: one refresh per typed letter
// of a few titles, then a walk through the categories (every tenth back to ALL), each with its GOAL line.
#pragma once

#include "bench_report.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>

template<typename Screen, typename Search>
void timeGridLists(const char *kind, int count, int categories, Screen &screen, Search search)
{
    screen.refresh(); // the first evaluation after a load builds the index once
    QElapsedTimer t;
    QList<double> keystrokes;
    const QStringList typedTexts = { QStringLiteral("night city 1"), QStringLiteral("lost road 7"),
        QStringLiteral("king of fire"), QStringLiteral("blue storm 3"), QStringLiteral("dark river 45") };
    for (const QString &typed : typedTexts) {
        for (int n = 0; n <= typed.size(); ++n) {
            search(typed.left(n));
            t.start();
            screen.refresh();
            keystrokes << t.nsecsElapsed() / 1e6;
        }
    }
    search(QString());
    QList<double> changes;
    for (int round = 0; round < 40; ++round) {
        t.start();
        screen.chooseCategory(round % 10 == 0 ? 0 : 4 + round % categories);
        changes << t.nsecsElapsed() / 1e6;
    }
    std::printf("%d %s: keystroke median %.2f ms (max %.2f), category change median %.2f ms (max %.2f)\n",
        count, kind, median(keystrokes), *std::max_element(keystrokes.begin(), keystrokes.end()),
        median(changes), *std::max_element(changes.begin(), changes.end()));
    goal(QStringLiteral("%1_search_keystroke_%2_ms").arg(QLatin1String(kind)).arg(count), median(keystrokes),
        8);
    goal(QStringLiteral("%1_category_change_%2_ms").arg(QLatin1String(kind)).arg(count), median(changes), 8);
}
