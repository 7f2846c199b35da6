#pragma once

class QWidget;
class TDM;

// Sets the clock of the chosen scales to the computer's date and time: the chooser, a clock
// data file (table code 1238) in tmp/, the send, and the file removed again. Nothing is left in
// tmp/, also when the chooser is cancelled or the writer fails. A failed transfer shows
// "时间校准失败！".
void adjustScaleClocks(TDM &dm, QWidget *parent);
