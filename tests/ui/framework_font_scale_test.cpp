// Windows designed in pixels for the design font follow a larger font as dialog units do:
// sizes and places grow by the font's width and height, never below the design.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include "support/UiTest.h"
#include "ui/framework/DesignScale.h"
#include "ui/framework/MyDialog.h"

namespace {

QFont PointFont(double points) {
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    return font;
}

}  // namespace

class FontScaleTest : public QObject {
    Q_OBJECT

private slots:
    // The tests' default font is the design font: windows keep their designed pixels there.
    void designFontKeepsTheDesign() {
        const QFont font = QApplication::font();
        QCOMPARE(font.pointSizeF(), 9.0);
        QVERIFY(DesignScaleOf(font).IsIdentity());
        QVERIFY(DesignScaleOf(PointFont(7)).IsIdentity());  // never below the design
    }

    void scaleGrowsWithTheFont() {
        const DesignScale at12 = DesignScaleOf(PointFont(12));
        const DesignScale at14 = DesignScaleOf(PointFont(14));
        QVERIFY(at12.x > 1.2 && at12.y > 1.2);
        QVERIFY(at14.x > at12.x && at14.y > at12.y);
        QVERIFY(at14.x < 1.8 && at14.y < 1.8);
        // Edges are scaled: controls touching at design size still touch.
        const QRect left(10, 20, 33, 27), right(43, 20, 57, 27);
        QCOMPARE(at14.Rect(left).right() + 1, at14.Rect(right).left());
    }

    void initialisationScalesTheDesignedGeometry() {
        CMyDialog dialog;
        dialog.setFont(PointFont(14));
        const DesignScale scale = DesignScaleOf(dialog.font());
        dialog.resize(400, 300);
        auto* button = new QPushButton("Close", &dialog);
        button->setGeometry(302, 265, 90, 27);
        auto* group = new QGroupBox("Display", &dialog);
        group->setGeometry(8, 6, 384, 100);
        auto* label = new QLabel("Data source:", group);  // placed inside a plain container
        label->setGeometry(12, 22, 80, 22);
        auto* combo = new QComboBox(&dialog);
        combo->setEditable(true);
        combo->setGeometry(104, 28, 200, 24);
        dialog.InitDialog();
        dialog.Resize().Enable(true);

        QCOMPARE(dialog.size(), scale.Size(QSize(400, 300)));
        QCOMPARE(dialog.minimumSize(), dialog.size());
        QCOMPARE(button->geometry(), scale.Rect(QRect(302, 265, 90, 27)));
        QCOMPARE(group->geometry(), scale.Rect(QRect(8, 6, 384, 100)));
        QCOMPARE(label->geometry(), scale.Rect(QRect(12, 22, 80, 22)));
        QCOMPARE(combo->geometry(), scale.Rect(QRect(104, 28, 200, 24)));
        // The combo's own editor is the combo's to place: inside it, not scaled again.
        QVERIFY(combo->rect().contains(combo->lineEdit()->geometry()));
        QCOMPARE(dialog.ScaleX(), static_cast<float>(scale.x));
        QCOMPARE(dialog.Scaled(QRect(0, 58, 480, 330)), scale.Rect(QRect(0, 58, 480, 330)));

        // The window may shrink to a smaller designed size, scaled, never above its own.
        dialog.SetMinimumDesignSize(300, 200);
        QCOMPARE(dialog.minimumSize(), scale.Size(QSize(300, 200)));
        dialog.SetMinimumDesignSize(900, 200);
        QCOMPARE(dialog.minimumSize().width(), dialog.width());
    }

    void windowWithALayoutIsLeftToIt() {
        CMyDialog dialog;
        dialog.setFont(PointFont(14));
        auto* layout = new QVBoxLayout(&dialog);
        auto* label = new QLabel("Laid out", &dialog);
        layout->addWidget(label);
        dialog.resize(300, 200);
        label->setGeometry(5, 5, 50, 20);
        dialog.InitDialog();
        QCOMPARE(dialog.size(), QSize(300, 200));
        QCOMPARE(label->geometry(), QRect(5, 5, 50, 20));
    }

    void fixedSizeWindowKeepsItsFixedSizeScaled() {
        CMyDialog dialog;
        dialog.setFont(PointFont(12));
        dialog.setFixedSize(380, 176);
        dialog.InitDialog();
        const QSize scaled = DesignScaleOf(dialog.font()).Size(QSize(380, 176));
        QCOMPARE(dialog.size(), scaled);
        QCOMPARE(dialog.minimumSize(), scaled);
        QCOMPARE(dialog.maximumSize(), scaled);
    }
};

ORVANE_UI_TEST(FontScaleTest);
#include "framework_font_scale_test.moc"
