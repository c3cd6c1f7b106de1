#pragma once
// Every value the window programs keep, with its section, name, default and range. The
// workbench's values live under its own application name, the viewer's under its.

#include "Settings.h"

namespace corvane::setting {

// The workbench: the frame's place (kept only when not maximized; -1 and 0: the default place).
inline constexpr IntSetting kFrameX{kSectionSettings, "X", -1};
inline constexpr IntSetting kFrameY{kSectionSettings, "Y", -1};
inline constexpr IntSetting kFrameWidth{kSectionSettings, "W", 0};
inline constexpr IntSetting kFrameHeight{kSectionSettings, "H", 0};
inline constexpr TextSetting kWorkingFolder{kSectionSettings, "WorkingFolder"};
inline constexpr TextSetting kExportToFolder{kSectionSettings, "ExportToFolder"};
inline constexpr IntSetting kKeepCopy{kSectionSettings, "KeepCopy", 0};
// The form's check boxes, 1 when checked.
inline constexpr IntSetting kShowExploded{kSectionSettings, "ShowExploded", 0};
inline constexpr IntSetting kExportAll{kSectionSettings, "ExportAll", 0};
inline constexpr IntSetting kShowMaterialMaps{kSectionSettings, "ShowMaterialMaps", 1};
inline constexpr IntSetting kConvertTildes{kSectionSettings, "ConvertTildes", 1};
inline constexpr IntSetting kTurnZAxis{kSectionSettings, "turnZAxis", 0};
// The recent files held and shown.
inline constexpr IntSetting kNumMru{kSectionSettings, "NumMRU", 5, 0, 50};
// Read by the exporters at each export.
inline constexpr IntSetting kExportHitboxes{kSectionSettings, "ExportHitboxes", 0};
inline constexpr IntSetting kScale{kSectionSettings, "Scale", 0};
inline constexpr IntSetting kLabelJoints{kSectionSettings, "LabelJoints", 0};
// The preview window was maximized.
inline constexpr IntSetting kMaxPreview{kSectionSettings, "MaxPreview", 0};
// An outside archiver to extract with instead of the built-in extraction.
inline constexpr TextSetting kWinRar{kSectionPaths, "WinRAR"};
// The game folders are "Paths" values named by the generations' game keys (and "CoDUO"),
// read through ReadGamePath. The recent lists are numbered values of their sections.
inline constexpr int kRecentFolderCount = 10;

// The viewer.
namespace viewer {
inline constexpr IntSetting kKeepOnTop{kSectionSettings, "KeepTop", 1};
inline constexpr IntSetting kConvertAll{kSectionSettings, "ConvertAll", 0};
inline constexpr IntSetting kConvertTildes{kSectionSettings, "ConvertTildes", 0};
inline constexpr IntSetting kPosX{kSectionSettings, "PosX", 0};
inline constexpr IntSetting kPosY{kSectionSettings, "PosY", 0};
inline constexpr IntSetting kHeight{kSectionSettings, "Height", -1};
// Written at every start: the library's messages go to the viewer, not to message boxes.
inline constexpr IntSetting kSilent{kSectionSettings, "Silent", 0};
} // namespace viewer

} // namespace corvane::setting
