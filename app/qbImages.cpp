/*
 * Draws the program's pictures in code with QPainter on transparent ARGB images and hands them out
 * as icons, ICO bytes or image-list entries. Every shape is placed in fractions of the image size,
 * so one routine serves 16, 32, 48 and 64 pixels alike. DrawBox is the shared mailbox that the
 * tray images and the program icon start from; TrayImage picks colour and overlay by TTrayImage.
 * The order of TTrayImage, TrayImageNames and the cast in AddTrayImages must stay the same,
 * because each name is found by the enum value's index.
 */
#include "app/qbImages.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/qbAccountEdit.h"
#include "foundation/gui/XQtColors.h"
#include "ui/XImageList.h"
#include "ui/XStoredImages.h"


namespace {

// A mailbox: a rounded body in the given colour with a slot, seen from the front.
void DrawBox(QPainter& p, int size, const QColor& body)
{
    // Each coordinate is a fraction of the size: at 16 px the body starts at (1.28, 3.2), is 13.44
    // by 11.52 with corner radius 2.24, and the outline pen is 1 px wide.
    const qreal s = size;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(body.darker(170), s / 16));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(s * 0.08, s * 0.2, s * 0.84, s * 0.72), s * 0.14, s * 0.14);
    p.setPen(Qt::NoPen);
    // The slot is the same colour darkened further, a band across the middle half of the body (x
    // 0.25 to 0.75, y 0.36 to 0.44), drawn without an outline.
    p.setBrush(body.darker(200));
    p.drawRect(QRectF(s * 0.25, s * 0.36, s * 0.5, s * 0.08));
}

QImage TrayImage(TTrayImage image, int size)
{
    // A new QImage holds undefined pixels, so it is filled transparent before any drawing; without
    // this the corners around the rounded box would show garbage.
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    const qreal s = size;
    switch (image) {
    case tiGreen: DrawBox(p, size, QColor(40, 170, 60)); break;
    case tiYellow: DrawBox(p, size, QColor(235, 200, 30)); break;
    case tiRed: DrawBox(p, size, QColor(210, 40, 40)); break;
    case tiMix: {
        DrawBox(p, size, QColor(40, 170, 60));
        // The right half in yellow: a run has started.
        p.setClipRect(QRectF(s / 2, 0, s / 2, s));
        DrawBox(p, size, QColor(235, 200, 30));
        p.setClipping(false);
        break;
    }
    case tiGreenMail:
    case tiYellowMail: {
        DrawBox(p, size, image == tiGreenMail ? QColor(40, 170, 60) : QColor(235, 200, 30));
        // A letter in front of the box.
        const QRectF letter(s * 0.18, s * 0.5, s * 0.64, s * 0.42);
        p.setPen(QPen(QColor(60, 60, 60), s / 20));
        p.setBrush(Qt::white);
        p.drawRect(letter);
        // The two lines from the top corners to the centre draw the envelope flap.
        p.drawLine(letter.topLeft(), QPointF(letter.center().x(), letter.center().y()));
        p.drawLine(letter.topRight(), QPointF(letter.center().x(), letter.center().y()));
        break;
    }
    // A value outside the six images returns the fully transparent image.
    default: break;
    }
    return img;
}

QByteArray IcoBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Writing through a QBuffer over bytes encodes the ICO image into memory instead of a file.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "ICO");
    return bytes;
}

// Indexed by TTrayImage value, so the names follow the enum's order.
const char* const TrayImageNames[TrayImageCount] = {"green", "mix", "yellow", "red", "green mail", "yellow mail"};

}  // namespace

QIcon QuellboxProgramIcon()
{
    QIcon icon;
    // Four sizes in one QIcon let Qt choose the closest one for each place it is shown.
    for (int size : {16, 32, 48, 64}) {
        QImage img(size, size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        DrawBox(p, size, QColor(30, 90, 180));
        const qreal s = size;
        // A white shield on the box.
        QPainterPath shield;
        // The shield spans x 0.32 to 0.68 and y 0.48 to 0.88, symmetric about the centre line: a
        // point at the top, straight shoulders, and two curves meeting at the bottom point.
        shield.moveTo(s * 0.5, s * 0.48);
        shield.lineTo(s * 0.68, s * 0.54);
        shield.quadTo(s * 0.68, s * 0.78, s * 0.5, s * 0.88);
        shield.quadTo(s * 0.32, s * 0.78, s * 0.32, s * 0.54);
        shield.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(shield);
        // Painting is ended before the image is turned into a pixmap, so the pixmap holds the
        // finished picture.
        p.end();
        icon.addPixmap(QPixmap::fromImage(img));
    }
    return icon;
}

QIcon TrayImageIcon(TTrayImage image)
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(TrayImage(image, 16)));
    icon.addPixmap(QPixmap::fromImage(TrayImage(image, 32)));
    return icon;
}

void AddTrayImages(TXImageCollection& images)
{
    for (int i = 0; i < TrayImageCount; ++i) {
        auto* item = static_cast<TXImageItem*>(images.Add());
        item->Name = TrayImageNames[i];
        item->ImageClass = "TIcon";
        const QByteArray bytes = IcoBytes(TrayImage(static_cast<TTrayImage>(i), 32));
        item->Image().Write(bytes.constData(), bytes.size());
        // The stream is rewound after writing so that a later read starts at the first ICO byte.
        item->Image().SetPosition(0);
    }
}

void AddModeImages(TImageList& images)
{
    // Six entries, modes 0 to 5, each a solid 16 px square in ModeColor(mode).
    for (int mode = 0; mode <= 5; ++mode) {
        QPixmap square(16, 16);
        square.fill(ColorToQColor(ModeColor(mode)));
        images.Add(QIcon(square));
    }
}

void AddSortImages(TImageList& images)
{
    // The loop order makes entry 0 the ascending mark and entry 1 the descending one.
    for (bool ascending : {true, false}) {
        QImage img(16, 16, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 90, 90));
        QPolygonF arrow;
        // Ascending points up (apex at the top, base at y 11); descending points down (base at y
        // 5, apex at y 12).
        if (ascending)
            arrow << QPointF(8, 4) << QPointF(13, 11) << QPointF(3, 11);
        else
            arrow << QPointF(3, 5) << QPointF(13, 5) << QPointF(8, 12);
        p.drawPolygon(arrow);
        p.end();
        images.Add(QIcon(QPixmap::fromImage(img)));
    }
}
