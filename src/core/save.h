// core/save — the one way the game saves a player's file: written whole to a temporary beside
// the target, flushed to the disk and renamed over it (the platform layer's atomic replace), so
// a crash, a kill or a full disk leaves either the complete old file or the complete new one.
// A failed save keeps the old file and says so in the log. Settings.txt and the player files go
// through here; the registry store, which lives in the platform layer, uses the same replace.
#pragma once
#include <cstddef>
#include <string>

bool SAV_WriteFile(const std::string& path, const void* data, size_t size, const char* what);  // false (logged) on failure
