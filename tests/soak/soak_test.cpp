// SPDX-License-Identifier: MIT
// A few hundred games through the table on the offscreen platform, checked
// after every move; run under LeakSanitizer, any leak fails the test when the
// process exits.
#include <QApplication>
#include <QtTest>
#include <cstdlib>

#include "soak_player.h"

namespace {

int GamesToPlay() {
    const char* env = std::getenv("SHUCKS_SOAK_GAMES");
    const int n = env != nullptr ? std::atoi(env) : 0;
    return n > 0 ? n : 300;
}

}  // namespace

class SoakTest : public QObject {
    Q_OBJECT

  private slots:
    void manyGamesKeepTheTableSound() {
        const int games = GamesToPlay();
        shucks::soak::SoakOptions options;
        options.games = games;
        const shucks::soak::SoakResult r = shucks::soak::PlayGames(options);
        for (const auto& f : r.faults) {
            qWarning("%s", f.c_str());
        }
        QVERIFY(r.faults.empty());
        QCOMPARE(r.games, games);
        QCOMPARE(r.stuck, 0);
        // The plain player makes no illegal move, so nothing is refused.
        QCOMPARE(r.otherBoxes, 0);
        QVERIFY(r.farewell);
        QVERIFY(r.quit);
        QVERIFY(r.ended);
        // Every game takes at least sixteen placements before it can be lost
        // by a full board, or a face card with no room; either way many moves.
        QVERIFY(r.steps > games * 4);
        qInfo("%d games, %ld moves, %d won", r.games, r.steps, r.wins);
    }
};

QTEST_MAIN(SoakTest)
#include "soak_test.moc"
