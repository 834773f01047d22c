#include "dialogs/RestartSWSure.h"

CRestartSWSure::CRestartSWSure(std::function<void(QWidget *owner)> saveToHardware, QWidget *parent)
    : YesNoDialog(QStringLiteral("Device Reset"), QStringLiteral("Save to hardware before restart your switch?"),
                  parent),
      saveToHardware_(std::move(saveToHardware)) {
    setObjectName(QStringLiteral("restartSaveQuestion"));
}

void CRestartSWSure::onYes() {
    if (saveToHardware_)
        saveToHardware_(this);
}
