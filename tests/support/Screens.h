// Test support for window tests: saves a rendered picture of a widget as
// <build folder>/screens/<suite>-<name>.png, so every window can be looked at without
// running the program.
#pragma once

#include <QString>
#include <QWidget>

#include <filesystem>
#include <string>

namespace qbtest {

// The picture's path; the widget is laid out and polished first. False when it could not be
// written.
inline bool SaveScreen(QWidget& widget, const std::string& suite, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(QB_BUILD_DIR) / "screens";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    widget.ensurePolished();
    const std::string file = (folder / (suite + "-" + name + ".png")).string();
    return widget.grab().save(QString::fromStdString(file), "PNG");
}

}  // namespace qbtest
