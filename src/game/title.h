// game/title — the title screens' animated background: three turning, drifting layers of
// "TEX_TITLE01" behind the title, the instructions, the level-set choice and the high scores.
//
// Depends on core/clock, render/draw, render/screen, render/texture.
#pragma once

void TTL_FindContent();           // looks up the background texture (at load)
void TTL_DrawBackground();        // full screen, at the back; nothing when the texture is missing
