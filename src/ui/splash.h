// ui/splash — the splash screens at start-up: a black wait, the full-screen picture
// "TEX_PRESPLASH", the maker's animated page "PAG_TAGLUMSPLASH" (its logo assembles from the
// pictures "p0", "p1", … over the full-screen "backdrop"), then the picture "TEX_POSTSPLASH".
// Each phase is optional (a missing entry skips it) and a left click, Escape, Enter or Space
// ends it. It runs before the main loop exists, so it has a modal loop of its own: message
// pump (installed from above), clock, input, drawing and present.
//
// Depends on ui/page, render/texture, render/device, render/draw, render/screen, data/lmo,
// core/clock, core/input, core/settings, core/appflags, platform/os.
#pragma once

constexpr int SPLASH_MaxPieces = 10;        // pictures "p0" … "p9" of the maker page
constexpr float SPLASH_MakerDone = 5.0f;    // makerTime of a finished maker page (seconds)

struct SplashPiece { float x, y, w, h, rotation; };   // a piece as the page placed it

struct SplashState {
    bool preFound, preExact, postFound, postExact;  // loaded; source exactly 1024 × 768
    float preTimer, postTimer;    // 1 → 0 while each picture shows (5 s of game time)
    float wait;                   // black seconds before the first picture
    float makerTime;              // real seconds the maker page has run
    SplashPiece pieces[SPLASH_MaxPieces];
    int pieceCount;               // recorded once, on the first frame that draws pieces
};
extern SplashState SPLASH_State;

// How the maker page looks at t seconds: backdrop brightness, overlay alpha, pieces shown.
struct SplashLook { float backdrop, overlay; bool pieces; };
SplashLook SPLASH_Look(float t);

using SPLASH_Pump = void (*)();
void SPLASH_SetPump(SPLASH_Pump pump);  // the window's message pump, run once per loop turn
bool SPLASH_Wanted();         // false with #SPLASH(0), #PLAYARCADE, or a scripted or recorded run
                              // (their frames start with the game's), unless #SPLASH(1)
bool SPLASH_Run();            // the whole sequence; false when the window was closed during it
void SPLASH_ReleasePictures();  // the splash pictures freed once start-up no longer needs them
bool SPLASH_MakerStep();      // one frame of the maker page; true on the frame that ends it
void SPLASH_ResetForTests();  // the state as at program start
