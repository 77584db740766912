// core/settings — the values of the start-up switches and the folders (data/config fills them
// from Config.txt, Settings.txt and the folder search).
#include "core/settings.h"

int CFG_Width = 800;
int CFG_Height = 600;
uint8_t CFG_Windowed = 0;
uint8_t CFG_TestForHoles = 0;
uint8_t CFG_Mute = 0;
uint8_t CFG_NoSound = 0;
int CFG_XOffset = 0;
int CFG_YOffset = 0;
uint8_t CFG_LogMem = 0;
float CFG_Detail = 1.0f;
int CFG_PlayArcade = 0;
int CFG_Splash = -1;
char CFG_ShowPage[32] = "";
char CFG_HiScoreSite[256] = "";
std::string APP_InstallDir = ".";
std::string APP_DataDir = ".";
