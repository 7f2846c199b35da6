#pragma once
// The declarations a screen's header needs for the members the list and record screens share:
// the widgets of the button row, the list and the footer, the list machinery and the data
// module. A screen's header includes this in place of repeating them; its source includes the
// full headers it uses.

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
namespace grid {
class ListModel;
class ListScreen;
} // namespace grid

class TDM;
