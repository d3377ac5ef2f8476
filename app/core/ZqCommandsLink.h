// The application as the commands that show dialogs or end the program see it: installed while
// the application object lives.
#pragma once

class VZqApplication;

void InstallZqCommandsLink(VZqApplication* inApplication);
void RemoveZqCommandsLink();
