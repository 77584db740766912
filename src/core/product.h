// core/product — the game's identity: the name the player sees, the name of its archive and
// folders, its maker and version. Header only.
#pragma once

inline constexpr const char* APP_DisplayName = "Zan Dor";
inline constexpr const char* APP_ProductName = "Zandor";   // archive and folder names
inline constexpr const char* APP_MakerName = "Taglum Games";
inline constexpr const char* APP_Version = "1.12.0";
