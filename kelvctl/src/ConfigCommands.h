// Saving switches' configurations into files, for kelvctl config save and
// its benchmark.
#pragma once

#include "Inputs.h"

#include <QList>
#include <QString>

class Session;

struct SavedConfiguration {
    SwitchTarget target;
    QString path;
    QString error; // empty when the whole configuration was saved
};

// Saves every switch into its own file in `folder`, named as the program
// names it (0A_1B_2C_3D_4E_5F.kcf), several switches at once.
QList<SavedConfiguration> saveConfigurations(Session &session, const QList<SwitchTarget> &switches,
                                             const QString &folder);
