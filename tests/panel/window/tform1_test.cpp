// The window as a user meets it, offscreen, against the simulated adapter on
// a pseudo-terminal: start-up outcomes, clicks and what they put on the wire.
#include "simulated_adapter.h"
#include "tform1.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <filesystem>

using korvan::discovery::Discovery;
using korvan::link::AdapterLink;
using korvan::panel::TForm1;
using korvan::sim::AdapterBehaviour;
using korvan::sim::SimulatedAdapter;

namespace {

// The port name is copied into the lambda, so the step stays valid after the caller's string,
// often a temporary, has gone.
korvan::panel::DiscoveryStep probeOf(const std::string& port)
{
    return [port](AdapterLink& link) { return korvan::discovery::discoverAdapterOn(port, link); };
}

// Button numbers run from 1 to 12. Returning a set lets a test compare the whole panel at once, so
// a button enabled by mistake fails as surely as one left disabled.
QSet<int> enabledButtons(const TForm1& form)
{
    QSet<int> enabled;
    for (int n = 1; n <= 12; ++n)
        if (form.button(n)->isEnabled())
            enabled.insert(n);
    return enabled;
}

// isHidden() rather than isVisible(), because a child of a window not yet on screen is not
// visible, and several tests read the images without calling show(). isHidden() reports just
// whether the image itself was hidden.
QSet<int> shownImages(const TForm1& form)
{
    QSet<int> shown;
    for (int n = 1; n <= 12; ++n)
        if (!form.image(n)->isHidden())
            shown.insert(n);
    return shown;
}

const QSet<int> allButtons { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };

enum class CloseBy { OkButton, Enter, Escape, CloseButton };

// The defaults match no expected message: if no box was seen, noIcon stays false and buttons stays
// 0, and the comparisons fail.
struct SeenMessage {
    QString title;
    QString text;
    bool noIcon = false;
    int buttons = 0;
};

// Waits for the modal message box start-up shows, notes what it says and
// closes it the way a user would.
void closeMessageBoxWhenShown(SeenMessage& seen, CloseBy how)
{
    // The timer is on the heap because this function returns before the box exists. It is the
    // box's own event loop, running inside the blocked start-up call, that fires it.
    auto* poll = new QTimer;
    // seen is captured by reference and filled in later, so it must outlive the box; how is
    // copied.
    QObject::connect(poll, &QTimer::timeout, [poll, &seen, how] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopping comes before closing, so that another tick cannot handle the same box twice.
        poll->stop();
        poll->deleteLater();
        // Everything is read before the box is closed, while its buttons and texts are sure to
        // exist. noIcon needs both the box and its first button to be without an icon.
        seen = { box->windowTitle(), box->text(),
            box->icon() == QMessageBox::NoIcon && box->buttons().front()->icon().isNull(),
            int(box->buttons().size()) };
        switch (how) {
        case CloseBy::OkButton:
            box->buttons().front()->click();
            break;
        case CloseBy::Enter:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case CloseBy::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case CloseBy::CloseButton:
            box->close();
            break;
        }
    });
    poll->start(10);
}

// skip is the number of frames recorded before the action under test, which leaves start-up
// traffic out of the comparison. If nothing was added, the result is empty.
std::vector<std::vector<std::uint8_t>> framesAfter(const SimulatedAdapter& adapter, std::size_t skip)
{
    std::vector<std::vector<std::uint8_t>> frames;
    const auto all = adapter.frames();
    for (std::size_t i = skip; i < all.size(); ++i)
        frames.push_back(all[i].bytes);
    return frames;
}

} // namespace

// Tests share no data members: each builds its own form and, where it needs one, its own adapter.
// The adapter is declared before the form, so the form is destroyed first, while the
// pseudo-terminal its link uses still exists. FormCreate() runs start-up; the form's buttons and
// images then show the outcome, and the adapter's recorded frames show what was sent.
class TForm1Test : public QObject {
    Q_OBJECT

private slots:
    // FormCreate() is not called here, so these are the values the constructor alone leaves:
    // generic title, nothing enabled, no image shown.
    void startsBlankWithItsControlsInPlace()
    {
        TForm1 form(probeOf("/dev/null"));
        QCOMPARE(form.windowTitle(), QStringLiteral("KORVAN SWITCHDESK"));
        QCOMPARE(form.size(), QSize(390, 298));
        QVERIFY(enabledButtons(form).isEmpty());
        QVERIFY(shownImages(form).isEmpty());
        QCOMPARE(form.button(7)->geometry(), QRect(200, 104, 89, 41));
        QCOMPARE(form.button(2)->text(), QStringLiteral("OFF"));
        QCOMPARE(form.button(2)->font().pixelSize(), 27);
        QVERIFY(form.button(2)->font().bold());
        QCOMPARE(form.image(11)->geometry(), QRect(304, 12, 78, 81));
        QCOMPARE(form.button(3)->accessibleName(), QStringLiteral("pin 9 to pins 4 and 5 \u2014 ON"));
        QCOMPARE(form.image(4)->accessibleName(), QStringLiteral("pin 9 to pins 4 and 5 \u2014 open"));
        // Tab order follows the button numbers. The loop stops at 11 because each pass compares a
        // button with its successor.
        for (int n = 1; n < 12; ++n)
            QCOMPARE(form.button(n)->nextInFocusChain(), form.button(n + 1));
    }

    // The rows sit on both sides of each boundary: 0x0FFF still belongs to the oldest generation
    // and 0x1000 to the next, so the top hex digit decides. Digit 0 leaves two buttons; from 3 up
    // the caption has no version, yet twelve buttons remain.
    void captionNamesTheGeneration_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("buttonsEnabled");
        QTest::newRow("0x0000") << 0x0000 << "KORVAN v1.0-v1.4 SWITCHDESK" << 2;
        QTest::newRow("0x0FFF") << 0x0FFF << "KORVAN v1.0-v1.4 SWITCHDESK" << 2;
        QTest::newRow("0x1000") << 0x1000 << "KORVAN v1.9 SWITCHDESK" << 12;
        QTest::newRow("0x1FFF") << 0x1FFF << "KORVAN v1.9 SWITCHDESK" << 12;
        QTest::newRow("0x2000") << 0x2000 << "KORVAN v2.0 SWITCHDESK" << 12;
        QTest::newRow("0x2FFF") << 0x2FFF << "KORVAN v2.0 SWITCHDESK" << 12;
        QTest::newRow("0x3000") << 0x3000 << "KORVAN SWITCHDESK" << 12;
        QTest::newRow("0xFFFF") << 0xFFFF << "KORVAN SWITCHDESK" << 12;
    }

    void captionNamesTheGeneration()
    {
        QFETCH(int, firmware);
        QFETCH(QString, caption);
        QFETCH(int, buttonsEnabled);
        // The column holds an int, and braces reject a narrowing conversion, hence the explicit
        // cast.
        SimulatedAdapter adapter({ .firmware = std::uint16_t(firmware), .mask = 0x3F });
        TForm1 form(probeOf(adapter.slavePath()));

        QVERIFY(form.FormCreate());

        QCOMPARE(form.windowTitle(), caption);
        QCOMPARE(enabledButtons(form).size(), buttonsEnabled);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void failureShowsOneMessageAndNoWindow_data()
    {
        QTest::addColumn<QString>("failure");
        // The enum travels as int, which spares registering it with Qt's meta-type system for
        // QFETCH.
        QTest::addColumn<int>("closeBy");
        QTest::newRow("port error, OK button") << "port" << int(CloseBy::OkButton);
        QTest::newRow("no answer, Enter") << "silent" << int(CloseBy::Enter);
        QTest::newRow("not found, Escape") << "absent" << int(CloseBy::Escape);
        QTest::newRow("not found, close button") << "absent" << int(CloseBy::CloseButton);
    }

    void failureShowsOneMessageAndNoWindow()
    {
        QFETCH(QString, failure);
        QFETCH(int, closeBy);
        // With no speed to answer at, this adapter leaves a port that opens but stays silent,
        // unlike the missing device in the first row.
        SimulatedAdapter silent({ .speeds = {} });
        korvan::panel::DiscoveryStep step;
        QString expected;
        if (failure == "port") {
            step = probeOf("/dev/korvan-no-such-port");
            expected = "COM PORT OPEN ERROR!";
        } else if (failure == "silent") {
            step = probeOf(silent.slavePath());
            expected = QString::fromStdString("KORVAN NOT FOUND ON " + silent.slavePath() + "!");
        } else {
            // The step fills in a port name although nothing was found; the expected text must not
            // mention it.
            step = [](AdapterLink&) { return Discovery { 255, "COM9" }; };
            expected = "KORVAN NOT FOUND!";
        }
        TForm1 form(step);
        SeenMessage seen;
        // This has to be armed before FormCreate(), which does not return until the box is closed.
        closeMessageBoxWhenShown(seen, CloseBy(closeBy));

        QVERIFY(!form.FormCreate());

        QCOMPARE(seen.text, expected);
        QCOMPARE(seen.title, QStringLiteral("KORVAN SWITCHDESK"));
        QVERIFY(seen.noIcon);
        QCOMPARE(seen.buttons, 1);
        QVERIFY(!form.isVisible());
        QVERIFY(enabledButtons(form).isEmpty());
    }

    void aClickSwitchesTheLineAndRedrawsFromTheAdapter()
    {
        SimulatedAdapter adapter({ .firmware = 0x2000, .mask = 0xC0 });
        TForm1 form(probeOf(adapter.slavePath()));
        QVERIFY(form.FormCreate());
        form.show();
        // Counted after start-up, so that framesAfter() returns just what the click caused.
        const std::size_t startupFrames = adapter.frames().size();
        QCOMPARE(shownImages(form), (QSet<int> { 2, 4, 6, 8, 10, 12 }));

        QTest::mouseClick(form.button(3), Qt::LeftButton);

        using Frame = std::vector<std::uint8_t>;
        // Button 3 adds bit 0x04 to the starting mask: 0xC0 | 0x04 = 0xC4. Bits 6 and 7 belong to
        // no line on the panel and must survive.
        QCOMPARE(framesAfter(adapter, startupFrames), (std::vector<Frame> { { 0x5E, 1, 0xC4 }, { 0x5D, 0 } }));
        QCOMPARE(shownImages(form), (QSet<int> { 2, 3, 6, 8, 10, 12 }));
        QCOMPARE(enabledButtons(form), allButtons);
        saveScreenshot(form);
    }

    void oldFirmwareOffersOnlyThePin15Line()
    {
        // Mask 0x3E has every line but pin 15 closed, yet image 6 alone is shown, because firmware
        // below 0x1000 offers no other line. The click must still keep the hidden lines' bits:
        // 0x3E | 0x01 = 0x3F.
        SimulatedAdapter adapter({ .firmware = 0x0F00, .mask = 0x3E });
        TForm1 form(probeOf(adapter.slavePath()));
        QVERIFY(form.FormCreate());
        QCOMPARE(enabledButtons(form), (QSet<int> { 5, 6 }));
        QCOMPARE(shownImages(form), QSet<int> { 6 });
        const std::size_t startupFrames = adapter.frames().size();

        QTest::mouseClick(form.button(5), Qt::LeftButton);

        QCOMPARE(framesAfter(adapter, startupFrames).front(), (std::vector<std::uint8_t> { 0x5E, 1, 0x3F }));
        QCOMPARE(shownImages(form), QSet<int> { 5 });
        QCOMPARE(enabledButtons(form), (QSet<int> { 5, 6 }));
    }

    void theAdapterVanishingFreezesThePanel()
    {
        SimulatedAdapter adapter({ .firmware = 0x2000, .mask = 0x01 });
        TForm1 form(probeOf(adapter.slavePath()));
        QVERIFY(form.FormCreate());
        const QSet<int> before = shownImages(form);
        // Set after start-up, so that the reply cut off is one the click asks for.
        adapter.vanishDuringNextReply();

        QTest::mouseClick(form.button(6), Qt::LeftButton);

        QVERIFY(enabledButtons(form).isEmpty());
        // The last known pictures stay, while the disabled buttons show that they can no longer be
        // changed.
        QCOMPARE(shownImages(form), before);
        // A zero first byte matches neither 0x5D nor 0x5E, so no stale reply is left to be taken
        // for an answer.
        QCOMPARE(form.adapterLink().ReplyBuf[0], 0);
    }

private:
    static void saveScreenshot(QWidget& form)
    {
        const std::filesystem::path folder = KORVAN_SCREENSHOT_DIR;
        std::filesystem::create_directories(folder);
        // QVERIFY returns from this helper alone. The test is marked as failed, but its caller
        // carries on, so the call belongs at the end of a test.
        QVERIFY(form.grab().save(QString::fromStdString((folder / "switchdesk.png").string())));
    }
};

QTEST_MAIN(TForm1Test)
#include "tform1_test.moc"
