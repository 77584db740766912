// scene/engine — the engine's start-up in one place, shared by the game, the tools, the
// benchmarks and the test fixtures: every table into its empty state with the hooks between
// modules wired, the display device made and begun, and the archive loaders of the render
// modules registered.
#pragma once

void ENG_ResetTables();      // clock, frame memory, state cache, materials, meshes, objects, screen
                             // effects, textures into their empty state; report and reset hooks wired
bool ENG_Start();            // ENG_ResetTables, the sound device (silent without one), then the display
                             // device made and begun; false when a
                             // report stopped start-up (APP_Quit is set)
void ENG_RegisterLoaders();  // textures, materials, meshes, samples and Ogg entries load from archives; the archive's
                             // texture hooks point at the texture table
void ENG_ReleaseAll();       // meshes, materials and textures released (objects first, by the caller)
