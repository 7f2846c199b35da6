#pragma once

// Registers the screens of the scale transfer subsystem with the main window: the frames
// TFrmIpAddress and TFrmDeptScale, the dialogs TFrmQRAM and TFrmScaleMenuList, the scale
// clock command ("ScaleClock"), and the target scale chooser behind choose::scales.
void registerTransferScreens();

// Puts TFrmSelectScale over the data module DM behind choose::scales and choose::oneScale
// (registerTransferScreens does it; tests of other subsystems' screens call it alone).
void installScaleChooser();
