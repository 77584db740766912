// game/hud — the overlay that runs every frame while a board is on screen: the pause toggle
// (Escape, the MENU button, focus loss) with its fade that slows the game through TIM_Scale,
// the pause page, the result message and the hand-back of a lost arcade game to the title, the
// score panel, the count-down after a level-up that starts a burst of drops, and the pointer
// hint over a held block.
//
// Depends on core/clock, core/input, core/appflags, core/math, render/fx, render/screen,
// render/draw, render/texture, ui/font, game/arcade, game/block,
// game/match, game/mode, game/play, game/level, game/camera, game/sfx.
#pragma once
#include <cstdint>

extern uint8_t HUD_Paused;        // the game is paused
extern float HUD_PauseFade;       // 0..1, follows the pause flag in 0.3 s of real time
extern uint8_t HUD_InsFromPause;  // the instructions were opened from the pause page
extern float HUD_ResultFade;      // 0..1 while a result message shows; 0 when none
extern uint8_t HUD_MenuShown;     // the MENU button was drawn this frame
extern uint8_t HUD_MenuClicked;   // the MENU button was clicked this frame (toggles next frame)
extern int HUD_Best[4];           // without a current player: this session's best by difficulty 1..3

bool HUD_SceneFrozen();           // fully paused over the pause page: nothing in the scene moves
void HUD_Reset();                 // not paused, no fades, no result (start-up and tests)
void HUD_Update();                // the play overlay, once per frame in play
void HUD_Pause();                 // the pause fade, the darkening and the pause page
void HUD_Results();               // the result fade, "RESTARTING\nLEVEL", the lost game's end
void HUD_ScorePanel();            // MENU, score and best, and the level-up count-down
void HUD_ApplyPauseResult(int result);  // what a pause page result does
void HUD_FindContent();           // looks up the pointer hint's texture (at load)
void HUD_PointerHint();           // arrows round a held block: the ways it can go (every frame)
float HUD_HintAlpha();            // the hint's current alpha (−0.01 when hidden)
