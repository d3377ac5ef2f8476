// The activity that keeps the system from putting the program to sleep while its main loop runs.
#pragma once

// This system has no such activities: beginning one answers null, and ending null does nothing.
// The calls stay so that the main loop says where it would begin and end one.
void* CreateNSActivityDisablingAppNap(bool keepSystemAwake);
void NSReleaseActivity(void* activity);
