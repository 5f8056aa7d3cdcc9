/*
 * Builds the window's twelve pictures and twelve buttons in the constructor, hidden and disabled,
 * and leaves later changes of state to panel_. FormCreate runs discover_ on link_; on success it
 * sets the caption and starts panel_, otherwise it shows the message and returns false. A click
 * goes from the button's signal through ButtonClick to panel_, which acts on the widgets through
 * the PanelControls overrides. Those overrides reach the widgets through the arrays that
 * buildControls fills, so it must run first.
 */
#include "panel/window/tform1.h"

#include "panel/pictures/line_pictures.h"
#include "panel/model/panel_cells.h"
#include "panel/model/panel_layout.h"
#include "panel/window/picture_pixmaps.h"

#include <QApplication>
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
    // Pixels match the fixed DesignDpi geometry; a point size would also depend on the screen's
    // logical DPI.
    font.setPixelSize(ButtonFontPixels);
    font.setBold(true);
    return font;
}

} // namespace

// link_ is declared before panel_, so it is constructed by the time panel_ receives it and is
// destroyed after it. CustomizeWindowHint turns off the default title bar hints, so each wanted
// one is listed; maximise is absent, which fits the fixed size.
TForm1::TForm1(DiscoveryStep discover, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , discover_(std::move(discover))
    , panel_(link_, *this)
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
    for (int n = 1; n <= 12; ++n) {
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
    for (int n = 1; n <= 12; ++n) {
        // A button reads ON when its cell names it as onButton, and OFF otherwise.
        const bool on = cellOfButton(n).onButton == n;
        auto* button = new QPushButton(on ? QStringLiteral("ON") : QStringLiteral("OFF"), this);
        button->setObjectName(QStringLiteral("Button%1").arg(n));
        const Rect place = buttonRect(n, DesignDpi);
        button->setGeometry(place.left, place.top, place.width, place.height);
        button->setFont(font);
        button->setAccessibleName(QString::fromStdString(buttonDescription(n)));
        // Enter presses the focused button, as Space does.
        button->setAutoDefault(true);
        // Stays disabled until panel_ enables it through setButtonEnabled.
        button->setEnabled(false);
        // n is captured by value: a reference would dangle once the loop ends.
        connect(button, &QPushButton::clicked, this, [this, n] { ButtonClick(n); });
        buttons_[n - 1] = button;
    }
    for (int n = 1; n < 12; ++n)
        setTabOrder(buttons_[n - 1], buttons_[n]);

    // The named pointers are aliases of the array slots, Button1 for buttons_[0] and so on; the
    // window owns the widgets as their parent and deletes them.
    Button1 = buttons_[0], Button2 = buttons_[1], Button3 = buttons_[2], Button4 = buttons_[3];
    Button5 = buttons_[4], Button6 = buttons_[5], Button7 = buttons_[6], Button8 = buttons_[7];
    Button9 = buttons_[8], Button10 = buttons_[9], Button11 = buttons_[10], Button12 = buttons_[11];
    Image1 = images_[0], Image2 = images_[1], Image3 = images_[2], Image4 = images_[3];
    Image5 = images_[4], Image6 = images_[5], Image7 = images_[6], Image8 = images_[7];
    Image9 = images_[8], Image10 = images_[9], Image11 = images_[10], Image12 = images_[11];
}

bool TForm1::FormCreate()
{
    const core::Identification identified = discover_(link_);
    const core::StartupOutcome outcome = core::startupOutcome(identified);
    if (!outcome.windowOpens) {
        showStartupFailure(outcome);
        return false;
    }
    setWindowTitle(QString::fromStdString(outcome.caption));
    panel_.start(identified);
    return true;
}

void TForm1::showStartupFailure(const core::StartupOutcome& outcome)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(core::ApplicationTitle),
                    QString::fromStdString(outcome.message), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("StartupMessage"));
    // Some desktop styles put a glyph on dialog buttons; this box has none.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    if (!outcome.details.empty())
        box.setDetailedText(QString::fromStdString(outcome.details));
    box.exec();
}

void TForm1::ButtonClick(int button)
{
    // Override cursors stack, so this one needs exactly one matching restore after the click.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    panel_.click(button);
    QApplication::restoreOverrideCursor();
    // Disabling the buttons for the exchange took the focus away; it goes
    // back to the button that was pressed, so the keyboard user stays put.
    if (this->button(button)->isEnabled())
        this->button(button)->setFocus(Qt::OtherFocusReason);
}

void TForm1::setButtonEnabled(int button, bool enabled) { this->button(button)->setEnabled(enabled); }

void TForm1::setImageVisible(int image, bool visible) { this->image(image)->setVisible(visible); }

// repaint() draws at once; update() would wait until control returns to the event loop, too late
// for a change made in the middle of a click.
void TForm1::showNow() { repaint(); }

} // namespace korvan::panel
