// tools/sheet — what the sheet tools share: a window with the engine running on the GL device at
// CFG_Width × CFG_Height, content entries read from folders, and back-buffer pictures written
// as PNG. Messages go to standard error, named by the tool.
// Depends on: the engine (scene/engine, render/device, platform/os, platform/gfx), libpng.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Opens a window of CFG_Width × CFG_Height titled `title` and starts the engine on the GL
// device in it; false (with a message) when there is no window or no device.
bool SHEET_Open(const char* tool, const char* title);

// The whole file at path into *out; false when it cannot be read.
bool SHEET_ReadFile(const std::string& path, std::vector<uint8_t>* out);

// The entries of dir named prefix… (content IDs: no dot in the name), sorted.
std::vector<std::string> SHEET_Entries(const std::string& dir, const char* prefix);

// RGBA rows (top first, as ReadBackBuffer gives them) written as an RGB PNG; false on failure,
// with no file left behind.
bool SHEET_WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h);
