// frame_images.cpp - the program icon and the tool-bar images, drawn as simple vector pictures.
#include "console/frame/frame_images.h"

#include "console/frame/frame_resources.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <array>
#include <cmath>

namespace pellimor {

namespace {

constexpr QColor kInk(30, 40, 60);

QPen pen(const QColor& c, qreal width) {
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The mark of the New buttons: a green disc with a white cross.
void drawNewBadge(QPainter& p) {
    // Painted after each image in its own 29 x 26 cell, so the badge sits over the image's
    // top-left corner as a disc of radius 5 at (6, 6). Each cross arm reaches 2.7 from the centre,
    // plus 1 for the round cap of the 2-wide pen, which keeps it inside the rim.
    p.setPen(pen(QColor(20, 110, 30), 1));
    p.setBrush(QColor(60, 180, 70));
    p.drawEllipse(QPointF(6, 6), 5, 5);
    p.setPen(pen(Qt::white, 2));
    p.drawLine(QPointF(6, 3.3), QPointF(6, 8.7));
    p.drawLine(QPointF(3.3, 6), QPointF(8.7, 6));
}

// A globe of radius 9.5 centred at (17, 14.5), with the gradient's bright point 3 up and 3 left of
// the centre. The inner ellipse 4.2 wide is a meridian. The two lines at ±5 from the equator stop
// at ±8 because the circle's half-width there is about 8.08, so they stay inside it.
void drawGlobe(QPainter& p) {
    const QPointF c(17, 14.5);
    QRadialGradient g(c + QPointF(-3, -3), 11);
    g.setColorAt(0, QColor(170, 215, 255));
    g.setColorAt(1, QColor(40, 110, 200));
    p.setPen(pen(QColor(20, 60, 130), 1.2));
    p.setBrush(g);
    p.drawEllipse(c, 9.5, 9.5);
    // The brush is cleared so the meridian ellipse draws only its outline over the shaded disc.
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(235, 245, 255), 1));
    p.drawEllipse(c, 4.2, 9.5);
    p.drawLine(QPointF(c.x(), c.y() - 9.5), QPointF(c.x(), c.y() + 9.5));
    p.drawLine(QPointF(c.x() - 9.5, c.y()), QPointF(c.x() + 9.5, c.y()));
    p.drawLine(QPointF(c.x() - 8, c.y() - 5), QPointF(c.x() + 8, c.y() - 5));
    p.drawLine(QPointF(c.x() - 8, c.y() + 5), QPointF(c.x() + 8, c.y() + 5));
}

// Draws a shaft and a filled head at `to`, built from the unit direction u and its normal n. The
// tip lies 2 beyond `to`, and the base lies 3.5 behind it and 3.5 to each side. For (12, 21) to
// (12, 14.5): u = (0, -1) and n = (1, 0), so the head is (12, 12.5), (15.5, 18) and (8.5, 18).
// `from` and `to` must differ, since len divides d.
void drawArrow(QPainter& p, QPointF from, QPointF to, const QColor& color) {
    p.setPen(pen(color, 2.2));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    const QPointF u = d / len, n(-u.y(), u.x());
    // The pen and brush left here last only until the caller's restore in toolBarStrip.
    p.setBrush(color);
    p.setPen(pen(color, 1));
    p.drawPolygon(QPolygonF({to + u * 2.0, to - u * 3.5 + n * 3.5, to - u * 3.5 - n * 3.5}));
}

// Outlines at .5 coordinates fall on pixel centres, so the 1-wide antialiased strokes stay sharp.
// The tab runs from x 5.5 to 12 and slopes down to the body at x 14. The gradient spans the body's
// height, 8 to 24. Two arrows go on top: one up at x 12 and one down at x 20.
void drawFolder(QPainter& p) {
    QLinearGradient g(0, 8, 0, 24);
    g.setColorAt(0, QColor(255, 225, 130));
    g.setColorAt(1, QColor(225, 170, 50));
    p.setPen(pen(QColor(140, 95, 20), 1));
    p.setBrush(g);
    QPainterPath path;
    path.moveTo(5.5, 8.5);
    path.lineTo(12, 8.5);
    path.lineTo(14, 10.5);
    path.lineTo(26.5, 10.5);
    path.lineTo(26.5, 23.5);
    path.lineTo(5.5, 23.5);
    path.closeSubpath();
    p.drawPath(path);
    drawArrow(p, QPointF(12, 21), QPointF(12, 14.5), QColor(30, 130, 40));
    drawArrow(p, QPointF(20, 13.5), QPointF(20, 20), QColor(30, 80, 190));
}

// Both flap lines run from the top corners to 1 below the centre. For the mail-in rectangle (7.5,
// 12.5, 18, 11) that point is (16.5, 19).
void drawEnvelope(QPainter& p, const QRectF& r) {
    p.setPen(pen(QColor(90, 90, 110), 1));
    p.setBrush(QColor(250, 250, 245));
    p.drawRect(r);
    p.drawLine(r.topLeft(), QPointF(r.center().x(), r.center().y() + 1));
    p.drawLine(r.topRight(), QPointF(r.center().x(), r.center().y() + 1));
}

// The arrow's tip lands at y 11.5 (9.5 plus the 2-long head), just above the envelope's top edge
// at 12.5.
void drawMailIn(QPainter& p) {
    drawEnvelope(p, QRectF(7.5, 12.5, 18, 11));
    drawArrow(p, QPointF(21, 1.5), QPointF(21, 9.5), QColor(30, 90, 200));
}

// The shaft ends at x 25.5 and the tip at 27.5, which keeps it inside the 29-wide cell. It starts
// over the envelope, which spans x 4.5 to 20.5.
void drawMailOut(QPainter& p) {
    drawEnvelope(p, QRectF(4.5, 11.5, 16, 11));
    drawArrow(p, QPointF(17, 7), QPointF(25.5, 7), QColor(220, 110, 20));
}

// A bezel, then a gradient screen inset by 2, a light window on it, and a neck and base below. The
// pen is off for the inner fills so they show no outline, then set again for the stand.
void drawMonitor(QPainter& p) {
    p.setPen(pen(kInk, 1));
    p.setBrush(QColor(200, 200, 205));
    p.drawRoundedRect(QRectF(5.5, 5.5, 20, 14), 1.5, 1.5);
    QLinearGradient g(0, 7, 0, 18);
    g.setColorAt(0, QColor(90, 160, 240));
    g.setColorAt(1, QColor(20, 80, 170));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(7.5, 7.5, 16, 10));
    p.setBrush(QColor(240, 240, 240));
    p.drawRect(QRectF(9, 9, 7, 5)); // a window on the remote desktop
    p.setBrush(QColor(160, 160, 165));
    p.setPen(pen(kInk, 1));
    p.drawRect(QRectF(13.5, 19.5, 4, 2.5));
    p.drawRect(QRectF(10.5, 22, 10, 2));
}

// A dark rounded window with a 3-high title strip along its top, then a prompt chevron and an
// underscore cursor in a thicker stroke.
void drawTerminal(QPainter& p) {
    p.setPen(pen(QColor(70, 70, 80), 1));
    p.setBrush(QColor(25, 25, 30));
    p.drawRoundedRect(QRectF(4.5, 5.5, 21, 17), 1.5, 1.5);
    p.setBrush(QColor(150, 150, 160));
    p.drawRect(QRectF(4.5, 5.5, 21, 3));
    p.setPen(pen(QColor(80, 230, 90), 1.6));
    p.drawPolyline(QPolygonF({QPointF(8, 11.5), QPointF(11.5, 14.5), QPointF(8, 17.5)}));
    p.drawLine(QPointF(13.5, 18), QPointF(19, 18));
}

void drawPort(QPainter& p) {
    p.setPen(pen(QColor(70, 70, 80), 1));
    p.setBrush(QColor(205, 205, 210));
    p.drawRoundedRect(QRectF(5.5, 6.5, 20, 16), 2, 2);
    QPainterPath socket; // a network socket seen from the front, with its latch notch
    socket.moveTo(8.5, 9.5);
    socket.lineTo(22.5, 9.5);
    socket.lineTo(22.5, 17.5);
    socket.lineTo(18.5, 17.5);
    socket.lineTo(18.5, 20);
    socket.lineTo(12.5, 20);
    socket.lineTo(12.5, 17.5);
    socket.lineTo(8.5, 17.5);
    socket.closeSubpath();
    p.setBrush(QColor(40, 40, 45));
    p.drawPath(socket);
    p.setPen(pen(QColor(230, 190, 60), 1));
    // Six contacts 2 apart, at x 10.5 to 20.5, all inside the socket opening from 8.5 to 22.5.
    for (int i = 0; i < 6; ++i)
        p.drawLine(QPointF(10.5 + 2 * i, 10.5), QPointF(10.5 + 2 * i, 13));
}

// Each stroke is drawn twice, first 5.5 wide in the darker colour and then 3.5 wide over it. This
// leaves a rim 1 wide on each side.
void drawDelete(QPainter& p) {
    p.setPen(pen(QColor(120, 0, 0), 5.5));
    p.drawLine(QPointF(8, 6), QPointF(21, 20));
    p.drawLine(QPointF(21, 6), QPointF(8, 20));
    p.setPen(pen(QColor(225, 40, 40), 3.5));
    p.drawLine(QPointF(8, 6), QPointF(21, 20));
    p.drawLine(QPointF(21, 6), QPointF(8, 20));
}

// save and restore confine the translate and rotate to the pencil, so the baseline below uses
// plain cell coordinates. In the rotated frame the pencil lies along x: eraser -10..-7, body
// -7..5, tip 5..10, lead from 8.4 to the point at 10. Rotating by -45 degrees turns the point up
// and to the right.
void drawPencil(QPainter& p) {
    p.save();
    p.translate(14.5, 13);
    p.rotate(-45);
    p.setPen(pen(QColor(90, 60, 10), 1));
    p.setBrush(QColor(250, 200, 40));
    p.drawRect(QRectF(-7, -2.5, 12, 5));
    p.setBrush(QColor(235, 130, 150));
    p.drawRect(QRectF(-10, -2.5, 3, 5));
    p.setBrush(QColor(240, 215, 170));
    p.drawPolygon(QPolygonF({QPointF(5, -2.5), QPointF(10, 0), QPointF(5, 2.5)}));
    p.setBrush(kInk);
    p.drawPolygon(QPolygonF({QPointF(8.4, -0.8), QPointF(10, 0), QPointF(8.4, 0.8)}));
    p.restore();
    p.setPen(pen(QColor(60, 60, 70), 1));
    p.drawLine(QPointF(5, 23.5), QPointF(24, 23.5));
}

// An octagon of radius 10 around (14.5, 13). Starting at 22.5 degrees and stepping by 45 puts flat
// edges at the top, bottom and sides. The white bar, 10 x 3, is centred on the same point.
void drawStop(QPainter& p) {
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
        const qreal a = (22.5 + 45.0 * i) * M_PI / 180.0;
        octagon << QPointF(14.5 + 10 * std::cos(a), 13 + 10 * std::sin(a));
    }
    p.setPen(pen(QColor(120, 0, 0), 1));
    p.setBrush(QColor(210, 30, 30));
    p.drawPolygon(octagon);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9.5, 11.5, 10, 3));
}

// A right-pointing triangle spanning y 4 to 22 with its tip at (23, 13). The gradient runs over
// the same height.
void drawStart(QPainter& p) {
    p.setPen(pen(QColor(10, 90, 20), 1));
    QLinearGradient g(0, 4, 0, 22);
    g.setColorAt(0, QColor(110, 215, 100));
    g.setColorAt(1, QColor(30, 150, 40));
    p.setBrush(g);
    p.drawPolygon(QPolygonF({QPointF(9, 4), QPointF(23, 13), QPointF(9, 22)}));
}

using Painter = void (*)(QPainter&);

// Row i is image i of the strip, and it goes with the i-th non-zero id in kToolBar. newBadge makes
// toolBarStrip paint drawNewBadge over that image.
struct ImageRow {
    Painter draw;
    bool newBadge; // a New command
};

// toolBarStrip calls every row's draw, so each of the 11 rows needs a function. Rows 0 to 6 carry
// the badge.
constexpr std::array<ImageRow, kToolBarButtonCount> kImages = {{
    {drawGlobe, true},    // New Website
    {drawFolder, true},   // New FTP
    {drawMailIn, true},   // New POP3
    {drawMailOut, true},  // New SMTP
    {drawMonitor, true},  // New Terminal Services
    {drawTerminal, true}, // New Telnet
    {drawPort, true},     // New Common Port
    {drawDelete, false},  // Delete
    {drawPencil, false},  // Edit
    {drawStop, false},    // STOP
    {drawStart, false},   // START
}};

// Drawn in a 32-unit design space scaled to `side`, so one unit is 0.5 pixel at 16 and 2 pixels at
// 64. The picture is a shaded disc of radius 14.5 with a white zig-zag line across it at y 17.
void drawProgramIcon(QPainter& p, int side) {
    p.scale(side / 32.0, side / 32.0);
    QRadialGradient g(QPointF(12, 10), 22);
    g.setColorAt(0, QColor(80, 190, 200));
    g.setColorAt(1, QColor(10, 90, 120));
    p.setPen(pen(QColor(5, 60, 80), 1.2));
    p.setBrush(g);
    p.drawEllipse(QPointF(16, 16), 14.5, 14.5);
    p.setPen(pen(Qt::white, 2.6));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(4, 17), QPointF(10, 17), QPointF(13, 9), QPointF(17, 24),
                              QPointF(20, 13), QPointF(22, 17), QPointF(28, 17)}));
}

} // namespace

// Each size is painted afresh instead of scaled from one bitmap, and QIcon chooses among them by
// the requested size. p.end() finishes painting before the pixmap is added.
QIcon programIcon() {
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pm(side, side);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        drawProgramIcon(p, side);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// The painter is shifted by i cell widths and clipped to 29 x 26, so a stroke that runs past its
// cell cannot spill into the next image. For i = 3 the cell starts at x 87. save and restore reset
// the shift, clip, pen and brush between images.
QPixmap toolBarStrip() {
    QPixmap strip(kToolBarButtonWidth * kToolBarButtonCount, kToolBarButtonHeight);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < kImages.size(); ++i) {
        p.save();
        p.translate(static_cast<qreal>(i) * kToolBarButtonWidth, 0);
        p.setClipRect(0, 0, kToolBarButtonWidth, kToolBarButtonHeight);
        kImages[i].draw(p);
        if (kImages[i].newBadge) drawNewBadge(p);
        p.restore();
    }
    return strip;
}

QIcon toolBarImage(int index) {
    // The strip is painted on the first call, even one with a bad index, and then kept. Index 2
    // copies x 58..86. An index outside 0..10 returns an empty icon.
    static const QPixmap strip = toolBarStrip();
    if (index < 0 || index >= kToolBarButtonCount) return {};
    return QIcon(strip.copy(index * kToolBarButtonWidth, 0, kToolBarButtonWidth, kToolBarButtonHeight));
}

} // namespace pellimor
