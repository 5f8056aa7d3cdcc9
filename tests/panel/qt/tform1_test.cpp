// The window as a user meets it, offscreen, against the simulated adapter on
// a pseudo-terminal: start-up outcomes, clicks and what they put on the wire,
// and a window that keeps answering while a slow adapter takes its time.
#include "core/identification.h"
#include "sim/simulated_adapter.h"
#include "panel/model/panel_layout.h"
#include "panel/pictures/line_pictures.h"
#include "panel/qt/tform1.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

using korvan::core::Identification;
using korvan::link::AdapterLink;
using korvan::panel::TForm1;
using korvan::sim::AdapterBehaviour;
using korvan::sim::SimulatedAdapter;

namespace {

// The port name is captured by value, so the returned step stays usable after the caller's string
// is gone. The step opens nothing by itself; it does its work when it is called with a link.
korvan::panel::DiscoveryStep probeOf(const std::string& port)
{
    return [port](AdapterLink& link) { return korvan::core::identifyOnPort(port, link); };
}

QSet<int> enabledButtons(const TForm1& form)
{
    QSet<int> enabled;
    for (int n = 1; n <= 12; ++n)
        if (form.button(n)->isEnabled())
            enabled.insert(n);
    return enabled;
}

// Asks isHidden() rather than isVisible(): a child of a window that has not been shown is never
// visible, and several tests read the pictures without calling show(). An odd number stands for a
// connected line, the even number after it for the same line open.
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

// Copies of what the box said, taken while it is still open, so that the test can compare them
// after FormCreate() has returned and the box is gone.
struct SeenMessage {
    QString title;
    QString text;
    bool noIcon = false;
    bool okOnly = false;
    QString nextStep;
    QString details;
};

// Waits for the modal message box start-up shows, notes what it says and
// closes it the way a user would.
void closeMessageBoxWhenShown(SeenMessage& seen, CloseBy how)
{
    // Has to be armed before FormCreate(), which does not return until its box is closed. The
    // timer fires inside the box's own event loop, and that is how a test blocked in FormCreate()
    // still gets the box answered. The caller's seen is held by reference and must outlive the
    // polling.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &seen, how] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before the box is closed, so a later tick cannot act on it twice. The timer goes
        // through deleteLater() because this lambda is running from its own signal.
        poll->stop();
        poll->deleteLater();
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        // Read before the switch below closes the box. A missing OK button leaves noIcon false,
        // and okOnly is true just when OK is the single standard button.
        seen = { box->windowTitle(),
                 box->text(),
                 box->icon() == QMessageBox::NoIcon && ok && ok->icon().isNull(),
                 box->standardButtons() == QMessageBox::Ok,
                 box->informativeText(),
                 box->detailedText() };
        switch (how) {
        case CloseBy::OkButton:
            ok->click();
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

using Frame = std::vector<std::uint8_t>;

// Returns the bytes of the frames that arrived after the first skip ones. A test notes
// frames().size() beforehand and passes it here, which leaves start-up traffic out of the
// comparison. A skip equal to the current count gives an empty list.
std::vector<Frame> framesAfter(const SimulatedAdapter& adapter, std::size_t skip)
{
    std::vector<Frame> frames;
    const auto all = adapter.frames();
    for (std::size_t i = skip; i < all.size(); ++i)
        frames.push_back(all[i].bytes);
    return frames;
}

// A click, then the event loop runs until the cycle's outcome is drawn.
void clickAndWait(TForm1& form, int button)
{
    QTest::mouseClick(form.button(button), Qt::LeftButton);
    // The event loop has to run here, since the click returns while the cycle is still going. On a
    // timeout the macro records the failure and returns from this helper, not from the test that
    // called it.
    QTRY_VERIFY_WITH_TIMEOUT(!form.busy(), 10000);
}

// Counts the paint and move events a widget gets.
class EventCounter final : public QObject {
public:
    int paints = 0;
    int moves = 0;

protected:
    // Returning false lets the event go on to the widget, so counting does not change how the
    // window paints or moves.
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        moves += event->type() == QEvent::Move;
        return false;
    }
};

// Counts the frames whose first byte is 0x5E, the ones that set the mask; the reads start with
// 0x5D. An empty frame would throw from at(0) rather than be passed over.
std::size_t writesOf(const std::vector<Frame>& frames)
{
    return std::count_if(frames.begin(), frames.end(), [](const Frame& f) { return f.at(0) == 0x5E; });
}

// What another program does to the adapter between two clicks.
void switchFromElsewhere(const SimulatedAdapter& adapter, std::uint8_t mask)
{
    // A second link on the same pseudo-terminal, opened without identifying, sends a single 0x5E
    // frame with the mask as its one data byte. That frame lands in adapter.frames() too, so
    // callers take their frame count after this call. The link is closed before returning, which
    // leaves the port free for the window's next cycle.
    AdapterLink other;
    QCOMPARE(other.open(adapter.slavePath(), korvan::link::Identify::No).result, korvan::link::ResultCode::LinkOk);
    static_cast<void>(other.exchange(korvan::link::Frame(0x5E, { &mask, 1 })));
    other.close();
}

} // namespace

class TForm1Test : public QObject {
    Q_OBJECT

private slots:
    void startsBlankWithItsControlsInPlace()
    {
        // FormCreate() is not called here, so these values are what the constructor alone leaves:
        // no button enabled, no picture shown and a caption without a version.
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
        QCOMPARE(form.button(3)->accessibleName(), QStringLiteral("pin 9 to pins 4 and 5: ON"));
        QCOMPARE(form.image(4)->accessibleName(), QStringLiteral("pin 9 to pins 4 and 5: open"));
        // Tab order follows the button numbers. The loop stops at 11 because it compares each
        // button with the one after it.
        for (int n = 1; n < 12; ++n)
            QCOMPARE(form.button(n)->nextInFocusChain(), form.button(n + 1));
    }

    void captionNamesTheGeneration_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("buttonsEnabled");
        // Every caption row is the core's; these show the window takes it.
        QTest::newRow("0x0FFF") << 0x0FFF << "KORVAN v1.0-v1.4 SWITCHDESK" << 2;
        QTest::newRow("0x2000") << 0x2000 << "KORVAN v2.0 SWITCHDESK" << 12;
        QTest::newRow("0x3000") << 0x3000 << "KORVAN SWITCHDESK" << 12;
    }

    void captionNamesTheGeneration()
    {
        QFETCH(int, firmware);
        QFETCH(QString, caption);
        QFETCH(int, buttonsEnabled);
        SimulatedAdapter adapter({ .firmware = std::uint16_t(firmware), .mask = 0x3F });
        TForm1 form(probeOf(adapter.slavePath()));

        // The step passed to the constructor runs against the simulated adapter, and true means
        // the window may be shown. The 0x0FFF row still starts successfully, though with two
        // buttons instead of twelve.
        QVERIFY(form.FormCreate());

        QCOMPARE(form.windowTitle(), caption);
        QCOMPARE(enabledButtons(form).size(), buttonsEnabled);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void failureShowsOneMessageAndNoWindow_data()
    {
        QTest::addColumn<QString>("failure");
        // The enum travels as an int because a test data column needs a type known to Qt's
        // meta-type system; the test casts it back.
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
        // With no speed to answer at, this adapter never replies. It is declared outside the
        // branches so that its pseudo-terminal still exists when FormCreate() probes it.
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
            // Nothing is opened for this outcome; the step returns a finished result. It carries
            // the port COM9, yet the expected message names no port, unlike the one for a silent
            // adapter.
            step = [](AdapterLink&) {
                return Identification { korvan::link::ResultCode::AdapterNotFound, "COM9", 0, {}, {} };
            };
            expected = "KORVAN NOT FOUND!";
        }
        TForm1 form(step);
        SeenMessage seen;
        closeMessageBoxWhenShown(seen, CloseBy(closeBy));

        QVERIFY(!form.FormCreate());

        QCOMPARE(seen.text, expected);
        QCOMPARE(seen.title, QStringLiteral("KORVAN SWITCHDESK"));
        QVERIFY(seen.noIcon);
        QVERIFY(seen.okOnly);
        // The next step stands under the message; the system's words are a click away.
        QVERIFY(!seen.nextStep.isEmpty());
        QVERIFY(!seen.details.isEmpty());
        // The advice and the technical details must stay separate texts: finding the next step
        // repeated inside the details fails the row.
        QVERIFY2(!seen.details.contains(seen.nextStep), qPrintable(seen.details));
        QVERIFY(!form.isVisible());
        QVERIFY(enabledButtons(form).isEmpty());
    }

    void aClickSwitchesTheLineAndRedrawsFromTheAdapter()
    {
        // The mask 0xC0 has all six line bits clear, so the six even pictures show. Its two top
        // bits belong to no button, and they are there to prove that a click carries them through.
        SimulatedAdapter adapter({ .firmware = 0x2000, .mask = 0xC0 });
        TForm1 form(probeOf(adapter.slavePath()));
        QVERIFY(form.FormCreate());
        form.show();
        const std::size_t startupFrames = adapter.frames().size();
        QCOMPARE(shownImages(form), (QSet<int> { 2, 4, 6, 8, 10, 12 }));

        clickAndWait(form, 3);

        // A cycle is read, write, read. The first read supplies 0xC0, the click on button 3 adds
        // 0x04 and 0xC4 is written, and the last read supplies what is drawn: picture 3 replaces
        // picture 4.
        QCOMPARE(framesAfter(adapter, startupFrames),
                 (std::vector<Frame> { { 0x5D, 0 }, { 0x5E, 1, 0xC4 }, { 0x5D, 0 } }));
        QCOMPARE(shownImages(form), (QSet<int> { 2, 3, 6, 8, 10, 12 }));
        QCOMPARE(enabledButtons(form), allButtons);
        saveScreenshot(form, "switchdesk.png");
    }

    // Written out here rather than read from the panel's table, so that a
    // button wired to the wrong line or direction fails.
    void everyButtonSwitchesItsOwnLine()
    {
        struct Press {
            int button;
            bool on;
            std::uint8_t bit;
        };
        const Press presses[] { { 1, true, 0x08 }, { 2, false, 0x08 },  { 3, true, 0x04 },  { 4, false, 0x04 },
                                { 5, true, 0x01 }, { 6, false, 0x01 },  { 7, true, 0x10 },  { 8, false, 0x10 },
                                { 9, true, 0x20 }, { 10, false, 0x20 }, { 11, true, 0x02 }, { 12, false, 0x02 } };
        // Bit 0x80 belongs to no button and must survive all twelve presses. The presses come in
        // on and off pairs, so the mask goes 0x80, 0x88, 0x80, 0x84, 0x80 and so on.
        SimulatedAdapter adapter({ .firmware = 0x2000, .mask = 0x80 });
        TForm1 form(probeOf(adapter.slavePath()));
        QVERIFY(form.FormCreate());

        for (const Press& press : presses) {
            const std::uint8_t before = adapter.mask();
            const std::size_t seen = adapter.frames().size();
            clickAndWait(form, press.button);
            const std::uint8_t expected = press.on ? before | press.bit : before & ~press.bit;
            // Index 1 is the write, between the two reads of the cycle. Comparing the whole frame
            // also catches a press that disturbs a neighbouring bit.
            QVERIFY2(framesAfter(adapter, seen).at(1) == (Frame { 0x5E, 1, expected }),
                     qPrintable(QStringLiteral("Button%1").arg(press.button)));
        }
    }

    void aClickKeepsWhatAnotherProgramSwitched()
    {
        SimulatedAdapter adapter({ .firmware = 0x2000, .mask = 0x00 });
        TForm1 form(probeOf(adapter.slavePath()));
        QVERIFY(form.FormCreate());
        clickAndWait(form, 3); // pin 9 on: 0x04
        // The window last drew 0x04, and the adapter now holds 0x3F without the window having been
        // told.
        switchFromElsewhere(adapter, 0x3F);
        const std::size_t seen = adapter.frames().size();

        clickAndWait(form, 2); // pin 1 off

        // Pin 1 off clears 0x08 from the mask just read: 0x3F becomes 0x37. A window that worked
        // from its remembered 0x04 would write 0x04 and undo the other program's switching.
        QCOMPARE(framesAfter(adapter, seen).at(1), (Frame { 0x5E, 1, 0x37 }));
        QCOMPARE(adapter.mask(), std::uint8_t { 0x37 });
        QCOMPARE(shownImages(form), (QSet<int> { 2, 3, 5, 7, 9, 11 }));
    }

    void theKeyboardPressesAndKeepsItsPlace()
    {
        SimulatedAdapter adapter({ .firmware = 0x2000, .mask = 0x00 });
        TForm1 form(probeOf(adapter.slavePath()));
        QVERIFY(form.FormCreate());
        form.show();
        QApplication::setActiveWindow(&form);
        // Key focus exists only in an active window, so on a platform that cannot activate one the
        // checks below would say nothing about the panel.
        if (!QTest::qWaitForWindowActive(&form))
            QSKIP("this platform does not activate windows");

        form.button(3)->setFocus();
        QTest::keyClick(form.button(3), Qt::Key_Space);
        QTRY_VERIFY(!form.busy());
        QCOMPARE(adapter.mask(), std::uint8_t { 0x04 });
        // The buttons are disabled during a cycle, and Qt takes the focus away from a widget that
        // is disabled. It has to be given back afterwards, or a keyboard user would lose their
        // place after a press.
        QCOMPARE(QApplication::focusWidget(), form.button(3));

        QTest::keyClick(form.button(3), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.button(4));
        QTest::keyClick(form.button(4), Qt::Key_Return);
        QTRY_VERIFY(!form.busy());
        QCOMPARE(adapter.mask(), std::uint8_t { 0x00 });
        QCOMPARE(QApplication::focusWidget(), form.button(4));
    }

    void oldFirmwareOffersOnlyThePin15Line()
    {
        // Five line bits are set and the pin 15 bit, 0x01, is clear. The pictures of those five
        // lines must stay hidden instead of showing as connected, which leaves picture 6 alone.
        SimulatedAdapter adapter({ .firmware = 0x0F00, .mask = 0x3E });
        TForm1 form(probeOf(adapter.slavePath()));
        QVERIFY(form.FormCreate());
        QCOMPARE(enabledButtons(form), (QSet<int> { 5, 6 }));
        QCOMPARE(shownImages(form), QSet<int> { 6 });
        // The line under the panel says why ten buttons are grey.
        QVERIFY(!form.notice()->isHidden());
        QCOMPARE(form.notice()->text(), QString::fromUtf8(korvan::panel::OldFirmwareNote.data()));
        QCOMPARE(form.size(), QSize(390, 298 + 40));
        form.show();
        saveScreenshot(form, "switchdesk-old-firmware.png");
        const std::size_t startupFrames = adapter.frames().size();

        clickAndWait(form, 5);

        // Pin 15 on turns 0x3E into 0x3F. The bits of the lines that are not offered are written
        // back as they were read.
        QCOMPARE(framesAfter(adapter, startupFrames).at(1), (Frame { 0x5E, 1, 0x3F }));
        QCOMPARE(shownImages(form), QSet<int> { 5 });
        QCOMPARE(enabledButtons(form), (QSet<int> { 5, 6 }));
    }

    void theAdapterVanishingFreezesThePanel()
    {
        SimulatedAdapter adapter({ .firmware = 0x2000, .mask = 0x01 });
        TForm1 form(probeOf(adapter.slavePath()));
        QVERIFY(form.FormCreate());
        const QSet<int> before = shownImages(form);
        // Armed after FormCreate(), so start-up gets its replies and the click's cycle is the one
        // that loses the adapter.
        adapter.vanishDuringNextReply();

        clickAndWait(form, 6);

        QVERIFY(enabledButtons(form).isEmpty());
        // The pictures keep the last state that was read, since nothing newer is known, while the
        // disabled buttons prevent switching on the strength of it.
        QCOMPARE(shownImages(form), before);
        QVERIFY(!form.notice()->isHidden());
        QVERIFY(form.notice()->text().contains(QString::fromStdString(adapter.slavePath())));
        QVERIFY(form.notice()->text().contains(QStringLiteral("Press F5")));
    }

    // F5 (and its entry in the context menu) reads the line state on one
    // open, without identifying and without writing, and redraws what another
    // program switched meanwhile; the menu also names the port in use.
    void f5ReadsTheAdapterAgainAndWritesNothing()
    {
        SimulatedAdapter adapter({ .firmware = 0x2000, .mask = 0x00 });
        TForm1 form(probeOf(adapter.slavePath()));
        QVERIFY(form.FormCreate());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.adapterAction()->text(),
                 QString::fromStdString("Adapter on " + adapter.slavePath() + ", firmware 0x2000"));
        QVERIFY(form.adapterAction()->isVisible());
        // The entry naming the port is there to be read, so it is visible but cannot be triggered.
        // With ActionsContextMenu, Qt builds the menu from the window's own list of actions.
        QVERIFY(!form.adapterAction()->isEnabled());
        QVERIFY(form.actions().contains(form.readAgainAction()));
        QCOMPARE(form.contextMenuPolicy(), Qt::ActionsContextMenu);

        switchFromElsewhere(adapter, 0x05);
        // Counted after the other program's write, so that its 0x5E frame is not taken for one of
        // the window's.
        std::size_t seen = adapter.frames().size();
        QTest::keyClick(&form, Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(!form.busy(), 10000);

        // One read and no second one: nothing was written, so there is nothing to confirm. The
        // mask 0x05 is pin 15 (0x01) and pin 9 (0x04), which puts pictures 5 and 3 in place of 6
        // and 4.
        QCOMPARE(framesAfter(adapter, seen), (std::vector<Frame> { { 0x5D, 0 } }));
        QCOMPARE(shownImages(form), (QSet<int> { 2, 3, 5, 8, 10, 12 }));
        QCOMPARE(enabledButtons(form), allButtons);
        QCOMPARE(adapter.mask(), std::uint8_t { 0x05 });

        switchFromElsewhere(adapter, 0x3F);
        seen = adapter.frames().size();
        form.readAgainAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!form.busy(), 10000);
        QCOMPARE(framesAfter(adapter, seen), (std::vector<Frame> { { 0x5D, 0 } }));
        QCOMPARE(shownImages(form), (QSet<int> { 1, 3, 5, 7, 9, 11 }));
    }

    // With a slow adapter the cycle takes about half a second: meanwhile the
    // window paints and moves, and a click on a disabled button (seen: ON
    // pin 1, then 150 ms later ON pin 9) is not acted on, then or later.
    void theWindowAnswersDuringACycleAndTakesNoClick()
    {
        SimulatedAdapter adapter({ .firmware = 0x2000, .mask = 0x00, .byteDelay = std::chrono::milliseconds(60) });
        TForm1 form(probeOf(adapter.slavePath()));
        QVERIFY(form.FormCreate());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const std::size_t startupFrames = adapter.frames().size();
        EventCounter counter;
        form.installEventFilter(&counter);

        QTest::mouseClick(form.button(1), Qt::LeftButton);
        // Busy straight after the click, before the event loop has run again, so there is no gap
        // in which a second click could start another cycle.
        QVERIFY(form.busy());
        // The repaint is only queued here and the move may be reported later too; the 150 ms wait
        // lets the event loop deliver both while the adapter is still answering.
        form.update();
        form.move(form.pos() + QPoint(40, 30));
        QTest::qWait(150);
        QTest::mouseClick(form.button(3), Qt::LeftButton);
        QTest::keyClick(form.button(3), Qt::Key_Space);

        // Guards the test itself: had the cycle already ended, the paints, moves and ignored
        // clicks would prove nothing about a busy window.
        QVERIFY2(form.busy(), "the cycle ended before the window was tried; the adapter is not slow enough");
        QVERIFY(counter.paints > 0);
        QVERIFY(counter.moves > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!form.busy(), 10000);
        QTest::qWait(200); // anything queued for the disabled button would act now
        const std::vector<Frame> frames = framesAfter(adapter, startupFrames);
        QCOMPARE(writesOf(frames), std::size_t { 1 });
        // Button 1 alone gives 0x08. If the press on button 3 had been kept for later, a second
        // write with 0x0C would follow.
        QCOMPARE(frames, (std::vector<Frame> { { 0x5D, 0 }, { 0x5E, 1, 0x08 }, { 0x5D, 0 } }));
        QCOMPARE(shownImages(form), (QSet<int> { 1, 4, 6, 8, 10, 12 }));
        QCOMPARE(enabledButtons(form), allButtons);
    }

    // A port another program holds sends nothing: the panel comes back as it
    // was, and a line under it names the port and the system's reason; the
    // next click that gets the port switches and takes the line away.
    void aPortHeldElsewhereSaysWhyAndTheWindowComesBack()
    {
        SimulatedAdapter adapter({ .firmware = 0x2000, .mask = 0x04 });
        TForm1 form(probeOf(adapter.slavePath()));
        QVERIFY(form.FormCreate());
        form.show();
        const QSize size = form.size();
        const QSet<int> pictures = shownImages(form);
        const std::size_t startupFrames = adapter.frames().size();
        const int holder = ::open(adapter.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(holder >= 0);
        // The lock belongs to this open file description, so it stands against another open of the
        // port even within the same process. LOCK_NB makes the call fail at once instead of
        // hanging the test.
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);

        clickAndWait(form, 4);

        ::close(holder);
        // Not even the read of a cycle reached the adapter, so the mask is still 0x04 for the
        // second click to clear.
        QVERIFY(framesAfter(adapter, startupFrames).empty());
        QCOMPARE(enabledButtons(form), allButtons);
        QCOMPARE(shownImages(form), pictures);
        QVERIFY(form.notice()->isVisible());
        const QString notice = form.notice()->text();
        QVERIFY2(notice.startsWith(QStringLiteral("Nothing was switched")), qPrintable(notice));
        QVERIFY2(notice.contains(QString::fromStdString(adapter.slavePath() + ": ")), qPrintable(notice));
        QCOMPARE(form.size(), size + QSize(0, 40));
        // QRect::bottom() is the last row inside the rectangle, so less than the height means the
        // whole line of text fits in the grown window.
        QVERIFY(form.notice()->geometry().bottom() < form.height());
        saveScreenshot(form, "switchdesk-port-held.png");

        clickAndWait(form, 4);

        QCOMPARE(adapter.mask(), std::uint8_t { 0x00 });
        QVERIFY(!form.notice()->isVisible());
        QCOMPARE(form.size(), size);
    }

    // Each picture is drawn for the screen's pixel ratio (set by QT_SCALE_FACTOR
    // in the runs of this test that give one), fills its tile and reaches the
    // screen pixel for pixel, not scaled by the toolkit.
    void picturesAreDrawnForThePixelRatio()
    {
        TForm1 form(probeOf("/dev/null"));
        const qreal ratio = form.devicePixelRatioF();
        const QString factor = qEnvironmentVariable("QT_SCALE_FACTOR");
        if (!factor.isEmpty())
            QCOMPARE(ratio, factor.toDouble());
        // The pictures are laid out by DPI, with 96 for a ratio of 1; a ratio of 1.5 gives 144.
        const int dpi = qRound(ratio * 96);
        for (int n = 1; n <= 12; ++n) {
            const korvan::pictures::PixelBuffer drawn = korvan::pictures::renderLinePicture(n, dpi);
            const korvan::panel::Rect tile = korvan::panel::imageRect(n, dpi);
            const QPixmap pixmap = form.image(n)->pixmap();
            QCOMPARE(pixmap.devicePixelRatio(), dpi / 96.0);
            QCOMPARE(pixmap.size(), QSize(tile.width, tile.height));
            // The grab holds device pixels, so its size can be compared directly with the rendered
            // buffer. Alpha is left out of the comparison below, and the first differing pixel
            // ends the test with its position.
            const QImage shown = form.image(n)->grab().toImage().convertToFormat(QImage::Format_RGBA8888);
            QCOMPARE(shown.size(), QSize(drawn.width(), drawn.height()));
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    const korvan::pictures::Rgba want = drawn.pixel(x, y);
                    const QRgb seen = shown.pixel(x, y);
                    if (qRed(seen) != want.r || qGreen(seen) != want.g || qBlue(seen) != want.b)
                        QFAIL(qPrintable(QStringLiteral("Image%1 differs at %2,%3").arg(n).arg(x).arg(y)));
                }
            }
        }
    }

private:
    static void saveScreenshot(QWidget& form, const char* name)
    {
        // The folder comes from the build as a macro. It is created when absent, and an existing
        // one is no error. Grabbing renders the widget itself, so the window need not be on a
        // screen.
        const std::filesystem::path folder = KORVAN_SCREENSHOT_DIR;
        std::filesystem::create_directories(folder);
        QVERIFY(form.grab().save(QString::fromStdString((folder / name).string())));
    }
};

QTEST_MAIN(TForm1Test)
#include "tform1_test.moc"
