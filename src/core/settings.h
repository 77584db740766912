// core/settings — the start-up switches and display mode (CFG_*) and the install and data
// folders, read by every layer. data/config reads and writes them.
#pragma once
#include <cstdint>
#include <string>

extern int CFG_Width;            // back-buffer width (default 800)
extern int CFG_Height;           // back-buffer height (default 600)
extern uint8_t CFG_Windowed;
extern uint8_t CFG_TestForHoles;
extern uint8_t CFG_Mute;
extern uint8_t CFG_NoSound;
extern int CFG_XOffset;
extern int CFG_YOffset;
extern uint8_t CFG_LogMem;
extern float CFG_Detail;         // effect detail 0..1
extern int CFG_PlayArcade;       // developer switch #PLAYARCADE(d): start straight in arcade
                                 // play at difficulty d (1..3); 0 when absent or out of range
extern int CFG_Splash;           // developer switch #SPLASH(n): 0 never shows the start-up splash,
                                 // 1 shows it even in scripted runs; -1 when absent
extern char CFG_ShowPage[32];    // developer switch #SHOWPAGE(PAG_NAME): the title screens show
                                 // that page over their background; empty when absent
extern char CFG_HiScoreSite[256];  // switch #HISCOREURL("http://host:port"): the score server
                                   // the high-score pages open (tests); empty: the real one

extern std::string APP_InstallDir;  // UTF-8; no trailing slash
extern std::string APP_DataDir;     // UTF-8; no trailing slash
