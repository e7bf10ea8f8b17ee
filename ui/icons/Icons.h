#pragma once

#include <QIcon>
#include <vector>

// The program's images, drawn as SVG so they stay sharp from 16 pixels up. Each call returns
// a new QIcon; callers that compare icons keep the one they set. Needs the application object.

QIcon ProgramIcon();
QIcon TrayIcon();

// Host list images: 0 data valid (green), 1 not running (grey), 2 running without data,
// connecting or retrying (amber). A null icon for any other number.
QIcon HostStatusIcon(int image);

// Find Computers rows: 0 a computer, 1 a domain still being searched. A null icon otherwise.
QIcon FoundComputerIcon(int image);

enum class PanelGroup { Memory, Cpu, Disk, Net };
QIcon GroupIcon(PanelGroup g);

// Log levels: LOG_ERROR, LOG_WARNING, LOG_INFO, LOG_DEBUG. A null icon for any other level.
QIcon LevelIcon(int level);

// The tray flash in animation order: frames 1, 2, 3, 4, 5, 6, 5, 4, 3, 2 (ten icons).
std::vector<QIcon> FlashFrames();

// The band across the top of the "Resource Triggered" dialog, as an SVG resource path.
inline constexpr const char* kTriggeredBannerPath = ":/icons/triggered_banner.svg";
