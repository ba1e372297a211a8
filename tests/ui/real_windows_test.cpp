// SPDX-License-Identifier: MIT
// The table with the program's own about, help and farewell windows.
#include <QtTest>

#include "table_fixture.h"

using namespace shucks;
using namespace shucks::ui;
using namespace shucks::ui::test;

// Runs the table from start to farewell with its real windows, while only the cue and quit hooks
// are replaced by recorders. ModalAnswerer polls from a timer, notes each modal window and presses
// its OK button, which lets the blocking calls return. It must therefore exist before StartUp, and
// the checks after each step rely on the window having been answered by then.
class RealWindowsTest : public QObject {
    Q_OBJECT

  private slots:
    void realWindowsOpenInTurn() {
        ModalAnswerer answers;
        std::vector<std::string> cues;
        int quits = 0;
        WindowHooks hooks = WindowHooks::Real();
        hooks.cue = [&](std::string_view file) { cues.emplace_back(file); };
        // Emptied so the real hook cannot start a sound; the cue is expected through hooks.cue.
        hooks.startCue = nullptr;
        hooks.quit = [&] { ++quits; };
        SplitMixSource rng(7);
        FixedClock clock(0.25);
        TableWindow window(rng, clock, hooks);

        window.StartUp();
        QCOMPARE(answers.Seen().size(), std::size_t{1});
        QCOMPARE(answers.Seen()[0].title, QStringLiteral("About Shucks"));
        QVERIFY(!answers.Seen()[0].isMessageBox);
        // The about window comes up before the table itself is shown.
        QVERIFY(!answers.Seen()[0].parentVisible);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        for (QAction* a : window.menuBar()->actions()) {
            if (a->objectName() == QLatin1String("shuckshelp")) {
                a->trigger();
            }
        }
        QCOMPARE(answers.Seen().size(), std::size_t{2});
        QCOMPARE(answers.Seen()[1].title, QStringLiteral("Shucks! Help "));
        QVERIFY(answers.Seen()[1].parentVisible);

        for (QAction* a : window.findChildren<QAction*>(QStringLiteral("gamemenu"))) {
            if (a->property("index").toInt() == 3) {
                a->trigger();
            }
        }
        QCOMPARE(answers.Seen().size(), std::size_t{3});
        QCOMPARE(answers.Seen()[2].title, QStringLiteral("Shucks!"));
        QCOMPARE(cues, std::vector<std::string>{"Thankyou.wav"});
        QCOMPARE(quits, 1);
        QVERIFY(!window.isVisible());
        // Every window offered an OK button, and no message box came up without a queued answer.
        QCOMPARE(answers.Unexpected(), 0);
    }
};

QTEST_MAIN(RealWindowsTest)
#include "real_windows_test.moc"
