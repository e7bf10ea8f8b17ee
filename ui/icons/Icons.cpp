/*
 * Turns image names into QIcons loaded from the ":/icons/" resource folder, registering the
 * interface resources on the first load. Each numbered lookup maps an index to a file name through
 * a fixed table and gives a null QIcon for any index outside it. GroupIcon maps each PanelGroup
 * value the same way. FlashFrames loads its six frames on each call and returns them as a ten-step
 * up-and-down sequence.
 */
#include "ui/icons/Icons.h"

#include <QString>
#include <array>

#include "ui/app/UiResources.h"

namespace {

// A static library's resources are not registered by themselves; registering twice is harmless.
QIcon Load(const QString& name) {
    // The static's initializer runs once, on the first Load from any caller, so every later load
    // finds the resources in place; the comma only gives the initializer a value.
    static const bool registered = (InitUiResources(), true);
    (void)registered;
    return QIcon(QStringLiteral(":/icons/") + name);
}

}  // namespace

QIcon ProgramIcon() {
    return Load(QStringLiteral("orvane.svg"));
}

QIcon TrayIcon() {
    return Load(QStringLiteral("tray.svg"));
}

QIcon HostStatusIcon(int image) {
    static constexpr std::array<const char*, 3> kNames = {"host_valid.svg", "host_stopped.svg",
                                                          "host_waiting.svg"};
    // The bounds check comes before the index. For example, image 3 or -1 would read past kNames,
    // so either gives the null icon instead.
    if (image < 0 || image >= static_cast<int>(kNames.size())) return QIcon();
    return Load(QLatin1String(kNames[image]));
}

QIcon FoundComputerIcon(int image) {
    static constexpr std::array<const char*, 2> kNames = {"computer.svg", "domain_searching.svg"};
    if (image < 0 || image >= static_cast<int>(kNames.size())) return QIcon();
    return Load(QLatin1String(kNames[image]));
}

QIcon GroupIcon(PanelGroup g) {
    switch (g) {
        case PanelGroup::Memory:
            return Load(QStringLiteral("group_memory.svg"));
        case PanelGroup::Cpu:
            return Load(QStringLiteral("group_cpu.svg"));
        case PanelGroup::Disk:
            return Load(QStringLiteral("group_disk.svg"));
        case PanelGroup::Net:
            return Load(QStringLiteral("group_net.svg"));
    }
    // Reached only for a value outside the four enumerators, such as one cast from an int.
    return QIcon();
}

QIcon LevelIcon(int level) {
    static constexpr std::array<const char*, 4> kNames = {"level_error.svg", "level_warning.svg",
                                                          "level_info.svg", "level_debug.svg"};
    if (level < 0 || level >= static_cast<int>(kNames.size())) return QIcon();
    return Load(QLatin1String(kNames[level]));
}

std::vector<QIcon> FlashFrames() {
    std::array<QIcon, 6> frames;
    // The files are numbered from 1, so i from 0 to 5 loads flash1.svg to flash6.svg.
    for (int i = 0; i < 6; ++i) frames[i] = Load(QStringLiteral("flash%1.svg").arg(i + 1));
    // Up and back down, so the glow pulses without a jump between the last and first frame.
    std::vector<QIcon> order;
    for (int i : {0, 1, 2, 3, 4, 5, 4, 3, 2, 1}) order.push_back(frames[i]);
    return order;
}
