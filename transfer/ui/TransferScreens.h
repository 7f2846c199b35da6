#pragma once

// Registers the screens of the scale transfer subsystem with the main window: the frames
// TFrmIpAddress and TFrmDeptScale, the dialogs TFrmQRAM and TFrmScaleMenuList, and the scale
// clock command ("ScaleClock").
void registerTransferScreens();
