// Writes everything a graphics scene holds as a picture file: SVG for a
// name ending in ".svg", PNG for one ending in ".png" (either case). The
// file is replaced only once the picture is complete.
#pragma once

#include <QString>

class QGraphicsScene;

// Whether saveScenePicture() writes files of this name.
bool isScenePictureName(const QString &path);
// An empty string when the picture was written, else why it was not.
QString saveScenePicture(QGraphicsScene &scene, const QString &path);
