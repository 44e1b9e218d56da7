#pragma once
// The hooks the kit expects from the system it runs on (the front panel's port layer
// supplies them and is linked together with the kit): the key source and time.
// One waiting key to the focus window: 1 when a key was delivered.
int GUI_PollKeyMsg();
void GUI_X_Init();
void GUI_X_ExecIdle();
int GUI_X_GetTime();
void GUI_X_Delay(int ms);
void GUI_X_Log(const char* text);
void GUI_X_Warn(const char* text);
void GUI_X_ErrorOut(const char* text);
