#include "widgets/ScenePicture.h"

#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <cmath>

namespace {

bool isSvgName(const QString &path) {
    return QFileInfo(path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
}

// Paints the scene onto `device` at 1:1, its top left corner at the origin.
void paintScene(QGraphicsScene &scene, QPaintDevice &device, const QSize &size) {
    QPainter painter(&device);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    scene.render(&painter, QRectF(QPointF(0, 0), size), scene.sceneRect());
}

} // namespace

bool isScenePictureName(const QString &path) {
    const QString suffix = QFileInfo(path).suffix();
    return isSvgName(path) || suffix.compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0;
}

QString saveScenePicture(QGraphicsScene &scene, const QString &path) {
    if (!isScenePictureName(path))
        return QStringLiteral("only PNG and SVG pictures can be written");
    const QRectF area = scene.sceneRect();
    const QSize size(int(std::ceil(area.width())), int(std::ceil(area.height())));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (isSvgName(path)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QFileInfo(path).completeBaseName());
        paintScene(scene, svg, size);
    } else {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return QStringLiteral("the picture is too large");
        image.fill(scene.backgroundBrush().color());
        paintScene(scene, image, size);
        if (!image.save(&file, "PNG"))
            return file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("the PNG writer failed");
    }
    if (!file.commit())
        return file.errorString();
    return {};
}
