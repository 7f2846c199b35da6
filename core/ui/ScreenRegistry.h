#pragma once
// How the screens of the other subsystems reach the main window's commands. The main window
// knows every command, its frame or dialog and its parameters; a screen joins by registering a
// factory under its key below (done once at program start, see core/app/Screens.cpp). A
// command whose screen is not registered opens nothing. The keys are typed so that a command
// and its registration meet at compile time: a renamed or removed key stops the build.
//
// The factories are the one place that reads the global data module DM: every form takes
// `TDM &` in its constructor and keeps it as a reference member (m_dm), and hands it on to the
// dialogs it opens. Build forms with core/ui/FormKit.h and ask for files and scales through
// core/ui/Choosers.h.

#include <QList>
#include <QString>
#include <QVariantHash>

#include <functional>
#include <type_traits>

class QWidget;

namespace screens {

// The list screens shown as frames in a tab, one per frame class of the main window.
enum class Frame {
    PluDept, // TFrmPluDept
    PluList, // TFrmPluList
    AIPluList, // TFrmAIPluList
    EtList, // TFrmEtList
    TareInfo, // TFrmTareInfo
    PresetkeyList, // TFrmPresetkeyList
    Barckword, // TFrmBarckword
    BarcodeInfo, // TFrmBarcodeInfo
    Operator, // TFrmOperator
    PicManage, // TFrmPicManage
    ShopExtInfo, // TFrmShopExtInfo
    IpAddress, // TFrmIpAddress
    DeptScale, // TFrmDeptScale
    PingScale, // TFrmPingScale
    UserInfo, // TFrmUserInfo
    LayoutList, // TFrmLayoutList
    PluPicList, // TFrmPluPicList
    ADPicList, // TFrmADPicList
    FlowInfo, // TFrmFlowInfo
};

// The modal dialogs the main window opens.
enum class Dialog {
    TextInput, // TFrmTextInput
    OperatorConfig, // TFrmOperatorConfig
    AIDataRecvSend, // TFrmAIDataRecvSend
    QRAM, // TFrmQRAM
    ChangePwd, // TFrmChangePwd
    ScaleMenuList, // TFrmScaleMenuList
};

// Commands that are neither.
enum class Action {
    ScaleClock, // setting the clocks of the chosen scales
};

// A frame: how it is made and, for list screens that read nothing until told, how it is
// refreshed. The main window calls refresh each time the frame's command runs, after opening
// or activating it.
struct FrameEntry
{
    std::function<QWidget *()> make;
    std::function<void(QWidget *)> refresh;

    explicit operator bool() const { return bool(make); }
};

void addFrame(Frame key, FrameEntry entry);
// The registration of a frame; empty when none.
FrameEntry frame(Frame key);

// Registers a frame made by make() (returning a pointer to the frame's class).
template <typename Make>
void registerFrame(Frame key, Make make)
{
    addFrame(key, { [make]() -> QWidget * { return make(); }, {} });
}

// Registers a frame the main window refreshes through the given member (e.g.
// &TFrmTareInfo::RefreshList) after its command.
template <typename Make, typename Owner>
void registerFrame(Frame key, Make make, void (Owner::*refresh)())
{
    using Made = std::remove_pointer_t<std::invoke_result_t<Make &>>;
    static_assert(std::is_base_of_v<Owner, Made>, "refresh is not a member of the frame made");
    addFrame(key,
             { [make]() -> QWidget * { return make(); },
               [refresh](QWidget *w) { (static_cast<Made *>(w)->*refresh)(); } });
}

// A modal dialog: the hook creates it, sets the public fields given (e.g. DataType, DataIndex,
// MaxLen; ItemNoFrom, ItemNoTo), sets the caption when one is given, shows it modally and
// frees it.
using DialogHook =
        std::function<void(QWidget *parent, const QVariantHash &fields, const QString &caption)>;
void registerDialog(Dialog key, DialogHook hook);
DialogHook dialogHook(Dialog key);

using ActionHook = std::function<void(QWidget *parent)>;
void registerAction(Action key, ActionHook hook);
ActionHook actionHook(Action key);

// The scale finder opened from the scale registry screen (its parent): modal; it may add
// scales to the registry and calls added() after each, so that the screen re-reads its list.
using ScaleFinderHook = std::function<void(QWidget *parent, const std::function<void()> &added)>;
void registerScaleFinder(ScaleFinderHook hook);
ScaleFinderHook scaleFinder();

// The keys registered, in key order (tests walk every screen with them).
QList<Frame> frames();
QList<Dialog> dialogs();

// Forgets every registration (tests).
void clear();

} // namespace screens
