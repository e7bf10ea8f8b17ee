// The program's images: each one loads, draws something, differs from the others and carries
// the colour its meaning calls for.
#include <QColor>
#include <QImage>
#include <QSvgRenderer>
#include <QtTest>
#include <map>

#include "logging/LogLevel.h"
#include "support/UiTest.h"
#include "ui/icons/Icons.h"

namespace {

// Converted to ARGB32 so each pixel carries alpha for the counts below.
QImage Render(const QIcon& icon, int size = 16) {
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Only pixels with alpha above 128 count, so faint anti-aliased edges do not.
int OpaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 128;
    return count;
}

// Colour families the checks tell apart; None stands for grey or unclear.
enum class Hue { None, Red, Amber, Green, Blue, Violet };

// The colour family of most of the image's strongly coloured pixels; None when less than a
// quarter of the drawn pixels are strongly coloured (a grey image).
Hue DominantHue(const QImage& image) {
    // Pixels with alpha of 128 or less are skipped. Saturation below 110 or value below 90 counts
    // as grey or dark and joins no family, and hues in the gaps between bands (for example 15 to
    // 29) count as drawn but join none either. Example: 100 drawn pixels with 30 red and 20 amber
    // give Red, since 30 * 4 = 120 >= 100; with 20 red the result is None, since 80 < 100.
    std::map<Hue, int> counts;
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            if (c.alpha() <= 128) continue;
            ++drawn;
            if (c.hsvSaturation() < 110 || c.value() < 90) continue;
            const int h = c.hsvHue();
            if (h < 15 || h >= 345)
                ++counts[Hue::Red];
            else if (h >= 30 && h < 55)
                ++counts[Hue::Amber];
            else if (h >= 90 && h < 165)
                ++counts[Hue::Green];
            else if (h >= 195 && h < 235)
                ++counts[Hue::Blue];
            else if (h >= 250 && h < 295)
                ++counts[Hue::Violet];
        }
    }
    Hue best = Hue::None;
    int bestCount = 0;
    for (auto [hue, count] : counts)
        if (count > bestCount) best = hue, bestCount = count;
    return bestCount * 4 >= drawn ? best : Hue::None;
}

}  // namespace

// Lets QIcon be a QTest data column.
Q_DECLARE_METATYPE(QIcon)

class IconsSetTest : public QObject {
    Q_OBJECT
private slots:
    // Every program image plus the first six flash frames must be non-null, fill at least a
    // quarter of the square at 16 and 32 pixels, and differ pairwise at 16 pixels.
    void everyImageIsDrawnAndDistinct() {
        std::vector<std::pair<QString, QIcon>> icons = {
            {"program", ProgramIcon()},          {"tray", TrayIcon()},
            {"host 0", HostStatusIcon(0)},       {"host 1", HostStatusIcon(1)},
            {"host 2", HostStatusIcon(2)},       {"memory", GroupIcon(PanelGroup::Memory)},
            {"cpu", GroupIcon(PanelGroup::Cpu)}, {"disk", GroupIcon(PanelGroup::Disk)},
            {"net", GroupIcon(PanelGroup::Net)}, {"error", LevelIcon(LOG_ERROR)},
            {"warning", LevelIcon(LOG_WARNING)}, {"info", LevelIcon(LOG_INFO)},
            {"debug", LevelIcon(LOG_DEBUG)},
        };
        const std::vector<QIcon> flash = FlashFrames();
        QCOMPARE(flash.size(), size_t(10));
        // Frames 7 to 10 repeat earlier frames (checked below), so adding them would fail the
        // distinct check.
        for (int i = 0; i < 6; ++i)
            icons.push_back({QStringLiteral("flash %1").arg(i + 1), flash[i]});

        std::vector<QImage> images;
        for (const auto& [name, icon] : icons) {
            QVERIFY2(!icon.isNull(), qPrintable(name));
            for (int size : {16, 32}) {
                const QImage image = Render(icon, size);
                QCOMPARE(image.size(), QSize(size, size));
                // Something fills at least a quarter of the square.
                QVERIFY2(OpaquePixels(image) * 4 >= size * size, qPrintable(name));
            }
            images.push_back(Render(icon));
        }
        // Each pair once: 13 images plus 6 frames give 19 images and 171 comparisons.
        for (size_t i = 0; i < images.size(); ++i)
            for (size_t j = i + 1; j < images.size(); ++j)
                QVERIFY2(images[i] != images[j],
                         qPrintable(icons[i].first + " looks like " + icons[j].first));
    }

    // Host status icons exist for 0 to 2 and level icons up to LOG_DEBUG; numbers outside give a
    // null icon.
    void numbersOutsideTheSetGiveNoImage() {
        QVERIFY(HostStatusIcon(-1).isNull());
        QVERIFY(HostStatusIcon(3).isNull());
        QVERIFY(LevelIcon(-1).isNull());
        QVERIFY(LevelIcon(LOG_DEBUG + 1).isNull());
    }

    void coloursMatchTheirMeaning_data() {
        QTest::addColumn<QIcon>("icon");
        QTest::addColumn<int>("hue");
        QTest::newRow("host data valid") << HostStatusIcon(0) << int(Hue::Green);
        // The not-running status is grey, so no family may dominate.
        QTest::newRow("host not running") << HostStatusIcon(1) << int(Hue::None);
        QTest::newRow("host waiting for data") << HostStatusIcon(2) << int(Hue::Amber);
        QTest::newRow("error") << LevelIcon(LOG_ERROR) << int(Hue::Red);
        QTest::newRow("warning") << LevelIcon(LOG_WARNING) << int(Hue::Amber);
        QTest::newRow("info") << LevelIcon(LOG_INFO) << int(Hue::Blue);
        QTest::newRow("debug") << LevelIcon(LOG_DEBUG) << int(Hue::Violet);
    }
    void coloursMatchTheirMeaning() {
        QFETCH(QIcon, icon);
        QFETCH(int, hue);
        QCOMPARE(int(DominantHue(Render(icon))), hue);
        // Checked at 48 pixels as well, so the colour holds when drawn larger.
        QCOMPARE(int(DominantHue(Render(icon, 48))), hue);
    }

    void flashGlowsUpAndBackDown() {
        const std::vector<QIcon> flash = FlashFrames();
        QCOMPARE(flash.size(), size_t(10));
        // Frames 1..6 then 5..2: the second half mirrors the first.
        for (int i = 1; i <= 4; ++i) QCOMPARE(Render(flash[10 - i]), Render(flash[i]));
        // The screen warms from pale amber to red: less green in every frame up to the sixth.
        int previousGreen = 256;
        for (int i = 0; i < 6; ++i) {
            // One pixel at (12, 36) of the 64-pixel frame is sampled as the screen colour.
            const QColor screen = QColor::fromRgba(Render(flash[i], 64).pixel(12, 36));
            QVERIFY2(screen.red() > 200, qPrintable(QStringLiteral("frame %1").arg(i + 1)));
            QVERIFY2(screen.green() < previousGreen,
                     qPrintable(QStringLiteral("frame %1").arg(i + 1)));
            previousGreen = screen.green();
        }
    }

    void triggeredBannerLoads() {
        ProgramIcon();  // registers the resources
        // Loaded from the resource path; it must parse and be more than four times wider than
        // tall.
        QSvgRenderer banner(QString::fromLatin1(kTriggeredBannerPath));
        QVERIFY(banner.isValid());
        QVERIFY(banner.defaultSize().width() > 4 * banner.defaultSize().height());
    }
};

ORVANE_UI_TEST(IconsSetTest);
#include "icons_set_test.moc"
