#include "panel/qt/tform1.h"

#include "panel/pictures/line_pictures.h"
#include "panel/model/panel_cells.h"
#include "panel/model/panel_layout.h"
#include "panel/qt/picture_pixmaps.h"

#include <QAction>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace korvan::panel {
namespace {

QFont buttonFont()
{
    // Arial where it exists; elsewhere fontconfig substitutes its metric twin.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(ButtonFontPixels);
    font.setBold(true);
    return font;
}

} // namespace

TForm1::TForm1(DiscoveryStep discover, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , discover_(std::move(discover))
    // A queued call runs on this window's thread, and never once the window is gone.
    , panel_(link_, *this, [this](std::function<void()> task) {
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    })
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(core::DesignCaption.data(), core::DesignCaption.size()));
    setFixedSize(ClientWidth, ClientHeight);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    buildControls();
}

void TForm1::buildControls()
{
    const qreal ratio = devicePixelRatioF();
    for (int n = 1; n <= ImageCount; ++n) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Image%1").arg(n));
        const Rect place = imageRect(n, DesignDpi); // Qt scales the whole window itself
        label->setGeometry(place.left, place.top, place.width, place.height);
        label->setPixmap(linePicturePixmap(n, ratio));
        label->setAccessibleName(QString::fromStdString(imageDescription(n)));
        label->setVisible(false);
        images_[n - 1] = label;
    }
    const QFont font = buttonFont();
    for (int n = 1; n <= ButtonCount; ++n) {
        const bool on = cellOfButton(n).onButton == n;
        auto* button = new QPushButton(on ? QStringLiteral("ON") : QStringLiteral("OFF"), this);
        button->setObjectName(QStringLiteral("Button%1").arg(n));
        const Rect place = buttonRect(n, DesignDpi);
        button->setGeometry(place.left, place.top, place.width, place.height);
        button->setFont(font);
        button->setAccessibleName(QString::fromStdString(buttonDescription(n)));
        // Enter presses the focused button, as Space does.
        button->setAutoDefault(true);
        button->setEnabled(false);
        connect(button, &QPushButton::clicked, this, [this, n] { ButtonClick(n); });
        buttons_[n - 1] = button;
    }
    for (int n = 1; n < ButtonCount; ++n)
        setTabOrder(button(n), button(n + 1));

    Notice = new QLabel(this);
    Notice->setObjectName(QStringLiteral("Notice"));
    const Rect place = noticeRect(DesignDpi);
    Notice->setGeometry(place.left, place.top, place.width, place.height);
    // The system's words may hold anything; they are shown as they are.
    Notice->setTextFormat(Qt::PlainText);
    Notice->setWordWrap(true);
    Notice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A technician may want to copy the system's reason into a report.
    Notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Notice->setVisible(false);

    AdapterAction = new QAction(this);
    AdapterAction->setEnabled(false); // words to read, not a command
    AdapterAction->setVisible(false);
    ReadAgainAction = new QAction(QString::fromUtf8(ReadAgainEntry.data(), ReadAgainEntry.size()), this);
    ReadAgainAction->setShortcut(QKeySequence(Qt::Key_F5));
    connect(ReadAgainAction, &QAction::triggered, this, [this] { ReadAgain(); });
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addActions({ AdapterAction, separator, ReadAgainAction });
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

bool TForm1::FormCreate()
{
    if (!panel_.startUp(discover_))
        return false;
    AdapterAction->setText(QString::fromStdString(adapterEntry(panel_.port, panel_.firmware)));
    AdapterAction->setVisible(true);
    return true;
}

void TForm1::ReadAgain() { panel_.readAgain(); }

void TForm1::setCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void TForm1::showStartupFailure(const core::StartupOutcome& outcome)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(core::ApplicationTitle),
                    QString::fromStdString(outcome.message), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("StartupMessage"));
    // Some desktop styles put a glyph on dialog buttons; this box has none.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.setInformativeText(QString::fromStdString(outcome.nextStep));
    if (!outcome.details.empty())
        box.setDetailedText(QString::fromStdString(outcome.details));
    box.exec();
}

void TForm1::ButtonClick(int button)
{
    if (panel_.click(button))
        pressed_ = button;
}

void TForm1::setButtonEnabled(int button, bool enabled) { this->button(button)->setEnabled(enabled); }

void TForm1::setImageVisible(int image, bool visible) { this->image(image)->setVisible(visible); }

void TForm1::showNotice(const std::string& text)
{
    Notice->setText(QString::fromStdString(text));
    Notice->setVisible(!text.empty());
    // The window grows by the notice's strip while there is one.
    setFixedSize(ClientWidth, ClientHeight + (text.empty() ? 0 : NoticeHeight));
}

void TForm1::showBusy(bool busy)
{
    if (busy) {
        setCursor(Qt::BusyCursor);
        return;
    }
    unsetCursor();
    // Disabling the buttons for the cycle took the focus away; it goes back
    // to the button that was pressed, so the keyboard user stays put.
    if (pressed_ && button(pressed_)->isEnabled())
        button(pressed_)->setFocus(Qt::OtherFocusReason);
}

} // namespace korvan::panel
