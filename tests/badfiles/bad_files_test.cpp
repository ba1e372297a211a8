// SPDX-License-Identifier: MIT
// Every run-time file the program reads, damaged in each way a player's
// folder can damage it, read by the real reader: the help, about and farewell
// windows must open and close on their OK button, show nothing of a bad
// file, and never read outside the working directory; the cue player must
// play nothing of a bad wave.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "game/random.h"
#include "sound/cue_player.h"
#include "windows/bitmap.h"
#include "windows/help_text.h"
#include "windows/windows.h"

namespace fs = std::filesystem;

namespace {

// Text only the valid help file holds: seen in the window only if it was read.
constexpr const char* kHelpMarker = "Kings belong in the corners";

void Put(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    }
}

std::string Le(std::uint32_t v, int bytes) {
    std::string s(static_cast<std::size_t>(bytes), '\0');
    Put(s, 0, v, bytes);
    return s;
}

// A 24-bit bottom-up bitmap of one colour.
std::string Bitmap(int w, int h) {
    const int row = (w * 3 + 3) & ~3;
    const std::string pixels(static_cast<std::size_t>(row * h), '\x60');
    std::string s = "BM" + Le(static_cast<std::uint32_t>(54 + pixels.size()), 4) + Le(0, 4) +
                    Le(54, 4) + Le(40, 4) + Le(static_cast<std::uint32_t>(w), 4) +
                    Le(static_cast<std::uint32_t>(h), 4) + Le(1, 2) + Le(24, 2) + Le(0, 4) +
                    Le(static_cast<std::uint32_t>(pixels.size()), 4) + Le(2835, 4) + Le(2835, 4) +
                    Le(0, 4) + Le(0, 4);
    return s + pixels;
}

// A mono 16-bit wave of a loud square tone.
std::string Wave(double seconds) {
    const int rate = 22050;
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::string data;
    for (std::uint32_t i = 0; i < frames; ++i) {
        data += Le((i / 25) % 2 != 0 ? 12000u : static_cast<std::uint32_t>(-12000), 2);
    }
    return "RIFF" + Le(static_cast<std::uint32_t>(36 + data.size()), 4) + "WAVEfmt " + Le(16, 4) +
           Le(1, 2) + Le(1, 2) + Le(rate, 4) + Le(rate * 2, 4) + Le(2, 2) + Le(16, 2) + "data" +
           Le(static_cast<std::uint32_t>(data.size()), 4) + data;
}

std::string Random(std::size_t bytes) {
    std::mt19937 gen(1234);
    std::string s(bytes, '\0');
    for (char& c : s) {
        c = static_cast<char>(gen());
    }
    return s;
}

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

enum class Damage {
    None,  // the valid file: shows that each check can see a file that was read
    Empty,
    TruncatedHeader,
    WrongMagic,
    HugeSizes,
    Directory,
    NoPermission,
    RandomTenMegabytes,
    LinkOutside,
};

struct Reader {
    const char* file;
    std::function<std::string()> valid;
    std::function<std::string()> huge;  // the valid file declaring sizes far beyond its bytes
};

const Reader kHelp{"shucks!.hep",
                   [] { return std::string("How to play\r\n") + kHelpMarker + ".\r\n"; },
                   [] { return std::string(); }};
const Reader kBitmap{"", [] { return Bitmap(40, 30); },
                     [] {
                         std::string s = Bitmap(4, 4);
                         Put(s, 2, 0xFFFFFFFFu, 4);   // file size
                         Put(s, 18, 1000000u, 4);     // width
                         Put(s, 22, 1000000u, 4);     // height
                         Put(s, 34, 0xFFFFFFF0u, 4);  // image size
                         return s;
                     }};
const Reader kWave{"cue.wav", [] { return Wave(0.15); },
                   [] {
                       std::string s = Wave(0.01);
                       Put(s, 4, 0xFFFFFFF0u, 4);   // RIFF size
                       Put(s, 40, 0xFFFFFFF0u, 4);  // data size
                       return s;
                   }};

// Lays out `file` in `dir` (the working directory) with `damage`. Returns
// whether the file's valid content can still be read by this process (a
// file without read permission can, for root).
bool Make(const fs::path& dir, const std::string& file, const Reader& reader, Damage damage) {
    const fs::path path = dir / file;
    switch (damage) {
        case Damage::None:
            Write(path, reader.valid());
            return true;
        case Damage::Empty:
            Write(path, "");
            return false;
        case Damage::TruncatedHeader:
            Write(path, reader.valid().substr(0, 10));
            return false;
        case Damage::WrongMagic: {
            std::string s = reader.valid();
            s.replace(0, 4, "JUNK");
            Write(path, s);
            return false;
        }
        case Damage::HugeSizes:
            Write(path, reader.huge());
            return false;
        case Damage::Directory:
            fs::create_directory(path);
            return false;
        case Damage::NoPermission:
            Write(path, reader.valid());
            ::chmod(path.c_str(), 0);
            return ::access(path.c_str(), R_OK) == 0;
        case Damage::RandomTenMegabytes:
            Write(path, Random(10u * 1024u * 1024u));
            return false;
        case Damage::LinkOutside:
            Write(dir.parent_path() / "outside", reader.valid());
            fs::create_symlink(dir.parent_path() / "outside", path);
            return false;
    }
    return false;
}

void AddDamageRows() {
    QTest::addColumn<int>("damage");
    const std::pair<const char*, Damage> rows[] = {
        {"valid", Damage::None},
        {"empty", Damage::Empty},
        {"truncated header", Damage::TruncatedHeader},
        {"wrong magic", Damage::WrongMagic},
        {"huge declared sizes", Damage::HugeSizes},
        {"directory", Damage::Directory},
        {"no read permission", Damage::NoPermission},
        {"10 MB of random bytes", Damage::RandomTenMegabytes},
        {"link outside the folder", Damage::LinkOutside},
    };
    for (const auto& [name, damage] : rows) {
        QTest::newRow(name) << static_cast<int>(damage);
    }
}

// What was seen of the one modal window a call opened.
struct Seen {
    QString title;
    bool pictureShown = false;
    QString text;
    bool closedByOk = false;
};

// Runs `open` (which shows a modal window and returns when it is closed),
// presses the window's OK button once it is up, and reports what it showed.
Seen OpenAndClose(const std::function<void()>& open) {
    Seen seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || seen.closedByOk) {
            return;
        }
        seen.title = modal->windowTitle();
        for (const QLabel* l : modal->findChildren<QLabel*>()) {
            seen.pictureShown = seen.pictureShown || (l->isVisible() && !l->pixmap().isNull());
        }
        for (const QPlainTextEdit* t : modal->findChildren<QPlainTextEdit*>()) {
            seen.text += t->toPlainText();
        }
        for (const QTextEdit* t : modal->findChildren<QTextEdit*>()) {
            seen.text += t->toPlainText();
        }
        for (QPushButton* b : modal->findChildren<QPushButton*>()) {
            if (b->text().remove('&') == QLatin1String("OK")) {
                seen.closedByOk = true;
                b->click();
                return;
            }
        }
    });
    // Never hang the suite on a window that does not answer.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            m->close();
        }
    });
    poll.start();
    watchdog.start(60000);
    open();
    return seen;
}

}  // namespace

class BadFilesTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir root_;
    fs::path dir_;
    QString oldDir_;

  private slots:
    void init() {
        QVERIFY(root_.isValid());
        dir_ = fs::path(root_.path().toStdString()) / QTest::currentDataTag();
        fs::remove_all(dir_.parent_path() / "outside");
        fs::create_directories(dir_);
        oldDir_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QString::fromStdString(dir_.string())));
    }
    void cleanup() {
        QDir::setCurrent(oldDir_);
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        for (const auto& e : fs::directory_iterator(dir_)) {
            ::chmod(e.path().c_str(), 0700);
        }
    }

    void helpWindow_data() { AddDamageRows(); }
    void helpWindow() {
        QFETCH(int, damage);
        if (static_cast<Damage>(damage) == Damage::HugeSizes ||
            static_cast<Damage>(damage) == Damage::WrongMagic) {
            QSKIP("a text file has no magic and declares no sizes");
        }
        const bool readable = Make(dir_, kHelp.file, kHelp, static_cast<Damage>(damage));
        QElapsedTimer clock;
        clock.start();
        const Seen seen = OpenAndClose([] { shucks::windows::ShowHelp(nullptr); });
        QCOMPARE(seen.title, QStringLiteral("Shucks! Help "));
        QVERIFY(seen.closedByOk);
        QCOMPARE(seen.text.contains(QLatin1String(kHelpMarker)), readable);
        qInfo("open and closed in %lld ms", static_cast<long long>(clock.elapsed()));
    }

    // The help file as Windows editors save it, "Unicode" (UTF-16 with a
    // byte order mark), in either byte order.
    void helpWindowUtf16_data() {
        QTest::addColumn<bool>("bigEndian");
        QTest::newRow("little-endian") << false;
        QTest::newRow("big-endian") << true;
    }
    void helpWindowUtf16() {
        QFETCH(bool, bigEndian);
        const QString text = QStringLiteral("How to play\r\n") + QLatin1String(kHelpMarker) +
                             QStringLiteral(" \u00E9\U0001F0CF.\r\n");
        std::string file = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const QChar c : text) {
            const char hi = static_cast<char>(c.unicode() >> 8);
            const char lo = static_cast<char>(c.unicode() & 0xFF);
            file += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        Write(dir_ / kHelp.file, file);
        const Seen seen = OpenAndClose([] { shucks::windows::ShowHelp(nullptr); });
        QVERIFY(seen.closedByOk);
        QCOMPARE(seen.text, QStringLiteral("How to play\n\n") + QLatin1String(kHelpMarker) +
                                QStringLiteral(" \u00E9\U0001F0CF.\n\n"));
    }

    // A help file one byte over the limit is not read, and the window says
    // why rather than calling it missing.
    void helpWindowFileTooLarge_data() {
        QTest::addColumn<int>("extra");
        QTest::newRow("64 MiB and a byte") << 1;
    }
    void helpWindowFileTooLarge() {
        { std::ofstream(dir_ / kHelp.file, std::ios::binary) << kHelpMarker; }
        QFETCH(int, extra);
        fs::resize_file(dir_ / kHelp.file, shucks::windows::kMaxHelpFileBytes +
                                               static_cast<std::size_t>(extra));  // sparse
        const Seen seen = OpenAndClose([] { shucks::windows::ShowHelp(nullptr); });
        QVERIFY(seen.closedByOk);
        QCOMPARE(seen.text, QString::fromUtf8(shucks::windows::kHelpTooLargeText.data(),
                                              shucks::windows::kHelpTooLargeText.size()));
        QVERIFY(seen.text.contains(QLatin1String("too large")));
    }

    // Texts that cost a text box the most time to lay out: the window must
    // still open, show a bounded text and close on its OK.
    void helpWindowCostlyText_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("shownStart");
        QTest::addColumn<bool>("cut");
        const QByteArray acute("\xCC\x81");  // U+0301, a combining accent
        const QString kept32 = QStringLiteral("a") + QString(31, QChar(0x0301)) + '\n';
        QTest::newRow("1 MiB of combining marks")
            << acute.repeated(512 * 1024) << QString(32, QChar(0x0301)) + '\n'
            << true;
        QTest::newRow("letter and 1 M accents") << "a" + acute.repeated(1 << 20) << kept32 << true;
        QTest::newRow("accents on every letter")
            << ("a" + acute.repeated(40) + " ").repeated(1000) << kept32.chopped(1) + " a" << false;
        QTest::newRow("63 MiB line")
            << QByteArray(63 * 1024 * 1024, 'x') << QString(100, 'x') << true;
    }
    void helpWindowCostlyText() {
        QFETCH(QByteArray, file);
        QFETCH(QString, shownStart);
        QFETCH(bool, cut);
        Write(dir_ / "shucks!.hep", file.toStdString());
        QElapsedTimer clock;
        clock.start();
        const Seen seen = OpenAndClose([] { shucks::windows::ShowHelp(nullptr); });
        QVERIFY(seen.closedByOk);
        QVERIFY2(seen.text.startsWith(shownStart), qPrintable(seen.text.left(80)));
        QCOMPARE(seen.text.contains(QLatin1String("too long to show")), cut);
        // No character carries more than 32 accents, and no more than about
        // 100 000 characters are shown of any file.
        QVERIFY(!seen.text.contains(QString(32, QChar(0x0301)) + QChar(0x0301)));
        QVERIFY(seen.text.size() < 150000);
        qInfo("open and closed in %lld ms", static_cast<long long>(clock.elapsed()));
    }

    void aboutWindow_data() { AddDamageRows(); }
    void aboutWindow() {
        QFETCH(int, damage);
        const bool readable = Make(dir_, "aboutshu.bmp", kBitmap, static_cast<Damage>(damage));
        const Seen seen = OpenAndClose([] { shucks::windows::ShowAbout(nullptr); });
        QCOMPARE(seen.title, QStringLiteral("About Shucks"));
        QVERIFY(seen.closedByOk);
        QCOMPARE(seen.pictureShown, readable);
    }

    // Each refusal of our own look at a bitmap's headers, next to bitmaps of
    // every kind it lets through; a refused file is never shown.
    void bitmapHeaders_data() {
        using shucks::windows::BitmapFault;
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("shown");
        const auto row = [](const char* name, const std::string& file, BitmapFault fault,
                            bool shown = false) {
            QTest::newRow(name) << QByteArray::fromStdString(file) << static_cast<int>(fault)
                                << shown;
        };
        const auto with = [](std::string s, std::size_t at, std::uint32_t v, int bytes) {
            Put(s, at, v, bytes);
            return s;
        };
        const std::string rgb = Bitmap(40, 30);
        // 8 bits a pixel: a full palette of 256 entries, then the rows.
        std::string indexed =
            with(with(with(rgb.substr(0, 54), 28, 8, 2), 10, 54 + 1024, 4), 46, 0, 4);
        indexed += std::string(1024, '\x10') + std::string(40 * 30, '\x01');
        // The oldest kind: a 12-byte header with 16-bit sizes.
        std::string core = "BM" + Le(26 + 12 * 4 * 2, 4) + Le(0, 4) + Le(26, 4) + Le(12, 4) +
                           Le(4, 2) + Le(2, 2) + Le(1, 2) + Le(24, 2) + std::string(12 * 2, '\x50');
        // 32 bits with bit fields: three masks after the header.
        std::string fields =
            with(with(with(Bitmap(4, 4).substr(0, 54), 28, 32, 2), 30, 3, 4), 10, 66, 4);
        fields += Le(0xFF0000, 4) + Le(0xFF00, 4) + Le(0xFF, 4) + std::string(4 * 4 * 4, '\x20');
        // Run-length 8 bits: a palette, then "end of picture".
        std::string rle = with(with(indexed.substr(0, 54 + 1024), 30, 1, 4), 2, 54 + 1024 + 2, 4);
        rle += std::string("\x00\x01", 2);

        row("plain 24 bits", rgb, BitmapFault::None, true);
        row("8 bits with a palette", indexed, BitmapFault::None, true);
        row("8 bits declaring all 256 colours", with(indexed, 46, 256, 4), BitmapFault::None,
            true);
        row("core header", core, BitmapFault::None, true);
        row("bit fields", fields, BitmapFault::None, true);
        row("top row first", with(rgb, 22, static_cast<std::uint32_t>(-30), 4), BitmapFault::None,
            true);
        row("run-length 8 bits", rle, BitmapFault::None, true);
        row("no BM", "XY" + rgb.substr(2), BitmapFault::NotBitmap);
        row("17 bytes", rgb.substr(0, 17), BitmapFault::NotBitmap);
        row("header of 41 bytes", with(rgb, 14, 41, 4), BitmapFault::HeaderSize);
        row("V5 header past the end", with(rgb, 14, 124, 4).substr(0, 100),
            BitmapFault::HeaderPastEnd);
        row("no columns", with(rgb, 18, 0, 4), BitmapFault::Size);
        row("4097 wide", with(rgb, 18, 4097, 4), BitmapFault::Size);
        row("no rows", with(rgb, 22, 0, 4), BitmapFault::Size);
        row("4097 rows top first", with(rgb, 22, static_cast<std::uint32_t>(-4097), 4),
            BitmapFault::Size);
        row("most negative height", with(rgb, 22, 0x80000000u, 4), BitmapFault::Size);
        row("two planes", with(rgb, 26, 2, 2), BitmapFault::Planes);
        row("7 bits a pixel", with(rgb, 28, 7, 2), BitmapFault::Bits);
        row("JPEG inside", with(rgb, 30, 4, 4), BitmapFault::Compression);
        row("run-length 8 at 24 bits", with(rgb, 30, 1, 4), BitmapFault::Compression);
        row("run-length top row first", with(rle, 22, static_cast<std::uint32_t>(-30), 4),
            BitmapFault::Compression);
        row("bit fields at 24 bits", with(rgb, 30, 3, 4), BitmapFault::Compression);
        row("300 colours at 8 bits", with(indexed, 46, 300, 4), BitmapFault::Palette);
        row("palette past the end", indexed.substr(0, 54 + 500), BitmapFault::Palette);
        row("pixels inside the header", with(rgb, 10, 20, 4), BitmapFault::PixelOffset);
        row("bit fields, pixels right after the header", with(fields, 10, 54, 4),
            BitmapFault::PixelOffset);
        row("bit fields, pixels among the masks", with(fields, 10, 62, 4),
            BitmapFault::PixelOffset);
        row("bit fields, the file ends among the masks", fields.substr(0, 60),
            BitmapFault::HeaderPastEnd);
        row("pixels past the end", with(rgb, 10, static_cast<std::uint32_t>(rgb.size() + 1), 4),
            BitmapFault::PixelOffset);
        row("last row short", rgb.substr(0, rgb.size() - 1), BitmapFault::PixelsMissing);
        row("8 bits, half the rows", indexed.substr(0, indexed.size() - 600),
            BitmapFault::PixelsMissing);
    }
    void bitmapHeaders() {
        QFETCH(QByteArray, file);
        QFETCH(int, fault);
        QFETCH(bool, shown);
        const auto found = shucks::windows::CheckBitmap(file.toStdString());
        QCOMPARE(QString(shucks::windows::BitmapFaultName(found)),
                 QString(shucks::windows::BitmapFaultName(
                     static_cast<shucks::windows::BitmapFault>(fault))));
        Write(dir_ / "aboutshu.bmp", file.toStdString());
        const Seen seen = OpenAndClose([] { shucks::windows::ShowAbout(nullptr); });
        QVERIFY(seen.closedByOk);
        QCOMPARE(seen.pictureShown, shown);
    }

    void farewellWindow_data() { AddDamageRows(); }
    void farewellWindow() {
        QFETCH(int, damage);
        const bool readable = Make(dir_, "artifct.bmp", kBitmap, static_cast<Damage>(damage));
        std::vector<std::string> cues;
        const Seen seen = OpenAndClose([&] {
            shucks::windows::ShowFarewell(nullptr,
                                          [&](std::string_view f) { cues.emplace_back(f); });
        });
        QCOMPARE(seen.title, QStringLiteral("Shucks!"));
        QVERIFY(seen.closedByOk);
        QCOMPARE(seen.pictureShown, readable);
        QCOMPARE(cues, std::vector<std::string>{"Thankyou.wav"});
    }

    // The cue player's own tests cover empty, cut and garbage waves, folders
    // and links; these are the damages they leave out, plus the valid row.
    void cuePlayer_data() {
        QTest::addColumn<int>("damage");
        QTest::newRow("valid") << static_cast<int>(Damage::None);
        QTest::newRow("wrong magic") << static_cast<int>(Damage::WrongMagic);
        QTest::newRow("huge declared sizes") << static_cast<int>(Damage::HugeSizes);
        QTest::newRow("no read permission") << static_cast<int>(Damage::NoPermission);
        QTest::newRow("10 MB of random bytes") << static_cast<int>(Damage::RandomTenMegabytes);
    }
    void cuePlayer() {
        QFETCH(int, damage);
        const bool readable = Make(dir_, kWave.file, kWave, static_cast<Damage>(damage));
        const fs::path recording = dir_.parent_path() / (dir_.filename().string() + ".raw");
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", QByteArray::fromStdString(recording.string()));
        {
            shucks::sound::CuePlayer player;
            player.Play(kWave.file);
        }
        bool heard = false;
        std::ifstream in(recording, std::ios::binary);
        char sample[2];
        while (!heard && in.read(sample, 2)) {
            heard = sample[0] != 0 || sample[1] != 0;
        }
        QCOMPARE(heard, readable);
    }

    // Waves that would hold the table for long: one at 1 Hz plays for half
    // an hour in 2 044 bytes, 63 MB of sound last 24 minutes. The first is
    // no cue at all; of the second the first 7.5 s are heard.
    void cuePlayerLongWaves_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<double>("heardSeconds");
        std::string oneHertz = Wave(0.0);
        Put(oneHertz, 24, 1, 4);  // sample rate
        Put(oneHertz, 28, 2, 4);  // bytes a second
        Put(oneHertz, 40, 2000, 4);
        Put(oneHertz, 4, 36 + 2000, 4);
        oneHertz += Random(2000);
        QTest::newRow("1 Hz, 2 044 bytes") << QByteArray::fromStdString(oneHertz) << 0.0;
        const std::string second = Wave(1.0).substr(44);
        std::string big = Wave(0.0);
        const std::size_t seconds = 63000000 / second.size();
        Put(big, 40, static_cast<std::uint32_t>(seconds * second.size()), 4);
        Put(big, 4, static_cast<std::uint32_t>(36 + seconds * second.size()), 4);
        big.reserve(44 + seconds * second.size());
        for (std::size_t i = 0; i < seconds; ++i) {
            big += second;
        }
        QTest::newRow("63 MB") << QByteArray::fromStdString(big) << 7.5;
    }
    void cuePlayerLongWaves() {
        QFETCH(QByteArray, file);
        QFETCH(double, heardSeconds);
        Write(dir_ / kWave.file, file.toStdString());
        const fs::path recording = dir_.parent_path() / (dir_.filename().string() + ".raw");
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", QByteArray::fromStdString(recording.string()));
        QElapsedTimer clock;
        clock.start();
        {
            shucks::sound::CuePlayer player;
            player.Play(kWave.file);
        }
        qInfo("the cue held the table for %lld ms", static_cast<long long>(clock.elapsed()));
        // The recording is 16-bit stereo at 44 100 Hz; the span from the first
        // to the last sound is what was heard.
        std::ifstream in(recording, std::ios::binary);
        std::int64_t first = -1;
        std::int64_t last = -1;
        char frame[4];
        for (std::int64_t i = 0; in.read(frame, 4); ++i) {
            if (std::memcmp(frame, "\0\0\0\0", 4) != 0) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        const double heard = first < 0 ? 0.0 : static_cast<double>(last - first + 1) / 44100.0;
        QVERIFY2(std::abs(heard - heardSeconds) < 0.05, qPrintable(QString::number(heard)));
    }
};

QTEST_MAIN(BadFilesTest)
#include "bad_files_test.moc"
