#pragma once
// Registers the screens of the application core with the main window's commands: the users
// list (frame TFrmUserInfo) and the password change (dialog TFrmChangePwd). Needs the data
// module DM.

void registerCoreScreens();
